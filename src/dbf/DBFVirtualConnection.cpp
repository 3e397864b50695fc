/*
 * Keeps the DBF adapters of one in-memory SQL connection in a map keyed by upper-cased, unquoted
 * schema and table names. Opening registers the virtual-table module with this object. Registering
 * a table stores its adapter and then creates the virtual table; unregistering drops the table and
 * then forgets the adapter. FindData looks adapters up by the same key.
 */
#include "dbf/DBFVirtualConnection.h"

#include "dbf/DBFNames.h"
#include "dbf/DBFTypes.h"
#include "platform/TextUtil.h"

namespace qv {

void RegisterLiteModule(sqlite3* db, TDBFVirtualConnection* connection);  // SQLiteModule.cpp

TDBFVirtualConnection::~TDBFVirtualConnection() { Close(); }

void TDBFVirtualConnection::Open() {
  // Opening twice does nothing, and the module is registered only once the engine handle exists.
  if (IsOpen()) return;
  TSQLEngineConnection::Open();
  RegisterLiteModule(Handle(), this);
}

void TDBFVirtualConnection::Close() {
  // The engine drops its virtual tables first; the adapters go after.
  TSQLEngineConnection::Close();
  FTables.clear();
}

TDBFVirtualConnection::Key TDBFVirtualConnection::MakeKey(const std::string& schema, const std::string& table) {
  return {UpperCase(UnquoteName(schema)), UpperCase(UnquoteName(table))};
}

void TDBFVirtualConnection::RegisterVirtualTable(const std::string& schema, const std::string& table,
                                                 std::unique_ptr<TDBFData> data) {
  if (table.empty()) throw Exception("Table name cannot be empty");
  const Key key = MakeKey(schema, table);
  if (FTables.count(key)) throw Exception(Fmt("Table %s already registered", table.c_str()));
  // The adapter is stored before CREATE VIRTUAL TABLE runs and erased if the statement fails, so a
  // failed creation leaves no entry behind.
  FTables[key] = std::move(data);
  try {
    ExecuteDirect("CREATE VIRTUAL TABLE " + (schema.empty() ? "" : schema + ".") + NormalizeName(table) +
                  " USING " + ModuleName);
  } catch (...) {
    FTables.erase(key);
    throw;
  }
}

void TDBFVirtualConnection::UnregisterVirtualTable(const std::string& schema, const std::string& table) {
  ExecuteDirect("DROP TABLE IF EXISTS " + (schema.empty() ? "" : schema + ".") + NormalizeName(table));
  FTables.erase(MakeKey(schema, table));
}

TDBFData* TDBFVirtualConnection::FindData(const std::string& schema, const std::string& table) const {
  const auto it = FTables.find(MakeKey(schema, table));
  return it == FTables.end() ? nullptr : it->second.get();
}

}  // namespace qv
