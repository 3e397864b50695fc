/*
 * Supplies the per-dialect overrides of TDBFDBase and picks a dialect for a file. Each dialect
 * class says which field types it accepts, which memo class reads its memos, when a field is NULL,
 * and how raw field bytes become a TDBFValue. GetDBFFormat reads the 32-byte header, maps the
 * version byte to a dialect, then raises that dialect as far as the descriptors' type letters
 * require. OpenDBFTable ties the pieces together: detect, check a forced format against the
 * header, create the class, Prepare (re-checking the format if Prepare throws) and open.
 */
#include "dbf/DBFDialects.h"

#include <cmath>
#include <cstring>

#include "dbf/DBFMemoFile.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace qv {
namespace {

constexpr double kFirstDate = -693593.0;  // 0001-01-01
constexpr double kEndDate = 2958466.0;  // 10000-01-01, first day past the range

// Type 0 is rejected explicitly because strchr would find the terminating NUL and report a match.
bool Contains(const char* letters, char type) { return type != 0 && std::strchr(letters, type) != nullptr; }

// memcpy reinterprets the 64 bits as a double without breaking aliasing rules.
double DoubleFromBits(std::uint64_t bits) {
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Rounds milliseconds to whole seconds, ties to even.
std::int64_t RoundToSecondsEven(std::int64_t ms) {
  // ms comes from an unsigned 32-bit field, so it is never negative. Examples: 1500 gives s=1 and
  // rest=500, and an odd s rounds up to 2000; 2500 stays 2000; 2501 gives 3000.
  std::int64_t s = ms / 1000;
  const std::int64_t rest = ms % 1000;
  if (rest > 500 || (rest == 500 && (s % 2) != 0)) ++s;
  return s * 1000;
}

}  // namespace

// --- Clipper, HiPer-Six ----------------------------------------------------

std::unique_ptr<TDBFMemoFile> TDBFClipper::GetMemoClass(const std::string& fileName) {
  return std::make_unique<TDBFClipperMemo>(this, fileName);
}

std::unique_ptr<TDBFMemoFile> TDBFHiPerSix::GetMemoClass(const std::string& fileName) {
  return std::make_unique<TDBFHiPerSixMemo>(this, fileName);
}

bool TDBFHiPerSix::GetFieldNull(int fieldNo) {
  // Non-memo fields follow the base rule. For a memo field, the first two bytes act as a flag: any
  // value other than 1, or a field too short to hold it, means NULL.
  if (GetFieldType(fieldNo) != 'M') return BaseFieldNull(fieldNo);
  if (GetFieldLength(fieldNo) < 2) return true;
  return GetLE16(FieldData(fieldNo)) != 1;
}

void TDBFHiPerSix::GetFieldValue(int fieldNo, TDBFValue& value) {
  if (GetFieldType(fieldNo) != 'M') return TDBFDBase::GetFieldValue(fieldNo, value);
  value.Clear();
  // The memo field must be exactly 10 bytes: a 2-byte flag, a 4-byte length and a 4-byte block
  // number, all little-endian.
  if (GetFieldLength(fieldNo) != 10)
    throw Exception(Fmt("Field \"%s\" of type \"M\" has a wrong size %d (%s).", GetFieldName(fieldNo).c_str(),
                        GetFieldLength(fieldNo), FFileName.c_str()));
  const std::uint8_t* p = FieldData(fieldNo);
  const std::uint32_t length = GetLE32(p + 2);
  const std::uint32_t block = GetLE32(p + 6);
  // Any other flag, or block 0, leaves the value cleared.
  if (GetLE16(p) == 1 && block > 0) ReadMemo(fieldNo, block, length, value);
}

// --- dBase IV / V ----------------------------------------------------------

bool TDBFDBaseIV::IsFieldTypeAllowed(char type) const { return Contains("CDLMNBFGO", type); }

std::unique_ptr<TDBFMemoFile> TDBFDBaseIV::GetMemoClass(const std::string& fileName) {
  return std::make_unique<TDBFIVMemo>(this, fileName);
}

// --- dBase 7 ---------------------------------------------------------------

TDBFDBaseVII::TDBFDBaseVII() {
  // GetDBFFormat and CheckDBFFormatFits assume these same sizes for this dialect alone.
  FDBFFormat = dfdBaseVII;
  FHeaderSize = 68;
  FFieldSize = 48;
}

bool TDBFDBaseVII::IsFieldTypeAllowed(char type) const { return Contains("CDLMN+@BFGIO", type); }

bool TDBFDBaseVII::GetFieldTypeIsMemo(char type) const { return type == 'B' || type == 'M' || type == 'W'; }

// Blank fields count as NULL for every type except '+'.
bool TDBFDBaseVII::EmptyMeansNull(char type, std::uint8_t) const { return type != '+'; }

bool TDBFDBaseVII::GetFieldNull(int fieldNo) {
  const std::uint8_t* p = FieldData(fieldNo);
  switch (GetFieldType(fieldNo)) {
    // These binary types have no empty form, so they are never NULL.
    case '+':
    case 'I':
    case 'O':
      return false;
    case '@':
      // A '@' field is NULL only when its first eight bytes (fewer if the field is shorter) are
      // all zero.
      for (int i = 0; i < GetFieldLength(fieldNo) && i < 8; ++i)
        if (p[i] != 0) return false;
      return true;
    default:
      return BaseFieldNull(fieldNo);
  }
}

void TDBFDBaseVII::GetFieldValue(int fieldNo, TDBFValue& value) {
  value.Clear();
  const std::uint8_t* p = FieldData(fieldNo);
  switch (GetFieldType(fieldNo)) {
    case 'I': {
      const std::uint32_t u = GetBE32(p);
      value.Kind = vkInteger;
      // The sign bit is stored flipped: raw 0x80000005 gives 5, raw 0x7FFFFFFF gives -1, and raw 0
      // is read as 0.
      value.Int = u == 0 ? 0 : static_cast<std::int32_t>(u - 0x80000000u);
      return;
    }
    case '+':
      value.Kind = vkInteger;
      // Only the low 31 bits are kept, so the result is never negative.
      value.Int = static_cast<std::int32_t>(GetBE32(p) & 0x7FFFFFFFu);
      return;
    case 'O': {
      if (GetFieldLength(fieldNo) != 8)
        throw Exception(Fmt("Field \"%s\" of type \"O\" has a wrong size %d (%s).", GetFieldName(fieldNo).c_str(),
                            GetFieldLength(fieldNo), FFileName.c_str()));
      std::uint64_t bits = GetBE64(p);
      value.Kind = vkFloat;
      // All-zero bytes read as 0.0 instead of going through the decoding below.
      if (bits == 0) {
        value.Float = 0.0;
        return;
      }
      // Stored so that the bytes sort like the numbers: positives with the
      // sign bit set, negatives with every bit inverted.
      if (bits & 0x8000000000000000ull)
        bits &= 0x7FFFFFFFFFFFFFFFull;
      else
        bits = ~bits;
      // Example: 1.0 (0x3FF0000000000000) is stored as 0xBFF0000000000000, and -1.0
      // (0xBFF0000000000000) is stored as 0x400FFFFFFFFFFFFF.
      value.Float = DoubleFromBits(bits);
      return;
    }
    case '@': {
      const double stored = DoubleFromBits(GetBE64(p));
      value.Kind = vkDateTime;
      value.Float = 0.0;
      // The stored double counts milliseconds. Values that are non-finite or beyond 9e17 go to
      // DataError and leave a zero date-time.
      if (!std::isfinite(stored) || std::fabs(stored) > 9.0e17) {
        DataError(fieldNo);
        return;
      }
      const auto m = static_cast<std::int64_t>(std::trunc(stored));
      // A stored zero is the empty date-time and stays 0.0 without error.
      if (m == 0) return;
      // Days count from 1 at kFirstDate. For example, m = 86400000 + 3600000 gives days=1 and
      // ms=3600000, which is 0001-01-01 01:00. A negative m yields a negative ms or an early date,
      // and both are rejected below.
      const std::int64_t days = m / 86400000, ms = m % 86400000;
      const double date = kFirstDate + static_cast<double>(days - 1);
      if (ms < 0 || date < kFirstDate || date >= kEndDate) {
        DataError(fieldNo);
        return;
      }
      value.Float = ComposeDateTime(date, ms);
      return;
    }
    case 'W':
      DecodeMemoPointerText(fieldNo, value);
      return;
    default:
      TDBFDBase::GetFieldValue(fieldNo, value);
  }
}

// The field properties block after the descriptors: a 16-byte head (count of
// standard descriptors, offset of their array), then 15-byte descriptors.
void TDBFDBaseVII::AfterOpen() {
  // Clearing first keeps a reopen from appending to the descriptors of an earlier open.
  FConstraints.clear();
  // FSavedPosition marks where the field descriptors ended. A gap of under 16 bytes before the
  // data means there is no properties block.
  const std::int64_t start = FSavedPosition;
  if (DataOffset() - start < 16) return;
  std::uint8_t head[16];
  std::size_t n = FStream->ReadAt(start, head, sizeof head);
  if (n < sizeof head) throw Exception(Fmt("error: readed %d", static_cast<int>(n)));
  const std::uint16_t count = GetLE16(head);
  const std::uint16_t arrayOffset = GetLE16(head + 2);
  FPropDataOffs = start;
  std::int64_t pos = start + arrayOffset;
  // Descriptors sit at arrayOffset from the block start, 15 bytes apart; bytes 7 to 10 of each are
  // not kept.
  for (int i = 0; i < count; ++i, pos += 15) {
    std::uint8_t d[15];
    n = FStream->ReadAt(pos, d, sizeof d);
    if (n < sizeof d) throw Exception(Fmt("error: readed %d", static_cast<int>(n)));
    TDBFDBase7StandardDescriptor c;
    c.GenNum = GetLE16(d);
    c.Offset = GetLE16(d + 2);
    c.Prop = d[4];
    c.FieldType = d[5];
    c.IsConstraint = d[6];
    c.DataOffset = GetLE16(d + 11);
    c.DataLength = GetLE16(d + 13);
    FConstraints.push_back(c);
  }
}

// --- FoxPro 2, Visual FoxPro, Codebase -------------------------------------

std::unique_ptr<TDBFMemoFile> TDBFFoxPro::GetMemoClass(const std::string& fileName) {
  return std::make_unique<TDBFFoxProMemo>(this, fileName);
}

bool TDBFVisualFoxPro::IsFieldTypeAllowed(char type) const { return Contains("CDLMN0BFGIPQTVWY", type); }

bool TDBFVisualFoxPro::GetFieldTypeIsMemo(char type) const { return type == 'G' || type == 'M' || type == 'W'; }

// Empty means NULL only when descriptor flag 0x02 is set, whatever the type.
bool TDBFVisualFoxPro::EmptyMeansNull(char, std::uint8_t flags) const { return (flags & 0x02) != 0; }

std::uint8_t TDBFVisualFoxPro::GetFieldFlags(int fieldNo) const {
  // The flags byte is at offset 18 of the field's descriptor within the raw descriptor bytes
  // FFields.
  return FFields[static_cast<std::size_t>(fieldNo * FFieldSize + 18)];
}

bool TDBFVisualFoxPro::GetFieldNullable(int fieldNo) const { return (GetFieldFlags(fieldNo) & 0x02) != 0; }

void TDBFVisualFoxPro::AfterPrepare() {
  const std::size_t count = static_cast<std::size_t>(FFieldCount);
  // Index 0 means "no bit", and NullBitSet returns false for it.
  FFieldNoToFieldMaskIndex.assign(count, 0);
  FFieldNoToFieldHasLenIndex.assign(count, 0);
  // Bit numbers are given while describing; give them now as well so that
  // nulls read right for callers that never describe.
  int idx = 1;
  TDBFFieldDesc desc;
  // Bits are numbered from 1 in field order. A Q or V field first takes a bit for its length flag,
  // then a nullable field takes the next bit. For example, fields C (nullable), V, V (nullable)
  // give mask 1, length 2, length 3 and mask 4.
  for (int i = 0; i < FFieldCount; ++i) {
    const char type = GetFieldType(i);
    if (type == 'Q' || type == 'V') FFieldNoToFieldHasLenIndex[static_cast<std::size_t>(i)] = idx++;
    if (GetFieldFlags(i) & 0x02) FFieldNoToFieldMaskIndex[static_cast<std::size_t>(i)] = idx++;
  }
}

void TDBFVisualFoxPro::DescribeField(int fieldNo, int& idx, TDBFFieldDesc& desc) {
  TDBFDBase::DescribeField(fieldNo, idx, desc);
  const char type = GetFieldType(fieldNo);
  // Uses the same numbering as AfterPrepare but advances the caller's running idx, so both must
  // hand out bits in the same order.
  if (type == 'Q' || type == 'V') FFieldNoToFieldHasLenIndex[static_cast<std::size_t>(fieldNo)] = idx++;
  if (GetFieldFlags(fieldNo) & 0x02) FFieldNoToFieldMaskIndex[static_cast<std::size_t>(fieldNo)] = idx++;
}

// Counts one bit per Q or V field plus one per nullable field, matching the bits numbered above.
int TDBFVisualFoxPro::GetNullableFieldCount() const {
  int count = 0;
  for (int i = 0; i < FFieldCount; ++i) {
    const char type = GetFieldType(i);
    if (type == 'Q' || type == 'V') ++count;
    if (GetFieldFlags(i) & 0x02) ++count;
  }
  return count;
}

bool TDBFVisualFoxPro::NullBitSet(int bit) const {
  if (bit <= 0 || FNullMaskFieldIndex < 0) return false;
  // Bit 1 is bit 0 of byte 0 and bit 9 is bit 0 of byte 1; bits past the mask field's length read
  // as clear.
  const int byte = (bit - 1) / 8;
  if (byte >= GetFieldLength(FNullMaskFieldIndex)) return false;
  return (FieldData(FNullMaskFieldIndex)[byte] >> ((bit - 1) % 8)) & 1;
}

bool TDBFVisualFoxPro::IsPointerMemo(int fieldNo) const {
  const char type = GetFieldType(fieldNo);
  // Only 4-byte memo fields hold a binary block number; other lengths go through
  // DecodeMemoPointerText.
  return (type == 'G' || type == 'M' || type == 'W') && GetFieldLength(fieldNo) == 4;
}

bool TDBFVisualFoxPro::GetFieldNull(int fieldNo) {
  const char type = GetFieldType(fieldNo);
  const std::size_t i = static_cast<std::size_t>(fieldNo);
  if (type == 'G' || type == 'M' || type == 'W') {
    // A block number below 1 means no memo, so the field is NULL.
    if (IsPointerMemo(fieldNo)) return static_cast<std::int32_t>(GetLE32(FieldData(fieldNo))) < 1;
    return BaseFieldNull(fieldNo);
  }
  // The null-mask field itself is never reported as NULL.
  if (fieldNo == FNullMaskFieldIndex) return false;
  if (type == 'Q' || type == 'V') {
    const int len = GetFieldLength(fieldNo);
    // A Q or V field is NULL only when its mask bit is set and its last byte is also zero.
    return NullBitSet(FFieldNoToFieldMaskIndex[i]) && len > 0 && FieldData(fieldNo)[len - 1] == 0;
  }
  return NullBitSet(FFieldNoToFieldMaskIndex[i]);
}

void TDBFVisualFoxPro::GetFieldValue(int fieldNo, TDBFValue& value) {
  value.Clear();
  const std::uint8_t* p = FieldData(fieldNo);
  const int len = GetFieldLength(fieldNo);
  switch (GetFieldType(fieldNo)) {
    case 'I':
      value.Kind = vkInteger;
      value.Int = static_cast<std::int32_t>(GetLE32(p));
      return;
    case 'Y':
      value.Kind = vkCurrency;
      value.Int = static_cast<std::int64_t>(GetLE64(p));
      return;
    case 'B':
      if (len != 8)
        throw Exception(Fmt("Field \"%s\" of type \"B\" has a wrong size %d (%s).", GetFieldName(fieldNo).c_str(), len,
                            FFileName.c_str()));
      value.Kind = vkFloat;
      value.Float = DoubleFromBits(GetLE64(p));
      return;
    case 'T': {
      // An empty date-time (zeros, or blanks where a writer filled the record
      // with them) is no value: NULL, not 1899-12-30.
      if (len >= 8 && (GetLE64(p) == 0 || GetLE64(p) == 0x2020202020202020ull)) {
        value.Kind = vkNull;
        return;
      }
      // The first four bytes hold a Julian day number and the next four hold milliseconds since
      // midnight, rounded to whole seconds.
      const std::int64_t day = static_cast<std::int32_t>(GetLE32(p));
      const std::int64_t ms = RoundToSecondsEven(static_cast<std::int64_t>(GetLE32(p + 4)));
      value.Kind = vkDateTime;
      value.Float = 0.0;
      // Day 0 maps straight to 0.0 instead of going through JulianDayToDate.
      const double date = day != 0 ? JulianDayToDate(day) : 0.0;
      // Dates outside 0001-01-01 up to, but not including, 10000-01-01 go to DataError and leave
      // 0.0.
      if (date < kFirstDate || date >= kEndDate) {
        DataError(fieldNo);
        return;
      }
      value.Float = ComposeDateTime(date, ms);
      return;
    }
    case 'V':
    case 'Q': {
      std::size_t n = static_cast<std::size_t>(len);
      // When the field's length bit is set, its last byte holds the used length, capped at the
      // field size: a 10-byte field ending in 4 uses its first 4 bytes.
      if (len > 0 && NullBitSet(FFieldNoToFieldHasLenIndex[static_cast<std::size_t>(fieldNo)]))
        n = std::min<std::size_t>(p[len - 1], static_cast<std::size_t>(len));
      if (GetFieldType(fieldNo) == 'Q') {
        value.Kind = vkBlob;
        value.Text.assign(reinterpret_cast<const char*>(p), n);
        return;
      }
      // Decoded with the table's code page like C fields: a V field holds the
      // same text a C field would.
      while (n > 0 && p[n - 1] <= ' ') --n;
      value.Kind = vkString;
      TextEncoding(true).Decode(reinterpret_cast<const char*>(p), n, value.Text);
      return;
    }
    case '0':
      value.Kind = vkBytes;
      // A '0' field is passed through as the raw bytes of the whole field.
      value.Text.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
      return;
    case 'P':
      throw Exception("Type P not implemented yet");
    case 'G':
    case 'M':
    case 'W':
      if (IsPointerMemo(fieldNo)) {
        const std::int32_t block = static_cast<std::int32_t>(GetLE32(p));
        // A block number below 1 leaves the value cleared.
        if (block >= 1) ReadMemo(fieldNo, static_cast<std::uint32_t>(block), 0, value);
        return;
      }
      DecodeMemoPointerText(fieldNo, value);
      return;
    default:
      TDBFDBase::GetFieldValue(fieldNo, value);
  }
}

bool TDBFCodebase::GetFieldNull(int fieldNo) {
  if (GetFieldType(fieldNo) == 'M') {
    // A blank memo pointer, or one reading "0", means no memo.
    const std::string text = TrimmedField(fieldNo);
    return text.empty() || text == "0";
  }
  return BaseFieldNull(fieldNo);
}

// --- Classes and detection --------------------------------------------------

TDBFFileClass TDBFDBase::GetFileClass(TDBFFormat format) {
  switch (format) {
    // Each case returns a factory; dBase IV and V share TDBFDBaseV, which is told apart by the
    // format passed in.
    case dfdBaseIII: return [] { return std::unique_ptr<TDBFDBase>(new TDBFDBase()); };
    case dfdBaseIV: return [] { return std::unique_ptr<TDBFDBase>(new TDBFDBaseV(dfdBaseIV)); };
    case dfdBaseV: return [] { return std::unique_ptr<TDBFDBase>(new TDBFDBaseV(dfdBaseV)); };
    case dfdBaseVII: return [] { return std::unique_ptr<TDBFDBase>(new TDBFDBaseVII()); };
    case dfFoxPro2: return [] { return std::unique_ptr<TDBFDBase>(new TDBFFoxPro()); };
    case dfVisualFoxPro: return [] { return std::unique_ptr<TDBFDBase>(new TDBFVisualFoxPro()); };
    case dfHiPerSix: return [] { return std::unique_ptr<TDBFDBase>(new TDBFHiPerSix()); };
    case dfCodebase: return [] { return std::unique_ptr<TDBFDBase>(new TDBFCodebase()); };
    case dfClipper: return [] { return std::unique_ptr<TDBFDBase>(new TDBFClipper()); };
    default: throw Exception("Unknown DBFFormat " + DBFFormatName(format));
  }
}

namespace {

// The dialect the version byte alone says; it also decides the header layout.
TDBFFormat VersionByteFormat(std::uint8_t v) {
  // The tests run in order and the first match wins; a byte matching none gives dfAuto.
  if (v == 0xE5) return dfHiPerSix;
  if ((v & 0x7F) == 0x75) return dfFoxPro2;
  if ((v & 0xF0) == 0x30) return dfVisualFoxPro;
  if ((v & 7) == 4) return dfdBaseVII;
  if (v & 8) return dfdBaseV;
  if ((v & 3) == 3) return dfdBaseIII;
  return dfAuto;
}

std::unique_ptr<TByteSource> OpenHeaderSource(const std::string& fileName, const TByteSourceOpener& opener) {
  // With an opener, an EInOutError counts as a missing file; other exceptions propagate.
  if (opener) {
    try {
      return opener(fileName);
    } catch (const EInOutError&) {
      return nullptr;
    }
  }
  const std::string found = FindFileIgnoreCase(fileName);
  if (!FileExists(found)) return nullptr;
  return OpenFileByteSource(found);
}

}  // namespace

TDBFFormat GetDBFFormat(const std::string& fileName, TDBFFormat format, const TByteSourceOpener& opener) {
  const std::unique_ptr<TByteSource> source = OpenHeaderSource(fileName, opener);
  // A missing file returns the requested format unchanged, but an existing file shorter than 32
  // bytes throws even when a format was forced.
  if (!source) return format;
  std::uint8_t header[32];
  const std::size_t n = source->ReadAt(0, header, sizeof header);
  if (n < sizeof header)
    throw Exception(Fmt("Invalid header size (%d): %s", static_cast<int>(n), fileName.c_str()));
  if (format != dfAuto) return format;

  TDBFFormat result = VersionByteFormat(header[0]);
  // A dBase IV table without memo carries the dBase III version byte; its
  // production index flag and the ".MDX" beside it tell them apart.
  if (result == dfdBaseIII && (header[28] & 0x01) && !opener) {
    const std::string found = FindFileIgnoreCase(fileName);
    const std::size_t dot = found.find_last_of('.');
    if (dot != std::string::npos && FileExists(FindFileIgnoreCase(found.substr(0, dot) + ".MDX"))) result = dfdBaseIV;
  }

  // The field types can only move the dialect up the enumeration.
  const bool db7 = result == dfdBaseVII;
  const std::int64_t size = db7 ? 48 : 32;
  const std::int64_t dataOffset = GetLE16(header + 8);
  std::int64_t pos = db7 ? 68 : 32;
  std::uint8_t d[48];
  // Descriptors are read until a first byte of 0x0D, a short read, or the data offset taken from
  // header bytes 8-9.
  while (pos + size <= dataOffset) {
    const std::size_t got = source->ReadAt(pos, d, static_cast<std::size_t>(size));
    if (got < 1 || d[0] == 0x0D || got < static_cast<std::size_t>(size)) break;
    // The type letter is byte 32 of a 48-byte descriptor, or byte 11 of a 32-byte one.
    const char type = static_cast<char>(db7 ? d[32] : d[11]);
    TDBFFormat needed = dfVisualFoxPro;
    if (Contains("CDLMN", type))
      needed = dfdBaseIII;
    else if (Contains("+@BO", type))
      needed = dfdBaseVII;
    else if (Contains("FG", type) && result == dfFoxPro2)
      needed = dfFoxPro2;  // FoxPro 2 has F and G fields itself
    else if (Contains("FGI", type))
      needed = result == dfdBaseVII ? dfdBaseVII : dfVisualFoxPro;
    // Any letter not listed above asks for dfVisualFoxPro; the result is the largest value needed
    // across all descriptors.
    if (needed > result) result = needed;
    pos += size;
  }
  return result;
}

bool HasCodebaseIndex(const std::string& fileName, const TByteSourceOpener& opener) {
  std::uint8_t header[32];
  try {
    const auto source = OpenHeaderSource(fileName, opener);
    if (!source || source->ReadAt(0, header, sizeof header) != sizeof header) return false;
  } catch (const Exception&) {
    return false;
  }
  // Only a header read as dfdBaseIII with bit 0x01 set in byte 28 qualifies.
  if (VersionByteFormat(header[0]) != dfdBaseIII || (header[28] & 0x01) == 0) return false;
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t slash = fileName.find_last_of('/');
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? fileName.substr(0, dot) : fileName;
  const auto exists = [&](const std::string& name) {
    try {
      return OpenHeaderSource(name, opener) != nullptr;
    } catch (const Exception&) {
      return false;
    }
  };
  // A ".CDX" beside the table counts only when there is no ".MDX" as well.
  return exists(stem + ".CDX") && !exists(stem + ".MDX");
}

void CheckDBFFormatFits(const std::string& fileName, TDBFFormat chosen, const std::string& failure,
                        const TByteSourceOpener& opener) {
  // With automatic detection there is nothing to check.
  if (chosen == dfAuto) return;
  std::uint8_t version = 0;
  try {
    const auto source = OpenHeaderSource(fileName, opener);
    if (!source || source->ReadAt(0, &version, 1) != 1) return;
  } catch (const Exception&) {
    return;  // the reader's own error says what is wrong with the file
  }
  const TDBFFormat header = VersionByteFormat(version);
  // dBase IV is read by the dBase V class; neither is ever detected as IV.
  if (header == dfAuto || header == chosen || (header == dfdBaseV && chosen == dfdBaseIV)) return;
  // dBase 7 alone has the 68-byte header and 48-byte descriptors.
  const bool layoutDiffers = (chosen == dfdBaseVII) != (header == dfdBaseVII);
  // When both layouts match, a mismatch is tolerated unless a failure message was passed, in which
  // case the error explains the chosen format.
  if (!layoutDiffers && failure.empty()) return;
  std::string name = fileName;
  const std::size_t slash = name.find_last_of('/');
  // Only the base file name goes into the message.
  if (slash != std::string::npos) name = name.substr(slash + 1);
  throw Exception("The table \"" + name + "\" cannot be read as " + DBFFormatName(chosen) +
                  ", the DBF format chosen for the database: its header says " + DBFFormatName(header) +
                  ". Set \"DBFFormat=dfAuto\" to read each table in the format its header says." +
                  (failure.empty() ? "" : "\r\n" + failure));
}

std::unique_ptr<TDBFDBase> OpenDBFTable(const std::string& fileName, const TDBFOptions& options, TDBFFormat format,
                                        const TByteSourceOpener& opener) {
  const TDBFFormat detected = GetDBFFormat(fileName, format, opener);
  // With an empty failure, this throws only when the header's layout differs from the forced
  // format's.
  CheckDBFFormatFits(fileName, format, "", opener);
  auto table = TDBFDBase::GetFileClass(detected)();
  // The Codebase-index flag is set only for tables detected automatically as dfdBaseIII.
  if (format == dfAuto && detected == dfdBaseIII) table->SetCodebaseIndex(HasCodebaseIndex(fileName, opener));
  const std::size_t slash = fileName.find_last_of('/');
  // Without a slash, the file is taken as relative to ".".
  if (slash == std::string::npos)
    table->Create(".", fileName);
  else
    table->Create(fileName.substr(0, slash), fileName.substr(slash + 1));
  table->SetOptions(options);
  if (opener) table->SetSourceOpener(opener);
  try {
    table->Prepare();
  } catch (const Exception& e) {
    // Re-checking with Prepare's message adds the format explanation when the format was forced;
    // otherwise the original exception is rethrown.
    CheckDBFFormatFits(fileName, format, e.Message(), opener);
    throw;
  }
  table->Open(true, false);
  return table;
}

}  // namespace qv
