/*
 * Serves one DBF table to the SQL engine as a virtual table, over a TDBFDBase dialect object that
 * the constructor picks by detecting the file's format. Prepare must run first: Open,
 * ColumnCanUseIndex and the change methods call it, and it fills FFields, from which
 * DeclarationSQL builds the CREATE TABLE text and ReadSQLValue converts each field. A bookmark is
 * always the record number plus one. Open and NextMatch find matching records either by a plain
 * Scan or through a sorted list of candidate record numbers that PrepareIndexedSearch takes from a
 * production-index tag or an in-memory local index, and Matches re-checks every candidate.
 * Inserts, edits, deletes and rollbacks go to the dialect object, and AfterChange then drops the
 * in-memory indexes and closes a file opened just for the change.
 */
#include "dbf/DBFData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "base/Log.h"
#include "dbf/DBFNames.h"
#include "dbf/DBFStatement.h"
#include "dbf/IndexFile.h"
#include "dbf/IndexLocal.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

TDBFData::TDBFData(const std::string& fileName, const TDBFOptions& options, TDBFFormat format)
    : FOptions(options) {
  // GetDBFFormat keeps the chosen format unless it is dfAuto, and CheckDBFFormatFits throws when
  // the header needs a dialect the chosen one cannot read. A dfAuto result that stays dfAuto falls
  // back to the dBase III class.
  const TDBFFormat detected = GetDBFFormat(fileName, format);
  CheckDBFFormatFits(fileName, format);
  FChosenFormat = format;
  FFile = TDBFDBase::GetFileClass(detected == dfAuto ? dfdBaseIII : detected)();
  // The Codebase ".CDX" index is looked for only when detection, not the caller, settled on dBase
  // III.
  if (format == dfAuto && detected == dfdBaseIII) FFile->SetCodebaseIndex(HasCodebaseIndex(fileName));
  FFile->SetOptions(options);
  // "data/T.DBF" gives Create("data", "T.DBF"); a bare "T.DBF" gives Create(".", "T.DBF").
  const auto slash = fileName.find_last_of('/');
  FFile->Create(slash == std::string::npos ? "." : fileName.substr(0, slash),
                slash == std::string::npos ? fileName : fileName.substr(slash + 1));
}

TDBFData::~TDBFData() = default;

void TDBFData::Prepare() {
  // Runs once: later calls reuse FFields.
  if (FPrepared) return;
  try {
    FFile->Prepare();
  } catch (const Exception& e) {
    // Gives the format check a chance to throw a clearer error that names both formats; when the
    // formats fit, the original error is rethrown.
    CheckDBFFormatFits(FFile->FileName(), FChosenFormat, e.Message());
    throw;
  }
  // Key fields come from the production index, which opens with the file.
  const bool openForKeys = !FFile->Active() && (FFile->TableFlags() & 0x01) != 0 && !FFile->GetIndexExt().empty();
  if (openForKeys) FFile->Open(true, FOptions.ConnectMode == cmExclusive);
  FFields.clear();
  // The Visual FoxPro null-bit counter starts at 1 for field 0, and DescribeField advances it
  // across the loop.
  int idx = 1;
  for (int i = 0; i < FFile->GetFieldCount(); ++i) {
    TDBFFieldDesc desc;
    FFile->DescribeField(i, idx, desc);
    FFields.push_back(desc);
  }
  if (openForKeys && CloseWhenUnused()) FFile->Close();
  FPrepared = true;
}

std::string TDBFData::DeclarationSQL() const {
  // One key field is declared inline as PRIMARY KEY; several become a table constraint after the
  // columns.
  std::vector<const TDBFFieldDesc*> keys;
  for (const auto& f : FFields)
    if (f.IsKey) keys.push_back(&f);
  const auto columnName = [](const std::string& name) {
    return IsDBFParserKeyword(name) ? "[" + name + "]" : (NameNeedsQuotes(name) ? QuoteName(name) : name);
  };
  // A table without fields still needs one column; hidden, so "select *"
  // gives no column the table does not have.
  if (FFields.empty()) return "CREATE TABLE VT(_id INTEGER HIDDEN)";
  std::string sql = "CREATE TABLE VT(";
  std::set<std::string> used;
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    const auto& f = FFields[i];
    if (i) sql += ", ";
    // Some writers repeat a field name; the engine refuses a repeated column,
    // which would make the whole table unreadable, so a repeat is numbered.
    std::string name = f.Name;
    // Fields "A", "a", "A" become "A", "a_2" and "A_3": names are compared in lower case, so the
    // third field's "A_2" clashes with "a_2" and moves on to 3.
    for (int n = 2; !used.insert(LowerCase(name)).second; ++n) name = f.Name + "_" + std::to_string(n);
    sql += columnName(name) + " ";
    if (f.Hidden) sql += "HIDDEN ";
    sql += DeclaredSqlType(f);
    const bool singleKey = keys.size() == 1 && keys[0] == &f;
    if (singleKey) sql += " PRIMARY KEY";
    const bool integerKey = singleKey && (f.DataType == dtInteger || f.DataType == dtLargeInt);
    // NOT NULL is left off only for a single-column integer primary key.
    if (f.Required && !integerKey) sql += " NOT NULL";
  }
  if (keys.size() > 1) {
    sql += ", PRIMARY KEY(";
    for (std::size_t i = 0; i < keys.size(); ++i) sql += (i ? ", " : "") + columnName(keys[i]->Name);
    sql += ")";
  }
  return sql + ")";
}

// Returns the bookmark of the first matching record, or -1 when none matches.
std::int64_t TDBFData::Open(const TVirtualConstraint& filter) {
  Prepare();
  if (!FFile->Active()) FFile->Open(true, FOptions.ConnectMode == cmExclusive);
  PrepareIndexedSearch(filter);
  // -1 lets upper_bound in ScanList start at the first listed record number.
  if (filter.IndexedSearch) return ScanList(filter, -1);
  return Scan(filter, 0);
}

// For a list, bookmark - 1 is the current record number, and ScanList resumes after it. For a
// scan, a bookmark of 5 was record 4, so scanning resumes at record 5.
std::int64_t TDBFData::NextMatch(const TVirtualConstraint& filter, std::int64_t bookmark) {
  if (filter.IndexedSearch) return ScanList(filter, bookmark - 1);
  return Scan(filter, int(bookmark));  // bookmark = record number + 1 = the next record number
}

// The first tag built on the field that the index file reports as searchable, or -1 when there is
// none.
int TDBFData::SearchableTag(int fieldNo) const {
  const TDBFIndexFile* index = FFile->IndexFile();
  if (!index) return -1;
  for (int i = 0; i < index->GetIndexCount(); ++i)
    if (index->Tag(i).FieldNo == fieldNo && index->CanSearch(i)) return i;
  return -1;
}

bool TDBFData::ColumnCanUseIndex(int columnNo) {
  Prepare();
  if (columnNo < 0 || columnNo >= int(FFields.size())) return false;
  const TDBFFieldDesc& desc = FFields[std::size_t(columnNo)];
  // Local indexes are built from decoded values, so every column except memos, blobs, variable
  // bytes and unknown types qualifies.
  if (FOptions.IndexOnReading == ikLocal)
    return desc.DataType != dtMemo && desc.DataType != dtBlob && desc.DataType != dtVarBytes &&
           desc.DataType != dtUnknown;
  if (!FIndexedFieldsKnown) {
    // Planning comes before the first scan: open once to read the tag list.
    const bool wasActive = FFile->Active();
    if (!wasActive) FFile->Open(true, FOptions.ConnectMode == cmExclusive);
    FIndexedFields.assign(FFields.size(), false);
    // Tags refer to the dialect's field number, which is looked up through each column's FieldNo.
    for (std::size_t i = 0; i < FFields.size(); ++i) FIndexedFields[i] = SearchableTag(FFields[i].FieldNo) >= 0;
    FIndexedFieldsKnown = true;
    if (!wasActive && CloseWhenUnused()) Close();
  }
  return FIndexedFields[std::size_t(columnNo)];
}

// Turns a decoded index key into the value that ReadSQLValue would give for the column, so that
// index lookups compare like a scan does. A key of another kind gives Null, and GetTagCache then
// files the record as untyped. Numbers go to integer columns through llround, so 2.5 becomes 3,
// and booleans become 1 or 0.
TDAValue TDBFData::KeyAsSQLValue(int columnNo, const TIndexKeyValue& key) const {
  const TDBFFieldDesc& desc = FFields[std::size_t(columnNo)];
  switch (key.Kind) {
    case TIndexKeyValue::kText: {
      if (desc.DataType != dtString) break;
      const TDBFEncoding* enc = FFile->Encoding() ? FFile->Encoding() : &TDBFEncoding::Get(SystemAnsiCodePage());
      return TDAValue::Text(enc->Decode(key.Text));
    }
    case TIndexKeyValue::kNumber:
      if (desc.DataType == dtInteger || desc.DataType == dtLargeInt) return TDAValue::Int(std::llround(key.Number));
      if (desc.DataType == dtFloat || desc.DataType == dtCurrency) return TDAValue::Float(key.Number);
      if (desc.DataType == dtBoolean) return TDAValue::Int(key.Number != 0 ? 1 : 0);
      break;
    case TIndexKeyValue::kDate:
      if (desc.DataType == dtDate) return TDAValue::Text(FormatIsoDate(key.Number));
      break;
    default:
      break;
  }
  return TDAValue::Null();
}

const TDBFData::TTagCache& TDBFData::GetTagCache(int columnNo, int tagNo) {
  // A tag's cache is built once by walking all of its keys, and it stays until Close or
  // AfterChange clears it.
  auto it = FTagCaches.find(tagNo);
  if (it != FTagCaches.end()) return it->second;
  TDBFIndexFile* index = FFile->IndexFile();
  TTagCache cache;
  cache.Index = std::make_unique<TVirtualDBFIndex>(columnNo);
  index->WalkKeys(tagNo, [&](const std::uint8_t* key, int keyLength, std::int64_t recNo) {
    const TIndexKeyValue decoded = index->DecodeKey(tagNo, key, keyLength);
    if (decoded.Kind == TIndexKeyValue::kNull) return true;  // a NULL value matches nothing
    TDAValue value = KeyAsSQLValue(columnNo, decoded);
    if (value.IsNull())
      cache.Untyped.push_back(recNo);
    else
      cache.Index->Add(std::move(value), recNo);
    return true;
  });
  // Build runs after all Adds, before any Find.
  cache.Index->Build();
  // Sorted here so that PrepareIndexedSearch can merge these numbers and then remove duplicates.
  std::sort(cache.Untyped.begin(), cache.Untyped.end());
  return FTagCaches.emplace(tagNo, std::move(cache)).first->second;
}

// Built lazily, one column at a time, by reading every record. Deleted records are left out, and
// the build stops at an end-of-file mark. It moves the current record, which is harmless because
// ScanList and Scan position each record themselves.
const TVirtualDBFIndex& TDBFData::GetLocalIndex(int columnNo) {
  if (FLocalIndexes.size() < FFields.size()) FLocalIndexes.resize(FFields.size());
  auto& slot = FLocalIndexes.at(std::size_t(columnNo));
  if (!slot) {
    auto index = std::make_unique<TVirtualDBFIndex>(columnNo);
    for (int recNo = 0; recNo < FFile->GetRecordCount(); ++recNo) {
      FFile->SetRecNo(recNo);
      if (!FFile->ReadRecord()) break;
      ++FRecordsRead;
      if (FFile->RecordDeleted()) continue;
      index->Add(GetSQLValue(columnNo), recNo);
    }
    index->Build();
    slot = std::move(index);
  }
  return *slot;
}

void TDBFData::PrepareIndexedSearch(const TVirtualConstraint& filter) {
  // Both fields are reset first, so a filter with no usable index falls back to a full Scan.
  filter.IndexedSearch = false;
  filter.IndexedRecNos.clear();
  if (FOptions.IndexOnReading == ikLocal) {
    // The local path is taken only when the planner chose LocalIndexNo and the item at IndexItemNo
    // constrains that same column.
    if (filter.LocalIndexNo < 0 || filter.IndexItemNo < 0 || filter.IndexItemNo >= int(filter.Items.size())) return;
    const TVirtualConstraintItem& item = filter.Items[std::size_t(filter.IndexItemNo)];
    if (item.ColumnNo != filter.LocalIndexNo) return;
    filter.IndexedRecNos = GetLocalIndex(item.ColumnNo).Find(item.Operator, item.Value);
    filter.IndexedSearch = true;
    return;
  }
  TDBFIndexFile* index = FFile->IndexFile();
  if (!index) return;
  // Only the first item whose column has a searchable tag narrows the list; Matches still applies
  // every item.
  for (const auto& item : filter.Items) {
    if (item.ColumnNo < 0 || item.ColumnNo >= int(FFields.size())) continue;
    const int tag = SearchableTag(FFields[std::size_t(item.ColumnNo)].FieldNo);
    if (tag < 0) continue;
    // Keys are compared as the scan compares the column's values, so the list
    // holds every record a full scan would take (and the scan re-checks each).
    try {
      const TTagCache& cache = GetTagCache(item.ColumnNo, tag);
      std::vector<std::int64_t> recs = cache.Index->Find(item.Operator, item.Value);
      // Untyped keys could not be compared, so for a non-null constant their records are always
      // candidates and the scan decides.
      if (!item.Value.IsNull() && !cache.Untyped.empty()) {
        recs.insert(recs.end(), cache.Untyped.begin(), cache.Untyped.end());
        std::sort(recs.begin(), recs.end());
      }
      recs.erase(std::unique(recs.begin(), recs.end()), recs.end());
      filter.IndexedRecNos = std::move(recs);
    } catch (const EDBFIndexError& e) {
      if (!IgnoreIndexErrors()) throw;
      TLog::Global().Debug("TDBFData.Open index not used: " + std::string(e.what()));
      filter.IndexedRecNos.clear();
      return;
    }
    filter.IndexedSearch = true;
    return;
  }
}

std::int64_t TDBFData::ScanList(const TVirtualConstraint& filter, std::int64_t afterRecNo) {
  const auto& recs = filter.IndexedRecNos;
  // upper_bound needs IndexedRecNos in ascending order, and it returns the first record number
  // greater than afterRecNo.
  for (auto it = std::upper_bound(recs.begin(), recs.end(), afterRecNo); it != recs.end(); ++it) {
    if (*it >= FFile->GetRecordCount()) break;  // listed by the index, not in the table
    FFile->SetRecNo(int(*it));
    // ReadRecord fails at an end-of-file mark, and no later record exists past it.
    if (!FFile->ReadRecord()) break;
    ++FRecordsRead;
    if (FFile->RecordDeleted()) continue;
    if (Matches(filter)) {
      ++FRecordsDelivered;
      // The returned bookmark is one more than the record number.
      return *it + 1;
    }
  }
  return -1;
}

std::int64_t TDBFData::Scan(const TVirtualConstraint& filter, int fromRecNo) {
  for (int recNo = fromRecNo; recNo < FFile->GetRecordCount(); ++recNo) {
    FFile->SetRecNo(recNo);
    if (!FFile->ReadRecord()) return -1;  // end-of-file mark: the table ends here
    ++FRecordsRead;
    if (FFile->RecordDeleted()) continue;
    if (Matches(filter)) {
      ++FRecordsDelivered;
      return recNo + 1;
    }
  }
  return -1;
}

void TDBFData::GotoBookmark(std::int64_t bookmark) {
  // Bookmarks start at 1, so 0 or a negative value has no record.
  if (bookmark <= 0) throw Exception("Invalid bookmark");
  const int recNo = int(bookmark - 1);
  // The record buffer already holds this record, so it is not read again.
  if (FFile->RecNo() == recNo) return;
  FFile->SetRecNo(recNo);
  FFile->ReadRecord();
}

bool TDBFData::Matches(const TVirtualConstraint& filter) {
  for (const auto& item : filter.Items) {
    // Items with a negative column number take no part in filtering.
    if (item.ColumnNo < 0) continue;
    bool comparable = false;
    const int c = CompareSQLValues(GetSQLValue(item.ColumnNo), item.Value, comparable);
    // A null on either side fails the item, as SQL comparisons with NULL do.
    if (!comparable) return false;
    switch (item.Operator) {
      case voEqual: if (c != 0) return false; break;
      case voGreater: if (c <= 0) return false; break;
      case voLess: if (c >= 0) return false; break;
      case voGreaterEqual: if (c < 0) return false; break;
      case voLessEqual: if (c > 0) return false; break;
    }
  }
  return true;
}

namespace {

// "yyyy-mm-dd hh:nn:ss" with `scale` fraction digits when scale > 0, into s
// (its storage reused: this runs for every date-time a query reads).
void SQLDateTimeText(double value, int scale, std::string& s) {
  double date = 0;
  std::int64_t ms = 0;
  SplitDateTime(value, date, ms);
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  s.clear();
  AppendZeroPadded(s, y, 4);
  s += '-';
  AppendZeroPadded(s, m, 2);
  s += '-';
  AppendZeroPadded(s, d, 2);
  s += ' ';
  AppendZeroPadded(s, int(ms / 3600000), 2);
  s += ':';
  AppendZeroPadded(s, int(ms / 60000 % 60), 2);
  s += ':';
  AppendZeroPadded(s, int(ms / 1000 % 60), 2);
  if (scale > 0) {
    s += '.';
    const std::size_t at = s.size();
    AppendZeroPadded(s, int(ms % 1000), 3);
    s.resize(at + std::size_t(std::min(scale, 3)));
  }
}

}  // namespace

TDAValue TDBFData::GetSQLValue(int fieldNo) {
  TDAValue v;
  ReadSQLValue(fieldNo, v);
  return v;
}

void TDBFData::ReadSQLValue(int fieldNo, TDAValue& v) {
  using K = TDAValue::Kind;
  // Cleared so that no text cached from an earlier value is reused.
  v.textReady = false;
  const auto null = [&] {
    v.kind = K::Null;
    v.s.clear();
  };
  if (fieldNo < 0 || std::size_t(fieldNo) >= FFields.size()) return null();
  const TDBFFieldDesc& desc = FFields[std::size_t(fieldNo)];
  const bool lob = desc.DataType == dtMemo || desc.DataType == dtBlob;
  if (FFile->GetFieldNull(fieldNo)) return null();
  FFile->GetFieldValue(fieldNo, FValue);
  // An unassigned memo or blob is an empty text or blob rather than NULL, while any other
  // unassigned type reads as NULL.
  if (FValue.IsUnassigned()) {
    if (!lob) return null();
    v.kind = desc.DataType == dtMemo ? K::Text : K::Blob;
    v.s.clear();
    return;
  }
  if (FValue.IsNull()) return null();
  switch (desc.DataType) {
    case dtInteger:
    case dtLargeInt:
      v.kind = K::Integer;
      // Integer columns stored as numbers with a fraction are rounded to the nearest integer.
      v.i = FValue.Kind == vkInteger ? FValue.Int : std::llround(FValue.AsFloat());
      return;
    case dtFloat:
    case dtCurrency:
      v.kind = K::Float;
      v.f = FValue.AsFloat();
      return;
    case dtBoolean:
      v.kind = K::Integer;
      v.i = FValue.AsBoolean() ? 1 : 0;
      return;
    case dtDate:
      v.kind = K::Text;
      v.s = FormatIsoDate(FValue.Float);
      return;
    case dtDateTime:
      v.kind = K::Text;
      // The column's Scale chooses how many fraction digits the text carries.
      SQLDateTimeText(FValue.Float, desc.Scale, v.s);
      return;
    case dtString:
      v.kind = K::Text;
      v.s.assign(FValue.Text);
      return;
    case dtMemo:
      // Memo bytes arrive in the table's code page.
      v.kind = K::Text;
      v.s = FFile->MemoText(FValue.Text);
      return;
    case dtBlob:
    case dtVarBytes:
      v.kind = K::Blob;
      v.s.assign(FValue.Text);
      return;
    default:
      return null();
  }
}

void TDBFData::Close() {
  // In-memory indexes live while the file is open: another program may change it after.
  FLocalIndexes.clear();
  FTagCaches.clear();
  FFile->Close();
}

namespace {

// The SQL engine's text arrives as UTF-8; booleans of the engine are integers.
std::vector<TDAValue> FieldValues(const std::vector<TDAValue>& values, std::size_t count) {
  // Cuts the engine's row to the field count, or pads it with default values: 3 values for 5
  // fields give 2 extra default entries.
  std::vector<TDAValue> out(values.begin(), values.begin() + std::ptrdiff_t(std::min(values.size(), count)));
  out.resize(count);
  return out;
}

}  // namespace

void TDBFData::AfterChange(bool wasActive) {
  // In-memory indexes describe the records as they were.
  FLocalIndexes.clear();
  FTagCaches.clear();
  // Closes only a file that was not active before the change, and only when CloseWhenUnused
  // allows.
  if (!wasActive && CloseWhenUnused()) Close();
}

std::int64_t TDBFData::InsertRecord(const std::vector<TDAValue>& values) {
  Prepare();
  const bool wasActive = FFile->Active();
  std::vector<TDAValue> row = FieldValues(values, std::size_t(FFile->GetFieldCount()));
  std::int64_t recNo = 0;
  try {
    recNo = FFile->InsertRecord(row);
  } catch (...) {
    AfterChange(wasActive);
    throw;
  }
  AfterChange(wasActive);
  // Turns the record number into a bookmark.
  return recNo + 1;
}

void TDBFData::EditRecord(std::int64_t bookmark, const std::vector<TDAValue>& values) {
  Prepare();
  const bool wasActive = FFile->Active();
  try {
    if (!wasActive) FFile->Open(true, FOptions.ConnectMode == cmExclusive);
    // The bookmark is checked after opening, so an invalid one still passes through AfterChange
    // and closes the file again.
    if (bookmark <= 0) throw Exception("Invalid bookmark");
    FFile->SetRecNo(int(bookmark - 1));
    FFile->EditRecord(FieldValues(values, std::size_t(FFile->GetFieldCount())));
  } catch (...) {
    AfterChange(wasActive);
    throw;
  }
  AfterChange(wasActive);
}

void TDBFData::DeleteRecord(std::int64_t bookmark) {
  Prepare();
  const bool wasActive = FFile->Active();
  try {
    if (!wasActive) FFile->Open(true, FOptions.ConnectMode == cmExclusive);
    if (bookmark <= 0) throw Exception("Invalid bookmark");
    FFile->SetRecNo(int(bookmark - 1));
    FFile->SetRecordDeleted(true);
  } catch (...) {
    AfterChange(wasActive);
    throw;
  }
  AfterChange(wasActive);
}

void TDBFData::StartTransactionNoSQLite() { FFile->StartTransaction(); }
// Commit only discards the undo log, because the changes are already in the file.
void TDBFData::CommitNoSQLite() { FFile->ClearTransactionData(); }
void TDBFData::RollbackNoSQLite() {
  const bool wasActive = FFile->Active();
  FFile->RollbackTransaction();
  // Rollback rewrites records, so the caches of the old contents are dropped.
  AfterChange(wasActive);
}

namespace {
// A text counts as a number only when all of it parses after trimming: " 12 " gives 12 and true,
// while "12a" or "" gives false.
bool AsNumber(const TDAValue& v, double& out) {
  if (v.kind == TDAValue::Kind::Integer) { out = double(v.i); return true; }
  if (v.kind == TDAValue::Kind::Float || v.kind == TDAValue::Kind::DateTime) { out = v.f; return true; }
  if (v.kind == TDAValue::Kind::Boolean) { out = v.b; return true; }
  if (v.kind == TDAValue::Kind::Text) {
    const std::string t = Trim(v.s);
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return !t.empty() && end && *end == '\0';
  }
  return false;
}
std::string AsText(const TDAValue& v) {
  if (v.kind == TDAValue::Kind::Integer) return std::to_string(v.i);
  if (v.kind == TDAValue::Kind::Float) {
    char buf[32];
    // Fifteen significant digits, so 0.1 becomes "0.1" instead of its full binary expansion.
    std::snprintf(buf, sizeof buf, "%.15g", v.f);
    return buf;
  }
  return v.s;
}
bool IsNumberKind(const TDAValue& v) {
  return v.kind == TDAValue::Kind::Integer || v.kind == TDAValue::Kind::Float || v.kind == TDAValue::Kind::Boolean;
}
}  // namespace

// Returns -1, 0 or 1 for a compared with b. Comparable is false when either side is NULL, and the
// 0 returned then means nothing.
int CompareSQLValues(const TDAValue& a, const TDAValue& b, bool& comparable) {
  comparable = !a.IsNull() && !b.IsNull();
  if (!comparable) return 0;
  // The column's side decides the affinity, as the engine applies it to a constant.
  if (IsNumberKind(a)) {
    double x = 0, y = 0;
    AsNumber(a, x);
    if (AsNumber(b, y)) return x < y ? -1 : x > y ? 1 : 0;
    // A number column compared with a constant that does not parse as a number always sorts first.
    return -1;  // numbers sort before texts and blobs
  }
  // Blobs compare byte by byte with blobs. A blob on the left sorts after any other kind, and a
  // blob on the right sorts after any text.
  if (a.kind == TDAValue::Kind::Blob) return b.kind == TDAValue::Kind::Blob ? a.s.compare(b.s) : 1;
  if (b.kind == TDAValue::Kind::Blob) return -1;
  std::string x = a.s;
  while (!x.empty() && x.back() == ' ') x.pop_back();
  const int c = x.compare(AsText(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace qv
