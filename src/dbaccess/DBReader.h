#pragma once
// The table and query reader over the logged-on connection: runs the source's
// SQL, learns the column names and the row count, steps through the rows and
// gives each value as text. Rows are fetched in batches (the configured read
// buffer), one-directional, so a large table is streamed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/DataReader.h"

namespace qv {

class TDAConnection;
class TDAQuery;
class TDAScript;
class TDBHelper;

// What the reader asks the large-object options of its source; the session's
// blob-unload options implement it.
class TLobFileTarget {
 public:
  virtual ~TLobFileTarget() = default;
  virtual bool SavesToFiles() const = 0;
  // The file of a row without its ending; its folders exist when it returns.
  virtual std::string RowFileBase(std::int64_t row) const = 0;
};

// folderRoot + "/" + 8-digit (row div folderFileCount) + "/" + 8-digit row;
// the sub-folder is created when missing.
std::string BlobRowFileBase(const std::string& folderRoot, int folderFileCount, std::int64_t row);

class TDBReader : public TDataReader {
 public:
  std::string Kind;  // "Table" or "Query"
  TLobFileTarget* LobOptions = nullptr;  // not owned
  std::string Sql;
  std::string Schema;
  std::string Table;
  std::vector<std::string> FieldNames;

  std::int64_t RecordCount() override { return RecordCount_; }
  int FieldCount() override { return int(FieldNames.size()); }
  // "From Table: " + schema + "." + table, or "From Query: " + the SQL (a long
  // one shortened to its first 40 and last 20 characters).
  void Description(std::string& text) override;
  // Documents + "/" + product + "/" + table in lower case + "_bad.csv"; the
  // folder is created.
  void BadFileName(std::string& text) override;

  virtual void SetFetchRows(int count) = 0;
  virtual int FetchRows() const = 0;

 protected:
  std::int64_t RecordCount_ = 0;
};

class TConnDBReader : public TDBReader {
 public:
  TConnDBReader();
  ~TConnDBReader() override;

  void Open() override;
  void Close() override;
  void OpenFirst(int count) override;
  // Forward moves step with Next. Going back fails with "Query is nil", "Query
  // is not active" or "Query is end"; on a running query it starts it again.
  void GotoIndex(std::int64_t index) override;
  bool HasNext() override;
  void Next() override;
  void FieldName(int index, std::string& text) override;
  void FieldValue(int index, std::string& text) override;
  // Memo and binary values go to a file when LobOptions saves them; the text
  // is then the file name.
  void FilteredValue(int index, std::string& text) override;
  void SetFetchRows(int count) override;
  int FetchRows() const override { return FetchRows_; }
  void SetReadAhead(bool on) override;
  void SetDateTimeSerials(bool on) override { DateTimeSerials_ = on; }

  // RecordCount from the query's count, or from "select count(1) from (SQL) a";
  // -1 (logged as "count query error: ...") when both fail.
  void LearnRecordCount();
  void SetConnection(TDAConnection* connection);

  TDAQuery* Query() const { return Query_.get(); }

 private:
  std::unique_ptr<TDAQuery> NewQuery() const;
  void FillFieldNames();

  // Before Query_: the constructor's NewQuery reads them.
  TDAConnection* Connection_ = nullptr;
  int FetchRows_ = 50;
  bool ReadAhead_ = false;
  bool DateTimeSerials_ = false;
  std::unique_ptr<TDAQuery> Query_;
  std::unique_ptr<TDAScript> Script_;
  std::unique_ptr<TDBHelper> DBHelper_;
};

}  // namespace qv
