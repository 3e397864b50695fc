#pragma once
// Turns the user's regional month names and morning/afternoon designators into
// the English forms the date formats are written in. Reads the regional settings
// once, at construction. All searches are case-sensitive; an empty regional text
// never counts as found.
#include <string>
#include <vector>

namespace qv {

class TDateLocaleTranslator {
 public:
  TDateLocaleTranslator();

  bool HasAmPm(const std::string& text) const;
  // The first morning designator becomes "AM", then the first afternoon one "PM".
  std::string TranslateAmPm(const std::string& text) const;
  bool HasLocalMonth(const std::string& text) const;
  // For months 1 to 12: the first regional short name becomes "jan" ... "dec".
  std::string TranslateMonths(const std::string& text) const;
  // TranslateMonths, then per month the first English abbreviation of the
  // lower-cased text becomes its number ("jan" -> "1").
  std::string MonthToNumber(const std::string& text) const;

  std::vector<std::string> AmPmDesignators;     // [0] of 11:00, [1] of 13:00
  std::vector<std::string> LocalMonthNames;     // regional short names of months 1-12
  std::vector<std::string> EnglishMonthNames;   // "jan" ... "dec"
};

// Replaces the first occurrence of `from` (nothing when `from` is empty or absent).
std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to);
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

}  // namespace qv
