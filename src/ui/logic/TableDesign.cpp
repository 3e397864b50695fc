/*
 * Holds the column and index rows of a table design grid and converts them to and from table
 * descriptions. Rows are filled from "name=type" entries, whose names are normalized and made
 * unique, or from a TTableInfo read from a table. Edits go through the insert, position and flag
 * helpers, Validate reports the first problem found, and ReadTableInfo turns the rows back into a
 * TTableInfo. Creator_ supplies the dialect's rules (name normalizing, limits, default and non-key
 * types, name checks); without it most steps fall back to plain values, but Validate throws.
 * TypeMemory_ keeps each field's last chosen type so the Auto Detect mode can put it back after a
 * forced type.
 */
#include "ui/logic/TableDesign.h"

#include <algorithm>
#include <cctype>

#include "dbaccess/TableCreator.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

// Listed first by FieldTypeModes; choosing it restores each column's remembered type instead of
// forcing one.
const char* const TTableDesign::AutoDetect = "Auto Detect";

namespace {

// Flags are stored in the table info as text, "-1" when set and "0" when clear.
std::string FlagText(bool on) { return on ? "-1" : "0"; }

// "name=type" split at the first "=".
std::pair<std::string, std::string> NameAndType(const std::string& entry) {
  // Only the first "=" splits, so a type may itself hold "="; an entry without one has an empty
  // type.
  const std::size_t eq = entry.find('=');
  if (eq == std::string::npos) return {entry, ""};
  return {entry.substr(0, eq), entry.substr(eq + 1)};
}

bool AllDigits(const std::string& s) {
  // An empty string is not all digits, so a bare "_" suffix does not count as a counter.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::vector<std::string> TTableDesign::FieldTypeModes() const {
  std::vector<std::string> modes{AutoDetect};
  // Without a creator only Auto Detect is offered.
  if (Creator_) modes.insert(modes.end(), Creator_->FieldTypeModes.begin(), Creator_->FieldTypeModes.end());
  return modes;
}

const std::vector<std::string>& TTableDesign::IndexTypes() {
  // The two index type texts a row may hold; any other text read from a table is not taken over.
  static const std::vector<std::string> items{"UNIQUE", "NON_UNIQUE"};
  return items;
}

std::string TTableDesign::UniqueName(const std::string& name, int maxLength,
                                     const std::function<bool(const std::string&)>& used) {
  // Leaves four characters for "_" and three digits, but never keeps fewer than one character,
  // even for tiny limits.
  const std::size_t keep = std::size_t(std::max(1, maxLength - 4));
  std::string result = name;
  // Repeats until used no longer matches; each pass cuts to keep UTF-16 units and appends the next
  // counter. Example with maxLength 8 and "Name" and "Name_001" taken: the first pass gives
  // "Name_001", the second keeps "Name", reads "_001" and gives "Name_002".
  while (used(result)) {
    const std::string kept = Utf16Length(result) > keep ? Utf16Prefix(result, keep) : result;
    const std::string rest = result.substr(kept.size());
    long counter = 1;
    // Only "_" followed by digits counts as a counter; any other rest restarts at 1.
    if (!rest.empty() && rest[0] == '_') {
      const std::string digits = rest.substr(1);
      // Long enough digit runs are not a counter this rule wrote.
      counter = AllDigits(digits) && digits.size() < 9 ? std::stol(digits) + 1 : 1;
    }
    std::string number = std::to_string(counter);
    // Counters are padded to at least three digits; 1000 and above grow longer.
    if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
    result = kept + "_" + number;
  }
  return result;
}

std::string TTableDesign::NormalizedUnique(const std::string& name, std::vector<std::string>& used) const {
  // Without a creator the name stays as given and the limit is 255.
  std::string n = Creator_ ? Creator_->NormalizeColumnName(name) : name;
  const int limit = Creator_ ? Creator_->MaxColumnNameLength() : 255;
  n = UniqueName(n, limit,
                 [&used](const std::string& s) { return std::find(used.begin(), used.end(), s) != used.end(); });
  // Recording the result makes later names of the same fill avoid it; used belongs to the caller.
  used.push_back(n);
  return n;
}

void TTableDesign::FillFromColumns(const std::vector<std::string>& nameTypes) {
  // Both lists start over, since a plain name list carries no indexes.
  Columns.clear();
  Indexes.clear();
  std::vector<std::string> used;
  for (const auto& entry : nameTypes) {
    const auto [name, type] = NameAndType(entry);
    TColumnRow row;
    row.FieldName = NormalizedUnique(name, used);
    // An empty type takes the creator's default, and that is also what Auto Detect restores for
    // the field.
    row.DataType = type.empty() && Creator_ ? Creator_->DefaultDataType : type;
    TypeMemory_[row.FieldName] = row.DataType;
    Columns.push_back(row);
  }
}

void TTableDesign::FillFromTableInfo(const TTableInfo& info) {
  Columns.clear();
  Indexes.clear();
  for (const auto& name : info.Columns) {
    TColumnRow row;
    // Names from the table are taken as they are, neither normalized nor made unique.
    row.FieldName = name;
    row.DataType = info.DataTypes.Value(name);
    if (row.DataType.empty() && Creator_) row.DataType = Creator_->DefaultDataType;
    row.DefaultValue = info.DefaultValues.Value(name);
    row.NotNull = TextReadsAsTrue(info.NotNull.Value(name));
    row.PrimaryKey = TextReadsAsTrue(info.PrimaryKey.Value(name));
    row.AutoIncrement = TextReadsAsTrue(info.AutoIncrement.Value(name));
    TypeMemory_[row.FieldName] = row.DataType;
    Columns.push_back(row);
  }
  for (std::size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    TIndexRow row;
    row.IndexName = info.IndexColumns.Name(i);
    const std::string& columns = info.IndexColumns.ValueFromIndex(i);
    // The index's column list goes through the creator's AdjustName when one is set.
    row.Columns = Creator_ ? Creator_->AdjustName(columns) : columns;
    const std::string type = info.IndexTypes.Value(row.IndexName);
    const auto& items = IndexTypes();
    // Exact, case-sensitive match; otherwise the row keeps its default index type.
    if (std::find(items.begin(), items.end(), type) != items.end()) row.IndexType = type;
    Indexes.push_back(row);
  }
}

void TTableDesign::ApplyFieldTypeMode(const std::string& mode) {
  // Fields with nothing remembered get an empty type under Auto Detect.
  for (auto& row : Columns) row.DataType = mode == AutoDetect ? RememberedType(row.FieldName) : mode;
}

void TTableDesign::RememberType(int row) {
  // Out-of-range rows are ignored; otherwise the row's current type becomes the one Auto Detect
  // brings back.
  if (row < 0 || std::size_t(row) >= Columns.size()) return;
  TypeMemory_[Columns[std::size_t(row)].FieldName] = Columns[std::size_t(row)].DataType;
}

std::string TTableDesign::RememberedType(const std::string& fieldName) const {
  const auto it = TypeMemory_.find(fieldName);
  return it == TypeMemory_.end() ? "" : it->second;
}

void TTableDesign::SetNotNull(int row, bool on) {
  if (row < 0 || std::size_t(row) >= Columns.size()) return;
  TColumnRow& r = Columns[std::size_t(row)];
  r.NotNull = on;
  // Clearing NotNull also clears PrimaryKey and AutoIncrement; setting it changes neither.
  if (!on) {
    r.PrimaryKey = false;
    r.AutoIncrement = false;
  }
}

int TTableDesign::InsertPosition(int selected, int count) {
  // With no rows or no selection a new row goes to the top; otherwise just after the selected one,
  // clamped, so selected 7 with 3 rows gives 3, the end.
  if (count <= 0 || selected < 0) return 0;
  return std::min(selected, count - 1) + 1;
}

int TTableDesign::DeletePosition(int selected, int count) {
  // -1 means nothing to delete; a selection past the end picks the last row.
  if (count <= 0 || selected < 0) return -1;
  return std::min(selected, count - 1);
}

int TTableDesign::InsertColumn(int selected) {
  const int at = InsertPosition(selected, int(Columns.size()));
  // A new column starts with the type an empty one would get anyway.
  TColumnRow row;
  // Without a creator the type stays empty.
  if (Creator_) row.DataType = Creator_->DefaultDataType;
  Columns.insert(Columns.begin() + at, row);
  return at;
}

int TTableDesign::InsertIndex(int selected) {
  const int at = InsertPosition(selected, int(Indexes.size()));
  TIndexRow row;
  row.IndexType = "NON_UNIQUE";
  Indexes.insert(Indexes.begin() + at, row);
  return at;
}

TDesignProblem TTableDesign::Validate(const std::string& tableName) const {
  // Validation needs the creator's checks and throws without one.
  if (!Creator_) throw Exception("TTableDesign.Validate: no table creator");
  const auto problem = [](TDesignProblem::TWhere where, int row, int cell, const std::string& message) {
    TDesignProblem p;
    p.Where = where;
    p.Row = row;
    p.Cell = cell;
    p.Message = message;
    return p;
  };
  // The first problem found is returned, in this order: table name, columns present, each column
  // row, each index row; a default TDesignProblem means none.
  const std::string table = Trim(tableName);
  if (table.empty()) return problem(TDesignProblem::TableName, -1, -1, "Please input Table Name");
  if (const std::string m = Creator_->CheckTableName(table); !m.empty())
    return problem(TDesignProblem::TableName, -1, -1, m);
  if (Columns.empty()) return problem(TDesignProblem::ColumnsTab, -1, -1, "No Field, Please add");

  for (std::size_t i = 0; i < Columns.size(); ++i) {
    const int row = int(i);
    // Messages count rows from 1 while Row is 0-based.
    const std::string no = std::to_string(i + 1);
    const std::string name = Trim(Columns[i].FieldName);
    const std::string type = Trim(Columns[i].DataType);
    const auto cell = [&](int c, const std::string& m) { return problem(TDesignProblem::ColumnCell, row, c, m); };
    if (name.empty()) return cell(TColumnCell::FieldName, "Please input Field Name, Row: " + no);
    if (const std::string m = Creator_->CheckColumnName(name); !m.empty())
      return cell(TColumnCell::FieldName, m + " Row: " + no);
    if (type.empty()) return cell(TColumnCell::DataType, "Please select Data Type, Row: " + no);
    const auto& nonKey = Creator_->NonKeyDataTypes;
    // Compared in any case with the creator's list of types that cannot be keys; MessageFirst is
    // set only for this problem.
    if (Columns[i].PrimaryKey &&
        std::any_of(nonKey.begin(), nonKey.end(), [&](const std::string& t) { return SameText(t, type); })) {
      TDesignProblem p = cell(TColumnCell::PrimaryKey, "can not set primary key to data type " + type);
      p.MessageFirst = true;
      return p;
    }
    // Each row is compared only with earlier ones, trimmed and in exact case, so the later row of
    // a pair is the one reported.
    for (std::size_t e = 0; e < i; ++e)
      if (Trim(Columns[e].FieldName) == name)
        return cell(TColumnCell::FieldName, "Duplicate column name \"" + name + "\" at row " + std::to_string(e + 1) +
                                                " and row " + no);
  }

  for (std::size_t i = 0; i < Indexes.size(); ++i) {
    const int row = int(i);
    const std::string no = std::to_string(i + 1);
    const std::string name = Trim(Indexes[i].IndexName);
    const auto cell = [&](int c, const std::string& m) { return problem(TDesignProblem::IndexCell, row, c, m); };
    if (name.empty()) return cell(TIndexCell::IndexName, "Please input Index Name, Row: " + no);
    if (const std::string m = Creator_->CheckIndexName(name); !m.empty())
      return cell(TIndexCell::IndexName, m + " Row: " + no);
    // An index's columns only need to be non-blank here.
    if (Trim(Indexes[i].Columns).empty()) return cell(TIndexCell::Columns, "Please input Columns, Row: " + no);
    for (std::size_t e = 0; e < i; ++e)
      if (Trim(Indexes[e].IndexName) == name)
        return cell(TIndexCell::IndexName, "Duplicate index name \"" + name + "\" at row " + std::to_string(e + 1) +
                                               " and row " + no);
  }
  return TDesignProblem();
}

std::unique_ptr<TTableInfo> TTableDesign::ReadTableInfo(const std::string& schema, const std::string& tableName) const {
  // The table name is trimmed; schema is passed as given.
  auto info = std::make_unique<TTableInfo>(schema, Trim(tableName));
  for (const auto& row : Columns) {
    const std::string name = Trim(row.FieldName);
    info->Columns.push_back(name);
    info->DataTypes.SetValue(name, Trim(row.DataType));
    info->NotNull.SetValue(name, FlagText(row.NotNull));
    info->PrimaryKey.SetValue(name, FlagText(row.PrimaryKey));
    info->AutoIncrement.SetValue(name, FlagText(row.AutoIncrement));
    info->DefaultValues.SetValue(name, Trim(row.DefaultValue));
  }
  for (const auto& row : Indexes) {
    const std::string name = Trim(row.IndexName);
    info->IndexColumns.SetValue(name, Trim(row.Columns));
    // Anything but exactly "UNIQUE" is written as "NON_UNIQUE", an empty type included.
    info->IndexTypes.SetValue(name, row.IndexType == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}

}  // namespace qv
