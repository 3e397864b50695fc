#pragma once
// A forward-only query on a data-access connection: SQL text, Open, Next, Eof,
// the fields of the current row, the record count (the provider runs a count of
// the statement) and rows fetched in batches of FetchRows.
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dbaccess/DAField.h"

namespace qv {

class TDAConnection;
class TRowPrefetcher;

class TDAQuery {
 public:
  explicit TDAQuery(TDAConnection* connection = nullptr);
  ~TDAQuery();

  void SetConnection(TDAConnection* connection) { Connection_ = connection; }
  TDAConnection* Connection() const { return Connection_; }

  std::string SQL;
  bool Unidirectional = true;
  bool RecordCountEnabled = true;  // count the rows of the statement when asked
  bool TrimFixedChar = false;      // fixed-length strings keep their trailing blanks unless set
  void SetFetchRows(int rows) { FetchRows_ = rows > 0 ? rows : 1; }
  int FetchRows() const { return FetchRows_; }
  TDAOptions Options;  // "FetchAll" and other data-set options
  // Reads the next batch on a worker thread while the current one is used,
  // once the first Next is called, when the record set allows it. Only for a
  // query that is its connection's only user until it is closed.
  void SetReadAhead(bool on);
  bool ReadAhead() const { return ReadAhead_; }

  // Runs SQL; a statement without rows leaves the query closed and sets RowsAffected.
  void Open();
  // Takes an already running result (scripts and metadata requests).
  void OpenRecordSet(std::unique_ptr<TDARecordSet> records, const std::string& sql);
  // Runs SQL that returns no rows.
  void ExecSQL();
  void Close();
  bool Active() const { return Records_ != nullptr; }

  bool Eof() const { return !Active() || AtEnd_; }
  void Next();
  int RecNo() const { return RecNo_; }  // 1 for the first row, 0 when empty or closed

  int FieldCount() const { return int(Fields_.size()); }
  TDAField& Field(int index) { return Fields_.at(std::size_t(index)); }
  const TDAField& Field(int index) const { return Fields_.at(std::size_t(index)); }
  // nullptr when no field has the name (compared case-insensitively).
  TDAField* FindField(const std::string& name);
  std::vector<std::string> FieldNames() const;

  // Rows of the statement: counted by the provider with "select count(*) from (SQL)".
  // Throws when counting is off or the count fails.
  std::int64_t RecordCount();
  std::int64_t RowsAffected() const { return RowsAffected_; }

 private:
  std::unique_lock<std::recursive_mutex> LockConnection() const;
  bool Fill();  // reads up to FetchRows rows ahead; false when none came
  bool TakeBatch();  // Fill when reading ahead
  void StopReadAhead();
  void LoadCurrent();

  TDAConnection* Connection_;
  int FetchRows_ = 50;
  std::unique_ptr<TDARecordSet> Records_;
  std::vector<TDAField> Fields_;
  // Rows fetched ahead, in a ring whose row vectors are reused, so fetching
  // allocates nothing per row beyond the values themselves.
  std::vector<std::vector<TDAValue>> Ring_;
  std::size_t Head_ = 0;   // the current row's slot
  std::size_t Count_ = 0;  // rows held, the current one included
  bool SourceDone_ = false;
  bool AtEnd_ = true;
  int RecNo_ = 0;
  std::int64_t RowsAffected_ = 0;
  std::int64_t RecordCount_ = -1;
  std::string OpenedSQL_;
  bool ReadAhead_ = false;
  std::unique_ptr<TRowPrefetcher> Prefetch_;  // declared after Records_: stops first
  std::exception_ptr PendingError_;           // read after the rows delivered with it
};

}  // namespace qv
