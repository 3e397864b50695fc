#pragma once
// The adapter between one DBF table and its virtual table in the SQL engine:
// column descriptions, scans with the comparisons the engine pushed down, and
// field values in the forms the engine receives (dates as "yyyy-mm-dd" texts,
// booleans as 0/1, memos as text, binary as blobs).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbf/DBFDBase.h"
#include "dbf/DBFTypes.h"
#include "platform/DataAccess.h"

namespace qv {

enum TVirtualOperator : int { voEqual = 0, voGreater, voLess, voGreaterEqual, voLessEqual };

struct TVirtualConstraintItem {
  int ColumnNo = -100;  // -100: not used
  int ArgNo = 0;
  TVirtualOperator Operator = voEqual;
  TDAValue Value;
  bool UsesIndex = false;
};

struct TVirtualConstraint {
  int LocalIndexNo = -1;
  int IndexItemNo = -1;
  std::vector<TVirtualConstraintItem> Items;
  // Set by TDBFData::Open on the cursor's copy: the ascending record numbers an
  // index lists for this filter's arguments, walked instead of the whole table.
  mutable bool IndexedSearch = false;
  mutable std::vector<std::int64_t> IndexedRecNos;
};

class TVirtualDBFIndex;
struct TIndexKeyValue;

class TDBFData {
 public:
  // Creates the table object for the file (dialect detected unless `format` says).
  TDBFData(const std::string& fileName, const TDBFOptions& options, TDBFFormat format);
  ~TDBFData();

  // Prepares the table and describes its fields (once).
  void Prepare();
  const std::vector<TDBFFieldDesc>& Fields() const { return FFields; }
  // "CREATE TABLE VT(...)" for sqlite3_declare_vtab.
  std::string DeclarationSQL() const;

  // Opens for reading and moves to the first record matching the filter:
  // its bookmark (record number + 1), or -1.
  std::int64_t Open(const TVirtualConstraint& filter);
  std::int64_t NextMatch(const TVirtualConstraint& filter, std::int64_t bookmark);
  // Makes the bookmark's record current (re-read when another cursor moved the table).
  void GotoBookmark(std::int64_t bookmark);
  // The value of field `fieldNo` of the current record as the SQL engine sees it.
  TDAValue GetSQLValue(int fieldNo);
  // The same into v, reusing its storage.
  void ReadSQLValue(int fieldNo, TDAValue& v);
  void Close();
  bool CloseWhenUnused() const { return FOptions.ConnectMode != cmExclusive; }
  const TDBFOptions& Options() const { return FOptions; }

  // Record changes written to the table files at once; `values` in field order
  // (the null-flags field's entry unused). InsertRecord returns the new
  // record's bookmark.
  std::int64_t InsertRecord(const std::vector<TDAValue>& values);
  void EditRecord(std::int64_t bookmark, const std::vector<TDAValue>& values);
  void DeleteRecord(std::int64_t bookmark);
  // The connection's own transactions (the SQL engine's begin/commit/rollback
  // do nothing): rolling back undoes the logged record changes.
  void StartTransactionNoSQLite();
  void CommitNoSQLite();
  void RollbackNoSQLite();
  bool InTransaction() const { return FFile->InTransaction(); }

  // Whether comparisons on this column can be answered by an index: a tag of
  // the production index over the field (ikNative; opens the file once to
  // learn), or an in-memory index of its values (ikLocal, simple types).
  bool ColumnCanUseIndex(int columnNo);
  // The in-memory index of a column, built on first use by reading every
  // record (ikLocal); kept while the file stays open.
  const TVirtualDBFIndex& GetLocalIndex(int columnNo);

  // Records read from the file by scans so far (tests measure pushed-down filters).
  std::int64_t RecordsRead() const { return FRecordsRead; }
  // Records that passed the pushed-down comparisons and went to the engine.
  std::int64_t RecordsDelivered() const { return FRecordsDelivered; }
  TDBFDBase& File() { return *FFile; }

 private:
  // After a change: forget in-memory indexes; close a file opened only for it.
  void AfterChange(bool wasActive);
  bool Matches(const TVirtualConstraint& filter);
  std::int64_t Scan(const TVirtualConstraint& filter, int fromRecNo);
  // Steps through the filter's index list from the first record after `afterRecNo`.
  std::int64_t ScanList(const TVirtualConstraint& filter, std::int64_t afterRecNo);
  // Fills the filter's index list when an index can answer one of its items.
  void PrepareIndexedSearch(const TVirtualConstraint& filter);
  // The production-index tag that can search a field; -1 when none.
  int SearchableTag(int fieldNo) const;
  // An index key as the value GetSQLValue gives for the column.
  TDAValue KeyAsSQLValue(int columnNo, const TIndexKeyValue& key) const;

  std::unique_ptr<TDBFDBase> FFile;
  TDBFOptions FOptions;
  TDBFFormat FChosenFormat = dfAuto;  // as the connection gave it, before detection
  std::vector<TDBFFieldDesc> FFields;
  bool FPrepared = false;
  std::int64_t FRecordsRead = 0;
  std::int64_t FRecordsDelivered = 0;
  TDBFValue FValue;  // reused for every field read
  // Per field: can a production-index tag search it (learned at the first open).
  std::vector<bool> FIndexedFields;
  bool FIndexedFieldsKnown = false;
  std::vector<std::unique_ptr<TVirtualDBFIndex>> FLocalIndexes;  // by column, ikLocal
  // The keys of a production-index tag, walked once per open and sorted in
  // memory, so repeated lookups (the inner side of a join) cost a binary search.
  struct TTagCache {
    std::unique_ptr<TVirtualDBFIndex> Index;
    std::vector<std::int64_t> Untyped;  // records whose key has no typed value: always checked
  };
  std::map<int, TTagCache> FTagCaches;  // by tag number
  const TTagCache& GetTagCache(int columnNo, int tagNo);
};

// SQL ordering of two values: <0, 0, >0; `comparable` false when either is NULL.
int CompareSQLValues(const TDAValue& a, const TDAValue& b, bool& comparable);

}  // namespace qv
