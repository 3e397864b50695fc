/*
 * Encodes BIFF8 strings into byte buffers. The text is checked against the limit of the count
 * field, then written narrow when every character fits in a byte, or else as UTF-16LE.
 */
#include "workbook/biff/BiffString.h"

namespace qv {

bool BiffNeedsWide(const std::u16string& text) {
  for (char16_t c : text) {
    if (c > 0xFF) return true;
  }
  return false;
}

void AppendBiffString(TByteBuffer& out, const std::u16string& text, TBiffCountWidth width, bool forceWide) {
  const std::size_t limit = width == TBiffCountWidth::Bits8 ? 0xFF : 0xFFFF;
  if (text.size() > limit) {
    throw Exception("String of " + std::to_string(text.size()) + " characters is too long for a BIFF record (at most " +
                    std::to_string(limit) + ")");
  }
  // Example: "AB" with a 16-bit count gives the bytes 02 00 00 41 42.
  out.push_back(static_cast<std::uint8_t>(text.size()));
  if (width == TBiffCountWidth::Bits16) out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
  const bool wide = forceWide || BiffNeedsWide(text);
  out.push_back(wide ? 1 : 0);
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    if (wide) out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}

void AppendBiffString(TByteBuffer& out, const std::string& utf8, TBiffCountWidth width, bool forceWide) {
  // The limit applies to UTF-16 code units after conversion, not to UTF-8 bytes.
  AppendBiffString(out, Utf8ToUtf16(utf8), width, forceWide);
}

TByteBuffer BiffStringBytes(const std::u16string& text, TBiffCountWidth width, bool forceWide) {
  TByteBuffer out;
  AppendBiffString(out, text, width, forceWide);
  return out;
}

}  // namespace qv
