#pragma once
// Registration and creation by name of the date-format parser classes.
#include <memory>
#include <string>

#include "formats/DateFormatParser.h"

namespace qv {

// Registers "UDBFDateFormatParser.TDBFDateFormatParser" with the class registry.
void RegisterConvertFormatClasses();

// The database kind of a database type name: a name containing (in lower case)
// "postgres", "sql server", "mysql", "sqlite" or "dbf", tested in this order,
// becomes "Postgres", "MsSql", "Mysql", "Sqlite" or "DBF"; others stay as given.
std::string NormalizeDatabaseKind(const std::string& databaseType);

// The parser of a database type: a plain parser for an empty type, otherwise the
// class "U" + kind + "DateFormatParser.T" + kind + "DateFormatParser" from the
// registry. Throws "Can not find class type: " + name for an unregistered kind
// and the registry's "Cast Error: ..." for a class that is no date-format parser.
std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& databaseType);

}  // namespace qv
