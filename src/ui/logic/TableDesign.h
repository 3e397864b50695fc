#pragma once
// What the create-table dialog decides without drawing: the rows of its column
// and index grids, filling them from a column list or a table description, the
// unique-name rule, the field-type modes with the type memory, where rows are
// inserted and deleted, the checks "OK" runs and the table description built
// from the rows. Names, limits and checks come from the table creator of the
// logged-on database, so nothing here knows a database kind.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/DBDictionary.h"

namespace qv {

class TTableCreator;

struct TColumnRow {
  std::string FieldName;
  std::string DataType;
  std::string DefaultValue;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
};

struct TIndexRow {
  std::string IndexName;
  std::string Columns;    // column names separated by commas
  std::string IndexType;  // "UNIQUE", "NON_UNIQUE", or "" when none is selected
};

// Cell positions of the two grids, in their order on screen.
struct TColumnCell {
  enum : int { FieldName, DataType, DefaultValue, NotNull, PrimaryKey, AutoIncrement, Count };
};
struct TIndexCell {
  enum : int { IndexName, Columns, IndexType, Count };
};

// A failed check: its message and what the dialog points the user to.
struct TDesignProblem {
  enum TWhere { None, TableName, ColumnsTab, ColumnCell, IndexCell };
  TWhere Where = None;
  int Row = -1;   // 0-based
  int Cell = -1;  // TColumnCell or TIndexCell
  std::string Message;
  // The primary-key refusal shows its message before the cell is selected.
  bool MessageFirst = false;
  explicit operator bool() const { return Where != None; }
};

class TTableDesign {
 public:
  static const char* const AutoDetect;  // "Auto Detect"

  void BindCreator(TTableCreator* creator) { Creator_ = creator; }
  TTableCreator* Creator() const { return Creator_; }

  std::vector<TColumnRow> Columns;
  std::vector<TIndexRow> Indexes;

  // "Auto Detect" followed by the creator's modes.
  std::vector<std::string> FieldTypeModes() const;
  static const std::vector<std::string>& IndexTypes();

  // name=type entries: names normalised and made unique, empty types the
  // creator's default; every type is remembered. Indexes are emptied.
  void FillFromColumns(const std::vector<std::string>& nameTypes);
  // An existing table as the catalogue describes it. Names are shown as
  // stored: normalising them would show other names than the table has.
  void FillFromTableInfo(const TTableInfo& info);

  // "Auto Detect" puts back each row's remembered type (empty when none);
  // any other mode becomes every row's type.
  void ApplyFieldTypeMode(const std::string& mode);
  // A type the user chose while the mode is "Auto Detect" is remembered too,
  // so switching modes and back does not lose it.
  void RememberType(int row);
  std::string RememberedType(const std::string& fieldName) const;

  // Clearing "Not Null" clears "Primary Key" and "Auto Increament" of the row.
  void SetNotNull(int row, bool on);

  // Where "Insert" puts the new row: after the selected row (the last one
  // when the selection lies beyond it), first with no rows or no selection.
  static int InsertPosition(int selected, int count);
  // The row "Delete" removes, or -1 when no row is selected.
  static int DeletePosition(int selected, int count);
  int InsertColumn(int selected);
  int InsertIndex(int selected);

  // The checks of "OK", stopping at the first failure.
  TDesignProblem Validate(const std::string& tableName) const;
  // The table description handed to the creator; flags as -1 / "0".
  std::unique_ptr<TTableInfo> ReadTableInfo(const std::string& schema, const std::string& tableName) const;

  // Column names that collide: the first maxLength - 4 characters, "_" and a
  // counter of at least three digits, until `used` answers false.
  static std::string UniqueName(const std::string& name, int maxLength,
                                const std::function<bool(const std::string&)>& used);

 private:
  std::string NormalizedUnique(const std::string& name, std::vector<std::string>& used) const;

  TTableCreator* Creator_ = nullptr;
  std::map<std::string, std::string> TypeMemory_;  // field name -> type
};

}  // namespace qv
