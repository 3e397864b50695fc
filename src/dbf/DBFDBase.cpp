/*
 * Reads a DBF table file. Create sets the file name. Prepare reads the header and the field
 * descriptors once, chooses the text encoding and lays out each field's offset and length in the
 * record. Open opens the data stream, a memo file if one exists and the production index. First,
 * Next and ReadRecord move through the records and fill the current record buffer, opening the
 * file read-only when needed. The small methods near the end give the default rules for field
 * types, memo fields, null flags and key fields.
 */
#include "dbf/DBFDBase.h"

#include <algorithm>

#include "base/Log.h"
#include "dbf/DBFMemoFile.h"
#include "dbf/IndexFile.h"
#include "dbf/IndexKeeper.h"
#include "dbf/MdxFile.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

// The zeroed 68-byte header also covers bytes 32..63, where the dBase 7 language-driver name is
// read. The default opener finds the file ignoring the case of its name.
TDBFDBase::TDBFDBase() : FHeader(68, 0) {
  FOpener = [](const std::string& name) { return OpenFileByteSource(FindFileIgnoreCase(name)); };
}

TDBFDBase::~TDBFDBase() = default;

// Only sets the file name; nothing is read or written. For example, ("/data", "cust") gives
// "/data/cust.DBF", while "a/b.dbf" keeps its extension because only the last path part is checked
// for a dot.
void TDBFDBase::Create(const std::string& database, const std::string& tableName) {
  std::string folder = database;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  FFileName = folder + tableName;
  const std::size_t slash = tableName.find_last_of('/');
  const std::string base = slash == std::string::npos ? tableName : tableName.substr(slash + 1);
  if (base.find('.') == std::string::npos) FFileName += ".DBF";
  FCurrentRecNo = -1;
}

// A null source from the opener becomes an EInOutError naming the file.
std::unique_ptr<TByteSource> TDBFDBase::OpenSource(const std::string& fileName) const {
  auto source = FOpener(fileName);
  if (!source) throw EInOutError("Cannot open file \"" + fileName + "\"");
  return source;
}

// Header bytes 4..7 are read as a signed little-endian count; ReadHeader clamps negative counts to
// 0.
int TDBFDBase::HeaderRecordCount() const { return static_cast<std::int32_t>(GetLE32(&FHeader[4])); }

// The header is cleared first, so bytes past a short read stay zero, but fewer than 32 bytes
// throws. The version byte's 0x70 bits flag SQL table files. Its 0x80 bit, or bit 0x02 of byte 28
// in dialects that keep the memo flag there, flags a memo file.
void TDBFDBase::ReadHeader(TByteSource& source) {
  std::fill(FHeader.begin(), FHeader.end(), 0);
  const std::size_t n = source.ReadAt(0, FHeader.data(), static_cast<std::size_t>(FHeaderSize));
  if (n < 32)
    throw Exception(Fmt("Error reading file header: %s\r\nFile size: %lld, readed: %d", FFileName.c_str(),
                        static_cast<long long>(source.Size()), static_cast<int>(n)));
  FRecordCount = std::max(0, HeaderRecordCount());
  FHasSqlTableFiles = (FHeader[0] & 0x70) != 0;
  FHasDbtMemoFiles = (FHeader[0] & 0x80) != 0 || (MemoFlagInTableFlags() && (FHeader[28] & 0x02) != 0);
}

std::string TDBFDBase::SidecarFileName() const { return StemName() + ".cpg"; }

// A missing sidecar, or a null source, gives 0. Only the first 256 bytes are read, a UTF-8
// byte-order mark is dropped, and only the first line counts. Text naming no code page throws
// unless IgnoreDataErrors is set, in which case it gives 0.
int TDBFDBase::SidecarCodePage() const {
  const std::string name = SidecarFileName();
  std::string text(256, '\0');
  try {
    const auto source = FOpener(name);
    if (!source) return 0;
    text.resize(source->ReadAt(0, &text[0], text.size()));
  } catch (const EInOutError&) {
    return 0;  // no sidecar
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  text = Trim(text.substr(0, text.find_first_of("\r\n")));
  if (text.empty()) return 0;
  if (const int codePage = CodePageFromSidecarText(text)) return codePage;
  const std::string message = "Unknown code page \"" + text + "\" in " + name;
  if (!FOptions.IgnoreDataErrors) throw Exception(message);
  TLog::Global().Debug(message + "; the table is read in the system code page");
  return 0;
}

// The order is: the CodePage option, then the dBase 7 driver name at bytes 32..63, then the
// language-driver byte 29. The sidecar is consulted only when none of these gives a page and byte
// 29 is zero.
void TDBFDBase::ResolveEncoding() {
  int codePage = 0;
  if (FOptions.CodePage != dpDefault) {
    FCodePage = FOptions.CodePage;
    codePage = DBFCodePageInfo(FCodePage).CodePage;
  } else if (FDBFFormat == dfdBaseVII) {
    std::string name(reinterpret_cast<const char*>(&FHeader[32]), 32);
    name = name.substr(0, name.find('\0'));
    codePage = CodePageFromLangDrvName(name);
    // A dBase 7 page that no member uses leaves dpDefault, but the number still reaches
    // FTableCodePage and a decoder is still fetched for it.
    if (!TryDBFCodePageFromCodePage(codePage, FCodePage)) FCodePage = dpDefault;
  } else {
    FCodePage = DBFCodePageFromLangDrv(FHeader[29]);
    codePage = DBFCodePageInfo(FCodePage).CodePage;
  }
  // Writers that leave the language driver empty (GIS tools, spreadsheet
  // programs, UTF-8 writers) name the encoding in a ".cpg" file beside the table.
  if (FOptions.CodePage == dpDefault && codePage == 0 && FHeader[29] == 0) {
    codePage = SidecarCodePage();
    if (!TryDBFCodePageFromCodePage(codePage, FCodePage)) FCodePage = dpDefault;
  }
  FTableCodePage = codePage;
  FEncoding = nullptr;
  // Page 0 leaves FEncoding null. A page with no decoder rethrows the error with the file name
  // appended.
  if (codePage != 0) {
    try {
      FEncoding = &TDBFEncoding::Get(codePage);
    } catch (const Exception& e) {
      throw Exception(e.Message() + " (" + FFileName + ")");
    }
  }
}

// Runs only once per object, because FPrepared short-circuits later calls.
void TDBFDBase::Prepare() {
  if (FPrepared) return;
  auto source = OpenSource(FFileName);
  FFileSize = source->Size();
  ReadHeader(*source);
  ResolveEncoding();
  const int recLen = RecordLength();
  if (recLen == 0) throw Exception(Fmt("Invalid record size (%d): %s", recLen, FFileName.c_str()));
  FCurrentRecordBuffer.assign(static_cast<std::size_t>(recLen), ' ');

  // Descriptors run until a 0x0D or until the next one would pass dataOffset.
  const int dataOffset = DataOffset();
  std::int64_t pos = FHeaderSize;
  FFields.clear();
  std::vector<std::uint8_t> descriptor(static_cast<std::size_t>(FFieldSize));
  bool terminated = false;
  while (pos + FFieldSize <= dataOffset) {
    const std::size_t n = source->ReadAt(pos, descriptor.data(), descriptor.size());
    if (n >= 1 && descriptor[0] == 0x0D) {
      pos += 1;
      terminated = true;
      break;
    }
    // A descriptor cut short by the end of the file throws, unless its first byte is the
    // terminator.
    if (n < descriptor.size()) throw Exception(Fmt("error: readed %d", static_cast<int>(n)));
    FFields.insert(FFields.end(), descriptor.begin(), descriptor.end());
    pos += FFieldSize;
  }
  // When the last descriptor leaves too little room for another, the loop
  // ends on the terminator without reading it: step over it all the same, so
  // that what follows (dBase 7 field properties) is found after it.
  std::uint8_t next = 0;
  // For example, with 32-byte descriptors and a data offset of 97, two descriptors end at 96.
  // 96+32 passes 97, so the loop stops, and the 0x0D at 96 moves pos to 97.
  if (!terminated && pos < dataOffset && source->ReadAt(pos, &next, 1) == 1 && next == 0x0D) pos += 1;
  FSavedPosition = pos;
  FFieldCount = static_cast<int>(FFields.size() / static_cast<std::size_t>(FFieldSize));

  const bool db7 = FFieldSize == 48;
  const std::size_t count = static_cast<std::size_t>(FFieldCount);
  FOffsets.assign(count, 0);
  FLengths.assign(count, 0);
  FTypes.assign(count, 0);
  FNames.assign(count, std::string());
  FAlignments.assign(count, naRight);
  FKeyFields.assign(count, false);
  FNullMaskFieldIndex = -1;
  // Field names are decoded in the system ANSI code page, not the table's.
  const TDBFEncoding& ansi = TDBFEncoding::Get(SystemAnsiCodePage());
  // When the table has a deletion flag, the first byte of each record holds it and fields start at
  // 1.
  const int firstOffset = HasDeletedFlag() ? 1 : 0;
  int plainEnd = firstOffset, wideEnd = firstOffset;
  for (int i = 0; i < FFieldCount; ++i) {
    const std::uint8_t* d = &FFields[static_cast<std::size_t>(i * FFieldSize)];
    const std::size_t nameSize = db7 ? 32 : 11;
    std::size_t nameLen = 0;
    while (nameLen < nameSize && d[nameLen] != 0) ++nameLen;
    FNames[static_cast<std::size_t>(i)] = ansi.Decode(std::string(reinterpret_cast<const char*>(d), nameLen));
    const char type = static_cast<char>(db7 ? d[32] : d[11]);
    FTypes[static_cast<std::size_t>(i)] = type;
    FLengths[static_cast<std::size_t>(i)] = db7 ? d[33] : d[16];
    plainEnd += FLengths[static_cast<std::size_t>(i)];
    // For example, a C field with length byte 44 and decimal byte 1 counts 44 here and 300 in
    // wideEnd.
    wideEnd += FLengths[static_cast<std::size_t>(i)] + (type == 'C' && !db7 ? 256 * d[17] : 0);
  }
  // Character fields longer than 255 bytes keep the high byte of their length
  // in the decimal count (FoxPro and Clipper writers; pr90.dbf of php-xbase has
  // a 300-byte field). Taken only when the plain lengths miss the record length
  // and the long ones meet it exactly.
  if (plainEnd != recLen && wideEnd == recLen) {
    for (int i = 0; i < FFieldCount; ++i)
      if (FTypes[static_cast<std::size_t>(i)] == 'C')
        FLengths[static_cast<std::size_t>(i)] += 256 * FFields[static_cast<std::size_t>(i * FFieldSize + 17)];
  }
  int offset = firstOffset;
  for (int i = 0; i < FFieldCount; ++i) {
    const char type = FTypes[static_cast<std::size_t>(i)];
    FOffsets[static_cast<std::size_t>(i)] = offset;
    // Type byte 0 always throws. With IgnoreMetadataErrors, a type the dialect disallows passes
    // this check, but CheckFieldLength still throws for letters it does not know.
    if (type == 0 || (!IsFieldTypeAllowed(type) && !FOptions.IgnoreMetadataErrors))
      // A control byte would cut the message short; it is shown as "#0".
      throw Exception("Type \"" + (static_cast<unsigned char>(type) < 0x20 ? "#" + std::to_string(static_cast<unsigned char>(type)) : std::string(1, type)) + "\" of the field \"" + GetFieldName(i) +
                      "\" is not allowed for a table of type " + DBFFormatName(FDBFFormat) + " (" + FFileName + ").");
    CheckFieldLength(i);
    // The field of type '0' holds the null flags.
    if (type == '0') FNullMaskFieldIndex = i;
    offset += FLengths[static_cast<std::size_t>(i)];
  }
  // Fields reaching past the record length read as blanks there (a last
  // field one byte too long in stations_with_deleted.dbf of dbase-rs).
  if (offset > recLen) FCurrentRecordBuffer.assign(static_cast<std::size_t>(offset), ' ');
  FRecordLength = recLen;
  FPrepared = true;
  AfterPrepare();
}

void TDBFDBase::CheckFieldLength(int fieldNo) {
  const char type = GetFieldType(fieldNo);
  const int len = GetFieldLength(fieldNo);
  const bool loose = FOptions.IgnoreMetadataErrors;
  bool ok = true;
  switch (type) {
    case 'C':
    case 'Q':
    case 'V':
      ok = loose ? len >= 0 : len >= 1 && len <= 254;
      break;
    case 'F':
    case 'N':
      ok = loose ? len >= 0 : len >= 1 && len <= 32;
      break;
    case '+':
    case 'I':
      ok = loose ? len >= 4 : len == 4;
      break;
    case '@':
    case 'D':
    case 'T':
    case 'Y':
      ok = loose ? len >= 8 : len == 8;
      break;
    case 'L':
      ok = loose ? len >= 1 : len == 1;
      break;
    case 'B':
      if (FDBFFormat == dfVisualFoxPro)
        ok = loose ? len >= 8 : len == 8;
      else
        ok = len >= 1;
      break;
    case 'G':
    case 'M':
    case 'O':
    case 'W':
    case '0':
      ok = len >= 1;
      break;
    case 'P':
      throw Exception(Fmt("Type %c not implemented yet\r\n%s", type, FFileName.c_str()));
    default:
      throw Exception("Unknown type " + std::string(1, type) + "\r\n" + FFileName);
  }
  if (!ok)
    throw Exception(Fmt("Field \"%s\" of type \"%c\" has a wrong size %d (%s).", GetFieldName(fieldNo).c_str(), type,
                        len, FFileName.c_str()));
}

std::unique_ptr<TDBFMemoFile> TDBFDBase::GetMemoClass(const std::string& fileName) {
  return std::make_unique<TDBFMemoFile>(this, fileName);
}

bool TDBFDBase::HasMemoTypeFields() const {
  for (int i = 0; i < FFieldCount; ++i)
    if (GetFieldTypeIsMemo(GetFieldType(i))) return true;
  return false;
}

// Already open with the same flags and no exclusive mode returns at once; otherwise the file is
// closed and opened again. The header is read again, so the record count reflects the file now.
bool TDBFDBase::Open(bool forceReadOnly, bool forceExclusive) {
  if (!FPrepared) Prepare();
  if (FStream) {
    if (FOptions.ConnectMode != cmExclusive && forceReadOnly == FForceReadOnly && forceExclusive == FForceExclusive)
      return true;
    Close();
  }
  auto stream = OpenSource(FFileName);
  FFileSize = stream->Size();
  ReadHeader(*stream);
  std::unique_ptr<TDBFMemoFile> memo;
  const std::size_t dot = FFileName.find_last_of('.');
  const std::size_t slash = FFileName.find_last_of('/');
  // The extension is stripped only when the last dot follows the last slash, so "/a.b/t" stays
  // whole.
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? FFileName.substr(0, dot) : FFileName;
  if (FHasDbtMemoFiles) {
    memo = GetMemoClass(stem + GetMemoExt());
    memo->Open();
  } else if (HasMemoTypeFields()) {
    // Some writers leave the memo flag clear although they wrote the memo
    // file; use the file when it is there rather than fail every memo read.
    try {
      memo = GetMemoClass(stem + GetMemoExt());
      memo->Open();
      FHasDbtMemoFiles = true;
      TLog::Global().Debug("TDBFDBase.Open memo file used although the header does not flag it: " + FFileName);
    } catch (const std::exception&) {
      memo.reset();
    }
  }
  FStream = std::move(stream);
  FMemo = std::move(memo);
  FForceReadOnly = forceReadOnly;
  FForceExclusive = forceExclusive;
  // Key fields are cleared before the index marks them again.
  FKeyFields.assign(static_cast<std::size_t>(FFieldCount), false);
  try {
    OpenProductionIndex();
    AfterOpen();
  } catch (...) {
    // A failure opening the index, or in AfterOpen, closes everything opened above before
    // rethrowing.
    Close();
    throw;
  }
  return true;
}

// Releases in order: writer, index keeper, index, memo file, stream. The prepared field layout
// stays, so Open can reopen without preparing again.
void TDBFDBase::Close() {
  FWriter.reset();
  FIndexKeeper.reset();
  FIndexChecked = false;
  FIndexFile.reset();
  FMemo.reset();
  FStream.reset();
}

// Does nothing when an index is already open or when bit 0x01 of the table flags is clear. Only
// key expressions that name a field exactly, after trimming, mark that field as a key.
void TDBFDBase::OpenIndexFile(TIndexFileType type) {
  if (FIndexFile || (TableFlags() & 0x01) == 0) return;
  const std::size_t dot = FFileName.find_last_of('.');
  const std::size_t slash = FFileName.find_last_of('/');
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? FFileName.substr(0, dot) : FFileName;
  const std::string fileName = stem + GetIndexExt();
  try {
    std::unique_ptr<TDBFIndexFile> index =
        CreateIndexFile(fileName, type == itCDX, [this](const std::string& name) { return OpenSource(name); });
    std::vector<TIndexField> fields;
    for (int i = 0; i < FFieldCount; ++i)
      fields.push_back({GetFieldName(i), GetFieldType(i), GetFieldLength(i), GetFieldNullable(i)});
    index->SetFields(std::move(fields));
    if (auto* mdx = dynamic_cast<TMDXFile*>(index.get())) mdx->SetLongTagNames(FDBFFormat == dfdBaseVII);
    index->Open();
    for (const std::string& expression : index->GetIndexFields()) {
      const int fieldNo = GetFieldNo(Trim(expression));
      if (fieldNo >= 0) FKeyFields[static_cast<std::size_t>(fieldNo)] = true;
    }
    FIndexFile = std::move(index);
    FIndexFileType = type;
  } catch (const std::exception& e) {
    // Unless index errors are ignored process-wide, any index failure propagates to Open.
    if (!IgnoreIndexErrors()) throw;
    // The table stays readable; it only loses its index and key fields.
    TLog::Global().Debug("TDBFDBase.OpenProductionIndex ignored: " + std::string(e.what()));
    FIndexFile.reset();
    FKeyFields.assign(static_cast<std::size_t>(FFieldCount), false);
  }
}

// An empty table leaves the position at -1, so ReadRecord returns false.
void TDBFDBase::First() { FCurrentRecNo = FRecordCount > 0 ? 0 : -1; }

void TDBFDBase::Next() {
  if (!Eof()) ++FCurrentRecNo;
}

// Opens the file read-only on demand. For example, with a data offset of 97 and 20-byte records,
// record 3 starts at 157. An offset past the file size throws. An offset exactly at the end reads
// 0 bytes and throws the short-read error.
bool TDBFDBase::ReadRecord() {
  if (FCurrentRecNo < 0 || !FPrepared) return false;
  if (!FStream) Open(true, false);
  const std::size_t recLen = static_cast<std::size_t>(FRecordLength);
  const std::int64_t offset = DataOffset() + static_cast<std::int64_t>(FCurrentRecNo) * static_cast<std::int64_t>(recLen);
  if (offset > FFileSize) throw Exception("DBFData seek error");
  const std::size_t n = FStream->ReadAt(offset, FCurrentRecordBuffer.data(), recLen);
  if (n == recLen) return true;
  // The 0x1A end-of-file byte in the first position of a short read is taken as the table's end.
  if (n > 0 && FCurrentRecordBuffer[0] == 0x1A) {
    // The header promised more records than the file holds. The table ends
    // here for this object only: the file is never written.
    TLog::Global().Debug(Fmt("TDBFDBase.ReadRecord end-of-file mark at record %d, header says %d records: %s",
                             FCurrentRecNo, FRecordCount, FFileName.c_str()));
    FRecordCount = FCurrentRecNo;
    std::fill(FCurrentRecordBuffer.begin(), FCurrentRecordBuffer.end(), ' ');
    return false;
  }
  throw Exception(Fmt("Read %d bytes instead of %d", static_cast<int>(n), static_cast<int>(recLen)));
}

// A record is deleted when its flag byte is '*'; tables without a flag byte have no deleted
// records.
bool TDBFDBase::RecordDeleted() const {
  return HasDeletedFlag() && !FCurrentRecordBuffer.empty() && FCurrentRecordBuffer[0] == '*';
}

// Returns the first name matching while ignoring case, or -1 when no name matches.
int TDBFDBase::GetFieldNo(const std::string& name) const {
  for (int i = 0; i < FFieldCount; ++i)
    if (SameText(FNames[static_cast<std::size_t>(i)], name)) return i;
  return -1;
}

// The decimal count is byte 17, or byte 34 in 48-byte dBase 7 descriptors. For wide C fields, this
// same byte was counted into the length.
int TDBFDBase::GetFieldNumDecimal(int fieldNo) const {
  const std::uint8_t* d = &FFields[static_cast<std::size_t>(fieldNo * FFieldSize)];
  return FFieldSize == 48 ? d[34] : d[17];
}

// By default no field has flags, none is nullable, only G and M are memo types and no value is
// non-empty null.
std::uint8_t TDBFDBase::GetFieldFlags(int) const { return 0; }
bool TDBFDBase::GetFieldNullable(int) const { return false; }
bool TDBFDBase::GetFieldTypeIsMemo(char type) const { return type == 'G' || type == 'M'; }
bool TDBFDBase::GetFieldIsKey(int fieldNo) const {
  return static_cast<std::size_t>(fieldNo) < FKeyFields.size() && FKeyFields[static_cast<std::size_t>(fieldNo)];
}
bool TDBFDBase::IsNullFlagsField(int fieldNo) const { return fieldNo == FNullMaskFieldIndex; }

bool TDBFDBase::IsFieldTypeAllowed(char type) const {
  return type == 'C' || type == 'D' || type == 'L' || type == 'M' || type == 'N';
}

bool TDBFDBase::EmptyMeansNull(char, std::uint8_t) const { return true; }

// One bit per nullable field, rounded up to whole bytes: 9 nullable fields give 2 bytes, and none
// gives 0.
int TDBFDBase::GetNullFlagsLength() const {
  const int count = GetNullableFieldCount();
  return count <= 0 ? 0 : (count + 7) / 8;
}

void TDBFDBase::RaiseDataError(int fieldNo) const {
  throw Exception("Invalid data for the field \"" + GetFieldName(fieldNo) + "\".\r\n" + FFileName);
}

void TDBFDBase::UnknownType(int fieldNo) const {
  throw Exception("Unknown type " + std::string(1, GetFieldType(fieldNo)));
}

}  // namespace qv
