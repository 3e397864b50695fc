#pragma once
// The table creator: turns a table description (TTableInfo) designed in the
// create-table dialog into one CREATE TABLE statement and one CREATE INDEX
// statement per index, and runs them through the SQL executor. It also tells
// the dialog what depends on the database kind: offered type names, the
// default type, limits, and the normalisation and checks of names.
//
//   auto creator = factory.CreateTableCreator();     // "TableCreator" of the type
//   creator->SetExecutor(&executor);
//   creator->SetTableInfo(&info);
//   creator->BuildAndRun();                          // or BuildSQL + SQLText
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "dbaccess/DBDictionary.h"

namespace qv {

class TConnSqlExecutor;
class TDBHelper;

class TTableCreator : public TObject {
 public:
  TTableCreator();
  ~TTableCreator() override;

  std::string CreateSQL;
  std::vector<std::string> IndexSQL;
  std::vector<std::string> DroppedChars;
  std::vector<std::string> ForbiddenChars;
  std::vector<std::string> SeparatorChars;
  std::vector<std::string> WideSeparatorChars;
  std::vector<std::string> ColumnNames;
  std::string DefaultDataType;
  std::vector<std::string> DataTypeNames;
  std::vector<std::string> FieldTypeModes;
  std::vector<std::string> NonKeyDataTypes;

  virtual void BeforeCreate() {}
  virtual void AfterCreate() {}
  virtual void CreateHelper() = 0;
  virtual std::string QualifiedTableName() const;
  virtual std::string MapDataType(const std::string& type) const { return type; }
  virtual std::string DefaultClause() const = 0;
  virtual std::string AutoIncrementClause() const = 0;
  virtual std::string TableSuffix() const { return ""; }
  virtual bool PlainIndexNames() const { return true; }
  virtual void FillDataTypes() = 0;
  virtual void FillNonKeyDataTypes() = 0;
  virtual void SetExecutor(TConnSqlExecutor* executor) { Executor_ = executor; }
  virtual int MaxTableNameLength() const { return 255; }
  // Also the limit of index names and of the primary-key constraint's name.
  virtual int MaxColumnNameLength() const { return 255; }
  virtual std::string AdjustName(const std::string& text) const { return text; }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefaultValues() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

  void SetTableInfo(TTableInfo* info) { TableInfo_ = info; }
  TTableInfo* TableInfo() const { return TableInfo_; }
  TConnSqlExecutor* Executor() const { return Executor_; }
  TDBHelper& DBHelper() const { return *DBHelper_; }
  const TFieldInfo& FieldInfo() const { return FieldInfo_; }

  std::string NormalizeTableName(const std::string& name) const;
  std::string NormalizeColumnName(const std::string& name) const;
  // A message, or "" when the name is acceptable.
  std::string CheckTableName(const std::string& name) const;
  std::string CheckColumnName(const std::string& name) const;
  std::string CheckIndexName(const std::string& name) const;

  void BuildSQL();
  // CreateSQL + CR LF + every index statement followed by CR LF.
  std::string SQLText() const;
  // Runs what BuildSQL produced; the answer for the CREATE TABLE statement.
  bool RunSQL();
  bool BuildAndRun();

 protected:
  // The construction steps that need the subclass's answers; the most derived
  // constructor calls it (virtual calls do not reach a subclass from the base
  // constructor).
  void AfterConstruction();

  std::unique_ptr<TDBHelper> DBHelper_;
  TFieldInfo FieldInfo_;

 private:
  std::string Normalize(const std::string& name, int limit, bool dotted) const;
  std::string CheckName(const std::string& name, int limit, const std::string& word) const;

  TTableInfo* TableInfo_ = nullptr;
  TConnSqlExecutor* Executor_ = nullptr;
};

// "True", "1", "-1" and "Yes" (any case) read as true.
bool TextReadsAsTrue(const std::string& text);

}  // namespace qv
