/*
 * Maps database type names to provider names and to the class names that type-specific objects are
 * created from. TDBObjectFactory builds the logon object first, then a dictionary and an SQL
 * executor that both use the logon's connection.
 */
#include "dbaccess/DBObjectFactory.h"

#include "formats/ConvertFormatClasses.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/SqlExecutor.h"
#include "dbaccess/TableCreator.h"

namespace qv {

std::string NormalizeDBType(const std::string& dbType) { return NormalizeDatabaseKind(dbType); }

std::string DAProviderName(const std::string& dbType) {
  const std::string t = NormalizeDBType(dbType);
  // Unlisted types pass through as normalized, so "DBF" stays "DBF".
  if (t == "MsSql") return "SQL Server";
  if (t == "Mysql") return "MySQL";
  if (t == "Postgres") return "PostgreSQL";
  if (t == "Sqlite") return "SQLite";
  return t;
}

std::string ConnProviderClassName(const std::string& dbType) {
  std::string t = NormalizeDBType(dbType);
  // The provider class uses spellings without spaces, e.g. "MsSql" gives "T" + "SQLServer" +
  // "ConnProvider" before qualification.
  if (t == "Postgres") t = "PostgreSQL";
  else if (t == "Mysql") t = "MySQL";
  else if (t == "MsSql") t = "SQLServer";
  else if (t == "Sqlite") t = "SQLite";
  return QualifiedClassName("T" + t + "ConnProvider");
}

std::string DBClassName(const std::string& dbType, const std::string& role) {
  return QualifiedClassName("T" + NormalizeDBType(dbType) + role);
}

TDBObjectFactory::TDBObjectFactory(const std::string& dbType)
    : DBType_(dbType), DBLogon_(std::make_unique<TDBLogon>(dbType)) {
  // The dictionary and executor hold the logon's connection without owning it, so the logon must
  // outlive both.
  Dictionary_ = CreateDBObject<TDBDictionary>(dbType, "DBDictionary");
  Dictionary_->SetConnection(DBLogon_->Connection.get());
  auto executor = std::make_unique<TConnSqlExecutor>();
  executor->SetConnection(DBLogon_->Connection.get());
  SqlExecutor_ = std::move(executor);
}

TDBObjectFactory::~TDBObjectFactory() {
  // The executor and dictionary are released before the logon because they point at its
  // connection.
  SqlExecutor_.reset();
  Dictionary_.reset();
  DBLogon_.reset();
}

TDAConnection& TDBObjectFactory::Connection() { return *DBLogon_->Connection; }

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator() const {
  // Each call returns a new instance; no executor is set on it here.
  return CreateDBObject<TTableCreator>(DBType_, "TableCreator");
}

}  // namespace qv
