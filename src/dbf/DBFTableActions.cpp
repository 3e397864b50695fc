// Table actions on DBF files: drop, zap, pack, alter and the index actions.
// Whole-file rewrites (pack, alter) build the new files beside the old ones
// and replace them by renaming only when everything was written, so a failure
// leaves the table as it was. The production index is rebuilt from the
// records (DBFIndexUpkeep.cpp); an action that would leave a tag this engine
// cannot compute out of step is refused before anything changes.
#include <algorithm>
#include <cstdio>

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

// Maps a field letter back to a type name that FieldLetterFromTypeName accepts, so CurrentLayout
// can be handed to CreateTable. 'B' reads as DOUBLE in Visual FoxPro and as BINARY elsewhere, and
// an unlisted letter comes back as itself.
std::string TypeNameOf(char letter, TDBFFormat format) {
  switch (letter) {
    case 'C': return "CHAR";
    case 'N': return "NUMERIC";
    case 'F': return "FLOAT";
    case 'D': return "DATE";
    case 'L': return "LOGICAL";
    case 'M': return "MEMO";
    case 'G': return "GENERAL";
    case 'B': return format == dfVisualFoxPro ? "DOUBLE" : "BINARY";
    case 'I': return "INTEGER";
    case '+': return "AUTOINC";
    case 'O': return "DOUBLE";
    case '@': return "TIMESTAMP";
    case 'T': return "DATETIME";
    case 'Y': return "CURRENCY";
    case 'V': return "VARCHAR";
    case 'Q': return "VARBINARY";
    case 'W': return "BLOB";
    case 'P': return "PICTURE";
    default: return std::string(1, letter);
  }
}

std::string FolderOf(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  // Gives "." when the name has no slash, and "" for "/t.dbf".
  return slash == std::string::npos ? "." : fileName.substr(0, slash);
}

}  // namespace

void TDBFDBase::DropTable() {
  // All names are taken before Close and the files are deleted after it; an empty index name means
  // there is no index to delete.
  const std::string memo = MemoFileName();
  const std::string index = IndexFileName();
  const std::string table = FindFileIgnoreCase(FFileName);
  const std::string sidecar = FindFileIgnoreCase(SidecarFileName());
  Close();
  DeleteFileIfExists(memo);
  if (!index.empty()) DeleteFileIfExists(index);
  DeleteFileIfExists(table);
  // A table made again under the name must not inherit the old encoding.
  DeleteFileIfExists(sidecar);
  // FPrepared is cleared so the next use prepares the table again.
  FPrepared = false;
  TLog::Global().Debug("TDBFDBase.DropTable " + table);
}

void TDBFDBase::DropMemoFile() {
  // Clears bit 7 of header byte 0, and bit 1 of byte 28 for Visual FoxPro, before the memo goes.
  // The memo file is deleted even when the table file is missing.
  if (FileExists(FindFileIgnoreCase(FFileName))) {
    EnsureOpenForWriting();
    FHeader[0] &= 0x7F;
    if (FDBFFormat == dfVisualFoxPro) FHeader[28] &= 0xFD;
    WriteHeader();
    Close();
  }
  DeleteFileIfExists(MemoFileName());
}

void TDBFDBase::DropIndexFile() {
  // Formats without an index extension have nothing to drop. Bit 0 of header byte 28 is cleared,
  // which is the bit RewriteStructure sets when it writes an index.
  if (GetIndexExt().empty()) return;
  const std::string index = IndexFileName();
  if (FileExists(FindFileIgnoreCase(FFileName))) {
    EnsureOpenForWriting();
    FHeader[28] &= 0xFE;
    WriteHeader();
    Close();
  }
  DeleteFileIfExists(index);
}

void TDBFDBase::ZapTable() {
  // An open failure of any kind is reported as "Cannot open".
  try {
    if (!FStream) Open(true, false);
  } catch (const std::exception&) {
    throw Exception(Fmt("Cannot open %s", FFileName.c_str()));
  }
  // The index is emptied before the records, so a refusal leaves the table untouched.
  if (TIndexKeeper* keeper = IndexKeeperFor("zap")) {
    // Every tag empties; MDX tags whose FOR condition is not read cannot be rewritten.
    if (GetIndexExt() != ".CDX") RefuseIndexProblem("zap");
    RewriteIndexFile(*keeper, true);
  }
  EnsureOpenForWriting();
  FRecordCount = 0;
  FCurrentRecNo = -1;
  WriteRecordCount(0);
  // The file is cut back to the header and FFileSize follows. Every format but Visual FoxPro then
  // gets one 0x1A byte after the header, and the memo is emptied last.
  Writer().Truncate(DataOffset());
  FFileSize = DataOffset();
  if (FDBFFormat != dfVisualFoxPro) WriteBytes(DataOffset(), std::string(1, '\x1A'));
  FStream->Invalidate();
  if (FMemo) FMemo->Zap();
}

// Reads the memo pointer of the current record in one of three layouts. Visual FoxPro uses a
// 4-byte little-endian block, where values below 1 mean none. A 10-byte HiPer-Six memo field has 1
// in its first two bytes, the length at 2 and the block at 6. Otherwise the field holds up to ten
// decimal digits after trimming, so "        12" gives 12. A null field, blanks or other
// characters give false, and length stays 0 outside HiPer-Six.
bool TDBFDBase::MemoPointer(int fieldNo, std::uint32_t& block, std::uint32_t& length) {
  block = 0;
  length = 0;
  if (GetFieldNull(fieldNo)) return false;
  const std::uint8_t* p = FieldData(fieldNo);
  const int len = GetFieldLength(fieldNo);
  if (FDBFFormat == dfVisualFoxPro && len == 4) {
    const auto b = static_cast<std::int32_t>(GetLE32(p));
    if (b < 1) return false;
    block = std::uint32_t(b);
    return true;
  }
  if (FDBFFormat == dfHiPerSix && GetFieldType(fieldNo) == 'M' && len == 10) {
    if (GetLE16(p) != 1) return false;
    length = GetLE32(p + 2);
    block = GetLE32(p + 6);
    return block > 0;
  }
  const std::string text = TrimmedField(fieldNo);
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  block = std::uint32_t(std::stoull(text));
  return block > 0;
}

void TDBFDBase::PackTable(bool packMemo, bool packDbf) {
  try {
    if (!FStream) Open(true, false);
  } catch (const std::exception&) {
    throw Exception(Fmt("Cannot open %s", FFileName.c_str()));
  }
  const int dataOffset = DataOffset();
  std::string head(std::size_t(dataOffset), '\0');
  // The header and field descriptors are copied raw, so the new file starts with the same bytes.
  const std::size_t n = FStream->ReadAt(0, &head[0], head.size());
  if (n != head.size()) throw Exception(Fmt("error: read %d", int(n)));

  std::vector<int> memoFields;
  for (int i = 0; i < FFieldCount; ++i)
    if (IsMemoFieldLetter(FDBFFormat, GetFieldType(i))) memoFields.push_back(i);
  const bool doMemo = packMemo && FMemo && !memoFields.empty();

  // The records that stay, in order; deleted ones only when the DBF is not packed.
  std::vector<std::string> records;
  int deleted = 0;
  for (int recNo = 0; recNo < FRecordCount; ++recNo) {
    FCurrentRecNo = recNo;
    // Reading stops at the first record that cannot be read, and later records are not kept.
    if (!ReadRecord()) break;
    if (RecordDeleted()) {
      ++deleted;
      // Deleted records are counted in either case but dropped only for a DBF pack, so a memo-only
      // pack keeps them and their memo values.
      if (packDbf) continue;
    }
    records.emplace_back(FCurrentRecordBuffer.begin(), FCurrentRecordBuffer.begin() + FRecordLength);
  }
  // The refusal comes after reading but before any work file exists.
  if (packDbf && deleted > 0 && IndexKeeperFor("pack")) RefuseIndexProblem("pack");
  if (!doMemo && (!packDbf || deleted == 0)) return;  // nothing would change

  const std::string tableFile = FindFileIgnoreCase(FFileName);
  const std::string memoFile = FMemo ? FMemo->FileName() : std::string();
  const std::string tmpTable = tableFile + ".tmp";
  const std::string tmpMemo = StemName() + ".TMP";
  // The index of the kept records is written beside them before anything is replaced.
  TIndexKeeper* keeper = packDbf && deleted > 0 ? FIndexKeeper.get() : nullptr;
  const std::string indexFile = keeper ? FindFileIgnoreCase(FIndexFile->FileName()) : std::string();
  const std::string tmpIndex = indexFile + ".tmp";
  try {
    if (doMemo) {
      // Every value still referenced is copied once into a fresh memo file.
      CreateMemoFile(FDBFFormat, tmpMemo, FFileName);
      std::unique_ptr<TDBFMemoFile> fresh = GetMemoClass(tmpMemo);
      fresh->Open();
      for (std::string& record : records) {
        // Each kept record goes through FCurrentRecordBuffer so MemoPointer and WriteMemoPointer
        // act on it, then is copied back with its new pointer. Every reference gets its own copy
        // in the fresh file.
        std::copy(record.begin(), record.end(), FCurrentRecordBuffer.begin());
        for (int f : memoFields) {
          std::uint32_t block = 0, length = 0;
          if (!MemoPointer(f, block, length)) continue;
          std::string raw;
          // length comes from MemoPointer and is 0 except for HiPer-Six.
          FMemo->Read(raw, block, length, false);
          WriteMemoPointer(f, fresh->Write(raw), std::uint32_t(raw.size()));
        }
        record.assign(FCurrentRecordBuffer.begin(), FCurrentRecordBuffer.begin() + FRecordLength);
      }
      fresh->Close();
    }
    std::string bytes = head;
    const std::uint32_t count = std::uint32_t(records.size());
    // The new record count goes little-endian into header bytes 4 to 7.
    for (int i = 0; i < 4; ++i) bytes[std::size_t(4 + i)] = char((count >> (8 * i)) & 0xFF);
    for (const std::string& r : records) bytes += r;
    // A trailing 0x1A ends the file in every format here, Visual FoxPro included.
    bytes += '\x1A';
    TWritableFile out(tmpTable, true);
    const std::size_t written = out.WriteAt(0, bytes.data(), bytes.size());
    if (written != bytes.size())
      throw Exception(Fmt("Written %d bytes instead of %d", int(written), int(bytes.size())));
    out.Flush();
    if (keeper) {
      // The tags are computed from the kept records in memory, not from the table file, which
      // still holds the deleted ones.
      const std::string index = keeper->BuildFile(keeper->EntriesFromRecords(&records));
      TWritableFile indexOut(tmpIndex, true);
      if (indexOut.WriteAt(0, index.data(), index.size()) != index.size())
        throw Exception(Fmt("Cannot write the index file %s", tmpIndex.c_str()));
      indexOut.Flush();
    }
  } catch (...) {
    // Any failure removes all work files, resets the current record and rethrows, and the original
    // files stay as they were.
    std::remove(tmpTable.c_str());
    std::remove(tmpMemo.c_str());
    if (keeper) std::remove(tmpIndex.c_str());
    FCurrentRecNo = -1;
    throw;
  }
  // Files are replaced only after the table is closed, in the order table, index, memo; then the
  // table is opened again.
  Close();
  RenameFileOrFail(tmpTable, tableFile);
  if (keeper) RenameFileOrFail(tmpIndex, indexFile);
  if (doMemo) RenameFileOrFail(tmpMemo, memoFile);
  FCurrentRecNo = -1;
  try {
    Open(true, false);
  } catch (const std::exception&) {
    throw Exception(Fmt("Cannot open %s", FFileName.c_str()));
  }
  TLog::Global().Debug(Fmt("TDBFDBase.PackTable %s: %d records kept", FFileName.c_str(), int(records.size())));
}

void TDBFDBase::ReindexTable() {
  if (!FStream) Open(true, false);
  // With no index the call does nothing, and a tag problem throws before anything is written.
  TIndexKeeper* keeper = IndexKeeperFor("reindex");
  if (!keeper) return;
  const std::string problem = keeper->Problem();
  if (!problem.empty())
    throw Exception(Fmt("Cannot rebuild the index file %s: %s; the file was left as it is",
                        FIndexFile->FileName().c_str(), problem.c_str()));
  RewriteIndexFile(*keeper, false);
}

namespace {

// Tag names as the index format keeps them.
std::string TagNameFor(const std::string& name, TDBFFormat format) {
  // Example: "cust_name" gives "CUST_NAME", and "order_by_customer" gives "ORDER_BY_C" outside
  // dBase VII.
  return UpperCase(name).substr(0, format == dfdBaseVII ? 32 : 10);
}

}  // namespace

void TDBFDBase::AlterTableCreateIndex(const TDBFStatement& members) {
  if (!FStream) Open(true, false);
  if (GetIndexExt().empty())
    throw Exception(Fmt("Cannot create the index %s on %s: tables of this format have no production index",
                        members.IndexName.c_str(), FFileName.c_str()));
  if (members.IndexExpressions.empty()) throw Exception("Invalid index expression");
  CheckNoIndexForChange("index");
  // The keeper starts from the current index file, and its problem is checked before any tag is
  // added.
  TIndexKeeper keeper(*this, GetIndexExt() == ".CDX", FIndexFile.get());
  const std::string problem = keeper.Problem();
  if (!problem.empty())
    throw Exception(Fmt("Cannot create the index %s on %s: %s; the table was not changed", members.IndexName.c_str(),
                        FFileName.c_str(), problem.c_str()));
  for (std::size_t i = 0; i < members.IndexExpressions.size(); ++i) {
    std::string name = members.IndexName;
    // Later expressions take the first eight characters of the name plus their ordinal, so
    // "CUSTOMERIDX" with two expressions gives the tags CUSTOMERIDX and CUSTOMER2.
    if (i > 0) name = name.substr(0, 8) + std::to_string(i + 1);
    keeper.AddTag(TagNameFor(name, FDBFFormat), members.IndexExpressions[i], false);
  }
  RewriteIndexFile(keeper, false);
}

void TDBFDBase::AlterTableDropIndex(const TDBFStatement& members) {
  if (!FStream) Open(true, false);
  // A table with no index file reports the index as not found.
  const int tag = FIndexFile ? FIndexFile->FindTag(members.IndexName) : -1;
  if (tag < 0) throw Exception(Fmt("Index %s not found", members.IndexName.c_str()));
  // The file goes with its last tag.
  if (FIndexFile->GetIndexCount() == 1) {
    Close();
    DropIndexFile();
    return;
  }
  TIndexKeeper keeper(*this, GetIndexExt() == ".CDX", FIndexFile.get());
  // The problem is checked after DropTag, because only the tags that remain must be rewritten.
  keeper.DropTag(tag);
  const std::string problem = keeper.Problem();
  if (!problem.empty())
    throw Exception(Fmt("Cannot drop the index %s: the index file %s keeps other tags that cannot be rewritten (%s); "
                        "the table was not changed",
                        members.IndexName.c_str(), FIndexFile->FileName().c_str(), problem.c_str()));
  RewriteIndexFile(keeper, false);
}

// --- ALTER TABLE ----------------------------------------------------------------

TDBFStatement TDBFDBase::CurrentLayout() const {
  // The null-flags field is left out, as the new layout rebuilds it. NotNull and AutoIncrement are
  // read only for Visual FoxPro, from the nullable flag and flag 0x08, and stay false elsewhere.
  TDBFStatement layout;
  for (int i = 0; i < FFieldCount; ++i) {
    if (IsNullFlagsField(i)) continue;
    TDBFColumnDef col;
    col.Name = GetFieldName(i);
    const char letter = GetFieldType(i);
    col.TypeName = TypeNameOf(letter, FDBFFormat);
    col.Length = GetFieldLength(i);
    col.Scale = GetFieldNumDecimal(i);
    if (FDBFFormat == dfVisualFoxPro) {
      col.NotNull = !GetFieldNullable(i);
      col.AutoIncrement = (GetFieldFlags(i) & 0x08) != 0;
    }
    layout.Columns.push_back(col);
  }
  return layout;
}

TDAValue TDBFDBase::FieldAsValue(int fieldNo) {
  if (GetFieldNull(fieldNo)) return TDAValue::Null();
  TDBFValue v;
  GetFieldValue(fieldNo, v);
  switch (v.Kind) {
    case vkString: return TDAValue::Text(v.Text);
    case vkInteger: return TDAValue::Int(v.Int);
    case vkFloat: return TDAValue::Float(v.Float);
    // Currency is held as an integer in ten-thousandths, so 123450 gives 12.345.
    case vkCurrency: return TDAValue::Float(double(v.Int) / 10000.0);
    case vkDate: return TDAValue::Text(FormatIsoDate(v.Float));
    case vkDateTime: return TDAValue::Text(FormatIsoTimestamp(v.Float, ' '));
    case vkBoolean: return TDAValue::Int(v.Bool ? 1 : 0);
    case vkBlob:
      // A memo without flag 0x04 is converted to text; other binary values become Null when empty.
      if (GetFieldType(fieldNo) == 'M' && (GetFieldFlags(fieldNo) & 0x04) == 0)
        return TDAValue::Text(MemoText(v.Text));
      return v.Text.empty() ? TDAValue::Null() : TDAValue::Blob(v.Text);
    default: return TDAValue::Null();
  }
}

void TDBFDBase::CopyRecord(const std::vector<TDAValue>& values, bool deleted) {
  // Appends at FRecordCount. The buffer is blanked with spaces, the null mask is zeroed, and only
  // values up to FFieldCount are used, so missing ones stay blank. The header count grows after
  // each record.
  EnsureOpenForWriting();
  const int recNo = FRecordCount;
  std::fill(FCurrentRecordBuffer.begin(), FCurrentRecordBuffer.end(), ' ');
  if (FNullMaskFieldIndex >= 0)
    std::fill_n(FCurrentRecordBuffer.begin() + FOffsets[std::size_t(FNullMaskFieldIndex)],
                FLengths[std::size_t(FNullMaskFieldIndex)], 0);
  FCurrentRecNo = recNo;
  for (int i = 0; i < FFieldCount && std::size_t(i) < values.size(); ++i)
    if (!IsNullFlagsField(i)) SetFieldValue(i, values[std::size_t(i)], false);
  if (deleted && HasDeletedFlag()) FCurrentRecordBuffer[0] = '*';
  WriteCurrentRecord(true);
  FRecordCount = recNo + 1;
  WriteRecordCount(recNo + 1);
}

// sourceFields[j] is the old field for new field j, or -1 for a field that starts empty. The work
// files are placed in the table's own folder.
void TDBFDBase::RewriteStructure(const TDBFStatement& layout, const std::vector<int>& sourceFields) {
  if (!FStream) Open(true, false);
  CheckNoIndexForChange("alter");
  const bool indexed = FIndexFile && FIndexFile->GetIndexCount() > 0;
  const std::string indexFile = indexed ? FindFileIgnoreCase(FIndexFile->FileName()) : std::string();
  const std::string tableFile = FindFileIgnoreCase(FFileName);
  const std::string oldMemo = MemoFileName();
  const std::string folder = FolderOf(FFileName);
  // Example: "/d/ORDERS.DBF" gives the base "ORDERS" and the work table "/d/ORDERS__alter.DBF".
  std::string base = tableFile.substr(folder.size() + 1);
  base = base.substr(0, base.find_last_of('.'));
  auto fresh = GetFileClass(FDBFFormat)();
  TDBFOptions options = FOptions;
  options.IdentifierCase = icOriginal;
  fresh->SetOptions(options);
  const std::string tmpBase = base + "__alter";
  const std::string tmpTable = folder + "/" + tmpBase + ".DBF";
  const std::string tmpMemo = folder + "/" + tmpBase + GetMemoExt();
  const std::string tmpIndex = folder + "/" + tmpBase + GetIndexExt();
  // The work files must not replace a table of the folder that happens to bear their names.
  if (FileExists(FindFileIgnoreCase(tmpTable)) || FileExists(FindFileIgnoreCase(tmpMemo)) ||
      (indexed && FileExists(FindFileIgnoreCase(tmpIndex))))
    throw Exception(Fmt("Cannot alter %s: the work file %s exists", FFileName.c_str(), tmpTable.c_str()));
  try {
    fresh->CreateTable(folder, tmpBase, layout);
    fresh->Prepare();
    fresh->Open(true, false);
    // Auto-increment counters continue where the old table left them.
    for (int j = 0; j < fresh->GetFieldCount(); ++j) {
      if (std::size_t(j) >= sourceFields.size() || sourceFields[std::size_t(j)] < 0) continue;
      const int src = sourceFields[std::size_t(j)];
      const char t = GetFieldType(src);
      const std::uint8_t* d = &FFields[std::size_t(src * FFieldSize)];
      std::uint8_t* nd = &fresh->FFields[std::size_t(j * fresh->FFieldSize)];
      // Counters are copied only when both the old and the new field carry the auto-increment flag
      // (Visual FoxPro) or are both '+' fields (dBase VII), and the descriptor is rewritten at
      // once.
      if (FDBFFormat == dfVisualFoxPro && (GetFieldFlags(src) & 0x08) && (nd[18] & 0x08)) {
        std::copy_n(d + 19, 5, nd + 19);
        fresh->WriteDescriptor(j);
      } else if (FDBFFormat == dfdBaseVII && t == '+' && fresh->GetFieldType(j) == '+') {
        std::copy_n(d + 40, 4, nd + 40);
        fresh->WriteDescriptor(j);
      }
    }
    for (int recNo = 0; recNo < FRecordCount; ++recNo) {
      FCurrentRecNo = recNo;
      if (!ReadRecord()) break;
      // Fields with no source keep a default-constructed value.
      std::vector<TDAValue> values(std::size_t(fresh->GetFieldCount()));
      for (int j = 0; j < fresh->GetFieldCount(); ++j) {
        if (std::size_t(j) < sourceFields.size() && sourceFields[std::size_t(j)] >= 0)
          values[std::size_t(j)] = FieldAsValue(sourceFields[std::size_t(j)]);
      }
      // The deleted mark of each record is carried over.
      fresh->CopyRecord(values, RecordDeleted());
    }
    if (indexed) {
      // The tags are recomputed over the new fields into a work file; a tag
      // the new structure cannot compute refuses the whole change.
      TIndexKeeper keeper(*fresh, GetIndexExt() == ".CDX", *FIndexFile, true);
      const std::string problem = keeper.Problem();
      if (!problem.empty())
        throw Exception(Fmt("Cannot alter %s: %s; the table was not changed", FFileName.c_str(), problem.c_str()));
      // Keys are computed from the new table, using the tag definitions of the old index file.
      const std::string bytes = keeper.BuildFile(keeper.EntriesFromRecords());
      TWritableFile out(tmpIndex, true);
      if (out.WriteAt(0, bytes.data(), bytes.size()) != bytes.size())
        throw Exception(Fmt("Cannot write the index file %s", tmpIndex.c_str()));
      out.Flush();
      // Sets bit 0 of header byte 28 on the new table, which is the bit DropIndexFile clears.
      fresh->FHeader[28] |= 0x01;
      fresh->WriteHeader();
    }
    fresh->Close();
  } catch (...) {
    // The new table is released before its files are removed.
    fresh.reset();
    std::remove(tmpTable.c_str());
    std::remove(tmpMemo.c_str());
    if (indexed) std::remove(tmpIndex.c_str());
    FCurrentRecNo = -1;
    throw;
  }
  // A new memo takes the old memo's name, or the stem name when there was none. With no new memo
  // the old one is deleted, as after the last memo field is dropped.
  const bool newHasMemo = FileExists(tmpMemo);
  Close();
  RenameFileOrFail(tmpTable, tableFile);
  if (indexed) RenameFileOrFail(tmpIndex, indexFile);
  if (newHasMemo)
    RenameFileOrFail(tmpMemo, FileExists(oldMemo) ? oldMemo : StemName() + GetMemoExt());
  else
    DeleteFileIfExists(oldMemo);
  FPrepared = false;
  FCurrentRecNo = -1;
  // Prepare reads the rewritten structure.
  Prepare();
}

namespace {

// An unknown type throws even when no length is given, and a length of 0 or less is not checked.
// Visual FoxPro memo-like fields must be 4 bytes, and HiPer-Six memos 10.
void CheckMemoSize(TDBFFormat format, const TDBFColumnDef& col) {
  const char letter = FieldLetterFromTypeName(col.TypeName);
  if (col.Length <= 0) return;
  if (format == dfVisualFoxPro && (letter == 'M' || letter == 'G' || letter == 'W') && col.Length != 4)
    throw Exception("Memo field size in VFP must be 4");
  if (format == dfHiPerSix && letter == 'M' && col.Length != 10)
    throw Exception("Memo field size in HiPerSix must be 10");
}

}  // namespace

void TDBFDBase::AlterTableAddField(const TDBFStatement& members) {
  if (members.Columns.empty()) throw Exception("Field expected");
  if (!FPrepared) Prepare();
  const TDBFColumnDef& col = members.Columns[0];
  // The name must be new; the column is appended last with source -1, so it starts empty in every
  // record.
  if (GetFieldNo(col.Name) >= 0) throw Exception(Fmt("Field %s already exists", col.Name.c_str()));
  CheckMemoSize(FDBFFormat, col);
  TDBFStatement layout = CurrentLayout();
  std::vector<int> sources;
  for (int i = 0; i < FFieldCount; ++i)
    if (!IsNullFlagsField(i)) sources.push_back(i);
  layout.Columns.push_back(col);
  sources.push_back(-1);
  RewriteStructure(layout, sources);
}

void TDBFDBase::AlterTableDropField(const TDBFStatement& members) {
  if (members.Columns.empty()) throw Exception("Field expected");
  if (!FPrepared) Prepare();
  const int drop = GetFieldNo(members.Columns[0].Name);
  if (drop < 0 || IsNullFlagsField(drop)) throw Exception(Fmt("Field %s not found", members.Columns[0].Name.c_str()));
  TDBFStatement layout = CurrentLayout();
  std::vector<int> sources;
  TDBFStatement kept;
  // c counts only the fields CurrentLayout kept, so layout.Columns[c] belongs to field i.
  for (int i = 0, c = 0; i < FFieldCount; ++i) {
    if (IsNullFlagsField(i)) continue;
    if (i != drop) {
      kept.Columns.push_back(layout.Columns[std::size_t(c)]);
      sources.push_back(i);
    }
    ++c;
  }
  // The null-flags field is rebuilt by the new layout: sized for the nullable
  // fields that remain, or gone when none does.
  RewriteStructure(kept, sources);
}

void TDBFDBase::AlterTableAlterField(const TDBFStatement& members) {
  if (members.Columns.empty()) throw Exception("Field expected");
  if (!FPrepared) Prepare();
  const TDBFColumnDef& col = members.Columns[0];
  const int target = GetFieldNo(col.Name);
  if (target < 0 || IsNullFlagsField(target)) throw Exception(Fmt("Field %s not found", col.Name.c_str()));
  CheckMemoSize(FDBFFormat, col);
  TDBFStatement layout = CurrentLayout();
  std::vector<int> sources;
  for (int i = 0, c = 0; i < FFieldCount; ++i) {
    if (IsNullFlagsField(i)) continue;
    // The new definition replaces the old one in place while the source stays the old field, so
    // each value goes through FieldAsValue into the new type when it is copied.
    if (i == target) layout.Columns[std::size_t(c)] = col;
    sources.push_back(i);
    ++c;
  }
  RewriteStructure(layout, sources);
}

}  // namespace qv
