#pragma once
// The catalogue of the logged-on database: schemas, tables, views, column
// types, table descriptions, index and key columns, and the SQL that selects or
// drops a table. Every answer comes from the connection's metadata requests;
// nothing is cached.
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "base/HashedNameValueList.h"

namespace qv {

class TDAConnection;
class TDBHelper;

// A table as the table creator and the catalogue describe it.
class TTableInfo {
 public:
  TTableInfo(std::string schemaName, std::string tableName)
      : SchemaName(std::move(schemaName)), TableName(std::move(tableName)) {}
  std::string SchemaName;
  std::string TableName;
  std::vector<std::string> Columns;    // in order
  THashedNameValueList DataTypes;      // column=type text
  THashedNameValueList NotNull;        // column="True"/"False"
  THashedNameValueList PrimaryKey;     // column="True"/"False"
  THashedNameValueList AutoIncrement;  // column="True"/"False"
  THashedNameValueList DefaultValues;  // column=default text
  THashedNameValueList IndexColumns;   // index=columns joined by ","
  THashedNameValueList IndexTypes;     // index="UNIQUE"/"NON_UNIQUE"; column="No" from metadata
};

// The table creator's scratch record for one column.
struct TFieldInfo {
  std::string Name;
  std::string DataType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  std::string DefaultValue;
};

class TDBDictionary : public TObject {
 public:
  TDBDictionary();
  ~TDBDictionary() override;

  // Binds the catalogue and creates its helper for the connection's provider.
  void SetConnection(TDAConnection* connection);
  TDAConnection* Connection() const { return Connection_; }
  TDBHelper& DBHelper() const;
  std::string SchemaName;  // the schema the user chose; empty for DBF

  virtual void GetIndexInfo(const std::string& schema, const std::string& table, TTableInfo& info) = 0;
  virtual void GetForeignKeyInfo(const std::string& schema, const std::string& table, TTableInfo& info) = 0;
  virtual std::string NormalizeName(const std::string& name) const { return name; }
  virtual std::string Description() const = 0;
  virtual std::vector<std::string> GetSchemas() = 0;
  virtual std::string DefaultSchema() = 0;
  virtual std::vector<std::string> GetTables(const std::string& schema) = 0;
  virtual std::vector<std::string> GetViews(const std::string& schema) = 0;
  // column=type in metadata order.
  virtual std::vector<std::string> GetDBFieldTypes(const std::string& schema, const std::string& table) = 0;
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) = 0;
  virtual std::vector<std::string> GetKeyFields(const std::string& schema, const std::string& table) = 0;
  virtual std::string DropTableSQL(const std::string& schema, const std::string& table) const = 0;

  std::string QualifiedName(const std::string& schema, const std::string& table) const;
  // "select * from " + QualifiedName.
  std::string SelectSQL(const std::string& schema, const std::string& table) const;
  // False for the providers "access", "sqlite" and "dbf".
  bool SupportsSchemas() const;
  bool CanCountRecords(const std::string& sql) const;
  std::string DatabaseName() const;

 private:
  TDAConnection* Connection_ = nullptr;
  std::unique_ptr<TDBHelper> DBHelper_;
};

// The catalogue over the data-access metadata requests.
class TConnDBDictionary : public TDBDictionary {
 public:
  // "Indexes" -> IndexTypes, "IndexColumns" -> IndexColumns per index name.
  void GetIndexInfo(const std::string& schema, const std::string& table, TTableInfo& info) override;
  void GetForeignKeyInfo(const std::string&, const std::string&, TTableInfo&) override {}
  std::string Description() const override;
  std::vector<std::string> GetSchemas() override;
  std::string DefaultSchema() override { return ""; }
  std::vector<std::string> GetTables(const std::string& schema) override;
  std::vector<std::string> GetViews(const std::string& schema) override;
  std::vector<std::string> GetDBFieldTypes(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;
  // The single column of every unique index.
  std::vector<std::string> GetKeyFields(const std::string& schema, const std::string& table) override;
  std::string DropTableSQL(const std::string& schema, const std::string& table) const override;

 protected:
  static bool StoredUnique(const std::string& text);
  std::vector<std::string> TableNames(const std::string& schema, const std::string& type);
};

class TDBFDBDictionary : public TConnDBDictionary {
 public:
  // Every column some index tag is built on (other than "DELETED"), as its own
  // NON_UNIQUE entry.
  void GetIndexInfo(const std::string& schema, const std::string& table, TTableInfo& info) override;
  std::vector<std::string> GetSchemas() override { return {}; }
  std::vector<std::string> GetViews(const std::string&) override { return {}; }
  std::vector<std::string> GetKeyFields(const std::string& schema, const std::string& table) override;
  // "drop table " + table as given.
  std::string DropTableSQL(const std::string& schema, const std::string& table) const override;
};

}  // namespace qv
