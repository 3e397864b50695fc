#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>

namespace qv {

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

std::string UpperCase(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string LowerCase(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

bool StartsText(const std::string& prefix, const std::string& s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto p = s.find(sep, start);
    out.push_back(s.substr(start, p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

namespace {
// Byte length of the UTF-8 sequence starting with lead byte c (1 for invalid bytes).
std::size_t SeqLen(unsigned char c) {
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}
}  // namespace

std::size_t Utf16Length(const std::string& utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t len = SeqLen(static_cast<unsigned char>(utf8[i]));
    n += len == 4 ? 2 : 1;
    i += len;
  }
  return n;
}

std::string Utf16Prefix(const std::string& utf8, std::size_t units) {
  std::size_t n = 0, i = 0;
  while (i < utf8.size()) {
    const std::size_t len = SeqLen(static_cast<unsigned char>(utf8[i]));
    const std::size_t u = len == 4 ? 2 : 1;
    if (n + u > units) break;
    n += u;
    i = std::min(utf8.size(), i + len);
  }
  return utf8.substr(0, i);
}

}  // namespace qv
