/*
 * Rewrites date text from the layouts that DBF tables use into year-first "yyyy-mm-dd[ hh:mi:ss]"
 * style forms, working on the base parser's Value_ and Format_. The constructor defers the base
 * build and then calls BuildLists itself, so that BuildLists reaches this class's DisplayForm and
 * AddSupportedFormats. ConvertValue calls NormalizeValue only for a word in SupportedFormats_, and
 * then always calls CleanValue. CleanValue strips translated month and designator words, offsets,
 * zone words, a final Z, fractions, the "T" separator and day names. The regexes are
 * function-local statics, built on first use and shared by every instance.
 */
#include "formats/DBFDateFormatParser.h"

#include "formats/Regex.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Copy(s, pos, len) with 1-based positions; out-of-range parts are empty.
std::string Copy(const std::string& s, std::size_t pos, std::size_t len = std::string::npos) {
  // Positions count from 1, as in the layout words. A pos of 0 or past the end gives an empty
  // piece, so a short value yields empty parts instead of making substr throw; for example,
  // Copy("20200102", 5, 2) is "01".
  if (pos < 1 || pos > s.size()) return {};
  return s.substr(pos - 1, len);
}

std::string ReplaceChar(std::string s, char from, char to) {
  for (auto& c : s)
    if (c == from) c = to;
  return s;
}

// Splits at the first blank; without one the whole text is `before`.
bool SplitAtBlank(const std::string& s, std::string& before, std::string& after) {
  // The return value tells JoinBlank whether a time part existed, so a value without a blank comes
  // back without a blank added.
  const auto p = s.find(' ');
  before = s.substr(0, p);
  after = p == std::string::npos ? std::string() : s.substr(p + 1);
  return p != std::string::npos;
}

std::string JoinBlank(const std::string& date, bool hasTime, const std::string& time) {
  return hasTime ? date + " " + time : date;
}

// "dd.mm.yyyy[.]" -> "yyyy-mm-dd"; a text without two dots stays as it is.
std::string DayFirstDotted(const std::string& date) {
  // For example, "02.01.2020" becomes "2020-01-02". Any parts after the third, such as those left
  // by a trailing dot, are ignored.
  const auto parts = Split(date, '.');
  if (parts.size() < 3) return date;
  return parts[2] + "-" + parts[1] + "-" + parts[0];
}

// Only an eight-character text is cut, so "20200102" becomes "2020-01-02". Other lengths pass
// through unchanged for the later steps to handle.
std::string CompactDate(const std::string& d) {
  return d.size() == 8 ? Copy(d, 1, 4) + "-" + Copy(d, 5, 2) + "-" + Copy(d, 7, 2) : d;
}

// Matches an optional sign, an hour up to 24 and optional minutes, with or without a colon,
// anchored at the end. CleanValue uses the match only when ClockAtEnd fits the text before it.
const TRegex& OffsetAtEnd() {
  static const TRegex re("[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$");
  return re;
}

// A clock, with an optional fraction and time-zone word, before an offset.
const TRegex& ClockAtEnd() {
  static const TRegex re("\\d{1,2}:\\d{1,2}(:\\d{1,2}([.:]\\d+)?)?\\s*(GMT|UTC)?\\s*$");
  return re;
}

// Group 1 holds the separator and up to nine digits. An optional designator-like letter pair may
// follow but lies outside the group, so erasing only group 1 keeps the designator.
const TRegex& FractionAtEnd() {
  static const TRegex re("([\\:|\\.]\\d{1,9})\\s?[A|a|P|p]?[M|m]?$");
  return re;
}

// In "10:11:12.345" the text before ".345" is "10:11:12", which fits. In "10:11:12" the candidate
// ":12" leaves "10:11", which does not fit.
const TRegex& FullTimeAtEnd() {
  static const TRegex re("\\d{1,2}[:.]\\d{1,2}[:.]\\d{1,2}$");
  return re;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The deferring base constructor builds no lists. BuildLists runs here so that its virtual calls
// reach the overrides; inside the base constructor they would reach the base versions.
TDBFDateFormatParser::TDBFDateFormatParser() : TDateFormatParser(TDeferBuild{}) { BuildLists(); }

std::string TDBFDateFormatParser::DisplayForm(const std::string& format) const {
  // For example, "yyyy-mm-dd hh24:mi:ss.fff" is shown as "yyyy-mm-dd hh:mi:ss.nnn".
  return ReplaceAll(ReplaceAll(format, "hh24", "hh"), "f", "n");
}

void TDBFDateFormatParser::AddSupportedFormats() {
  // Only these words go through NormalizeValue. Every other word reaches CleanValue with its value
  // as given.
  SupportedFormats_ = {"yyyy.mm.dd",
                       "dd.mm.yyyy",
                       "yyyymmdd",
                       "yyyymm",
                       "yymmdd",
                       "dd/mm/yy",
                       "dd.mm.yy",
                       "dd-mm-yy",
                       "yy.mm.dd",
                       "yy/mm/dd",
                       "dd mon yy",
                       "mon dd, yy",
                       "yyyy-mm-ddThh24:mi:ss.fff",
                       "mm.dd.yyyy hh24.mi.ss",
                       "dd.mm.yyyy hh24:mi:ss",
                       "yyyy_mm_dd_hh24:mi:ss",
                       "yyyymmdd hh24:mi:ss",
                       "yyyy-mm-dd-hh24.mi.ss.ffffff",
                       "yyyy-mm-dd hh24.mi.ss.ff",
                       "yyyy.mm.dd hh24:mi:ss.fff",
                       "yyyymmddhh24miss",
                       "dd.mm.yyyy.",
                       "dd.mm.yyyy. hh24:mi:ss",
                       "yyyy:mm:dd",
                       "yyyy:mm:dd hh24:mi:ss",
                       "yyyy:mm:dd hh24:mi:ssTZR",
                       "dy mon dd hh24:mi:ss TZR yyyy"};
}

// Most branches check the length first and leave a value of any other length unchanged.
void TDBFDateFormatParser::NormalizeValue() {
  const std::string& f = Format_;
  std::string& v = Value_;
  const std::size_t n = v.size();
  std::string date, time;
  // "2020.01.02" becomes "2020-01-02". A "dd.mm.yyyy" value keeps its day-first order, with only
  // its dots changed: "02.01.2020" becomes "02-01-2020".
  if (f == "yyyy.mm.dd" || f == "dd.mm.yyyy") {
    v = ReplaceChar(v, '.', '-');
  } else if (f == "yyyymmdd") {
    if (n == 8) v = CompactDate(v);
  } else if (f == "yyyymm") {
    // "202001" becomes "2020-01-01"; the day is always set to the first.
    v = Copy(v, 1, 4) + "-" + Copy(v, 5, 2) + "-01";
  } else if (f == "yymmdd") {
    // "200102" becomes "20-01-02"; the year stays at two digits.
    if (n == 6) v = Copy(v, 1, 2) + "-" + Copy(v, 3, 2) + "-" + Copy(v, 5, 2);
  } else if (f == "dd/mm/yy" || f == "dd.mm.yy" || f == "dd-mm-yy") {
    // Positions 7, 4 and 1 give year, month and day whatever the separator is, so "02/01/20"
    // becomes "20-01-02".
    if (n == 8) v = Copy(v, 7, 2) + "-" + Copy(v, 4, 2) + "-" + Copy(v, 1, 2);
  } else if (f == "yy.mm.dd" || f == "yy/mm/dd") {
    if (n == 8) v = ReplaceChar(ReplaceChar(v, '.', '-'), '/', '-');
  } else if (f == "dd mon yy") {
    // "02 Jan 20" (nine characters) becomes the last two characters, the word between the blanks,
    // and the text before the first blank: "20 Jan 02".
    if (n > 8) {
      const auto b1 = v.find(' ');
      const auto b2 = b1 == std::string::npos ? std::string::npos : v.find(' ', b1 + 1);
      const std::string mid = b1 == std::string::npos ? std::string() : v.substr(b1 + 1, b2 == std::string::npos ? std::string::npos : b2 - b1 - 1);
      v = v.substr(n - 2) + " " + Trim(mid) + " " + Trim(v.substr(0, b1));
    }
  } else if (f == "mon dd, yy") {
    // In "Jan 02, 20", the text after the comma trims to "20" and the text between the first blank
    // and the comma is "02", giving "20 Jan 02". A comma before the first blank leaves the middle
    // empty.
    if (n > 8) {
      const auto comma = v.find(',');
      const auto b1 = v.find(' ');
      const std::string after = comma == std::string::npos ? std::string() : v.substr(comma + 1);
      const std::string mid = (b1 == std::string::npos || comma == std::string::npos || comma < b1)
                                  ? std::string()
                                  : v.substr(b1 + 1, comma - b1 - 1);
      v = Trim(after) + " " + Trim(v.substr(0, b1)) + " " + Trim(mid);
    }
  } else if (f == "yyyy-mm-ddThh24:mi:ss.fff") {
    // "2020-01-02T10:11:12.345" becomes "2020-01-02 10:11:12.345"; the fraction is left for
    // CleanValue.
    v = ReplaceChar(v, 'T', ' ');
  } else if (f == "mm.dd.yyyy hh24.mi.ss") {
    const bool t = SplitAtBlank(v, date, time);
    // "01.02.2020 10.11.12" becomes "01/02/2020 10:11:12"; the month stays first.
    v = JoinBlank(ReplaceChar(date, '.', '/'), t, ReplaceChar(time, '.', ':'));
  } else if (f == "dd.mm.yyyy hh24:mi:ss" || f == "dd.mm.yyyy. hh24:mi:ss") {
    const bool t = SplitAtBlank(v, date, time);
    // "02.01.2020 10:11:12" becomes "2020-01-02 10:11:12". The "dd.mm.yyyy." form works too,
    // because its trailing dot only adds a fourth part.
    v = JoinBlank(DayFirstDotted(date), t, time);
  } else if (f == "dd.mm.yyyy.") {
    v = DayFirstDotted(v);
  } else if (f == "yyyymmdd hh24:mi:ss") {
    const bool t = SplitAtBlank(v, date, time);
    // "20200102 10:11:12" becomes "2020-01-02 10:11:12".
    v = JoinBlank(CompactDate(date), t, time);
  } else if (f == "yyyy_mm_dd_hh24:mi:ss") {
    // In "2020_01_02_10:11:12" the first two underscores become dashes and the third a blank,
    // giving "2020-01-02 10:11:12".
    v = ReplaceFirst(ReplaceFirst(ReplaceFirst(v, "_", "-"), "_", "-"), "_", " ");
  } else if (f == "yyyy-mm-dd-hh24.mi.ss.ffffff") {
    // "2020-01-02-10.11.12.123456" keeps its first ten characters, skips the dash at 11 and gives
    // "2020-01-02 10.11.12.123456"; the dotted clock is kept.
    if (n > 18) v = Copy(v, 1, 10) + " " + Copy(v, 12);
  } else if (f == "yyyy-mm-dd hh24.mi.ss.ff") {
    if (n > 21) v = Copy(v, 1, 19);
  } else if (f == "yyyy.mm.dd hh24:mi:ss.fff") {
    // "2020.01.02 10:11:12.345" becomes "2020-01-02 10:11:12"; the cut to 19 characters leaves the
    // clock without dots.
    if (n > 21) v = ReplaceChar(Copy(v, 1, 19), '.', '-');
  } else if (f == "yyyymmddhh24miss") {
    // "20200102101112" becomes "2020-01-02 10:11:12". There is no length check, so a short value
    // gets empty pieces from Copy.
    v = Copy(v, 1, 4) + "-" + Copy(v, 5, 2) + "-" + Copy(v, 7, 2) + " " + Copy(v, 9, 2) + ":" + Copy(v, 11, 2) +
        ":" + Copy(v, 13, 2);
  } else if (f == "yyyy:mm:dd") {
    v = ReplaceChar(v, ':', '-');
  } else if (f == "yyyy:mm:dd hh24:mi:ss" || f == "yyyy:mm:dd hh24:mi:ssTZR") {
    const bool t = SplitAtBlank(v, date, time);
    // Only the date half changes: "2020:01:02 10:11:12+08" becomes "2020-01-02 10:11:12+08", and
    // CleanValue then removes the offset.
    v = JoinBlank(ReplaceChar(date, ':', '-'), t, time);
  } else if (f == "dy mon dd hh24:mi:ss TZR yyyy") {
    // "Thu Jan 02 10:11:12 +0800 2020" -> "Thu Jan 02  2020 10:11:12"
    if (n >= 19) {
      const std::string year = v.substr(n - 4);
      std::string rest = v.substr(0, n - 5);
      // After the year and its blank are gone, dropping six more characters removes a blank and a
      // five-character offset such as "+0800", which leaves the clock as the last eight
      // characters.
      rest = rest.substr(0, rest.size() - 6);
      const std::string clock = rest.size() >= 8 ? rest.substr(rest.size() - 8) : rest;
      // The clock's place becomes a blank next to the blank already there, which gives the double
      // blank. The day name stays for CleanValue's "dy" step.
      rest = ReplaceFirst(rest, clock, " ");
      v = rest + year + " " + clock;
    }
  }
}

// Runs after NormalizeValue for every format word, including unsupported and Excel ones, and edits
// Value_ in place. The offset goes before the Z and fraction steps, because those steps only look
// at the end of the text.
void TDBFDateFormatParser::CleanValue() {
  const std::string& f = Format_;
  std::string& v = Value_;
  // 1. Regional month names, remembered per format once seen.
  if (InList(MonthWordFormats_, f) || (UpperCase(f).find("MON") != std::string::npos && Translator_->HasLocalMonth(v))) {
    if (!InList(MonthWordFormats_, f)) MonthWordFormats_.push_back(f);
    v = Translator_->TranslateMonths(v);
  }
  // 2. Regional designators.
  if (InList(AmPmFormats_, f) || (f.find("AM") != std::string::npos && Translator_->HasAmPm(v))) {
    if (!InList(AmPmFormats_, f)) AmPmFormats_.push_back(f);
    v = Translator_->TranslateAmPm(v);
  }
  const bool iso = f.find(kISODate) != std::string::npos;
  // 3. ISODate("...") keeps the quoted date-time (the word matches in any case).
  if (iso) {
    const std::string upper = UpperCase(v);
    // Positions found in the upper-cased copy are used on v. For example,
    // ISODate("2020-01-02T10:11:12Z") keeps 2020-01-02T10:11:12Z. Without a closing quote and
    // bracket, everything after the opening quote is kept.
    const auto open = upper.find("ISODATE(\"");
    if (open != std::string::npos) {
      const auto from = open + 9;
      const auto close = v.find("\")", from);
      v = v.substr(from, close == std::string::npos ? std::string::npos : close - from);
    }
  }
  // 4. A time-zone offset, then a "GMT" or "UTC" word, at the end. The offset
  // pattern also fits the end of a bare date ("-02") or clock ("11:12"); only a
  // match that follows a whole clock is an offset.
  if (f.find("TZR") != std::string::npos || iso) {
    TRegexMatch m;
    // For example, in "2020-01-02 10:11:12+08:00" the offset "+08:00" follows a whole clock and is
    // erased. ClockAtEnd also allows a trailing GMT or UTC, so the "+0800" in "... 10:11:12
    // GMT+0800" goes too.
    if (OffsetAtEnd().Match(v, m) && ClockAtEnd().IsMatch(v.substr(0, m.Start))) v.erase(m.Start, m.Length);
    // The text is cut at the first "GMT" it contains, not only at the final one.
    if (EndsWith(v, "GMT")) v = v.substr(0, v.find("GMT"));
    if (EndsWith(v, "UTC")) v = v.substr(0, v.find("UTC"));
  }
  // 5. A final "Z" (also "z" for the Z formats, which detection accepts in any case).
  if (!v.empty() && (v.back() == 'Z' || (v.back() == 'z' && f.find('Z') != std::string::npos))) v.pop_back();
  // 6. A fraction of a second, but only one that follows a full hh:mi:ss: the
  // seconds themselves are never cut.
  if (f.find('f') != std::string::npos || iso) {
    TRegexMatch m;
    // Start is where group 1 (the separator and the digits) begins.
    if (FractionAtEnd().Match(v, m) && m.Groups.size() > 1 && !m.Groups[1].empty()) {
      const std::size_t at = m.Start;
      // Only group 1's length is erased, so a designator after the fraction stays: "10:11:12.345
      // PM" becomes "10:11:12 PM".
      if (FullTimeAtEnd().IsMatch(v.substr(0, at))) v.erase(at, m.Groups[1].size());
    }
  }
  // 7. The date-time separator "T" between the date's and the time's digits.
  for (std::size_t i = 1; i + 1 < v.size(); ++i) {
    // The scan starts at 1 and stops one before the end so that both neighbours exist. Only the
    // first "T" between digits changes, so the "T" in a word such as "Thu" is untouched.
    if ((v[i] == 'T' || v[i] == 't') && IsDigit(v[i - 1]) && IsDigit(v[i + 1])) {
      v[i] = ' ';
      break;
    }
  }
  // 8. A leading day name goes.
  if (f.find("dy") != std::string::npos) {
    // "Thu, 02 Jan 2020" is cut after its first comma to "02 Jan 2020"; other "dy" words are cut
    // after the first blank. A value without the separator becomes empty.
    const auto cut = f.find("dy,") != std::string::npos ? v.find(',') : v.find(' ');
    v = Trim(cut == std::string::npos ? std::string() : v.substr(cut + 1));
  }
}

}  // namespace qv
