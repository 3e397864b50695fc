/*
 * Implements the translator's checks and rewrites as plain substring work. Each check is a
 * case-sensitive search, and each rewrite is a chain of ReplaceFirst calls, so only the first
 * occurrence of any one name or designator changes. The constructor copies the regional
 * designators and short month names once, and every later call reads only those copies.
 */
#include "formats/DateLocaleTranslator.h"

#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"

namespace qv {

std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  const auto p = text.find(from);
  if (p == std::string::npos) return text;
  return text.substr(0, p) + to + text.substr(p + from.size());
}

// Scanning resumes after each match, so the replaced text is never searched again:
// ReplaceAll("aaa", "aa", "b") gives "ba".
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const auto p = text.find(from, start);
    if (p == std::string::npos) break;
    out.append(text, start, p - start).append(to);
    start = p + from.size();
  }
  return out.append(text, start, std::string::npos);
}

namespace {
bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}
}  // namespace

TDateLocaleTranslator::TDateLocaleTranslator()
    : EnglishMonthNames{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"} {
  const TFormatSettings& s = RegionalSettings();
  AmPmDesignators = {s.TimeAMString, s.TimePMString};
  LocalMonthNames.assign(s.ShortMonthNames.begin(), s.ShortMonthNames.end());
}

bool TDateLocaleTranslator::HasAmPm(const std::string& text) const {
  return Contains(text, AmPmDesignators[0]) || Contains(text, AmPmDesignators[1]);
}

std::string TDateLocaleTranslator::TranslateAmPm(const std::string& text) const {
  return ReplaceFirst(ReplaceFirst(text, AmPmDesignators[0], "AM"), AmPmDesignators[1], "PM");
}

bool TDateLocaleTranslator::HasLocalMonth(const std::string& text) const {
  for (const auto& name : LocalMonthNames)
    if (Contains(text, name)) return true;
  return false;
}

std::string TDateLocaleTranslator::TranslateMonths(const std::string& text) const {
  std::string out = text;
  // Expects at least twelve regional names and replaces months in order from 1 to 12.
  for (std::size_t m = 0; m < 12; ++m) out = ReplaceFirst(out, LocalMonthNames[m], EnglishMonthNames[m]);
  return out;
}

std::string TDateLocaleTranslator::MonthToNumber(const std::string& text) const {
  std::string out = TranslateMonths(text);
  // The text is lower-cased on every pass before the search, so the result is lower-case. With the
  // regional short name "Mar", "15 Mar 2020" becomes "15 mar 2020" and then "15 3 2020".
  for (std::size_t m = 0; m < 12; ++m) out = ReplaceFirst(LowerCase(out), EnglishMonthNames[m], std::to_string(m + 1));
  return out;
}

}  // namespace qv
