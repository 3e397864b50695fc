/*
 * Answers each catalogue question by opening one metadata request in a private query and reading
 * its rows by column name. The base class binds the connection and creates a helper for that
 * provider, which quotes names and decides whether counting works. The connection-based subclass
 * turns the rows into name lists, type texts and the name=value maps of a TTableInfo. The DBF
 * subclass replaces index and key handling with the columns of index tags.
 */
#include "dbaccess/DBDictionary.h"

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAMetaData.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DBHelper.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// The rows of one metadata request, each read through a callback.
class TMetaRows {
 public:
  // The rows are open once this constructor returns; callers read until Eof, and the query closes
  // with this object.
  TMetaRows(TDAConnection* connection, const std::string& kind, TDAOptions restrictions) {
    if (!connection) throw Exception("Connection is not defined");
    TDAMetaData md(connection);
    md.MetaDataKind = kind;
    md.Restrictions = std::move(restrictions);
    md.Open(Query_);
  }
  bool Eof() const { return Query_.Eof(); }
  void Next() { Query_.Next(); }
  // A column the request does not return reads as an empty string instead of failing, so it looks
  // the same as an empty value.
  std::string operator[](const char* name) {
    const TDAField* f = Query_.FindField(name);
    return f ? f->AsString() : "";
  }

 private:
  TDAQuery Query_;
};

// Exact, case-sensitive match; callers lower-case the type first.
bool OneOf(const std::string& s, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (s == w) return true;
  return false;
}

std::string WithLength(const std::string& type, const std::string& length) {
  // A type without a stated length (dates, booleans, memos) stays bare.
  return length.empty() ? type : type + "(" + length + ")";
}

}  // namespace

TDBDictionary::TDBDictionary() = default;

TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TDAConnection* connection) {
  Connection_ = connection;
  // A null connection also drops the helper, so DBHelper throws until a connection is set again.
  DBHelper_ = connection ? CreateDBObject<TDBHelper>(connection->ProviderName, "DBHelper") : nullptr;
}

TDBHelper& TDBDictionary::DBHelper() const {
  if (!DBHelper_) throw Exception("Connection is not defined");
  return *DBHelper_;
}

std::string TDBDictionary::QualifiedName(const std::string& schema, const std::string& table) const {
  return DBHelper().QuoteQualifiedName(schema, table);
}

std::string TDBDictionary::SelectSQL(const std::string& schema, const std::string& table) const {
  return "select * from " + QualifiedName(schema, table);
}

bool TDBDictionary::SupportsSchemas() const {
  // The provider name is compared in lower case; with no connection the empty name leaves schemas
  // supported.
  const std::string p = Connection_ ? LowerCase(Connection_->ProviderName) : "";
  return !(p == "access" || p == "sqlite" || p == "dbf");
}

bool TDBDictionary::CanCountRecords(const std::string& sql) const {
  // Counting is allowed without a connection; with one, the helper decides from the SQL.
  return !Connection_ || DBHelper().CanCountRecords(*Connection_, sql);
}

std::string TDBDictionary::DatabaseName() const { return Connection_ ? Connection_->Database : ""; }

// Two passes: the Indexes rows set each index's type, then the IndexColumns rows add columns in
// the order returned, e.g. rows (IX1, ID) and (IX1, LINE) give IX1=ID,LINE.
void TConnDBDictionary::GetIndexInfo(const std::string& schema, const std::string& table, TTableInfo& info) {
  const TDAOptions where{{"TABLE_SCHEMA", schema}, {"TABLE_NAME", table}};
  for (TMetaRows r(Connection(), "Indexes", where); !r.Eof(); r.Next())
    info.IndexTypes.SetValue(r["INDEX_NAME"], StoredUnique(r["UNIQUE"]) ? "UNIQUE" : "NON_UNIQUE");
  for (TMetaRows r(Connection(), "IndexColumns", where); !r.Eof(); r.Next()) {
    const std::string index = r["INDEX_NAME"];
    const std::string before = info.IndexColumns.Value(index);
    info.IndexColumns.SetValue(index, before.empty() ? r["COLUMN_NAME"] : before + "," + r["COLUMN_NAME"]);
  }
}

// Providers report uniqueness as 1, -1 or True in any case; anything else, including the empty
// text of a missing column, counts as non-unique.
bool TConnDBDictionary::StoredUnique(const std::string& text) {
  const std::string t = Trim(text);
  return t == "1" || t == "-1" || SameText(t, "True");
}

std::string TConnDBDictionary::Description() const {
  const TDAConnection* c = Connection();
  if (!c) return "";
  // For example, user u on database d gives "u@d"; with no user it gives just the database.
  return c->Username.empty() ? c->Database : c->Username + "@" + c->Database;
}

std::vector<std::string> TConnDBDictionary::GetSchemas() {
  std::vector<std::string> out;
  for (TMetaRows r(Connection(), "Schemas", {}); !r.Eof(); r.Next()) out.push_back(r["SCHEMA_NAME"]);
  return out;
}

std::vector<std::string> TConnDBDictionary::TableNames(const std::string& schema, const std::string& type) {
  std::vector<std::string> out;
  // The catalogue restriction is the connection's database, and the schema passes through
  // NormalizeName, which returns it unchanged in this class.
  const TDAOptions where{
      {"TABLE_CATALOG", DatabaseName()}, {"TABLE_SCHEMA", NormalizeName(schema)}, {"TABLE_TYPE", type}};
  for (TMetaRows r(Connection(), "Tables", where); !r.Eof(); r.Next()) out.push_back(r["TABLE_NAME"]);
  return out;
}

std::vector<std::string> TConnDBDictionary::GetTables(const std::string& schema) { return TableNames(schema, "TABLE"); }

std::vector<std::string> TConnDBDictionary::GetViews(const std::string& schema) { return TableNames(schema, "VIEW"); }

std::vector<std::string> TConnDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  TLog::Global().Debug("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  std::vector<std::string> out;
  for (TMetaRows r(Connection(), "Columns", {{"TABLE_SCHEMA", schema}, {"TABLE_NAME", table}}); !r.Eof(); r.Next()) {
    std::string type = LowerCase(r["DATA_TYPE"]);
    // For example, numeric with precision 10 and scale 2 gives numeric(10,2); the listed string
    // types get their length when one is stated; other types stay bare.
    if (OneOf(type, {"decimal", "numeric"}))
      type += "(" + r["DATA_PRECISION"] + "," + r["DATA_SCALE"] + ")";
    else if (OneOf(type, {"varchar", "nvarchar", "char", "nchar", "vargraphic", "varbinary"}))
      type = WithLength(type, r["DATA_LENGTH"]);
    // Each entry is COLUMN=type, in the order the metadata returns the columns.
    out.push_back(r["COLUMN_NAME"] + "=" + type);
  }
  return out;
}

std::unique_ptr<TTableInfo> TConnDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  TLog::Global().Debug("TDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>(schema, table);
  for (TMetaRows r(Connection(), "Columns", {{"TABLE_SCHEMA", schema}, {"TABLE_NAME", table}}); !r.Eof(); r.Next()) {
    const std::string column = r["COLUMN_NAME"];
    info->Columns.push_back(column);
    const std::string type = LowerCase(r["DATA_TYPE"]);
    std::string text;
    if (OneOf(type, {"decimal", "numeric"})) {
      text = type + "(" + r["DATA_PRECISION"] + "," + r["DATA_SCALE"] + ")";
    } else if (OneOf(type, {"varchar", "nvarchar", "varchar2", "nvarchar2", "vargraphic", "varbinary"})) {
      const std::string length = r["DATA_LENGTH"];
      // A length of -1 is written as MAX, so varchar with -1 gives varchar(MAX).
      text = WithLength(type, length == "-1" ? "MAX" : length);
    } else if (OneOf(type, {"char", "nchar"})) {
      // Fixed-length char types stay without a length here, unlike in GetDBFieldTypes.
      text = type;
    } else {
      text = WithLength(type, r["DATA_LENGTH"]);
    }
    info->DataTypes.SetValue(column, text);
    // Only a NULLABLE value of 0 gives True; any other text, a missing column included, gives
    // False.
    info->NotNull.SetValue(column, r["NULLABLE"] == "0" ? "True" : "False");
    info->IndexTypes.SetValue(column, "No");
    info->DefaultValues.SetValue(column, r["DEFAULT_VALUE"]);
  }
  // Index details are added to the same info after the columns; in this class the foreign-key step
  // adds nothing.
  GetIndexInfo(schema, table, *info);
  GetForeignKeyInfo(schema, table, *info);
  return info;
}

std::vector<std::string> TConnDBDictionary::GetKeyFields(const std::string& schema, const std::string& table) {
  TTableInfo info(schema, table);
  GetIndexInfo(schema, table, info);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < info.IndexTypes.Count(); ++i) {
    // Only unique indexes on exactly one column count: IX1=ID yields ID, while IX2=A,B is skipped.
    if (info.IndexTypes.ValueFromIndex(i) != "UNIQUE") continue;
    const std::string columns = info.IndexColumns.Value(info.IndexTypes.Name(i));
    if (!columns.empty() && columns.find(',') == std::string::npos) out.push_back(columns);
  }
  return out;
}

std::string TConnDBDictionary::DropTableSQL(const std::string& schema, const std::string& table) const {
  return "drop table " + QualifiedName(schema, table);
}

// The plain table name is tried first; if opening the request throws, it is retried with the name
// in square brackets, and a second failure propagates.
void TDBFDBDictionary::GetIndexInfo(const std::string& schema, const std::string& table, TTableInfo& info) {
  std::unique_ptr<TMetaRows> rows;
  try {
    rows = std::make_unique<TMetaRows>(Connection(), "IndexColumns",
                                       TDAOptions{{"TABLE_SCHEMA", schema}, {"TABLE_NAME", table}});
  } catch (const std::exception&) {
    rows = std::make_unique<TMetaRows>(Connection(), "IndexColumns",
                                       TDAOptions{{"TABLE_SCHEMA", schema}, {"TABLE_NAME", "[" + table + "]"}});
  }
  for (; !rows->Eof(); rows->Next()) {
    const std::string column = (*rows)["COLUMN_NAME"];
    // Each other column becomes both an index name and its own column list, so a column used by
    // several tags appears only once.
    if (SameText(column, "DELETED")) continue;
    info.IndexTypes.SetValue(column, "NON_UNIQUE");
    info.IndexColumns.SetValue(column, column);
  }
}

std::vector<std::string> TDBFDBDictionary::GetKeyFields(const std::string& schema, const std::string& table) {
  TTableInfo info(schema, table);
  GetIndexInfo(schema, table, info);
  // The key fields are the column names that GetIndexInfo stored.
  return info.IndexColumns.Names();
}

std::string TDBFDBDictionary::DropTableSQL(const std::string&, const std::string& table) const {
  return "drop table " + table;
}

}  // namespace qv
