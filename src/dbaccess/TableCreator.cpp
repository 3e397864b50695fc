/*
 * Builds the SQL for a TTableInfo in three steps: not-null flags derived from the keys, a CREATE
 * TABLE text with column names made unique, and one CREATE INDEX per index that has no primary-key
 * column. Subclasses supply the database-specific parts through virtual methods such as the
 * helper, type mapping, clauses and limits, and AfterConstruction must run once those exist. Name
 * normalisation and checking share the character lists set up there. RunSQL sends CreateSQL and
 * then IndexSQL through the executor, between BeforeCreate and AfterCreate.
 */
#include "dbaccess/TableCreator.h"

#include <algorithm>
#include <random>

#include "base/AppSettings.h"
#include "base/Log.h"
#include "dbaccess/DBHelper.h"
#include "dbaccess/SqlExecutor.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

const char* const kCrLf = "\r\n";

// Searching resumes after the inserted text, so a replacement that itself contains what is not
// scanned again; an empty what would match at the same place forever and is ignored.
void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

bool ContainsText(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, name); });
}

// A negative limit means no limit; lengths are counted in UTF-16 units, so "abcdef" with limit 3
// becomes "abc".
std::string CutTo(const std::string& text, int limit) {
  if (limit < 0 || Utf16Length(text) <= std::size_t(limit)) return text;
  return Utf16Prefix(text, std::size_t(limit));
}

// The dotted-name rule: "customers.customer" -> "customer",
// "orders-cust.customer" -> "orders.customer".
std::string ApplyDottedRule(std::string name) {
  const std::vector<std::string> parts = Split(name, '.');
  for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
    const std::string& part = parts[k];
    const std::string& next = parts[k + 1];
    if (part == next + "s") {
      const std::size_t at = name.find(part + ".");
      // Everything up to and including the plural part and its dot is dropped, so earlier parts go
      // too: "a.customers.customer" becomes "customer".
      if (at != std::string::npos) name.erase(0, at + part.size() + 1);
      continue;
    }
    const std::size_t dash = part.find('-');
    if (dash != std::string::npos && next.rfind(part.substr(dash + 1), 0) == 0) {
      const std::size_t at = name.find(part);
      if (at != std::string::npos) name.replace(at, part.size(), part.substr(0, dash));
    }
  }
  return name;
}

}  // namespace

bool TextReadsAsTrue(const std::string& text) {
  const std::string t = Trim(text);
  return SameText(t, "True") || t == "1" || t == "-1" || SameText(t, "Yes");
}

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

// Order matters: the type lists come first, the helper must exist before FieldTypeModes asks it
// for the CLOB type name, and FieldTypeModes takes DefaultDataType before a configured default
// replaces it.
void TTableCreator::AfterConstruction() {
  FillDataTypes();
  FillNonKeyDataTypes();
  DroppedChars = {"\"", "[", "]"};
  ForbiddenChars = {"(", ")", "'", "#", "$"};
  // The backslash too: a table name is a file of the folder, never a path.
  SeparatorChars = {" ", "\t", "|", "/", "\\", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  WideSeparatorChars = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // U+FF08, U+FF09
  CreateHelper();
  FieldTypeModes = {LowerCase(DefaultDataType), LowerCase(DBHelper_->ClobTypeName())};
  const std::string configured = TConfigSettings::DefaultFieldType();
  if (!configured.empty()) DefaultDataType = configured;
}

std::string TTableCreator::QualifiedTableName() const {
  if (!TableInfo_) return "";
  return DBHelper_->QuoteQualifiedName(TableInfo_->SchemaName, TableInfo_->TableName);
}

// Dropped and forbidden characters are removed before the dotted rule sees the name, and
// separators become underscores only after it, since the rule needs the dots;
// "orders-cust.customer" thus ends as "orders_customer" before AdjustName.
std::string TTableCreator::Normalize(const std::string& name, int limit, bool dotted) const {
  std::string s = Trim(name);
  for (const auto& c : DroppedChars) ReplaceAll(s, c, "");
  for (const auto& c : ForbiddenChars) ReplaceAll(s, c, "");
  if (dotted) s = ApplyDottedRule(s);
  for (const auto& c : SeparatorChars) ReplaceAll(s, c, "_");
  for (const auto& c : WideSeparatorChars) ReplaceAll(s, c, "_");
  return AdjustName(CutTo(s, limit));
}

std::string TTableCreator::NormalizeTableName(const std::string& name) const {
  return Normalize(name, MaxTableNameLength(), false);
}

std::string TTableCreator::NormalizeColumnName(const std::string& name) const {
  return Normalize(name, MaxColumnNameLength(), true);
}

// Only the length limit, ForbiddenChars and SeparatorChars are tested; a too-long name reports
// just its length, otherwise each character found is listed followed by a space.
std::string TTableCreator::CheckName(const std::string& name, int limit, const std::string& word) const {
  if (Utf16Length(name) > std::size_t(limit))
    return word + " Name length can not > " + std::to_string(limit) + ".";
  std::string found;
  for (const auto& c : ForbiddenChars)
    if (name.find(c) != std::string::npos) found += c + " ";
  for (const auto& c : SeparatorChars)
    if (name.find(c) != std::string::npos) found += c + " ";
  if (found.empty()) return "";
  return word + " Name can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
  return CheckName(name, MaxTableNameLength(), "Table");
}
std::string TTableCreator::CheckColumnName(const std::string& name) const {
  return CheckName(name, MaxColumnNameLength(), "Field");
}
std::string TTableCreator::CheckIndexName(const std::string& name) const {
  return CheckName(name, MaxColumnNameLength(), "Index");
}

void TTableCreator::BuildSQL() {
  if (!TableInfo_) throw Exception("TTableCreator.BuildSQL: no table description");
  TTableInfo& info = *TableInfo_;
  const int maxColumn = MaxColumnNameLength();

  // 1. Not-null flags follow the keys: primary-key columns and the single
  //    column of a unique index.
  info.NotNull.Clear();
  // NotNull is cleared first, so any flags already in the description are replaced by the
  // key-derived ones.
  for (const auto& column : info.Columns)
    if (TextReadsAsTrue(info.PrimaryKey.Value(column))) info.NotNull.SetValue(column, "True");
  for (std::size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    const std::string& index = info.IndexColumns.Name(i);
    const std::string& columns = info.IndexColumns.ValueFromIndex(i);
    // An index counts as single-column when its column list has no comma: "a" qualifies, "a, b"
    // does not.
    if (info.IndexTypes.Value(index) == "UNIQUE" && columns.find(',') == std::string::npos)
      info.NotNull.SetValue(Trim(columns), "True");
  }

  // 2. The CREATE TABLE statement, with unique column names.
  ColumnNames.clear();
  for (const auto& column : info.Columns) {
    std::string name = CutTo(column, maxColumn);
    // Duplicates are found without regard to case: with "Name" present, "name" becomes "name_2",
    // and a third "NAME" becomes "NAME_3".
    if (ContainsText(ColumnNames, name)) {
      // A name already at the limit is cut by two units so that a suffix such as "_2" keeps it
      // within the limit.
      if (Utf16Length(name) == std::size_t(maxColumn)) name = CutTo(name, maxColumn - 2);
      int n = 2;
      while (ContainsText(ColumnNames, name + "_" + std::to_string(n))) ++n;
      name += "_" + std::to_string(n);
    }
    ColumnNames.push_back(name);
  }
  CreateSQL = "create table " + QualifiedTableName() + " (" + kCrLf;
  std::string keys;
  for (std::size_t i = 0; i < ColumnNames.size(); ++i) {
    // The column's settings are kept under the name the user gave it; a
    // renamed duplicate keeps its own type that way.
    const std::string& source = info.Columns[i];
    // FieldInfo_ is reset and filled before the clause calls, which take no arguments; the current
    // column is what they can read through FieldInfo_.
    FieldInfo_ = TFieldInfo();
    FieldInfo_.Name = ColumnNames[i];
    FieldInfo_.DataType = Trim(info.DataTypes.Value(source));
    FieldInfo_.NotNull = TextReadsAsTrue(info.NotNull.Value(source));
    FieldInfo_.PrimaryKey = TextReadsAsTrue(info.PrimaryKey.Value(source));
    FieldInfo_.AutoIncrement = TextReadsAsTrue(info.AutoIncrement.Value(source));
    FieldInfo_.DefaultValue = Trim(info.DefaultValues.Value(source));
    if (FieldInfo_.DataType.empty()) FieldInfo_.DataType = DefaultDataType;
    std::string line = DBHelper_->QuoteName(FieldInfo_.Name) + " " + MapDataType(FieldInfo_.DataType);
    if (!FieldInfo_.DefaultValue.empty()) line += DefaultClause();
    if (FieldInfo_.NotNull) line += " not null ";
    if (FieldInfo_.AutoIncrement) line += AutoIncrementClause();
    // Every column line ends with a comma; the primary-key constraint follows it, otherwise the
    // last comma is removed below.
    CreateSQL += line + "," + kCrLf;
    if (FieldInfo_.PrimaryKey) keys += DBHelper_->QuoteName(FieldInfo_.Name) + ",";
  }
  // Text already containing PRIMARY KEY in any case, which could only come from the quoted names,
  // mapped types or clauses, suppresses the constraint.
  if (!keys.empty() && UpperCase(CreateSQL).find("PRIMARY KEY") == std::string::npos) {
    keys.pop_back();
    // Table "my table-x" gives the constraint name "pk_mytable_x", then cut to the column-name
    // limit.
    std::string constraint = "pk_" + info.TableName;
    ReplaceAll(constraint, " ", "");
    ReplaceAll(constraint, "-", "_");
    constraint = CutTo(constraint, maxColumn);
    CreateSQL += "CONSTRAINT " + constraint + " PRIMARY KEY(" + keys + ")";
  } else {
    CreateSQL = Trim(CreateSQL);
    if (!CreateSQL.empty() && CreateSQL.back() == ',') CreateSQL.pop_back();
  }
  CreateSQL += std::string(kCrLf) + ")" + TableSuffix();

  // 3. One statement per index that has no primary-key column.
  IndexSQL.clear();
  std::vector<std::string> used;
  // Seeded once per process and shared by all creators; it only supplies suffixes for duplicate
  // index names.
  static std::minstd_rand random{std::random_device{}()};
  for (std::size_t i = 0; i < info.IndexColumns.Count(); ++i) {
    const std::string& index = info.IndexColumns.Name(i);
    std::vector<std::string> columns;
    for (const auto& c : Split(info.IndexColumns.ValueFromIndex(i), ',')) columns.push_back(Trim(c));
    // An index on any primary-key column gets no statement at all.
    if (std::any_of(columns.begin(), columns.end(),
                    [&](const std::string& c) { return TextReadsAsTrue(info.PrimaryKey.Value(c)); }))
      continue;
    std::string name = index;
    // When names are not plain, the table name is appended unless the index name already ends with
    // it in any case: index "ix" on "Orders" becomes "ix_Orders", while "IX_ORDERS" stays.
    if (!PlainIndexNames()) {
      const std::string table = LowerCase(info.TableName);
      const std::string lower = LowerCase(name);
      if (lower.size() < table.size() || lower.compare(lower.size() - table.size(), table.size(), table) != 0)
        name += "_" + info.TableName;
    }
    ReplaceAll(name, " ", "");
    name = CutTo(name, maxColumn);
    ReplaceAll(name, ".", "_");
    // A duplicate loses its last three bytes to "_" and a number below 100, so "ix_Orders" may
    // become "ix_Ord_42"; names of three bytes or fewer are kept even when repeated.
    while (name.size() > 3 && ContainsText(used, name))
      name = name.substr(0, name.size() - 3) + "_" + std::to_string(random() % 100);
    used.push_back(name);
    std::string sql = "create ";
    if (info.IndexTypes.Value(index) == "UNIQUE") sql += "unique ";
    // The column list is quoted by the helper; the index name is written as built.
    sql += "index " + name + " on " + QualifiedTableName() + " (" + DBHelper_->QuoteNameList(columns) + ")";
    IndexSQL.push_back(sql);
  }
}

std::string TTableCreator::SQLText() const {
  std::string text = CreateSQL + kCrLf;
  for (const auto& s : IndexSQL) text += s + kCrLf;
  return text;
}

bool TTableCreator::RunSQL() {
  if (!Executor_) throw Exception("TTableCreator.RunSQL: no SQL executor");
  TLog::Global().Debug("TTableCreator.RunSQL " + CreateSQL);
  // AfterCreate is called after a throw as well as on return, so it pairs with BeforeCreate once
  // the executor check has passed.
  BeforeCreate();
  bool ok = false;
  try {
    // The index statements run only when the CREATE TABLE statement reports success.
    ok = Executor_->Execute(CreateSQL);
    // The results of the index statements are not looked at; a failure still raises.
    if (ok)
      for (const auto& s : IndexSQL) Executor_->Execute(s);
  } catch (...) {
    AfterCreate();
    throw;
  }
  AfterCreate();
  return ok;
}

bool TTableCreator::BuildAndRun() {
  BuildSQL();
  return RunSQL();
}

}  // namespace qv
