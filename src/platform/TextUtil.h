#pragma once
// Small text helpers shared by every subsystem.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

std::string Trim(const std::string& s);
std::string UpperCase(std::string s);  // ASCII letters only
std::string LowerCase(std::string s);  // ASCII letters only
bool SameText(const std::string& a, const std::string& b);  // ASCII case-insensitive
bool StartsText(const std::string& prefix, const std::string& s);
std::vector<std::string> Split(const std::string& s, char sep);
std::string Join(const std::vector<std::string>& parts, const std::string& sep);
// Length in UTF-16 code units of a UTF-8 text, the unit spreadsheet limits count in.
std::size_t Utf16Length(const std::string& utf8);
// The longest prefix of a UTF-8 text whose UTF-16 length is at most `units`,
// never splitting a character.
std::string Utf16Prefix(const std::string& utf8, std::size_t units);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);
// UTF-8 <-> UTF-16 for names and strings of the binary formats. Invalid UTF-8
// bytes and lone surrogates become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);
// True when text is well-formed UTF-8 (no stray bytes, overlong forms or surrogates).
bool IsValidUtf8(const std::string& text);
// text with every ill-formed sequence replaced by U+FFFD.
std::string SanitizeUtf8(const std::string& text);

}  // namespace qv
