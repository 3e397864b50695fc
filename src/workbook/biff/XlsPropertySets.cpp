// The two property-set streams of the built-in template workbook (summary and
// document summary information), carried unchanged by every new XLS file.
#include "workbook/biff/XlsPropertySets.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Values of the property type tags; each typed value written below starts with one of these as a
// 4-byte little-endian word.
enum : std::uint32_t { vtI2 = 0x02, vtI4 = 0x03, vtBool = 0x0B, vtLpstr = 0x1E, vtFiletime = 0x40, vtBlob = 0x41,
                       vtVariantVector = 0x100C, vtLpstrVector = 0x101E };

// Writes v little-endian, low byte first, so 0x0102 becomes 02 01 00 00.
void Put32(TByteBuffer& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends zeros until the buffer length is a multiple of 4; a length already aligned gets nothing.
void Pad4(TByteBuffer& b) {
  while (b.size() % 4) b.push_back(0);
}

// A code-page string: size with the terminating zero, the bytes, padding.
void PutLpstr(TByteBuffer& b, const std::string& s) {
  // The count includes the terminating zero, so "Sheet1" gives 7, then 6 bytes, the zero, and one
  // pad byte: 12 bytes in all.
  Put32(b, static_cast<std::uint32_t>(s.size() + 1));
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
  Pad4(b);
}

// A typed value is the 4-byte tag, then the value, padded to 4 bytes; a value that is already
// padded gets no more.
TByteBuffer Typed(std::uint32_t type, const TByteBuffer& value) {
  TByteBuffer b;
  Put32(b, type);
  b.insert(b.end(), value.begin(), value.end());
  Pad4(b);
  return b;
}

// Keeps only the low `bytes` bytes of v; Int(vtI2, 1252, 2) is 4 tag bytes, 2 value bytes and 2
// pad bytes, 8 in all.
TByteBuffer Int(std::uint32_t type, std::uint64_t v, int bytes) {
  TByteBuffer b;
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return Typed(type, b);
}

// A string property: tag, then the counted string; 12 spaces give 4 + 4 + 13 + 3 = 24 bytes.
TByteBuffer Str(const std::string& s) {
  TByteBuffer v;
  PutLpstr(v, s);
  return Typed(vtLpstr, v);
}

using TProperties = std::vector<std::pair<std::uint32_t, TByteBuffer>>;

// The section is its total size, the property count, one (id, offset) pair per property, then the
// values in the same order. Offsets count from the section start. With five properties head is 8 +
// 40 = 48, so the first value sits at offset 48.
TByteBuffer Section(const TProperties& props) {
  // Size of the fixed part before the first value: two words plus 8 bytes per index entry.
  const std::uint32_t head = 8 + 8 * static_cast<std::uint32_t>(props.size());
  TByteBuffer index, body;
  for (const auto& p : props) {
    Put32(index, p.first);
    Put32(index, head + static_cast<std::uint32_t>(body.size()));
    body.insert(body.end(), p.second.begin(), p.second.end());
  }
  TByteBuffer s;
  Put32(s, head + static_cast<std::uint32_t>(body.size()));
  Put32(s, static_cast<std::uint32_t>(props.size()));
  s.insert(s.end(), index.begin(), index.end());
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

using TFmtid = std::array<std::uint8_t, 16>;

TByteBuffer PropertySetStream(const std::vector<std::pair<TFmtid, TByteBuffer>>& sections) {
  // Stream header: byte-order mark, version and system words, then a 16-byte all-zero class id,
  // which gives 28 bytes with the section count.
  TByteBuffer b{0xFE, 0xFF, 0x00, 0x00, 0x06, 0x01, 0x02, 0x00};
  b.insert(b.end(), 16, 0);
  Put32(b, static_cast<std::uint32_t>(sections.size()));
  // Sections start after the 28-byte header and a 20-byte entry (16-byte format id plus 4-byte
  // offset) per section; with one section the first starts at 48. Each later offset adds the
  // previous section's size.
  std::uint32_t offset = 28 + 20 * static_cast<std::uint32_t>(sections.size());
  for (const auto& s : sections) {
    b.insert(b.end(), s.first.begin(), s.first.end());
    Put32(b, offset);
    offset += static_cast<std::uint32_t>(s.second.size());
  }
  for (const auto& s : sections) b.insert(b.end(), s.second.begin(), s.second.end());
  // A stream shorter than 4096 bytes is zero-filled up to 4096; a longer one is left as built.
  if (b.size() < 4096) b.resize(4096, 0);
  return b;
}

constexpr TFmtid kSummaryFmtid{0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10, 0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr TFmtid kDocSummaryFmtid{0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10, 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
constexpr TFmtid kUserDefinedFmtid{0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10, 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

}  // namespace

TByteBuffer XlsTemplateSummaryInformation() {
  // Both string properties hold 12 spaces.
  const std::string blank(12, ' ');
  return PropertySetStream({{kSummaryFmtid, Section({{1, Int(vtI2, 1252, 2)},
                                                     {4, Str(blank)},
                                                     {8, Str(blank)},
                                                     {12, Int(vtFiletime, 0x01CE24C02990CF80ULL, 8)},
                                                     {19, Int(vtI4, 0, 4)}})}});
}

TByteBuffer XlsTemplateDocumentSummaryInformation() {
  // A vector of two variants: a counted string and a 4-byte integer 1, each with its own type tag.
  TByteBuffer pairs;
  Put32(pairs, 2);
  Put32(pairs, vtLpstr);
  PutLpstr(pairs, "Worksheets");
  Put32(pairs, vtI4);
  Put32(pairs, 1);
  // A vector holding one counted string, the sheet name.
  TByteBuffer parts;
  Put32(parts, 1);
  PutLpstr(parts, "Sheet1");
  const TByteBuffer first = Section({{1, Int(vtI2, 1252, 2)},
                                     {0x17, Int(vtI4, 0x0008106A, 4)},
                                     {0x0B, Int(vtBool, 0, 2)},
                                     {0x10, Int(vtBool, 0, 2)},
                                     {0x13, Int(vtBool, 0, 2)},
                                     {0x16, Int(vtBool, 0, 2)},
                                     {0x0C, Typed(vtVariantVector, pairs)},
                                     {0x0D, Typed(vtLpstrVector, parts)}});
  // User-defined properties: a dictionary naming property 2, and property 2,
  // a blob with the document's GUID as UTF-16 text and its terminating zero.
  TByteBuffer dict;
  // The dictionary has one entry: property id 2 and its name, counted with its zero and padded
  // like a string.
  Put32(dict, 1);
  Put32(dict, 2);
  const std::string name = "_PID_GUID";
  Put32(dict, static_cast<std::uint32_t>(name.size() + 1));
  dict.insert(dict.end(), name.begin(), name.end());
  dict.push_back(0);
  Pad4(dict);
  const std::u16string guid = u"{EAA468BE-3186-4B13-A95C-0248799B844D}";
  TByteBuffer blob;
  // The blob's byte count covers each UTF-16 unit and the zero unit: (38 + 1) * 2 = 78.
  Put32(blob, static_cast<std::uint32_t>((guid.size() + 1) * 2));
  for (char16_t c : guid) {
    blob.push_back(static_cast<std::uint8_t>(c));
    blob.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  blob.push_back(0);
  blob.push_back(0);
  // The dictionary goes under property id 0, ahead of the code-page value and the blob it names.
  const TByteBuffer second = Section({{0, dict}, {1, Int(vtI2, 1252, 2)}, {2, Typed(vtBlob, blob)}});
  // The second section's offset is 68 plus the size of the first, since two section entries take
  // 28 + 40 bytes.
  return PropertySetStream({{kDocSummaryFmtid, first}, {kUserDefinedFmtid, second}});
}

}  // namespace qv
