/*
 * Derives RC4 keys from a password and a salt, checks and builds the FILEPASS verifier, and runs
 * the RC4 key stream over a BIFF record stream. BaseKey hashes the UTF-16LE password and mixes it
 * with the salt into a 5-byte key. BlockKey appends a little-endian block number and hashes again,
 * giving a fresh RC4 key for block 0, which the verifier uses, and for each 1024-byte span of the
 * stream. BiffRc4Crypt keeps one cipher and its block number in step with the absolute stream
 * offset, so the caller must pass the offset where encryption starts for the key stream to line
 * up.
 */
#include "workbook/biff/BiffCrypt.h"

#include <cstring>

#include "workbook/biff/BiffRecords.h"

namespace qv {

namespace {

// Identifiers of further records whose data BiffRc4Crypt leaves plain.
constexpr std::uint16_t kUSREXCL = 0x0194;
constexpr std::uint16_t kFILELOCK = 0x0195;
constexpr std::uint16_t kRRDINFO = 0x0196;
constexpr std::uint16_t kRRDHEAD = 0x0138;
// Span of stream bytes under one block key: block n covers offsets n*1024 to n*1024+1023, counted
// from the start of the stream, not from a record.
constexpr std::size_t kBlock = 1024;

// Left rotation for MD5; the shift amounts passed in lie between 4 and 23, so neither shift
// reaches 32.
std::uint32_t Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// RC4 cipher state: the key schedule runs in the constructor and each Next call yields one key
// stream byte, so the order of Next calls decides which key byte meets which data byte.
class TRc4 {
 public:
  explicit TRc4(const TMd5Digest& key) {
    for (int i = 0; i < 256; ++i) S_[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
      // The 16-byte key repeats across the 256 steps, and j wraps modulo 256 through the uint8_t
      // cast.
      j = static_cast<std::uint8_t>(j + S_[i] + key[i % key.size()]);
      std::swap(S_[i], S_[j]);
    }
  }
  std::uint8_t Next() {
    ++I_;
    J_ = static_cast<std::uint8_t>(J_ + S_[I_]);
    std::swap(S_[I_], S_[J_]);
    // The sum of the two swapped entries wraps modulo 256 through the cast before it indexes S_.
    return S_[static_cast<std::uint8_t>(S_[I_] + S_[J_])];
  }

 private:
  std::uint8_t S_[256];
  std::uint8_t I_ = 0, J_ = 0;
};

// The 40-bit intermediate key of a password and salt.
std::array<std::uint8_t, 5> BaseKey(const std::string& password, const std::array<std::uint8_t, 16>& salt) {
  // Password as UTF-16 little-endian bytes, low byte first; e.g. 'A' (0x0041) becomes 41 00.
  TByteBuffer utf16;
  for (char16_t c : Utf8ToUtf16(password)) {
    utf16.push_back(static_cast<std::uint8_t>(c));
    utf16.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  const TMd5Digest h0 = Md5(utf16.data(), utf16.size());
  TByteBuffer buffer;
  // Sixteen copies of the first 5 hash bytes followed by the 16 salt bytes: 16 × 21 = 336 bytes go
  // into the second hash.
  for (int i = 0; i < 16; ++i) {
    buffer.insert(buffer.end(), h0.begin(), h0.begin() + 5);
    buffer.insert(buffer.end(), salt.begin(), salt.end());
  }
  const TMd5Digest h1 = Md5(buffer.data(), buffer.size());
  std::array<std::uint8_t, 5> key;
  std::copy(h1.begin(), h1.begin() + 5, key.begin());
  return key;
}

// Key for one block: the 5 base-key bytes plus the block number as 4 little-endian bytes, 9 bytes
// hashed with MD5; e.g. block 2 appends 02 00 00 00.
TMd5Digest BlockKey(const std::array<std::uint8_t, 5>& base, std::uint32_t block) {
  std::uint8_t b[9];
  std::copy(base.begin(), base.end(), b);
  for (int i = 0; i < 4; ++i) b[5 + i] = static_cast<std::uint8_t>(block >> (8 * i));
  return Md5(b, sizeof b);
}

}  // namespace

// Standard MD5 of n bytes in one pass: the input is copied, padded and processed in 64-byte
// chunks, and the 16-byte digest holds the four state words least significant byte first.
TMd5Digest Md5(const std::uint8_t* data, std::size_t n) {
  static const std::uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static const int R[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  TByteBuffer msg(data, data + n);
  // Padding is a 0x80 byte, zeros until the size is 8 short of a multiple of 64, then the bit
  // length little-endian; e.g. n = 9 gives 9+1+46+8 = 64 bytes, one chunk.
  msg.push_back(0x80);
  while (msg.size() % 64 != 56) msg.push_back(0);
  const std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
  for (int i = 0; i < 8; ++i) msg.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  std::uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (std::size_t off = 0; off < msg.size(); off += 64) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t* p = &msg[off + 4 * i];
      // Each chunk is read as sixteen little-endian 32-bit words; p[3] is widened first so the
      // shift by 24 is done in an unsigned type.
      w[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f;
      int g;
      // Four rounds of 16 steps each pick their own mixing function and order g of the message
      // words.
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      // The four state words shift by one place each step; only b takes the newly mixed value.
      const std::uint32_t t = d;
      d = c;
      c = b;
      b = b + Rotl(a + f + K[i] + w[g], R[i]);
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
  }
  TMd5Digest out;
  // Digest byte i is byte i%4 of state word i/4, least significant first.
  for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(h[i / 4] >> (8 * (i % 4)));
  return out;
}

// The data starts with a 16-bit type: 0 maps to Xor, while type 1 needs a major and minor version
// after it, 1.1 for Rc4 and major 2, 3 or 4 with minor 2 for CryptoApi. Data too short for these
// fields, or any other value, gives Unknown.
TBiffEncryption BiffEncryptionKind(const TByteBuffer& d) {
  if (d.size() < 2) return TBiffEncryption::Unknown;
  const int type = d[0] | (d[1] << 8);
  if (type == 0) return TBiffEncryption::Xor;
  if (type != 1 || d.size() < 6) return TBiffEncryption::Unknown;
  const int major = d[2] | (d[3] << 8);
  const int minor = d[4] | (d[5] << 8);
  if (major == 1 && minor == 1) return TBiffEncryption::Rc4;
  if ((major == 2 || major == 3 || major == 4) && minor == 2) return TBiffEncryption::CryptoApi;
  return TBiffEncryption::Unknown;
}

// Layout: 6 bytes of type and version, then the salt at 6, the encrypted verifier at 22 and its
// encrypted hash at 38, ending at 54; longer data passes and the bytes after 54 are ignored.
TBiffRc4Header BiffReadRc4FilePass(const TByteBuffer& d) {
  if (BiffEncryptionKind(d) != TBiffEncryption::Rc4 || d.size() < 54) {
    throw Exception("FILEPASS record is not RC4 encryption of 54 bytes");
  }
  TBiffRc4Header h;
  std::copy(d.begin() + 6, d.begin() + 22, h.Salt.begin());
  std::copy(d.begin() + 22, d.begin() + 38, h.EncryptedVerifier.begin());
  std::copy(d.begin() + 38, d.begin() + 54, h.EncryptedVerifierHash.begin());
  return h;
}

bool BiffRc4VerifyPassword(const TBiffRc4Header& h, const std::string& password) {
  // Verification uses the block 0 key and 32 consecutive key stream bytes, verifier first, then
  // hash, so the two loops must run in this order. The password is right when MD5 of the decrypted
  // verifier equals the decrypted hash.
  TRc4 rc4(BlockKey(BaseKey(password, h.Salt), 0));
  std::uint8_t verifier[16], hash[16];
  for (int i = 0; i < 16; ++i) verifier[i] = h.EncryptedVerifier[i] ^ rc4.Next();
  for (int i = 0; i < 16; ++i) hash[i] = h.EncryptedVerifierHash[i] ^ rc4.Next();
  const TMd5Digest expected = Md5(verifier, 16);
  return std::memcmp(expected.data(), hash, 16) == 0;
}

TByteBuffer BiffMakeRc4FilePass(const std::string& password, const std::array<std::uint8_t, 16>& salt,
                                const std::array<std::uint8_t, 16>& verifier) {
  // Type 1 and version 1.1 as little-endian 16-bit values, so BiffEncryptionKind reports Rc4 for
  // the result.
  TByteBuffer d{1, 0, 1, 0, 1, 0};
  d.insert(d.end(), salt.begin(), salt.end());
  TRc4 rc4(BlockKey(BaseKey(password, salt), 0));
  // Same key stream order as BiffRc4VerifyPassword, 16 verifier bytes and then 16 hash bytes,
  // giving 6+16+16+16 = 54 bytes in all.
  for (std::uint8_t v : verifier) d.push_back(v ^ rc4.Next());
  const TMd5Digest hash = Md5(verifier.data(), verifier.size());
  for (std::uint8_t v : hash) d.push_back(v ^ rc4.Next());
  return d;
}

void BiffRc4Crypt(TByteBuffer& stream, std::size_t from, const std::string& password,
                  const std::array<std::uint8_t, 16>& salt) {
  // The base key is computed once; only the 4-byte block number changes from block to block.
  const auto base = BaseKey(password, salt);
  std::size_t pos = from;
  // The cipher can start in the middle of a block: e.g. from = 2500 gives block 2 and discards 452
  // key stream bytes, the offset within that block.
  std::uint32_t block = static_cast<std::uint32_t>(pos / kBlock);
  TRc4 rc4(BlockKey(base, block));
  for (std::size_t i = 0; i < pos % kBlock; ++i) rc4.Next();
  // Runs the key stream over n bytes, applying it unless `plain`.
  auto apply = [&](std::size_t n, bool plain) {
    for (std::size_t i = 0; i < n; ++i, ++pos) {
      // Crossing a 1024-byte boundary rekeys and restarts the key stream, even in the middle of a
      // record's header or data.
      if (pos / kBlock != block) {
        block = static_cast<std::uint32_t>(pos / kBlock);
        rc4 = TRc4(BlockKey(base, block));
      }
      const std::uint8_t k = rc4.Next();
      // Plain bytes still use up their key stream byte, so every later byte keeps its place in the
      // stream's key sequence.
      if (!plain) stream[pos] ^= k;
    }
  };
  // The loop stops when fewer than 4 bytes remain for a header, and those trailing bytes are left
  // as they are.
  while (pos + 4 <= stream.size()) {
    const std::uint16_t id = static_cast<std::uint16_t>(stream[pos] | (stream[pos + 1] << 8));
    const std::size_t len = stream[pos + 2] | (stream[pos + 3] << 8);
    if (pos + 4 + len > stream.size()) {
      throw Exception("Encrypted record " + std::to_string(id) + " at offset " + std::to_string(pos) +
                      " runs past the end of the stream");
    }
    // Record headers stay plain but still advance the key stream by 4 bytes.
    apply(4, true);
    const bool plain = id == brBOF || id == brFILEPASS || id == brINTERFACEHDR || id == kUSREXCL ||
                       id == kFILELOCK || id == kRRDINFO || id == kRRDHEAD;
    // BOUNDSHEET keeps its first 4 data bytes plain and encrypts the rest; a BOUNDSHEET with fewer
    // than 4 data bytes takes the other branch and is encrypted whole.
    if (id == brBOUNDSHEET && len >= 4) {
      apply(4, true);
      apply(len - 4, false);
    } else {
      apply(len, plain);
    }
  }
}

}  // namespace qv
