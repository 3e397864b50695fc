/*
 * Builds and keeps the catalogue of a folder of DBF tables. InitTables scans the folder for
 * entries ending in ".dbf" (any case) and creates one TDBFTable per file, sorted by name.
 * LookupTable resolves a name that may be quoted or prefixed with the folder, and when the
 * catalogue lacks it, scans the folder again so that later files are found. AcquireTable chains
 * LookupTable with InitTable, which calls the RegisterTable callback once per table; that callback
 * must be set first, or InitTable throws.
 */
#include "dbf/DBFDatabase.h"

#include <algorithm>
#include <filesystem>

#include "dbf/DBFNames.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

namespace fs = std::filesystem;

// Trailing '/' and '\\' are stripped repeatedly, but a lone one is kept: "data//" gives "data".
std::string ExcludeTrailingPathDelimiter(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
  return p;
}

std::string TDBFTable::FullPath(const std::string& folder) const {
  // Absolute names pass through unchanged; others are joined to the given folder, so a relative
  // folder yields a relative path.
  if (fs::path(FileName).is_absolute()) return FileName;
  return (fs::path(folder) / FileName).string();
}

TDBFDatabase::TDBFDatabase(std::string path)
    : FPath(ExcludeTrailingPathDelimiter(path)), FSchema(NormalizeName(FPath)) {}

void TDBFDatabase::InitTables() {
  FTables.clear();
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(FPath, ec)) {
    if (entry.is_directory(ec)) continue;
    const std::string name = entry.path().filename().string();
    // Requiring more than four characters excludes a bare ".dbf" entry, which would give an empty
    // table name.
    if (name.size() > 4 && LowerCase(name.substr(name.size() - 4)) == ".dbf") names.push_back(name);
  }
  // Windows lists folders sorted; keep that order here too so catalogues are stable.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    auto t = std::make_unique<TDBFTable>();
    t->FileName = name;
    t->SchemaName = FSchema;
    // The table name is the file name without its last four characters, in upper case:
    // "orders.DBF" gives "ORDERS".
    t->TableName = UpperCase(name.substr(0, name.size() - 4));
    t->NormalizedTableName = NormalizeName(t->TableName);
    FTables.push_back(std::move(t));
  }
}

// Linear, case-insensitive search; the caller must pass an already normalized key.
TDBFTable* TDBFDatabase::Find(const std::string& upperNormalizedName) {
  for (auto& t : FTables)
    if (SameText(t->NormalizedTableName, upperNormalizedName)) return t.get();
  return nullptr;
}

TDBFTable* TDBFDatabase::AcquireTable(const std::string& name) {
  TDBFTable* t = LookupTable(name);
  if (t) InitTable(*t);
  return t;
}

TDBFTable* TDBFDatabase::LookupTable(const std::string& name) {
  std::string bare = UnquoteName(Trim(name));
  const std::string upperFolder = UpperCase(FSchema);
  // When the name starts with the schema (compared in upper case), the schema and any quote, dot
  // or bracket characters after it are cut off, leaving the bare table name.
  if (UpperCase(bare).find(upperFolder) != std::string::npos && UpperCase(bare).rfind(upperFolder, 0) == 0) {
    bare = bare.substr(FSchema.size());
    std::size_t i = 0;
    while (i < bare.size() && (bare[i] == '"' || bare[i] == '\'' || bare[i] == '.' || bare[i] == '[')) ++i;
    bare = UnquoteName(bare.substr(i));
  }
  const std::string key = NormalizeName(UpperCase(bare));
  if (TDBFTable* t = Find(key)) return t;
  // Not catalogued: a file copied in after the scan counts (compared without case).
  std::error_code ec;
  // On the first entry matching bare + ".dbf" without case, that entry is added to the catalogue
  // and returned. A folder that cannot be read sets ec and ends the loop, giving nullptr.
  for (const auto& entry : fs::directory_iterator(FPath, ec)) {
    const std::string file = entry.path().filename().string();
    if (!SameText(file, bare + ".dbf") || entry.is_directory(ec)) continue;
    auto t = std::make_unique<TDBFTable>();
    t->FileName = file;  // joined with the folder when used, relative folders included
    t->SchemaName = FSchema;
    t->TableName = UpperCase(bare);
    t->NormalizedTableName = NormalizeName(t->TableName);
    FTables.push_back(std::move(t));
    return FTables.back().get();
  }
  return nullptr;
}

void TDBFDatabase::InitTable(TDBFTable& table) {
  // If RegisterTable throws, Created stays false, so a later call tries again.
  if (table.Created) return;
  if (!RegisterTable) throw Exception("Table " + table.TableName + " cannot be registered");
  RegisterTable(table);
  table.Created = true;
}

void TDBFDatabase::DeleteTable(const std::string& tableName) {
  const std::string key = NormalizeName(UpperCase(UnquoteName(tableName)));
  // Removes every entry whose normalized name matches, registered or not; the file on disk is
  // untouched.
  FTables.erase(std::remove_if(FTables.begin(), FTables.end(),
                               [&](const auto& t) { return SameText(t->NormalizedTableName, key); }),
                FTables.end());
}

}  // namespace qv
