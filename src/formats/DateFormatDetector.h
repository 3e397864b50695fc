#pragma once
// The date-format vocabulary and its detection table: 88 format words, each with
// an anchored PCRE pattern, walked in order (the first match wins). The patterns
// are compiled once per process and shared by every detector.
#include <string>
#include <utility>
#include <vector>

#include "formats/Regex.h"

namespace qv {

// Token patterns (pattern text = token name).
extern const char* const kYear4Reg;     // (\d{4})
extern const char* const kYear2Reg;     // (\d{2})
extern const char* const kMonthDReg;    // (1[0-2]|0?[0-9])
extern const char* const kMonthD2Reg;   // (1[0-2]|0[0-9])
extern const char* const kMonthWReg;    // ([^\d\s\-\\]*)
extern const char* const kDayReg;       // ([1|2][0-9]|3[0-1]|0?[0-9])
extern const char* const kDay2Reg;      // ([1|2][0-9]|3[0-1]|0[0-9])
extern const char* const kHourReg;      // (2[0-4]|1[0-9]|0?[0-9])
extern const char* const kMinuteReg;    // ([0-5]?[0-9])
extern const char* const kSecondReg;    // (0?[0-9]|[1-5][0-9])
// The fourteen token patterns as (pattern, token name), in their fixed order.
const std::vector<std::pair<std::string, std::string>>& TokenPatternList();

// Format words with a meaning beyond their letters.
extern const char* const kCannotDetect;     // "Cannot Detect"
extern const char* const kExcelDate;        // "Excel Date"
extern const char* const kExcelDateTime;    // "Excel DateTime"
extern const char* const kExcelTime;        // "Excel Time"
extern const char* const kISODate;          // "ISODate"

// What a capture group of a detection pattern stands for, read from the format
// word (a time-zone offset's hour and minute are kNone).
enum class TDatePartRole { None, Century, Year4, Year2, Month, MonthWord, Day, Hour, Minute, Second, Fraction, Designator };

struct TDetectionEntry {
  std::string Format;   // the format word
  std::string Pattern;  // its anchored detection pattern
  std::vector<TDatePartRole> Roles;  // one per capture group
  TRegex Regex;
};

// The anchored pattern of a format word built token by token (the seven words
// with fixed patterns return those). Throws qv::Exception for a word that has
// letters outside the vocabulary.
std::string BuildDetectionPattern(const std::string& formatWord);
// The roles of a format word's groups, in group order.
std::vector<TDatePartRole> DatePartRoles(const std::string& formatWord);

class TDateFormatDetector {
 public:
  TDateFormatDetector();
  // Trims, upper-cases and unquotes the text, then walks the table: the format
  // word of the first matching pattern, or "Cannot Detect".
  std::string Detect(const std::string& text) const;
  // The table as pattern = format word, in detection order.
  const std::vector<std::pair<std::string, std::string>>& Formats() const { return Formats_; }
  // The entry of a format word, null when the word is not in the table.
  static const TDetectionEntry* EntryOf(const std::string& formatWord);
  static const std::vector<TDetectionEntry>& Table();

 private:
  std::vector<std::pair<std::string, std::string>> Formats_;
};

// The text as detection sees it: trimmed, upper-cased, surrounding double quotes
// and then surrounding single quotes removed.
std::string PrepareDetectionText(const std::string& text);
// Removes one pair of surrounding quote characters (only when both are there).
std::string StripQuotes(const std::string& text, char quote);

}  // namespace qv
