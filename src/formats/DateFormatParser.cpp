/*
 * Converts date text into ISO-style text or date-time values according to a format word.
 * ConvertValue sets Format_ and Value_ and then runs the virtual hooks NormalizeValue and
 * CleanValue, which edit Value_. ParseDateTime fits the text to the detector's entry and reads its
 * groups by role. BuildLists fills the token and word-pattern maps, the display-form map and the
 * offered list. Because it calls virtual methods, a derived constructor must run it after base
 * construction. Every Detect call also clears the learned month and designator formats.
 */
#include "formats/DateFormatParser.h"

#include <algorithm>
#include <charconv>

#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"

namespace qv {

const char* const kAutoDetect = "Auto Detect";
const char* const kDetectPerRecord = "detect per record";

namespace {

const char* const kCannotDetectUpper = "CANNOT DETECT";

// Every "(" ... next ")" piece of a pattern with no further "(" inside, in order.
std::vector<std::string> PatternPieces(const std::string& pattern) {
  std::vector<std::string> pieces;
  std::size_t i = pattern.find('(');
  while (i != std::string::npos) {
    const auto close = pattern.find(')', i + 1);
    if (close == std::string::npos) break;
    const auto open = pattern.find('(', i + 1);
    if (open == std::string::npos || open > close) {
      pieces.push_back(pattern.substr(i, close - i + 1));
      i = pattern.find('(', close + 1);
    } else {
      i = open;
    }
  }
  return pieces;
}

// A whole text as a decimal integer (optional sign); false for anything else.
bool ReadInt(const std::string& text, long long& value) {
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars does not take "+", so one leading plus is skipped. "-5" parses, while " 5" and
  // "12a" fail because the whole text must be read.
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, value);
  return r.ec == std::errc() && r.ptr == e;
}

int IntOr(const std::string& text, int fallback) {
  long long v = 0;
  // The range check keeps the cast to int in range; out-of-range or non-numeric text gives the
  // fallback.
  return ReadInt(text, v) && v >= -1000000 && v <= 1000000 ? static_cast<int>(v) : fallback;
}

bool ReadDouble(const std::string& text, double& value) {
  const char* b = text.data();
  const char* e = b + text.size();
  if (b != e && *b == '+') ++b;
  if (b == e) return false;
  const auto r = std::from_chars(b, e, value);
  return r.ec == std::errc() && r.ptr == e;
}

// Digits of a fraction of a second as milliseconds: "5" is 500, "34" is 340,
// "123456" is 123 (further digits are cut off).
int FractionToMilliseconds(const std::string& digits) {
  // Any non-digit character makes the result 0.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  std::string ms = digits.substr(0, 3);
  ms.resize(3, '0');
  return std::stoi(ms);
}

}  // namespace

bool IsExcelFormat(const std::string& format) {
  return format == kExcelDateTime || format == kExcelDate || format == kExcelTime;
}

double ReadExcelSerial(const std::string& text) {
  const std::string t = Trim(text);
  const char sep = RegionalSettings().DecimalSeparator;
  double v = 0;
  // With a regional comma, "43831,5" is read as 43831.5. A text that already holds "." skips this
  // branch, and a failed read here falls through to the plain reading.
  if (sep != '.' && t.find('.') == std::string::npos) {
    std::string s = t;
    std::replace(s.begin(), s.end(), sep, '.');
    if (ReadDouble(s, v)) return v;
  }
  // The detection patterns write serials with "."; such a value is read with it
  // whatever the regional separator is.
  return ReadDouble(t, v) ? v : 0.0;
}

// Builds the lists at once. The TDeferBuild form only creates the detector and translator and
// leaves BuildLists to the derived constructor.
TDateFormatParser::TDateFormatParser() : TDateFormatParser(TDeferBuild{}) { BuildLists(); }

TDateFormatParser::TDateFormatParser(TDeferBuild)
    : Detector_(std::make_unique<TDateFormatDetector>()), Translator_(std::make_unique<TDateLocaleTranslator>()) {}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::BuildLists() {
  // DisplayForm and AddSupportedFormats are virtual, so their results depend on the class that
  // called BuildLists. OfferedFormats_ starts with "Auto Detect", followed by the display forms in
  // map order.
  for (const auto& tp : TokenPatternList()) TokenPatterns_.SetValue(tp.first, tp.second);
  for (const auto& f : Detector_->Formats()) FormatPatterns_.SetValue(f.second, f.first);
  for (const auto& f : Detector_->Formats()) DisplayFormats_.SetValue(DisplayForm(f.second), f.second);
  AddSupportedFormats();
  OfferedFormats_.clear();
  OfferedFormats_.push_back(kAutoDetect);
  for (std::size_t i = 0; i < DisplayFormats_.Count(); ++i) OfferedFormats_.push_back(DisplayFormats_.Name(i));
}

bool TDateFormatParser::InList(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool TDateFormatParser::IsSupported(const std::string& format) const { return InList(SupportedFormats_, format); }

// Detect calls this, so learned formats last only until the next detection.
void TDateFormatParser::ClearLearned() {
  MonthWordFormats_.clear();
  AmPmFormats_.clear();
}

// Passed through DisplayForm, so a subclass shows its own form; for the DBF parser this is
// "yyyy-mm-dd hh:mi:ss".
std::string TDateFormatParser::DefaultFormat() const { return DisplayForm("yyyy-mm-dd hh24:mi:ss"); }

std::string TDateFormatParser::Detect(const std::string& text) {
  ClearLearned();
  return Detector_->Detect(text);
}

std::string TDateFormatParser::DetectDisplay(const std::string& text) {
  const std::string shown = DisplayForm(Detect(text));
  // An undetectable text gets the default format shown instead of the failure word.
  return UpperCase(shown) == kCannotDetectUpper ? DefaultFormat() : shown;
}

std::string TDateFormatParser::DetectColumnRaw(const TSampleRows& sampleRows, int index) {
  std::string answer = kCannotDetectUpper;
  // The index is checked against the first row only; shorter rows and empty cells are skipped in
  // the loop.
  if (index < 0 || sampleRows.empty() || static_cast<std::size_t>(index) >= sampleRows.front().size()) return answer;
  for (const auto& row : sampleRows) {
    if (static_cast<std::size_t>(index) >= row.size() || row[index].empty()) continue;
    answer = Detect(row[index]);  // the last non-empty value decides
  }
  return answer;
}

std::string TDateFormatParser::DetectColumn(const TSampleRows& sampleRows, int index) {
  const std::string fallback = DefaultFormat();
  std::string answer = fallback;
  if (index < 0 || sampleRows.empty() || static_cast<std::size_t>(index) >= sampleRows.front().size()) return answer;
  for (const auto& row : sampleRows) {
    if (static_cast<std::size_t>(index) >= row.size()) continue;
    const std::string& v = row[index];
    // "N/A" in any case is skipped like an empty cell.
    if (v.empty() || SameText(v, "N/A")) continue;
    answer = Detect(v);
  }
  if (UpperCase(answer) == kCannotDetectUpper) return fallback;
  // An answer equal to the fallback is already a display form, so it is returned as is; any other
  // word goes through DisplayForm.
  return answer == fallback ? answer : DisplayForm(answer);
}

std::string TDateFormatParser::ConvertExcelSerial(const std::string& text) const {
  const double serial = ReadExcelSerial(text);
  if (!IsValidDateTime(serial)) throw EConvertError(InvalidDateTimeText(serial));
  // A serial below 1 is a time only. Otherwise a "." or the regional separator in the text
  // decides: "43831" gives a date, "43831.5" a date-time and "0.5" a time.
  if (serial < 1) return FormatIsoTime(serial);
  const char sep = RegionalSettings().DecimalSeparator;
  const bool hasFraction = text.find('.') != std::string::npos || text.find(sep) != std::string::npos;
  return hasFraction ? FormatIsoDateTime(serial) : FormatIsoDate(serial);
}

std::string TDateFormatParser::ConvertValue(const std::string& text, const std::string& format) {
  // Value_ is set before the empty check, so empty text returns empty while Format_ and
  // GivenFormat_ keep the previous call's values.
  Value_ = text;
  if (text.empty()) return text;
  GivenFormat_ = format;
  // The format is resolved in this order: "detect per record" in any case, then a display form
  // mapped to its word, then the text as given.
  if (LowerCase(format) == kDetectPerRecord)
    Format_ = Detect(text);
  else if (DisplayFormats_.Contains(format))
    Format_ = DisplayFormats_.Value(format);
  else
    Format_ = format;
  if (IsSupported(Format_))
    NormalizeValue();
  else if (IsExcelFormat(Format_))
    Value_ = ConvertExcelSerial(text);
  CleanValue();
  return Value_;
}

std::string TDateFormatParser::FormatWord(const std::string& format) const {
  // A text that is a format word stays as it is; only a text that is just a display form is mapped
  // to its word.
  if (!FormatPatterns_.Contains(format) && DisplayFormats_.Contains(format)) return DisplayFormats_.Value(format);
  return format;
}

bool TDateFormatParser::TryParseDateTime(const std::string& text, const std::string& format, TDateTime& value) {
  const TDetectionEntry* entry = TDateFormatDetector::EntryOf(FormatWord(format));
  TRegexMatch match;
  // The regex is checked first so that a text that does not fit gives false instead of
  // ParseDateTime's 1900-01-01. ParseDateTime's conversion errors also become false.
  if (!entry || !entry->Regex.Match(text, match)) return false;
  try {
    value = ParseDateTime(text, format);
  } catch (const EConvertError&) {
    return false;
  }
  return true;
}

TDateTime TDateFormatParser::ParseDateTime(const std::string& text, const std::string& format) {
  // Returned when the word is unknown or the text does not fit, which cannot be told apart from a
  // real 1900-01-01.
  static const TDateTime kNoMatch = EncodeDate(1900, 1, 1);
  // A display form (what the column map stores) stands for its format word.
  std::string word = format;
  if (!FormatPatterns_.Contains(word) && DisplayFormats_.Contains(word)) word = DisplayFormats_.Value(word);
  // Cleared first, so an unknown word, a failed match or an Excel word leaves PatternGroups_
  // empty.
  PatternGroups_.clear();
  const TDetectionEntry* entry = TDateFormatDetector::EntryOf(word);
  if (!entry) return kNoMatch;
  TRegexMatch match;
  if (!entry->Regex.Match(text, match)) return kNoMatch;
  if (IsExcelFormat(word)) {
    // A serial number is a date-time already.
    const double serial = ReadExcelSerial(text);
    if (!IsValidDateTime(serial)) throw EConvertError(InvalidDateTimeText(serial));
    return serial;
  }
  PatternGroups_ = PatternPieces(entry->Pattern);

  // Groups are read by what the format word names at their place (see
  // DatePartRoles), so a century group, a two-digit fraction and a day-first
  // word are read as such.
  std::string century, year2, year4, month, day, hour, minute, second, fraction, designator;
  bool hourSeen = false, minuteSeen = false;
  // Takes the smaller of the group count and the role count so that neither list is read past its
  // end. Group 0 is the whole match, so group k takes role k-1.
  const int groups = std::min<int>(match.GroupCount(), static_cast<int>(entry->Roles.size()));
  for (int k = 1; k <= groups; ++k) {
    const std::string t = Trim(match.Groups[static_cast<std::size_t>(k)]);
    switch (entry->Roles[static_cast<std::size_t>(k - 1)]) {
      case TDatePartRole::Century: century = t; break;
      case TDatePartRole::Year4: year4 = t; break;
      case TDatePartRole::Year2: year2 = t; break;
      case TDatePartRole::Month: month = t; break;
      case TDatePartRole::MonthWord: month = MonthWordNumber(t); break;
      case TDatePartRole::Day: day = t; break;
      case TDatePartRole::Hour:
        // If a role repeats, only its first Hour or Minute value counts.
        if (!hourSeen) hour = t, hourSeen = true;
        break;
      case TDatePartRole::Minute:
        if (!minuteSeen) minute = t, minuteSeen = true;
        break;
      case TDatePartRole::Second: second = t; break;
      case TDatePartRole::Fraction: fraction = t; break;
      case TDatePartRole::Designator: designator = t; break;
      case TDatePartRole::None: break;
    }
  }

  // A four-digit year wins. Otherwise the century group is used, defaulting to 20: "20200102" as
  // "yyyymmdd" gives 2020, and "990102" as "yymmdd" gives 2099. With no year group the year stays
  // 1900.
  int year = 1900;
  long long v = 0;
  if (!year4.empty()) {
    year = IntOr(year4, 1900);
  } else if (ReadInt(year2, v) && v >= 0 && v <= 99) {
    long long cent = 20;  // a two-digit year without its century is in this century
    if (!century.empty() && !ReadInt(century, cent)) cent = 20;
    year = static_cast<int>(cent * 100 + v);
  }

  int h = IntOr(hour, 0);
  const std::string upper = UpperCase(text);
  // Any "PM" in the upper-cased text counts, not only the designator group. AM is only checked
  // when PM is not found.
  const bool pm = upper.find("PM") != std::string::npos ||
                  (!designator.empty() && designator == Translator_->AmPmDesignators[1]);
  const bool am = !pm && !designator.empty() &&
                  (UpperCase(designator) == "AM" || designator == Translator_->AmPmDesignators[0]);
  if (pm) {
    // A PM text whose hour is empty or not a number throws EConvertError, which TryParseDateTime
    // turns into false. "1:05 PM" gives 13, "12:30 PM" stays 12 and "12:30 AM" gives 0.
    if (!ReadInt(hour, v)) throw EConvertError("'" + hour + "' is not a valid integer value");
    // 12 PM is noon; only the hours before it move to the afternoon.
    if (h < 12) h += 12;
  } else if (am && h == 12) {
    h = 0;  // 12 AM is midnight
  }
  // A missing month or day becomes 1, and missing clock parts become 0.
  return EncodeDateTime(year, IntOr(month, 1), IntOr(day, 1), h, IntOr(minute, 0), IntOr(second, 0),
                        FractionToMilliseconds(fraction));
}

std::string TDateFormatParser::MonthWordNumber(const std::string& word) const {
  // The translator's number is used when it lies between 1 and 12.
  const std::string number = Translator_->MonthToNumber(word);
  long long v = 0;
  if (ReadInt(number, v) && v >= 1 && v <= 12) return number;
  // A long or differently written name ("February", "Sept."): its beginning decides.
  const std::string lower = LowerCase(word);
  // Months are tried in calendar order and the first prefix hit wins. An empty local name is
  // skipped, since every text would start with it.
  for (std::size_t m = 0; m < 12; ++m) {
    const std::string local = LowerCase(Translator_->LocalMonthNames[m]);
    if (StartsText(Translator_->EnglishMonthNames[m], lower) || (!local.empty() && lower.rfind(local, 0) == 0))
      return std::to_string(m + 1);
  }
  // Without a hit, the translator's text is returned as is, and ParseDateTime's IntOr turns any
  // non-number into month 1.
  return number;
}

}  // namespace qv
