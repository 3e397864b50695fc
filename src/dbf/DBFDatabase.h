#pragma once
// A folder of DBF files as a database: the catalogue of its tables, found by a
// scan at connect and by name later (a file copied in after connecting is found
// at its first use). Tables are registered with the SQL engine lazily.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct TDBFTable {
  std::string SchemaName;           // the normalized folder path
  std::string TableName;            // base name in upper case
  std::string NormalizedTableName;  // TableName normalized
  std::string FileName;             // the entry name in the folder
  bool Created = false;             // registered with the SQL engine
  std::string FullPath(const std::string& folder) const;
};

class TDBFDatabase {
 public:
  // `path` without a trailing delimiter.
  explicit TDBFDatabase(std::string path);

  const std::string& Path() const { return FPath; }
  const std::string& SchemaName() const { return FSchema; }
  const std::vector<std::unique_ptr<TDBFTable>>& Tables() const { return FTables; }

  // Lists the folder's "*.dbf" files (any case) into the catalogue, by name.
  void InitTables();
  // The catalogued table of that name (quoted or not, with or without the folder
  // in front), adding it when the file exists now; nullptr when neither.
  TDBFTable* AcquireTable(const std::string& name);
  // As AcquireTable, without registering the table with the SQL engine (a
  // damaged file can still be dropped).
  TDBFTable* LookupTable(const std::string& name);
  // Registers the table with the SQL engine unless that happened already.
  void InitTable(TDBFTable& table);
  void DeleteTable(const std::string& tableName);

  // Registers one table with the SQL engine; set by the provider.
  std::function<void(TDBFTable&)> RegisterTable;

 private:
  TDBFTable* Find(const std::string& upperNormalizedName);
  std::string FPath;
  std::string FSchema;
  std::vector<std::unique_ptr<TDBFTable>> FTables;
};

// The folder without trailing path delimiters ("/" stays "/").
std::string ExcludeTrailingPathDelimiter(const std::string& path);

}  // namespace qv
