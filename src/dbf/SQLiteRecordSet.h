#pragma once
// The result of one SQL statement as a data-access record set. Columns taken
// straight from a table get the field type of their declared type; computed
// columns (expressions, aggregates, literals) follow the SQL type of their value
// in the first row.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "dbf/SQLEngineConnection.h"

namespace qv {

// Field type, length and scale of a declared column type such as
// "VARCHAR(10)" or "NUMERIC(12, 2)".
TDAFieldDef FieldDefFromDeclaredType(const std::string& declared, bool useUnicode);

class TSQLiteRecordSet : public TDARecordSet {
 public:
  // Steps to the first row at once to learn the types of computed columns.
  TSQLiteRecordSet(sqlite3* db, std::unique_ptr<TSQLiteStatement> statement, bool useUnicode);
  const std::vector<TDAFieldDef>& Fields() const override { return Fields_; }
  bool Next() override;
  TDAValue Value(int index) const override;
  void ReadValue(int index, TDAValue& into) const override;
  bool CanReadAhead() const override;

 private:
  int Step();
  void DescribeColumns(bool useUnicode);

  sqlite3* Db_;
  std::unique_ptr<TSQLiteStatement> Statement_;
  std::vector<TDAFieldDef> Fields_;
  bool FirstPending_ = false;  // the first row was stepped while describing
  bool Done_ = false;
};

// Parses "yyyy-mm-dd", "hh:nn:ss[.fff]" or "yyyy-mm-dd hh:nn:ss[.fff]" into a
// date-time value; false when the text has none of these forms.
bool ParseSQLDateTime(const std::string& text, double& value);

}  // namespace qv
