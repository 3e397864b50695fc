/*
 * Helpers for ASCII text and for converting between UTF-8 and UTF-16. The ASCII functions (trim,
 * case changes, case-insensitive compare, split, join) treat bytes at or above 0x80 as ordinary
 * characters and never change them. Utf16Length and Utf16Prefix both use SeqLen. They count a
 * four-byte lead as two units and every other byte position as one. The converters replace bad
 * input with U+FFFD, and SanitizeUtf8 runs text through both converters only when IsValidUtf8
 * rejects it.
 */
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
  // The size test skips the two uppercase copies when the lengths differ. Only ASCII letters fold,
  // so all other bytes must match exactly.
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
    // When no separator is left, p is npos and substr takes the rest. So "a,,b" gives "a", "" and
    // "b", and an empty text gives one empty part.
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
  // This line is reached for 0xE0..0xFF once the four-byte range is taken, so 0xF8..0xFF count as
  // 1. Continuation bytes 0x80..0xBF reach the last return and also count as 1.
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}
}  // namespace

std::size_t Utf16Length(const std::string& utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t len = SeqLen(static_cast<unsigned char>(utf8[i]));
    // A four-byte sequence needs a surrogate pair, which is two units. For example, "a" followed
    // by one four-byte character is 1 + 2 = 3 units.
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
    // The loop stops before a character that would pass the limit. With units 2 and the text "a"
    // plus a four-byte character, n is 1 and 1 + 2 > 2, so only "a" is returned.
    if (n + u > units) break;
    n += u;
    // The clamp keeps i at or below size() when the last sequence is cut short, so substr stays in
    // range.
    i = std::min(utf8.size(), i + len);
  }
  return utf8.substr(0, i);
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b < 0xF5) {
      // Leads 0xC0, 0xC1 and 0xF5..0xFF never start a sequence and stay U+FFFD with len 1. Because
      // two-byte leads start at 0xC2, they cannot encode an overlong value.
      len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      std::uint32_t v = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      // Length is checked first, so the loop never reads past the end of the text.
      bool good = i + len <= n;
      for (std::size_t k = 1; good && k < len; ++k) {
        const auto c = static_cast<unsigned char>(utf8[i + k]);
        if ((c & 0xC0) != 0x80) good = false;
        v = (v << 6) | (c & 0x3F);
      }
      const bool overlong = (len == 3 && v < 0x800) || (len == 4 && v < 0x10000);
      if (good && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
      } else {
        // On failure only the lead byte is consumed. The bytes after it are decoded again on their
        // own, so each rejected byte yields one U+FFFD.
        len = 1;
      }
    }
    i += len;
    if (cp >= 0x10000) {
      // Code points above the BMP are split into a surrogate pair. For example, 0x1F600 becomes
      // 0xF600, which gives high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    std::uint32_t c = utf16[i];
    // A high surrogate is joined only when a low one follows, and the extra ++i consumes both
    // units.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    // Only the second byte has a narrower range. The later continuation bytes just need the
    // 10xxxxxx pattern.
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;        // overlong
      else if (b == 0xED) hi = 0x9F;   // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;        // overlong
      else if (b == 0xF4) hi = 0x8F;   // beyond U+10FFFF
    } else {
      return false;
    }
    if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// Valid text is returned unchanged. Otherwise the round trip through UTF-16 turns each rejected
// byte into one U+FFFD.
std::string SanitizeUtf8(const std::string& text) { return IsValidUtf8(text) ? text : Utf16ToUtf8(Utf8ToUtf16(text)); }

}  // namespace qv
