#pragma once
// RC4 encryption of BIFF8 workbook streams (FILEPASS type 1, version 1.1):
// key derivation from a password and a 16-byte salt, password verification,
// and the in-place en/decryption of record data. The key is derived anew for
// every 1024-byte block of the stream; the key stream runs over record
// headers too, but headers, a few records and the sheet offsets of BOUNDSHEET
// stay plain.
#include <array>
#include <cstdint>
#include <string>

#include "workbook/cfb/CompoundFile.h"

namespace qv {

// The password the format defines for workbooks protected only against writing.
constexpr const char* BiffDefaultPassword = "VelvetSweatshop";

using TMd5Digest = std::array<std::uint8_t, 16>;
TMd5Digest Md5(const std::uint8_t* data, std::size_t n);

enum class TBiffEncryption { Rc4, CryptoApi, Xor, Unknown };

// The kind of encryption a FILEPASS record's data names.
TBiffEncryption BiffEncryptionKind(const TByteBuffer& filePassData);

struct TBiffRc4Header {
  std::array<std::uint8_t, 16> Salt{};
  std::array<std::uint8_t, 16> EncryptedVerifier{};
  std::array<std::uint8_t, 16> EncryptedVerifierHash{};
};

// The header of an RC4 FILEPASS record; fails unless the data is RC4 1.1 of 54 bytes.
TBiffRc4Header BiffReadRc4FilePass(const TByteBuffer& filePassData);
// FILEPASS data (54 bytes) for the password and salt; `verifier` is the
// random-looking value the file proves the password with.
TByteBuffer BiffMakeRc4FilePass(const std::string& password, const std::array<std::uint8_t, 16>& salt,
                                const std::array<std::uint8_t, 16>& verifier);
bool BiffRc4VerifyPassword(const TBiffRc4Header& header, const std::string& password);

// En- or decrypts (the same operation) the data of every record of `stream`
// from the record at `from` on, in place. BOF, FILEPASS, INTERFACEHDR,
// USREXCL, FILELOCK, RRDINFO and RRDHEAD stay plain, and so do the first
// 4 data bytes of BOUNDSHEET. A record cut off by the stream's end fails.
void BiffRc4Crypt(TByteBuffer& stream, std::size_t from, const std::string& password,
                  const std::array<std::uint8_t, 16>& salt);

}  // namespace qv
