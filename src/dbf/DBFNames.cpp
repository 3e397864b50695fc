/*
 * NormalizeName strips one pair of enclosing quotes with UnquoteName, then quotes the bare name
 * again with QuoteName only when NameNeedsQuotes asks for it, so [my col] becomes "my col" and
 * "amount" becomes amount.
 */
#include "dbf/DBFNames.h"

#include <cctype>

#include "dbf/DBFStatement.h"

namespace qv {

std::string UnquoteName(const std::string& name) {
  if (name.size() < 2) return name;
  const char open = name.front(), close = name.back();
  if ((open == '"' && close == '"') || (open == '[' && close == ']') || (open == '`' && close == '`') ||
      (open == '\'' && close == '\'')) {
    std::string inner = name.substr(1, name.size() - 2);
    if (open == '"') {  // "" inside a quoted name is one quote
      std::string out;
      for (std::size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        // Example: a""b gives a"b. The other quote styles return the inner text unchanged.
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
      }
      return out;
    }
    return inner;
  }
  return name;
}

bool NameNeedsQuotes(const std::string& name) {
  if (name.empty()) return true;
  // The first character must be a letter or underscore, and digits and "$" may only follow, so
  // "1a" and "$a" both need quotes.
  if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return true;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '$')) return true;  // "." and blanks included
  return IsDBFParserKeyword(name);
}

std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string NormalizeName(const std::string& name) {
  const std::string bare = UnquoteName(name);
  return NameNeedsQuotes(bare) ? QuoteName(bare) : bare;
}

}  // namespace qv
