#pragma once
// The in-memory SQL database of a DBF connection with the virtual-table module
// "LiteModule": every DBF table is registered here with its adapter and then
// created in the engine as a virtual table of that module.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "dbf/DBFData.h"
#include "dbf/SQLEngineConnection.h"

namespace qv {

class TDBFVirtualConnection : public TSQLEngineConnection {
 public:
  static constexpr const char* ModuleName = "LiteModule";

  ~TDBFVirtualConnection() override;
  void Open() override;
  void Close() override;

  // Registers the adapter under (schema, table) and runs "CREATE VIRTUAL TABLE".
  // Fails with "Table name cannot be empty" / "Table %s already registered".
  void RegisterVirtualTable(const std::string& schema, const std::string& table, std::unique_ptr<TDBFData> data);
  // "DROP TABLE IF EXISTS" and forgets the adapter.
  void UnregisterVirtualTable(const std::string& schema, const std::string& table);
  // The adapter of a registered pair (schema and table compared without quotes or case).
  TDBFData* FindData(const std::string& schema, const std::string& table) const;

 private:
  using Key = std::pair<std::string, std::string>;
  static Key MakeKey(const std::string& schema, const std::string& table);
  std::map<Key, std::unique_ptr<TDBFData>> FTables;
};

}  // namespace qv
