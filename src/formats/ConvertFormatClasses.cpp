/*
 * Chooses a date-format parser by database type. The type text is reduced to a short kind, the
 * kind is built into a class name, and that class is created through RTTI.
 * RegisterConvertFormatClasses registers the DBF parser type so it can be created this way.
 */
#include "formats/ConvertFormatClasses.h"

#include "base/Log.h"
#include "formats/DBFDateFormatParser.h"
#include "platform/TextUtil.h"

namespace qv {

void RegisterConvertFormatClasses() { TRttiUtil::RegisterType<TDBFDateFormatParser>(); }

// The match is a case-insensitive substring test in table order, so "SQL Server" maps to "MsSql";
// text that matches no entry is returned unchanged.
std::string NormalizeDatabaseKind(const std::string& databaseType) {
  const std::string lower = LowerCase(databaseType);
  static const std::pair<const char*, const char*> kinds[] = {
      {"postgres", "Postgres"}, {"sql server", "MsSql"}, {"mysql", "Mysql"}, {"sqlite", "Sqlite"}, {"dbf", "DBF"}};
  for (const auto& k : kinds)
    if (lower.find(k.first) != std::string::npos) return k.second;
  return databaseType;
}

std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& databaseType) {
  if (databaseType.empty()) return std::make_unique<TDateFormatParser>();
  const std::string kind = NormalizeDatabaseKind(databaseType);
  // For "dbf" the name is "UDBFDateFormatParser.TDBFDateFormatParser".
  const std::string name = "U" + kind + "DateFormatParser.T" + kind + "DateFormatParser";
  TLog::Global().Debug("CreateDateFormatParser " + name);
  return TRttiUtil::CreateObjectAs<TDateFormatParser>(name);
}

}  // namespace qv
