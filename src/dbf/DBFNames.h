#pragma once
// Name normalisation of the DBF provider: a name is unquoted, then quoted with
// double quotes again when it is no plain identifier, is a keyword of the SQL
// engine or of the DBF statements, or contains ".".
#include <string>

namespace qv {

// Removes one pair of enclosing quotes ("...", [...], `...`, '...').
std::string UnquoteName(const std::string& name);
// True when the name must be quoted to be used in SQL.
bool NameNeedsQuotes(const std::string& name);
std::string QuoteName(const std::string& name);  // "name" with inner quotes doubled
std::string NormalizeName(const std::string& name);

}  // namespace qv
