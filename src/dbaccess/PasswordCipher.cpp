/*
 * Enciphers passwords with DES from the nettle library, hex-encodes the result, and reverses both
 * steps. The key text is hashed with MD5 and the first 8 hex characters of the digest become the 8
 * key bytes, so a key of any length works. The one-argument forms use the configured key, so text
 * stored under one configuration reads back under the same one.
 */
#include "dbaccess/PasswordCipher.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>

#include "base/AppSettings.h"
#include "platform/Exception.h"

namespace qv {

namespace {

const char kHex[] = "0123456789abcdef";

std::string Md5Hex(const std::string& text) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
  std::string out;
  for (std::uint8_t b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

des_ctx KeySchedule(const std::string& key) {
  // The hex characters themselves, not the raw digest bytes, are the key material.
  const std::string material = Md5Hex(key).substr(0, DES_KEY_SIZE);
  des_ctx ctx;
  // A weak key still gives a usable schedule; the digest text makes one unlikely anyway.
  (void)des_set_key(&ctx, reinterpret_cast<const std::uint8_t*>(material.data()));
  return ctx;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncryptPassword(const std::string& password, const std::string& key) {
  if (password.empty()) return "";
  // A trailing NUL would be stripped together with the padding when deciphered, so it is refused.
  if (password.back() == '\0') throw Exception("Error: the last char is NULL char.");
  std::string plain = password;
  // The text is rounded up to whole 8-byte blocks: 5 bytes become 8 (16 hex characters), 8 stay 8,
  // and 9 become 16.
  plain.resize((plain.size() + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE, '\0');
  const des_ctx ctx = KeySchedule(key);
  std::string cipher(plain.size(), '\0');
  des_encrypt(&ctx, plain.size(), reinterpret_cast<std::uint8_t*>(&cipher[0]),
              reinterpret_cast<const std::uint8_t*>(plain.data()));
  std::string out;
  out.reserve(cipher.size() * 2);
  for (char c : cipher) {
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string DecryptPassword(const std::string& hexText, const std::string& key) {
  if (hexText.empty()) return "";
  // Each block is 16 hex digits; any other length is refused before a single pair is read.
  if (hexText.size() % (2 * DES_BLOCK_SIZE) != 0) throw Exception("Invalid enciphered password");
  std::string cipher;
  cipher.reserve(hexText.size() / 2);
  for (std::size_t i = 0; i < hexText.size(); i += 2) {
    // Thanks to the length check, i + 1 is always in range.
    const int hi = HexDigit(hexText[i]), lo = HexDigit(hexText[i + 1]);
    if (hi < 0 || lo < 0) throw Exception("Invalid enciphered password");
    cipher += static_cast<char>(hi * 16 + lo);
  }
  const des_ctx ctx = KeySchedule(key);
  std::string plain(cipher.size(), '\0');
  des_decrypt(&ctx, cipher.size(), reinterpret_cast<std::uint8_t*>(&plain[0]),
              reinterpret_cast<const std::uint8_t*>(cipher.data()));
  while (!plain.empty() && plain.back() == '\0') plain.pop_back();
  return plain;
}

std::string EncryptPassword(const std::string& password) {
  return EncryptPassword(password, TConfigSettings::PasswordKey());
}

std::string DecryptPassword(const std::string& hexText) {
  return DecryptPassword(hexText, TConfigSettings::PasswordKey());
}

}  // namespace qv
