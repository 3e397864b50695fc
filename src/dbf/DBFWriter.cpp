// Writing DBF tables: new table files, appended and changed records, the
// header's record count and the transaction log. Records are written whole;
// the record count in the header is rewritten only after the record itself,
// so a write that fails half-way leaves a table that reads as before.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "base/Log.h"
#include "dbf/DBFCodePage.h"
#include "dbf/DBFDBase.h"
#include "dbf/DBFMemoFile.h"
#include "dbf/DBFStatement.h"
#include "dbf/IndexFile.h"
#include "dbf/IndexKeeper.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

// Both helpers overwrite bytes already in the string, least significant first, so the caller must
// size it beforehand, as the full-size header and descriptor strings are.
void PutLE16(std::string& s, std::size_t at, unsigned v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
void PutLE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// Picks the version byte for a new table. dBase IV, dBase V and Clipper share one value, and
// dfAuto, dfdBaseIII and dfCodebase take the default.
std::uint8_t VersionByte(TDBFFormat format) {
  switch (format) {
    case dfdBaseIV:
    case dfdBaseV:
    case dfClipper: return 0x0B;
    case dfdBaseVII: return 0x04;
    case dfFoxPro2: return 0x75;
    case dfVisualFoxPro: return 0x30;
    case dfHiPerSix: return 0x65;
    default: return 0x03;
  }
}

// Types whose size the readers fix: a different size would make the table unreadable.
int FixedLength(TDBFFormat format, char letter) {
  // Returns 0 when the size is free and comes from the column or the defaults; 'B' has a fixed
  // size of 8 only in Visual FoxPro tables.
  switch (letter) {
    case 'D': case 'T': case 'Y': case '@': case 'O': return 8;
    case 'L': return 1;
    case 'I': case '+': return 4;
    case 'B': return format == dfVisualFoxPro ? 8 : 0;
    default: return 0;
  }
}

// Strips one pair of quote characters, judged by the first one alone, so after trimming "[Orders]"
// becomes Orders.
std::string UnquoteTableName(const std::string& name) {
  std::string n = Trim(name);
  if (n.size() >= 2 && (n.front() == '"' || n.front() == '[' || n.front() == '`')) n = n.substr(1, n.size() - 2);
  return n;
}

}  // namespace

// Cuts encoded bytes to the field length. UTF-8 example: "aé" is 3 bytes; cut to 2, bytes[2] is a
// continuation byte, so cut steps back to 1 and only "a" remains. Other code pages are cut at the
// byte.
std::string TDBFDBase::FitText(std::string bytes, std::size_t length) const {
  if (bytes.size() <= length) return bytes;
  std::size_t cut = length;
  // A UTF-8 table loses whole characters, never the half of one.
  if (FEncoding && FEncoding->CodePage() == 65001)
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  bytes.resize(cut);
  return bytes;
}

// Table text uses the table's encoding; field names pass false and use the system ANSI code page,
// as does a table with no encoding.
std::string TDBFDBase::EncodeText(const std::string& utf8, bool tableText) const {
  const int codePage = tableText && FEncoding ? FEncoding->CodePage() : SystemAnsiCodePage();
  if (CodePageSupported(codePage)) return Utf8ToCodePage(utf8, codePage);
  // Code pages iconv lacks are single-byte pages decoded by our own table: invert it.
  const TDBFEncoding& enc = TDBFEncoding::Get(codePage);
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The sequence length comes from the lead byte, and the min keeps a truncated sequence at the
    // end of the string inside it.
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    len = std::min(len, utf8.size() - i);
    const std::string ch = utf8.substr(i, len);
    i += len;
    if (len == 1) {
      out += ch;
      continue;
    }
    char found = '?';
    // Searches the 128 high bytes for the first one that the table decodes to this character;
    // characters the code page cannot hold become '?'. ASCII bytes pass through unchanged.
    for (int b = 0x80; b < 0x100; ++b) {
      const char byte = char(b);
      if (enc.Decode(std::string(1, byte)) == ch) {
        found = byte;
        break;
      }
    }
    out += found;
  }
  return out;
}

// Drops the extension only when the last dot comes after the last slash, so "/data/v1.0/orders" is
// returned whole.
std::string TDBFDBase::StemName() const {
  const std::size_t dot = FFileName.find_last_of('.');
  const std::size_t slash = FFileName.find_last_of('/');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? FFileName.substr(0, dot) : FFileName;
}
// Both names are looked up on disk ignoring case; a format without an index extension has no index
// file name.
std::string TDBFDBase::MemoFileName() const { return FindFileIgnoreCase(StemName() + GetMemoExt()); }
std::string TDBFDBase::IndexFileName() const {
  return GetIndexExt().empty() ? std::string() : FindFileIgnoreCase(StemName() + GetIndexExt());
}

// --- Creating a table ----------------------------------------------------------

char StoredFieldLetter(TDBFFormat format, const std::string& typeName) {
  // Visual FoxPro stores '+' columns as 'I' and 'O' columns as 'B'; the descriptor flags then
  // carry the auto-increment.
  const char letter = FieldLetterFromTypeName(typeName);
  if (format == dfVisualFoxPro && letter == '+') return 'I';
  if (format == dfVisualFoxPro && letter == 'O') return 'B';
  return letter;
}

// An unspecified format is judged as Visual FoxPro. The type is read up to any '(', so
// "NUMERIC(10,2)" tests NUMERIC, and names whose letter lookup throws count as not creatable.
bool CanCreateFieldType(TDBFFormat format, const std::string& typeName) {
  if (format == dfAuto) format = dfVisualFoxPro;
  const std::string word = Trim(typeName.substr(0, typeName.find('(')));
  char letter = 0;
  try {
    letter = StoredFieldLetter(format, word);
  } catch (const Exception&) {
    return false;
  }
  // 0 is the engine's own null-flags field.
  if (letter == '0' || !HasFieldWriteRule(format, letter)) return false;
  return TDBFDBase::GetFileClass(format)()->IsFieldTypeAllowed(letter);
}

void TDBFDBase::CreateTable(const std::string& database, const std::string& tableName, const TDBFStatement& members) {
  // The name is unquoted and cased according to the identifier option before Create builds the
  // file name from it.
  std::string name = UnquoteTableName(tableName);
  if (FOptions.IdentifierCase == icLower) name = LowerCase(name);
  if (FOptions.IdentifierCase == icUpper) name = UpperCase(name);
  // Close drops the previous table, and FPrepared false makes the next write prepare the new file
  // again.
  Close();
  Create(database, name);
  FPrepared = false;
  const TDBFFormat format = FDBFFormat;
  const bool vfp = format == dfVisualFoxPro;
  const bool db7 = format == dfdBaseVII;
  // dBase VII uses 48-byte field descriptors after a 68-byte header; every other format uses 32
  // and 32.
  const std::size_t descSize = db7 ? 48 : 32;
  const std::size_t headSize = db7 ? 68 : 32;

  std::string header(headSize, '\0');
  header[0] = char(VersionByte(format));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int year = local.tm_year + 1900;
  // Visual FoxPro counts the year from 2000, the others from 1900, each kept to one byte; month
  // and day follow as 1-based numbers.
  header[1] = char((vfp ? year - 2000 : year - 1900) & 0xFF);
  header[2] = char(local.tm_mon + 1);
  header[3] = char(local.tm_mday);
  const TDBFCodePageInfo& cp = DBFCodePageInfo(FOptions.CodePage);
  // dBase VII writes its language driver as text at offset 32, up to 32 bytes: "DB", then WIN for
  // code pages 1250 to 1257 or else the code page number, then the page's name code. The default
  // code page writes DBWINUS0. Other formats store a single code byte at 29.
  if (db7) {
    std::string driver = "DB";
    if (FOptions.CodePage == dpDefault)
      driver = "DBWINUS0";
    else
      driver += (cp.CodePage >= 1250 && cp.CodePage <= 1257 ? std::string("WIN") : std::to_string(cp.CodePage)) +
                cp.NameCode;
    std::copy_n(driver.begin(), std::min<std::size_t>(driver.size(), 32), header.begin() + 32);
  } else {
    header[29] = char(cp.WrittenByte);
  }

  // Primary-key columns become tags of the production index, in the formats that keep one.
  const bool withIndex = format == dfdBaseIV || format == dfdBaseV || db7 || format == dfFoxPro2 || vfp;
  std::vector<std::pair<std::string, std::string>> keyTags;  // tag name, field name
  // Columns outside the column list are skipped. Example: PRIMARY KEY pk (id, code) gives the tag
  // PK for id and the tag CODE for code. Tag names are cut to 10 bytes, or 32 in dBase VII, and
  // two equal names abort the creation.
  for (const TDBFConstraintDef& c : members.Constraints) {
    if (c.Kind != ckPrimaryKey || !withIndex) continue;
    for (int col : c.Columns) {
      if (col < 0 || std::size_t(col) >= members.Columns.size()) continue;
      const std::string field = members.Columns[std::size_t(col)].Name;
      // Each column once; the first takes the constraint's name, the others their own.
      bool seen = false;
      for (const auto& k : keyTags) seen = seen || SameText(k.second, field);
      if (seen) continue;
      const std::string tagName = UpperCase(keyTags.empty() ? c.Name : field).substr(0, db7 ? 32 : 10);
      for (const auto& k : keyTags)
        if (SameText(k.first, tagName)) throw Exception(Fmt("Index %s already exists", tagName.c_str()));
      keyTags.emplace_back(tagName, field);
    }
  }
  // Header bit 0x01 marks a table that has a production index; IndexUnreadable later relies on it.
  if (!keyTags.empty()) header[28] = char(header[28] | 0x01);

  std::string descriptors;
  int recLen = 1;
  bool withMemo = false;
  bool anyNullable = false;
  // The memo pointer width used for default memo lengths is 4 bytes in FoxPro 2 and Visual FoxPro
  // and 10 otherwise.
  const int memoPointer = format == dfHiPerSix ? 10 : (format == dfFoxPro2 || vfp) ? 4 : 10;
  for (const TDBFColumnDef& col : members.Columns) {
    const bool autoIncType = FieldLetterFromTypeName(col.TypeName) == '+';
    bool autoInc = col.AutoIncrement || autoIncType;
    const char letter = StoredFieldLetter(format, col.TypeName);
    if (letter == '0') continue;  // the null-flags field is made below
    if (!IsFieldTypeAllowed(letter))
      throw Exception(Fmt("Field type %c not allowed for table type %s", letter, DBFFormatName(format).c_str()));
    // Auto-increment is kept only on Visual FoxPro 'I' columns and on '+' columns; anywhere else
    // the column is written as a plain field.
    if (autoInc && !(vfp && letter == 'I') && letter != '+') autoInc = false;
    // The length is settled in this order: Visual FoxPro memos take 4, dBase VII 'O' takes 8, a
    // missing length takes the type's default, a fixed-size type takes its size, and HiPerSix 'M'
    // memos take 10. Anything still not positive is refused.
    int length = col.Length;
    const bool memo = IsMemoFieldLetter(format, letter);
    if (vfp && memo) length = 4;
    if (db7 && letter == 'O') length = 8;
    if (length <= 0) length = DefaultFieldLength(letter, memoPointer);
    if (const int fixed = FixedLength(format, letter)) length = fixed;
    if (memo && format == dfHiPerSix && letter == 'M') length = 10;
    if (length <= 0) {
      if (db7 || vfp)
        throw Exception(Fmt("Unknown field length for field %s type %s", col.Name.c_str(), col.TypeName.c_str()));
      throw Exception(Fmt("Unknown field length for field %s of type %s. %s", col.Name.c_str(), col.TypeName.c_str(),
                          FFileName.c_str()));
    }
    const bool textLike = letter == 'C' || letter == 'V' || letter == 'Q';
    // Character-like fields allow 254 bytes, N and F allow 32, and anything else 255, the most a
    // one-byte length can hold.
    if ((textLike && length > 254) || ((letter == 'N' || letter == 'F') && length > 32) || length > 255)
      throw Exception(Fmt("Field \"%s\" of type \"%c\" has a wrong size %d (%s).", col.Name.c_str(), letter, length,
                          FFileName.c_str()));
    withMemo = withMemo || memo;
    std::string d(descSize, '\0');
    // Field names are encoded with the system code page. dBase VII keeps their case and allows 32
    // bytes; other formats upper-case them and cut them to 11.
    std::string fieldName = EncodeText(db7 ? col.Name : UpperCase(col.Name), false);
    fieldName.resize(std::min<std::size_t>(fieldName.size(), db7 ? 32 : 11));
    // Names cut to the same bytes would make columns the SQL engine cannot tell apart.
    for (std::size_t at = 0; at < descriptors.size(); at += descSize)
      if (SameText(descriptors.substr(at, db7 ? 32 : 11).c_str(), fieldName))
        throw Exception(Fmt("Duplicate field name %s", fieldName.c_str()));
    std::copy(fieldName.begin(), fieldName.end(), d.begin());
    // Negative scales and 'O' fields store 0 decimals; other scales are capped at 255 so they fit
    // the byte.
    const int decimals = col.Scale < 0 || letter == 'O' ? 0 : std::min(col.Scale, 255);
    // dBase VII descriptor layout: type at 32, length at 33, decimals at 34, and 1 written at 40
    // for auto-increment columns.
    if (db7) {
      d[32] = letter;
      d[33] = char(length);
      d[34] = char(decimals);
      if (autoInc) PutLE32(d, 40, 1);
    } else {
      // Other formats put the type at 11, the length at 16 and the decimals at 17; dBase IV and V
      // also set byte 31 on columns that became index tags.
      d[11] = letter;
      d[16] = char(length);
      d[17] = char(decimals);
      for (const auto& k : keyTags)
        if ((format == dfdBaseIV || format == dfdBaseV) && SameText(k.second, col.Name)) d[31] = 1;
      if (vfp) {
        // Visual FoxPro also stores the field's offset within the record. recLen starts at 1
        // because byte 0 is the deletion mark, so the first field sits at 1.
        PutLE32(d, 12, std::uint32_t(recLen));
        // Flag 0x02 marks nullable columns, which is every column except NOT NULL and
        // auto-increment ones; 0x04 marks types B, I, T and Y. Auto-increment adds 0x0C and writes
        // 1 into bytes 19 to 22 and into byte 23.
        std::uint8_t flags = 0;
        const bool notNull = col.NotNull || autoInc;
        if (!notNull) flags |= 0x02;
        if (letter == 'B' || letter == 'I' || letter == 'T' || letter == 'Y') flags |= 0x04;
        if (autoInc) {
          flags |= 0x0C;
          PutLE32(d, 19, 1);
          d[23] = 1;
        }
        d[18] = char(flags);
        // V and Q columns need the null-flags field as well, even when they are NOT NULL.
        if (!notNull || letter == 'V' || letter == 'Q') anyNullable = true;
      }
    }
    recLen += length;
    descriptors += d;
  }
  // The hidden _NullFlags field of type '0' goes last. Example: three nullable columns and one NOT
  // NULL V column give 4 bits, which fit in one byte; nine bits would take two.
  if (vfp && anyNullable) {
    // One bit per nullable field and per V/Q field, counted as the reader counts them.
    int bits = 0;
    for (std::size_t i = 0; i < descriptors.size(); i += descSize) {
      const char t = descriptors[i + 11];
      if (t == 'V' || t == 'Q') ++bits;
      if (std::uint8_t(descriptors[i + 18]) & 0x02) ++bits;
    }
    const int length = (bits + 7) / 8;
    std::string d(descSize, '\0');
    std::copy_n("_NullFlags", 10, d.begin());
    d[11] = '0';
    PutLE32(d, 12, std::uint32_t(recLen));
    d[16] = char(length);
    d[18] = 0x05;
    recLen += length;
    descriptors += d;
  }
  // The header keeps the record length in 16 bits, so longer records are refused.
  if (recLen > 0xFFFF) throw Exception(Fmt("Record length %d is too large", recLen));
  // Data starts after the header, the descriptors and the 0x0D terminator. FoxPro formats add 256
  // bytes, round up to a multiple of 8 and add 1: with a 32-byte header and two fields, 32+64+1 =
  // 97 becomes (97+263)/8*8+1 = 361.
  int dataOffset = int(headSize + descriptors.size() + 1);
  if (format == dfFoxPro2 || vfp) dataOffset = (dataOffset + 256 + 7) / 8 * 8 + 1;
  PutLE16(header, 8, unsigned(dataOffset));
  PutLE16(header, 10, unsigned(recLen));

  // The memo rule.
  std::uint8_t& version = reinterpret_cast<std::uint8_t&>(header[0]);
  std::uint8_t& flags = reinterpret_cast<std::uint8_t&>(header[28]);
  switch (format) {
    case dfdBaseIII:
    case dfClipper: version = withMemo ? (version | 0x80) : (version & 0x7F); break;
    case dfdBaseIV:
    case dfdBaseV:
    case dfdBaseVII:
    case dfHiPerSix: version = withMemo ? (version | 0x88) : (version & 0x77); break;
    default: flags = withMemo ? (flags | 0x02) : (flags & 0xFD); break;
  }

  // Zero bytes pad the file up to the data offset, and the final 0x1A is the end mark of a table
  // with no records.
  std::string bytes = header + descriptors + '\x0D';
  bytes.resize(std::size_t(dataOffset), '\0');
  bytes += '\x1A';
  // The memo file first: a table whose header promises a memo must find one.
  // A failed creation leaves no half-written files behind.
  const std::string memoFile = StemName() + GetMemoExt();
  try {
    if (withMemo) CreateMemoFile(format, memoFile, FFileName);
    {
      TWritableFile file(FFileName, true);
      const std::size_t n = file.WriteAt(0, bytes.data(), bytes.size());
      // A short write counts as a failure, so the catch below removes the partial file.
      if (n != bytes.size()) throw Exception(Fmt("Written %d bytes instead of %d", int(n), int(bytes.size())));
    }
    // No language-driver byte stands for UTF-8: other readers and ours learn
    // it from the sidecar.
    if (FOptions.CodePage == dpUTF8) {
      TWritableFile sidecar(SidecarFileName(), true);
      const std::string text = "UTF-8";
      if (sidecar.WriteAt(0, text.data(), text.size()) != text.size())
        throw Exception("Cannot write file \"" + SidecarFileName() + "\"");
    }
    // The index is built last, from the tag list, once the table file exists.
    if (!keyTags.empty()) CreateKeyIndex(keyTags, vfp);
  } catch (...) {
    if (withMemo) std::remove(memoFile.c_str());
    std::remove(FFileName.c_str());
    if (FOptions.CodePage == dpUTF8) std::remove(SidecarFileName().c_str());
    if (!keyTags.empty()) std::remove((StemName() + GetIndexExt()).c_str());
    throw;
  }
  TLog::Global().Debug("TDBFDBase.CreateTable " + FFileName);
}

// --- Records --------------------------------------------------------------------

TWritableFile& TDBFDBase::Writer() {
  // Opened on first use; EnsureOpenForWriting normally creates it first, using the name as found
  // on disk.
  if (!FWriter) FWriter = std::make_unique<TWritableFile>(FFileName, false);
  return *FWriter;
}

void TDBFDBase::EnsureOpenForWriting() {
  // The table is prepared and opened for reading first when needed, because every record change
  // reads through them before it writes.
  if (!FPrepared) Prepare();
  if (!FStream) Open(true, false);
  // The file's own name as found on disk (the reader matched it loosely).
  if (!FWriter) {
    FWriter = std::make_unique<TWritableFile>(FindFileIgnoreCase(FFileName), false);
  }
}

// The read stream is invalidated and the known file size is grown by what was written before any
// short write throws, so readers see even a partial write.
void TDBFDBase::WriteBytes(std::int64_t offset, const std::string& bytes) {
  const std::size_t n = Writer().WriteAt(offset, bytes.data(), bytes.size());
  if (FStream) FStream->Invalidate();
  FFileSize = std::max<std::int64_t>(FFileSize, offset + std::int64_t(n));
  if (n != bytes.size()) throw Exception(Fmt("Written %d bytes instead of %d", int(n), int(bytes.size())));
}

void TDBFDBase::WriteHeader() {
  WriteBytes(0, std::string(FHeader.begin(), FHeader.begin() + FHeaderSize));
}

// Descriptor N sits at header size + N * descriptor size; one that would reach into the data area
// is refused.
void TDBFDBase::WriteDescriptor(int fieldNo) {
  const std::int64_t at = FHeaderSize + std::int64_t(fieldNo) * FFieldSize;
  if (at + FFieldSize > DataOffset()) throw Exception("DBFData seek error");
  const auto begin = FFields.begin() + std::ptrdiff_t(fieldNo) * FFieldSize;
  WriteBytes(at, std::string(begin, begin + FFieldSize));
}

// Record N starts at data offset + N * record length, e.g. 97 + 3 * 20 = 157; the optional 0x1A
// written after it keeps the end mark behind an appended record.
void TDBFDBase::WriteCurrentRecord(bool appendEofMark) {
  std::string bytes(FCurrentRecordBuffer.begin(), FCurrentRecordBuffer.begin() + FRecordLength);
  if (appendEofMark) bytes += '\x1A';
  WriteBytes(DataOffset() + std::int64_t(FCurrentRecNo) * FRecordLength, bytes);
}

// Returns the name of the first tag the index keeper does not maintain whose key or filter names a
// field this change altered, or an empty string. A name counts only as a whole word, so NAME
// matches UPPER(NAME) but not LASTNAME.
std::string TDBFDBase::TouchedIndexTag(const std::vector<std::uint8_t>& before) const {
  if (!FIndexFile) return "";
  for (int tag = 0; tag < FIndexFile->GetIndexCount(); ++tag) {
    if (FIndexKeeper && FIndexKeeper->Keeps(tag)) continue;
    const std::string expr = UpperCase(FIndexFile->Tag(tag).Expression + " " + FIndexFile->Tag(tag).Filter);
    for (int f = 0; f < FFieldCount; ++f) {
      const auto off = std::size_t(FOffsets[std::size_t(f)]);
      const auto len = std::size_t(FLengths[std::size_t(f)]);
      if (std::equal(before.begin() + std::ptrdiff_t(off), before.begin() + std::ptrdiff_t(off + len),
                     FCurrentRecordBuffer.begin() + std::ptrdiff_t(off)))
        continue;
      // Any mention of the field's name in the key or its condition counts.
      const std::string field = UpperCase(GetFieldName(f));
      for (std::size_t at = expr.find(field); at != std::string::npos; at = expr.find(field, at + 1)) {
        const auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        const bool startOk = at == 0 || !isNameChar(expr[at - 1]);
        const bool endOk = at + field.size() >= expr.size() || !isNameChar(expr[at + field.size()]);
        if (startOk && endOk) return FIndexFile->Tag(tag).Name;
      }
    }
  }
  return "";
}

// Acts only when byte 0, the deletion mark, has changed. Then any unmaintained tag whose key or
// filter calls DELETED( refuses the change.
void TDBFDBase::RefuseDeletionTag(const std::vector<std::uint8_t>& before) const {
  if (!FIndexFile || before.empty() || before[0] == FCurrentRecordBuffer[0]) return;
  for (int tag = 0; tag < FIndexFile->GetIndexCount(); ++tag) {
    if (FIndexKeeper && FIndexKeeper->Keeps(tag)) continue;
    const std::string text = UpperCase(FIndexFile->Tag(tag).Expression + " " + FIndexFile->Tag(tag).Filter);
    if (text.find("DELETED(") != std::string::npos)
      throw Exception(Fmt("Cannot change the record: the index tag %s of %s depends on the deletion mark and cannot "
                          "be updated; the record was not changed",
                          FIndexFile->Tag(tag).Name.c_str(), FFileName.c_str()));
  }
}

bool TDBFDBase::IndexUnreadable() const {
  // Opened without its index (IgnoreIndexErrors): keys of an index file that is
  // there cannot be known, so no change may risk them.
  return !FIndexFile && (TableFlags() & 0x01) != 0 && !GetIndexExt().empty() && FileExists(IndexFileName());
}

// what completes the message, as in "add records to".
void TDBFDBase::CheckNoIndexForChange(const char* what) const {
  if (IndexUnreadable())
    throw Exception(Fmt("Cannot %s %s: its index file %s could not be read and cannot be updated; the table was "
                        "not changed",
                        what, FFileName.c_str(), IndexFileName().c_str()));
}

int TDBFDBase::InsertRecord(std::vector<TDAValue>& values) {
  EnsureOpenForWriting();
  // Index problems are refused, and the index is checked once, only when IndexKeeperFor reports
  // that an index must be kept.
  if (IndexKeeperFor("add records to")) {
    RefuseIndexProblem("add records to");
    CheckIndexOnce();
  }
  // A file shorter than its header says gets the record after its last whole
  // one (no gap of zero bytes that would read as records); the count follows.
  const std::int64_t whole = std::max<std::int64_t>(0, (Writer().Size() - DataOffset()) / FRecordLength);
  const int recNo = int(std::min<std::int64_t>(FRecordCount, whole));
  // The buffer starts as blanks with the null-flags field zeroed. SetFieldValue then fills each
  // field, and any value it generates is copied back into the caller's values.
  std::fill(FCurrentRecordBuffer.begin(), FCurrentRecordBuffer.end(), ' ');
  if (FNullMaskFieldIndex >= 0) {
    const auto off = std::size_t(FOffsets[std::size_t(FNullMaskFieldIndex)]);
    std::fill_n(FCurrentRecordBuffer.begin() + std::ptrdiff_t(off), FLengths[std::size_t(FNullMaskFieldIndex)], 0);
  }
  FCurrentRecNo = recNo;
  values.resize(std::size_t(FFieldCount));
  for (int i = 0; i < FFieldCount; ++i) {
    if (IsNullFlagsField(i)) continue;
    TDAValue generated;
    SetFieldValue(i, values[std::size_t(i)], true, &generated);
    if (!generated.IsNull()) values[std::size_t(i)] = generated;
  }
  // Action 0 marks an insert, and rollback needs no old bytes for it.
  if (FInTransaction) FTransactionLog.push_back({recNo, 0, {}});
  const auto keys = IndexKeysOf(nullptr);
  // Candidate keys are checked against the index before anything is written to the file.
  if (FIndexKeeper) FIndexKeeper->CheckCandidates(nullptr, keys, std::uint32_t(recNo + 1));
  // The record lies beyond the count until its keys are in the index.
  WriteCurrentRecord(true);
  UpdateIndexKeys(nullptr, keys, recNo);
  FRecordCount = recNo + 1;
  WriteRecordCount(recNo + 1);
  NoteIndexInStep();
  return recNo;
}

// Stores the count little-endian in header bytes 4 to 7 and rewrites the whole header.
void TDBFDBase::WriteRecordCount(int count) {
  FHeader[4] = std::uint8_t(count & 0xFF);
  FHeader[5] = std::uint8_t((count >> 8) & 0xFF);
  FHeader[6] = std::uint8_t((count >> 16) & 0xFF);
  FHeader[7] = std::uint8_t((count >> 24) & 0xFF);
  WriteHeader();
}

void TDBFDBase::EditRecord(const std::vector<TDAValue>& values) {
  EnsureOpenForWriting();
  IndexKeeperFor("change records of");
  // The record is reread so that before holds its stored bytes; fields past the end of values keep
  // those bytes unchanged.
  if (!ReadRecord()) throw Exception(Fmt("Record %d cannot be read", FCurrentRecNo + 1));
  const std::vector<std::uint8_t> before = FCurrentRecordBuffer;
  const auto oldKeys = IndexKeysOf(nullptr);
  std::vector<std::optional<std::string>> newKeys;
  try {
    for (int i = 0; i < FFieldCount && std::size_t(i) < values.size(); ++i) {
      if (IsNullFlagsField(i)) continue;
      SetFieldValue(i, values[std::size_t(i)], false);
    }
    // A changed field used by a tag that nothing maintains would leave that tag stale, so the
    // change is refused; any failure restores the buffer to the before copy.
    const std::string tag = TouchedIndexTag(before);
    if (!tag.empty())
      throw Exception(Fmt("Cannot change the record: the index tag %s of %s cannot be updated; the record was not "
                          "changed",
                          tag.c_str(), FFileName.c_str()));
    newKeys = IndexKeysOf(nullptr);
    UpdateIndexKeys(&oldKeys, newKeys, FCurrentRecNo);
  } catch (...) {
    FCurrentRecordBuffer = before;
    throw;
  }
  // The log entry, action 1 with the old bytes, is added only after the keys are updated, so a
  // refused change leaves no entry.
  if (FInTransaction) FTransactionLog.push_back({FCurrentRecNo, 1, before});
  WriteCurrentRecord(false);
  NoteIndexInStep();
}

// Works only in formats with a deletion mark. Marking logs action 2 and unmarking logs action 1
// with the old bytes, and rollback handles each accordingly.
void TDBFDBase::SetRecordDeleted(bool value) {
  EnsureOpenForWriting();
  if (!HasDeletedFlag())
    throw Exception("Records of " + DBFFormatName(FDBFFormat) + " tables have no deletion mark: " + FFileName);
  IndexKeeperFor("change records of");
  if (!ReadRecord()) throw Exception(Fmt("Record %d cannot be read", FCurrentRecNo + 1));
  const std::vector<std::uint8_t> before = FCurrentRecordBuffer;
  const auto oldKeys = IndexKeysOf(nullptr);
  FCurrentRecordBuffer[0] = value ? '*' : ' ';
  try {
    RefuseDeletionTag(before);
    UpdateIndexKeys(&oldKeys, IndexKeysOf(nullptr), FCurrentRecNo);
  } catch (...) {
    FCurrentRecordBuffer = before;
    throw;
  }
  if (FInTransaction) FTransactionLog.push_back({FCurrentRecNo, value ? 2 : 1, before});
  WriteCurrentRecord(false);
  NoteIndexInStep();
}

// --- Transactions ---------------------------------------------------------------

void TDBFDBase::StartTransaction() {
  // Starts an empty log; each later insert, edit or change of deletion mark appends to it until
  // rollback or ClearTransactionData empties it.
  FTransactionLog.clear();
  FInTransaction = true;
}

void TDBFDBase::ClearTransactionData() {
  FTransactionLog.clear();
  FInTransaction = false;
}

// Walks the log newest first, so a record changed several times gets its oldest bytes back last.
// Action 1 restores the saved bytes, action 0 marks the inserted record deleted and action 2
// clears the mark. Records that cannot be read are skipped.
void TDBFDBase::RollbackTransaction() {
  if (FInTransaction) {
    EnsureOpenForWriting();
    IndexKeeperFor("roll back changes of");
    for (auto it = FTransactionLog.rbegin(); it != FTransactionLog.rend(); ++it) {
      FCurrentRecNo = it->RecNo;
      if (!ReadRecord()) continue;
      const auto oldKeys = IndexKeysOf(nullptr);
      if (it->Action == 1) {
        std::copy(it->OldBytes.begin(), it->OldBytes.end(), FCurrentRecordBuffer.begin());
      } else {
        // An inserted record stays in the file, marked deleted.
        if (HasDeletedFlag()) FCurrentRecordBuffer[0] = it->Action == 0 ? '*' : ' ';
      }
      UpdateIndexKeys(&oldKeys, IndexKeysOf(nullptr), FCurrentRecNo);
      WriteCurrentRecord(false);
    }
    NoteIndexInStep();
  }
  // Runs even outside a transaction, leaving the log empty and the flag off.
  ClearTransactionData();
}

}  // namespace qv
