/*
 * Builds JSON text for the developer tools. AppendJsonString appends one quoted, escaped string
 * literal to an existing buffer without clearing it, and Base64 returns a new padded encoding,
 * used to print binary contents as JSON strings.
 */
#pragma once
// JSON Lines helpers shared by the developer tools.
#include <cstdio>
#include <string>

namespace qvtools {

// A JSON string literal; invalid UTF-8 becomes U+FFFD.
inline void AppendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Only the quote and the backslash are escaped by a plain backslash prefix; every other
    // printable ASCII byte is copied as is.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Pass valid UTF-8 through; anything else becomes U+FFFD.
      const int n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      // The whole sequence must fit in the string, and each following byte must have the 10xxxxxx
      // form.
      bool ok = n > 0 && i + static_cast<std::size_t>(n) <= s.size();
      for (int k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
      if (ok) {
        out.append(s, i, static_cast<std::size_t>(n));
        // Skips the continuation bytes; the loop's own increment then moves past the last of them.
        i += static_cast<std::size_t>(n) - 1;
      } else {
        // Only the offending lead byte is replaced, so scanning resumes at the very next byte,
        // which may start a valid sequence.
        out += "\xEF\xBF\xBD";
      }
    }
  }
  out += '"';
}

// Standard base64 with padding.
inline std::string Base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Each full 3-byte group becomes a 24-bit value split into four 6-bit indexes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two leftover bytes pad the output to four characters, e.g. "M" gives "TQ==" and "Ma"
  // gives "TWE="; an empty input gives an empty string.
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace qvtools
