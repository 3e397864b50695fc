#pragma once
// The database object factory of one database type: its logon object (with the
// connection), its catalogue and its SQL executor. Type-specific classes are
// created by name: "U" + type + role + ".T" + type + role, the type first
// normalized ("Dbf" -> "DBF").
#include <memory>
#include <string>

#include "base/RttiUtil.h"

namespace qv {

class TDAConnection;
class TDBDictionary;
class TDBLogon;
class TSqlExecutor;
class TTableCreator;

// "Postgres", "MsSql", "Mysql", "Sqlite" or "DBF" for a name containing (any
// case) "postgres", "sql server", "mysql", "sqlite" or "dbf"; others as given.
std::string NormalizeDBType(const std::string& dbType);
// The data-access provider name of a type ("MsSql" -> "SQL Server", "DBF" -> "DBF").
std::string DAProviderName(const std::string& dbType);
// The provider's class ("UDBFConnProvider.TDBFConnProvider").
std::string ConnProviderClassName(const std::string& dbType);
// "U" + type + role + ".T" + type + role with the normalized type.
std::string DBClassName(const std::string& dbType, const std::string& role);

// Creates the type's class for a role, checked to be a T:
// "Cast Error: TObject to T, Real type: " + the created class.
template <class T>
std::unique_ptr<T> CreateDBObject(const std::string& dbType, const std::string& role) {
  return TRttiUtil::CreateObjectAs<T>(DBClassName(dbType, role));
}

class TDBObjectFactory : public TObject {
 public:
  explicit TDBObjectFactory(const std::string& dbType);
  ~TDBObjectFactory() override;

  virtual std::string DBType() const { return DBType_; }
  virtual TDBDictionary& Dictionary() { return *Dictionary_; }
  virtual TDBLogon& DBLogon() { return *DBLogon_; }
  virtual TSqlExecutor& SqlExecutor() { return *SqlExecutor_; }

  TDAConnection& Connection();
  // A new table creator of the type ("TableCreator": "UDBFTableCreator.TDBFTableCreator"),
  // owned by the caller for one use of the create-table dialog.
  std::unique_ptr<TTableCreator> CreateTableCreator() const;

 private:
  std::string DBType_;
  std::unique_ptr<TDBLogon> DBLogon_;
  std::unique_ptr<TDBDictionary> Dictionary_;
  std::unique_ptr<TSqlExecutor> SqlExecutor_;
};

}  // namespace qv
