/*
 * Provides the default SQL spelling shared by all database types, plus the DBF overrides: bracket
 * quoting and type rewriting for the older dialects. QuoteQualifiedName and QuoteNameList go
 * through the virtual QuoteName, so each type's own quoting applies to them.
 */
#include "dbaccess/DBHelper.h"

#include "dbaccess/DAConnection.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

// The result is not wrapped in quotes; the caller adds those. Example: O'Brien becomes O''Brien.
std::string TDBHelper::EscapeLiteral(const std::string& text) const {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string TDBHelper::StringToDateFunction() const {
  // A type that reports NeedsStringToDate but keeps this base method fails loudly here instead of
  // getting an empty function.
  if (NeedsStringToDate()) throw Exception("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  return "";
}

// The base ignores the count and returns the statement unchanged, so every row is read.
std::string TDBHelper::FirstRowsSQL(const std::string& sql, int) const { return sql; }

bool TDBHelper::CanCountRecords(const TDAConnection&, const std::string&) const { return true; }

void TDBHelper::AdjustTargetTypes(std::vector<std::string>&, const TDAConnection*) const {}

std::string TDBHelper::QuoteQualifiedName(const std::string& schema, const std::string& name) const {
  // Both parts are trimmed, but QuoteNameList passes its names to QuoteName untrimmed.
  const std::string s = Trim(schema);
  if (s.empty()) return QuoteName(Trim(name));
  return QuoteName(s) + "." + QuoteName(Trim(name));
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ",";
    out += QuoteName(names[i]);
  }
  return out;
}

std::string TDBFDBHelper::QuoteName(const std::string& name) const {
  // A name already holding "[" is taken as quoted and returned as is. A name holding "]" is
  // wrapped in double quotes with each '"' doubled, so a"]b becomes "a""]b".
  if (name.find('[') != std::string::npos) return name;
  if (name.find(']') != std::string::npos) {
    std::string out = "\"";
    for (char c : name) {
      out += c;
      if (c == '"') out += '"';
    }
    return out + "\"";
  }
  return "[" + name + "]";
}

void TDBFDBHelper::AdjustTargetTypes(std::vector<std::string>& nameTypes, const TDAConnection* target) const {
  if (!target) return;
  const std::string format = Trim(target->Option("DBFFormat"));
  // Only the dialects with wide types keep them; an unset format is automatic.
  if (format.empty() || SameText(format, "dfAuto") || SameText(format, "dfVisualFoxPro")) return;
  // Entries without "=" are skipped. The type is trimmed and lower-cased before matching, so
  // "Name=VarChar(40)" becomes "Name=char(40)" once the three letters "var" are erased, and
  // "Total=Integer" becomes "Total=numeric". Entries that match no rule keep their original
  // spelling.
  for (auto& entry : nameTypes) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = entry.substr(0, eq);
    std::string type = LowerCase(Trim(entry.substr(eq + 1)));
    if (type == "varchar(255)") {
      type = "char(254)";
    } else if (const auto at = type.find("varchar"); at != std::string::npos) {
      type.erase(at, 3);
    } else if (type.find("datetime") != std::string::npos) {
      type = "date";
    } else if (type == "integer" || type == "double" || type == "float") {
      type = "numeric";
    } else {
      continue;
    }
    entry = name + "=" + type;
  }
}

}  // namespace qv
