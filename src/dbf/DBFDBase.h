#pragma once
// TDBFDBase: one open DBF table file, the root of the dialect classes. It reads
// the header and field descriptors once (Prepare), steps through records by
// number into one reused record buffer, and decodes only the field asked for
// into a TDBFValue. Memo contents come from the dialect's memo reader
// (DBFMemoFile.h). Writing (new tables, records, table actions) is declared
// here too and lives in DBFWriter.cpp, DBFFieldWriter.cpp and DBFTableActions.cpp.
//
// Typical use (the SQL layer does the same per virtual table):
//   auto table = OpenDBFTable(path, options);        // detect, prepare, open
//   for (table->First(); !table->Eof(); table->Next()) {
//     if (!table->ReadRecord() || table->RecordDeleted()) continue;
//     if (!table->GetFieldNull(i)) table->GetFieldValue(i, value);
//   }
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/ByteSource.h"
#include "dbf/DBFCodePage.h"
#include "dbf/DBFTypes.h"
#include "dbf/DBFValue.h"
#include "platform/DataAccess.h"

namespace qv {

class TDBFMemoFile;
class TDBFEncoding;
class TDBFIndexFile;
class TIndexKeeper;
struct TDBFStatement;

// The data-access column types a field maps to.
enum TDBFDataType : int {
  dtUnknown = 0,
  dtString,
  dtFloat,
  dtLargeInt,
  dtInteger,
  dtCurrency,
  dtDate,
  dtDateTime,
  dtBoolean,
  dtMemo,
  dtBlob,
  dtVarBytes
};

// One column description as the SQL layer declares it.
struct TDBFFieldDesc {
  std::string Name;
  char StorageType = 0;  // the field's type letter
  TDBFDataType DataType = dtUnknown;
  int Length = 0;  // C, F, N, Q and V only
  int Scale = 0;
  bool IsKey = false;
  bool IsAutoInc = false;
  bool Required = false;
  bool Hidden = false;
  int FieldNo = 0;
};
// "VARCHAR(10)", "NUMERIC(12, 2)", "BIGINT", ... for a description.
std::string DeclaredSqlType(const TDBFFieldDesc& desc);

// Connection options copied into every table object.
struct TDBFOptions {
  TDBFCodePage CodePage = dpDefault;
  TDBFConnectMode ConnectMode = cmShared;
  TDBFIndexKind IndexOnReading = ikNative;
  bool IgnoreDataErrors = false;
  bool IgnoreMetadataErrors = false;
  TDBFIdentifierCase IdentifierCase = icOriginal;
  bool AllFieldsAsNullable = false;
};

class TDBFDBase;
using TDBFFileClass = std::unique_ptr<TDBFDBase> (*)();

class TDBFDBase {
  friend class TIndexKeeper;

 public:
  TDBFDBase();
  virtual ~TDBFDBase();
  TDBFDBase(const TDBFDBase&) = delete;
  TDBFDBase& operator=(const TDBFDBase&) = delete;

  // The class of a dialect; fails with "Unknown DBFFormat %s" for dfAuto.
  static TDBFFileClass GetFileClass(TDBFFormat format);

  // Remembers folder and table: FileName = folder + "/" + table (+ ".DBF" when
  // the name has no extension).
  virtual void Create(const std::string& database, const std::string& tableName);
  void SetOptions(const TDBFOptions& options) { FOptions = options; }
  const TDBFOptions& Options() const { return FOptions; }
  // Where bytes come from; the default opens the file (matching its name's case
  // loosely, as a Windows folder would).
  void SetSourceOpener(TByteSourceOpener opener) { FOpener = std::move(opener); }
  const TByteSourceOpener& SourceOpener() const { return FOpener; }

  TDBFFormat DBFFormat() const { return FDBFFormat; }
  const std::string& FileName() const { return FFileName; }

  // Reads header and descriptors once; the file is open only meanwhile.
  virtual void Prepare();
  bool Prepared() const { return FPrepared; }
  // Opens the file and its memo file for record access; true. Opening again
  // with the same flags does nothing.
  virtual bool Open(bool forceReadOnly = true, bool forceExclusive = false);
  virtual void Close();
  bool Active() const { return FStream != nullptr; }
  // The production index opened with the table (".MDX" or ".CDX"); null when
  // the table has none, or its index failed to open under IgnoreIndexErrors.
  TDBFIndexFile* IndexFile() const { return FIndexFile.get(); }

  // Header facts.
  std::uint8_t Version() const { return FHeader[0]; }
  std::uint8_t LangDrv() const { return FHeader[29]; }
  std::uint8_t TableFlags() const { return FHeader[28]; }
  int HeaderRecordCount() const;
  int DataOffset() const { return GetLE16(&FHeader[8]); }
  int RecordLength() const { return GetLE16(&FHeader[10]); }
  // Code page of the table's text: from the CodePage option, the dBase 7
  // driver name or the language-driver byte; 0 = none (system ANSI).
  int TableCodePage() const { return FTableCodePage; }
  TDBFCodePage CodePageMember() const { return FCodePage; }
  bool HasMemoFiles() const { return FHasDbtMemoFiles; }
  // The table's text decoder; null when text is in the system ANSI code page.
  const TDBFEncoding* Encoding() const { return FEncoding; }
  // The decoder of table text (its own code page) or of ANSI text (the system
  // ANSI code page, looked up once per change of that setting).
  const TDBFEncoding& TextEncoding(bool tableText) const;

  // Navigation by 0-based record number; -1 = no current record.
  int GetRecordCount() const { return FRecordCount; }
  void First();
  void Next();
  bool Eof() const { return FCurrentRecNo >= FRecordCount; }
  int RecNo() const { return FCurrentRecNo; }
  void SetRecNo(int recNo) { FCurrentRecNo = recNo; }
  // Loads the current record into the record buffer. False with no current
  // record, or when the end-of-file mark stands where the record should be
  // (the table then ends there, in memory only).
  bool ReadRecord();
  bool RecordDeleted() const;
  const std::vector<std::uint8_t>& RecordBuffer() const { return FCurrentRecordBuffer; }

  // Field metadata by 0-based field number.
  int GetFieldCount() const { return FFieldCount; }
  std::string GetFieldName(int fieldNo) const { return FNames[static_cast<std::size_t>(fieldNo)]; }
  int GetFieldNo(const std::string& name) const;
  char GetFieldType(int fieldNo) const { return FTypes[static_cast<std::size_t>(fieldNo)]; }
  int GetFieldLength(int fieldNo) const { return FLengths[static_cast<std::size_t>(fieldNo)]; }
  int GetFieldOffset(int fieldNo) const { return FOffsets[static_cast<std::size_t>(fieldNo)]; }
  int GetFieldNumDecimal(int fieldNo) const;
  virtual std::uint8_t GetFieldFlags(int fieldNo) const;
  virtual bool GetFieldNullable(int fieldNo) const;
  virtual bool GetFieldTypeIsMemo(char type) const;
  bool GetFieldIsKey(int fieldNo) const;

  // Values of the current record. Ask GetFieldNull first: a null field's
  // value is not read.
  virtual bool GetFieldNull(int fieldNo);
  virtual void GetFieldValue(int fieldNo, TDBFValue& value);
  TDBFValue GetFieldValue(int fieldNo);
  std::string GetFieldAsString(int fieldNo);
  double GetFieldAsFloat(int fieldNo, bool forceIgnoreErrors = false);
  // Fills one column description; `idx` is the running Visual FoxPro null-bit
  // counter, 1 for field 0.
  virtual void DescribeField(int fieldNo, int& idx, TDBFFieldDesc& desc);
  virtual int GetNullableFieldCount() const { return 0; }
  int GetNullFlagsLength() const;
  // Fails with "Invalid data for the field \"%s\".\r\n%s".
  [[noreturn]] void RaiseDataError(int fieldNo) const;

  virtual bool IsFieldTypeAllowed(char type) const;
  virtual bool EmptyMeansNull(char type, std::uint8_t flags) const;
  virtual bool IsNullFlagsField(int fieldNo) const;
  virtual std::string GetMemoExt() const { return ".DBT"; }
  virtual std::string GetIndexExt() const { return FCodebaseIndex ? ".CDX" : ""; }
  // Codebase writes dBase III headers with a ".CDX" production index beside
  // them; such a table, found by detection, opens that index (see
  // HasCodebaseIndex).
  void SetCodebaseIndex(bool on) { FCodebaseIndex = on; }

  // --- Writing (DBFWriter.cpp, DBFFieldWriter.cpp, DBFTableActions.cpp) ---
  // Writes a new, empty table file (and its memo file when a column is a memo)
  // for the columns of a CREATE TABLE statement, replacing any file of that
  // name. The object is then ready to Prepare.
  void CreateTable(const std::string& database, const std::string& tableName, const TDBFStatement& members);
  // Deletes the memo file, the index file and the table file; missing files are no error.
  void DropTable();
  void DropMemoFile();
  void DropIndexFile();
  // Keeps the records not marked deleted (PackDbf) and copies the memo values
  // still referenced into a fresh memo file (PackMemo).
  void PackTable(bool packMemo, bool packDbf);
  void ZapTable();
  void ReindexTable();
  // ALTER TABLE ADD / DROP / ALTER: the table and its memo file are rewritten
  // with the new structure, every record (deleted ones too) carried over.
  void AlterTableAddField(const TDBFStatement& members);
  void AlterTableDropField(const TDBFStatement& members);
  void AlterTableAlterField(const TDBFStatement& members);
  void AlterTableCreateIndex(const TDBFStatement& members);
  void AlterTableDropIndex(const TDBFStatement& members);

  // Appends a record; `values` are in field order (the null-flags field's entry
  // unused). Generated auto-increment numbers are put back into `values`.
  // Returns the new record's number.
  int InsertRecord(std::vector<TDAValue>& values);
  // Rewrites the current record with new values (no auto-increment).
  void EditRecord(const std::vector<TDAValue>& values);
  void SetRecordDeleted(bool value);
  // Encodes one value into the record buffer (the field rules of each dialect).
  void SetFieldValue(int fieldNo, const TDAValue& value, bool generateAutoInc, TDAValue* generated = nullptr);

  // A transaction keeps, per changed record, what undoes the change.
  void StartTransaction();
  bool InTransaction() const { return FInTransaction; }
  void ClearTransactionData();
  void RollbackTransaction();

  // A text memo's bytes as text: decoded whole with the table's code page,
  // the one path for SQL, tools and tests.
  std::string MemoText(const std::string& bytes) const { return TextEncoding(true).Decode(bytes); }
  // Text in the bytes of the table's code page (or the system ANSI one).
  std::string EncodeText(const std::string& utf8, bool tableText) const;
  // Encoded text cut to a field's length; a UTF-8 table cuts before a character.
  std::string FitText(std::string bytes, std::size_t length) const;

 protected:
  virtual std::unique_ptr<TDBFMemoFile> GetMemoClass(const std::string& fileName);
  // Dialects with a production index open it here (OpenIndexFile); without
  // one no field is a key.
  virtual void OpenProductionIndex() {
    if (FCodebaseIndex) OpenIndexFile(itCDX);
  }
  // Opens the index file beside the table when bit 0 of the header's flags
  // says there is one, and marks the fields its tags name as key fields.
  void OpenIndexFile(TIndexFileType type);
  // Runs after Open; dBase 7 loads its field properties here.
  virtual void AfterOpen() {}
  virtual bool HasDeletedFlag() const { return true; }
  // Throws when the field's length is not one its type allows (looser when
  // metadata errors are ignored); run for every field while preparing.
  virtual void CheckFieldLength(int fieldNo);
  virtual void AfterPrepare() {}
  virtual bool MemoFlagInTableFlags() const { return false; }

  // Helpers for dialect decoders.
  const std::uint8_t* FieldData(int fieldNo) const {
    return FCurrentRecordBuffer.data() + FOffsets[static_cast<std::size_t>(fieldNo)];
  }
  // The field's bytes with characters up to the blank removed at both ends.
  std::string TrimmedField(int fieldNo) const;
  bool DataErrorsIgnored() const { return FOptions.IgnoreDataErrors; }
  void DataError(int fieldNo) const {
    if (!FOptions.IgnoreDataErrors) RaiseDataError(fieldNo);
  }
  // Base decoders, reused by dialects.
  void DecodeText(int fieldNo, TDBFValue& value, bool tableText) const;
  void DecodeNumber(int fieldNo, TDBFValue& value);
  void DecodeDate(int fieldNo, TDBFValue& value);
  void DecodeLogical(int fieldNo, TDBFValue& value);
  // Memo text pointer in ASCII digits.
  void DecodeMemoPointerText(int fieldNo, TDBFValue& value);
  void ReadMemo(int fieldNo, std::uint32_t block, std::uint32_t length, TDBFValue& value);
  bool BaseFieldNull(int fieldNo);
  [[noreturn]] void UnknownType(int fieldNo) const;
  std::unique_ptr<TByteSource> OpenSource(const std::string& fileName) const;
  bool HasMemoTypeFields() const;
  void ReadHeader(TByteSource& source);

  TDBFFormat FDBFFormat = dfdBaseIII;
  std::string FFileName;
  std::unique_ptr<TByteSource> FStream;
  std::unique_ptr<TDBFMemoFile> FMemo;
  std::vector<std::uint8_t> FFields;  // raw descriptors, FFieldSize each
  int FFieldCount = 0;
  int FFieldSize = 32;
  std::vector<int> FOffsets;
  std::vector<int> FLengths;
  std::vector<char> FTypes;
  std::vector<std::string> FNames;
  std::vector<TDBFNumberAlignment> FAlignments;
  std::vector<bool> FKeyFields;
  std::vector<std::uint8_t> FHeader;  // 68 bytes, the dBase 7 header size
  int FHeaderSize = 32;
  int FRecordCount = 0;
  int FCurrentRecNo = -1;
  std::vector<std::uint8_t> FCurrentRecordBuffer;  // at least the record length
  int FRecordLength = 0;
  bool FHasSqlTableFiles = false;
  bool FHasDbtMemoFiles = false;
  TIndexFileType FIndexFileType = itNone;
  std::unique_ptr<TDBFIndexFile> FIndexFile;
  std::vector<int> FFieldNoToFieldMaskIndex;    // Visual FoxPro null bit, 1-based; 0 = none
  std::vector<int> FFieldNoToFieldHasLenIndex;  // Visual FoxPro has-length bit
  int FNullMaskFieldIndex = -1;
  TDBFCodePage FCodePage = dpDefault;
  int FTableCodePage = 0;
  const TDBFEncoding* FEncoding = nullptr;
  TDBFOptions FOptions;
  bool FForceReadOnly = true;
  bool FForceExclusive = false;
  bool FPrepared = false;
  std::int64_t FSavedPosition = 0;
  std::int64_t FFileSize = 0;
  TByteSourceOpener FOpener;
  bool FCodebaseIndex = false;
  std::string FScratch;  // reused text buffer
  mutable const TDBFEncoding* FAnsiEncoding = nullptr;
  mutable int FAnsiCodePage = 0;

  // Writing helpers.
  TWritableFile& Writer();
  void EnsureOpenForWriting();
  void WriteBytes(std::int64_t offset, const std::string& bytes);
  void WriteHeader();
  void WriteDescriptor(int fieldNo);
  void WriteCurrentRecord(bool appendEofMark);
  // Sets numRecs and rewrites the header (its date bytes unchanged).
  void WriteRecordCount(int count);
  // Index tags over a field whose bytes differ between the two records; the
  // first such tag's name, or "" when no tag is touched.
  std::string TouchedIndexTag(const std::vector<std::uint8_t>& before) const;
  void CheckNoIndexForChange(const char* what) const;
  // Refuses a change of the deletion mark that a tag this engine cannot keep depends on.
  void RefuseDeletionTag(const std::vector<std::uint8_t>& before) const;
  bool IndexUnreadable() const;
  void WriteMemoValue(int fieldNo, const TDAValue& value);
  void WriteMemoPointer(int fieldNo, std::uint32_t block, std::uint32_t length);
  std::string StemName() const;
  // The ".cpg" file naming a table's encoding (any case of the name is found when reading).
  std::string SidecarFileName() const;
  std::string MemoFileName() const;
  std::string IndexFileName() const;
  // Rewrites the table with a new column list, values carried by field name.
  void RewriteStructure(const TDBFStatement& layout, const std::vector<int>& sourceFields);
  TDBFStatement CurrentLayout() const;
  // The memo pointer of a field of the current record; false when it points nowhere.
  bool MemoPointer(int fieldNo, std::uint32_t& block, std::uint32_t& length);
  // The current record's field as the SQL engine would hand it back.
  TDAValue FieldAsValue(int fieldNo);
  // Appends a record copied from another table: values as given, auto-increment
  // numbers kept, the deletion mark as `deleted`.
  void CopyRecord(const std::vector<TDAValue>& values, bool deleted);

  // Index upkeep (DBFIndexUpkeep.cpp): the keeper of the open production
  // index, made on the first change; FIndexChecked once its trees were
  // compared with the records.
  std::unique_ptr<TIndexKeeper> FIndexKeeper;
  bool FIndexChecked = false;
  // The keeper for a change that touches every tag (`what` names it in the
  // refusal); null when the table has no index to keep.
  TIndexKeeper* IndexKeeperFor(const char* what);
  // Throws when a tag of the index cannot be kept ("Cannot <what> <table>: ...").
  void RefuseIndexProblem(const char* what);
  void CheckIndexOnce();
  // Remembers that table and index, as they are on disk now, are in step.
  void NoteIndexInStep();
  // The keys of the current record, or of `record` when given.
  std::vector<std::optional<std::string>> IndexKeysOf(const std::vector<std::uint8_t>* record);
  // Carries a record's key changes into the index before the record is written.
  void UpdateIndexKeys(const std::vector<std::optional<std::string>>* before,
                       const std::vector<std::optional<std::string>>& after, int recNo);
  // Writes a whole index file beside the table (work file, then rename) and
  // opens it; `keeper` gives the tags, the records their keys (none when `empty`).
  void RewriteIndexFile(TIndexKeeper& keeper, bool empty);
  void ReopenIndex();
  // Writes the empty production index of a new table: one tag per
  // (tag name, field name); candidate keys in Visual FoxPro.
  void CreateKeyIndex(const std::vector<std::pair<std::string, std::string>>& tags, bool candidate);

  std::unique_ptr<TWritableFile> FWriter;
  struct TTransactionEntry {
    int RecNo = 0;
    int Action = 0;  // 0 insert, 1 edit, 2 delete
    std::vector<std::uint8_t> OldBytes;
  };
  std::vector<TTransactionEntry> FTransactionLog;
  bool FInTransaction = false;

 private:
  void ResolveEncoding();
  // The code page named by the ".cpg" file beside the table; 0 without one.
  // An unknown name fails, or gives 0 with IgnoreDataErrors.
  int SidecarCodePage() const;
};

// Whether fields of that letter keep their values in the memo file (for
// writing: M, G and B of the dBase dialects, also W in dBase 7; M, G, W in
// Visual FoxPro, whose B is a double).
bool IsMemoFieldLetter(TDBFFormat format, char letter);
// Whether SetFieldValue has a rule for fields of that letter in the format
// (the dialect may still read letters it has no rule to write).
bool HasFieldWriteRule(TDBFFormat format, char letter);

// Detects the dialect of a file when `format` is dfAuto (otherwise returns it
// after checking the header can be read). A missing file keeps `format`.
TDBFFormat GetDBFFormat(const std::string& fileName, TDBFFormat format,
                        const TByteSourceOpener& opener = TByteSourceOpener());

// For a table opened in an explicitly chosen format: throws when the header
// says a dialect the chosen one cannot read (another header layout, or
// `failure`, the error preparing it gave, when the dialects differ), naming
// the table, both formats and "DBFFormat=dfAuto". Returns when it fits.
void CheckDBFFormatFits(const std::string& fileName, TDBFFormat chosen, const std::string& failure = "",
                        const TByteSourceOpener& opener = TByteSourceOpener());

// A dBase III header flagging a production index, with a ".CDX" and no ".MDX"
// beside the file: a Codebase table, whose index opens as the FoxPro family's.
bool HasCodebaseIndex(const std::string& fileName, const TByteSourceOpener& opener = TByteSourceOpener());

// Detects, creates, prepares and opens a table in one go.
std::unique_ptr<TDBFDBase> OpenDBFTable(const std::string& fileName, const TDBFOptions& options,
                                        TDBFFormat format = dfAuto,
                                        const TByteSourceOpener& opener = TByteSourceOpener());

}  // namespace qv
