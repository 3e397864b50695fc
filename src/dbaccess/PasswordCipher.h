#pragma once
// Passwords at rest (registry and session files): DES in ECB mode over 8-byte
// blocks of the UTF-8 text, padded with NULs, written as lower-case hex. The
// DES key is the first 8 characters of the hex MD5 digest of the configured
// password key ("Security"/"PasswordKey" in config.ini).
#include <string>

namespace qv {

// Throws "Error: the last char is NULL char." for a text ending in NUL, which
// could not be told from padding when read back. An empty text stays empty.
std::string EncryptPassword(const std::string& password);
std::string EncryptPassword(const std::string& password, const std::string& key);
// The reverse; throws "Invalid enciphered password" for text that is not
// whole blocks of hex digits.
std::string DecryptPassword(const std::string& hexText);
std::string DecryptPassword(const std::string& hexText, const std::string& key);

}  // namespace qv
