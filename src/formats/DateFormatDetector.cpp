/*
 * Builds the detection table for the format-word vocabulary. Each word in kFormatWords gets an
 * anchored pattern and one role per capture group, either from FixedEntries or by WalkWord, which
 * turns each token into a pattern piece and its roles. Table() builds the table on first call;
 * EntryOf indexes it by word; Detect prepares the text and returns the first word whose pattern
 * fits. The order of kFormatWords therefore decides between words that fit the same text.
 * BuildDetectionPattern and DatePartRoles walk the same tokens, which keeps groups and roles
 * aligned.
 */
#include "formats/DateFormatDetector.h"

#include <cstring>
#include <unordered_map>

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

// Each token pattern is exactly one capture group, so a built pattern has one group per token that
// carries a role.
const char* const kYear4Reg = "(\\d{4})";
const char* const kYear2Reg = "(\\d{2})";
const char* const kMonthDReg = "(1[0-2]|0?[0-9])";
const char* const kMonthD2Reg = "(1[0-2]|0[0-9])";
// Accepts any run, even an empty one, of characters other than digits, blanks, "-" and backslash,
// so both English and regional month words fit.
const char* const kMonthWReg = "([^\\d\\s\\-\\\\]*)";
const char* const kDayReg = "([1|2][0-9]|3[0-1]|0?[0-9])";
const char* const kDay2Reg = "([1|2][0-9]|3[0-1]|0[0-9])";
const char* const kHourReg = "(2[0-4]|1[0-9]|0?[0-9])";
const char* const kMinuteReg = "([0-5]?[0-9])";
const char* const kSecondReg = "(0?[0-9]|[1-5][0-9])";

// Detect's answer when no pattern fits. The parser compares it in upper case.
const char* const kCannotDetect = "Cannot Detect";
const char* const kExcelDate = "Excel Date";
const char* const kExcelDateTime = "Excel DateTime";
const char* const kExcelTime = "Excel Time";
const char* const kISODate = "ISODate";

namespace {

// Has two groups, the hour and the optional minutes, which is why WalkWord gives it two None
// roles.
const char* const kTzrReg = "[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?";

// The detection order: the first pattern that matches decides.
const char* const kFormatWords[] = {
    "dd/mon/yyyy:hh24:mi:ss TZR", "mon dd yyyy hh:miAM", "mm/dd/yyyy", "yyyy.mm.dd", "dd/mm/yyyy", "dd.mm.yyyy",
    "dd-mm-yyyy", "dd mon yyyy", "mon dd, yyyy", "hh24:mi:ss", "mon dd yyyy hh:mi:ss:fffAM", "mm-dd-yyyy",
    "yyyy/mm/dd", "yyyymmdd", "yyyymmddhh24miss", "dd mon yyyy hh24:mi:ss:fff", "hh24:mi:ss:fff", "hh24:mi:ss AM",
    "yyyy-mm-dd hh24:mi:ss", "yyyy-mm-dd hh24:mi", "yyyymmdd hh24:mi:ss", "yyyy-mm-dd hh24:mi:ss.f",
    "yyyy-mm-dd hh24:mi:ss.ff", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-ddThh24:mi:ss.fff",
    "yyyy.mm.dd hh24:mi:ss.fff", "yyyy mm dd hh24:mi:ss", "mm/dd/yy", "yy.mm.dd", "dd/mm/yy", "dd.mm.yy",
    "dd-mm-yy", "dd mon yy", "mon dd, yy", "mm-dd-yy", "yy/mm/dd", "yymmdd", "yyyymm", "yyyy-mm",
    "mm/dd/yy hh:mi:ss AM", "yyyy-mm-dd", "dd/mm/yyyy hh24:mi:ss", "mm.dd.yyyy hh24.mi.ss", "yyyy/mm/dd hh24:mi",
    "dd/mm/yyyy hh24:mi", "dd-mon-yy", "yyyy/mm/dd AM hh:mi:ss", "yyyy-mm-dd AM hh:mi:ss",
    "yyyy-mm-dd-hh24.mi.ss.ffffff", "yyyy-mm-dd hh24:mi:ss.ffffff", "yyyy-mm-dd hh24:mi:ss.fffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffffff", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "yyyy-mm-dd hh24:mi:ss.ffffffTZR",
    "dy, dd mon yyyy", "dy, dd mon yyyy hh24:mi:ss TZR", "dy mon dd yyyy hh24:mi:ss GMTTZR",
    "dy mon dd hh24:mi:ss TZR yyyy", "ISODate", "yyyy-mm-dd hh24:mi:ssTZR", "yyyy-mm-dd hh24:mi:ssZ",
    "yyyy-mm-ddThh24:mi:ssZ", "yyyy-mm-ddThh24:mi:ss.fffZ", "yyyy-mm-ddThh24:mi:ss.ffffffZ",
    "yyyy-mm-ddThh24:mi:ss.ffffff", "yyyy-mm-ddThh24:mi:ss", "yyyy-mm-ddThh24:mi:ssTZR",
    "yyyy-mm-ddThh24:mi:ss.fffTZR", "dd.mm.yyyy.", "dd.mm.yyyy. hh24:mi:ss", "dd.mm.yyyy hh24:mi:ss",
    "yyyy/mm/dd hh24:mi:ss", "mm/dd/yy hh24:mi:ss", "dd-mm-yy hh24:mi", "mm/dd/yyyy hh:mi:ss AM",
    "dd/mm/yyyy hh:mi:ss AM", "mm/dd/yy hh:mi AM", "dd/mm/yyyy hh24.mi", "yyyy_mm_dd_hh24:mi:ss",
    "yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss", "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss",
    "yyyy:mm:dd hh24:mi:ssTZR", "yyyy-mm-dd hh24:mi:ss UTC", "Excel Time", "Excel Date", "Excel DateTime",
};

using R = TDatePartRole;

// Pattern is used as it stands. Roles must give one role per capture group, because ParseDateTime
// reads the roles by group index.
struct TFixedEntry {
  const char* Pattern;
  std::vector<R> Roles;
};

// Words whose patterns are not built from their letters. The roles follow the
// word: "yyyymmdd" keeps its century, "dd-mm-yy hh24:mi" reads day, month, year.
const std::unordered_map<std::string, TFixedEntry>& FixedEntries() {
  // "^ISODATE" relies on detection upper-casing the text first, and it has no roles, so
  // ParseDateTime reads no parts from it. Words late in kFormatWords, such as the Excel ones, win
  // only when no earlier pattern fits.
  static const std::unordered_map<std::string, TFixedEntry> fixed = {
      {"yyyymmdd",
       {"^(19|20)(\\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$", {R::Century, R::Year2, R::Month, R::Day}}},
      {"yyyy.mm.dd hh24:mi:ss.fff",
       {"^(\\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|["
        "1-5][0-9])\\.(\\d{3})$",
        {R::Year4, R::Month, R::Day, R::Hour, R::Minute, R::Second, R::Fraction}}},
      {"dd-mm-yy hh24:mi",
       {"^(\\d{2})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$",
        {R::Day, R::Month, R::Year2, R::Hour, R::Minute}}},
      {"ISODate", {"^ISODATE", {}}},
      {"Excel Time", {"^0\\.(\\d*)$", {R::None}}},
      {"Excel Date", {"^(\\d{1,5})$", {R::None}}},
      {"Excel DateTime", {"^(\\d{1,5})\\.(\\d*)$", {R::None, R::None}}},
  };
  return fixed;
}

// The six words whose month and day need two digits.
bool TwoDigitWord(const std::string& w) {
  // With these words "mm" and "dd" use the two-digit patterns, so a run of digits cannot also be
  // read with a one-digit month or day.
  return w == "yyyymmdd" || w == "yyyymmddhh24miss" || w == "yyyymmdd hh24:mi:ss" || w == "yymmdd" ||
         w == "yyyymm" || w == "yyyy-mm";
}

// Walks a built format word token by token; emit(pattern piece, roles of its groups).
template <class Emit>
void WalkWord(const std::string& w, Emit emit) {
  // Longer tokens are tried before their prefixes (" TZR" before "TZR", "yyyy" before "yy", "hh24"
  // before "hh", "TZR" and "GMT" before the single "T"). For example, "yyyy-mm-dd hh24:mi" gives
  // ^(\d{4})-(month)-(day)\s+(hour):(minute)$.
  const bool two = TwoDigitWord(w);
  std::size_t i = 0;
  // compare clamps its length to the rest of the word, so a token that runs past the end does not
  // match.
  auto at = [&](const char* tok) { return w.compare(i, std::strlen(tok), tok) == 0; };
  while (i < w.size()) {
    if (at(" UTC")) {
      emit("\\s+(UTC)", {R::None}), i += 4;
    } else if (at(" TZR")) {
      emit(std::string("\\s+") + kTzrReg, {R::None, R::None}), i += 4;
    } else if (at("TZR")) {
      emit(kTzrReg, {R::None, R::None}), i += 3;
    } else if (at("GMT")) {
      emit("(GMT)", {R::None}), i += 3;
    } else if (at("yyyy")) {
      emit(kYear4Reg, {R::Year4}), i += 4;
    } else if (at("yy")) {
      emit(kYear2Reg, {R::Year2}), i += 2;
    } else if (at("mon")) {
      emit(kMonthWReg, {R::MonthWord}), i += 3;
    } else if (at("mm")) {
      emit(two ? kMonthD2Reg : kMonthDReg, {R::Month}), i += 2;
    } else if (at("mi")) {
      emit(kMinuteReg, {R::Minute}), i += 2;
    } else if (at("dd")) {
      emit(two ? kDay2Reg : kDayReg, {R::Day}), i += 2;
    } else if (at("dy")) {
      // The day name has no capture group and so no role.
      emit("\\w{3}", {}), i += 2;
    } else if (at("hh24")) {
      emit(kHourReg, {R::Hour}), i += 4;
    } else if (at("hh")) {
      emit(kHourReg, {R::Hour}), i += 2;
    } else if (at("ss")) {
      emit(kSecondReg, {R::Second}), i += 2;
    } else if (at("AM")) {
      // Takes any run of non-digit, non-blank characters, so regional designators fit;
      // ParseDateTime decides between AM and PM.
      emit("([^\\d\\s]*)", {R::Designator}), i += 2;
    } else if (w[i] == 'f') {
      // Counts the run of "f": runs of 1, 2, 3, 6, 7 or 9 are accepted, so "fff" gives (\d{3}),
      // and any other length, such as 4, throws.
      std::size_t n = 0;
      while (i + n < w.size() && w[i + n] == 'f') ++n;
      const char* piece = n == 1 ? "(\\d)" : n == 2 ? "(\\d{2})" : n == 3 ? "(\\d{3})" : n == 6 ? "(\\d{6})"
                        : n == 7 ? "(\\d{7})" : n == 9 ? "(\\d{9})" : nullptr;
      if (!piece) throw Exception("Unsupported fraction in date format: " + w);
      emit(piece, {R::Fraction}), i += n;
    } else if (w[i] == ' ') {
      // A blank in the word accepts one or more blanks in the text.
      emit("\\s+", {}), ++i;
    } else if (w[i] == '.') {
      emit("\\.", {}), ++i;
    } else if (std::strchr("TZ/-:,_", w[i])) {
      // These separators are copied as literal characters.
      emit(std::string(1, w[i]), {}), ++i;
    } else {
      // BuildTable runs on the first Table() call, so a word with any other character makes that
      // call throw.
      throw Exception("Unsupported token in date format: " + w);
    }
  }
}

// Builds one entry per word, in detection order, and compiles each pattern once into its TRegex.
std::vector<TDetectionEntry> BuildTable() {
  std::vector<TDetectionEntry> table;
  table.reserve(sizeof kFormatWords / sizeof kFormatWords[0]);
  for (const char* word : kFormatWords) {
    const std::string pattern = BuildDetectionPattern(word);
    table.push_back(TDetectionEntry{word, pattern, DatePartRoles(word), TRegex(pattern)});
  }
  return table;
}

}  // namespace

// The parser loads these pairs into its token pattern list.
const std::vector<std::pair<std::string, std::string>>& TokenPatternList() {
  static const std::vector<std::pair<std::string, std::string>> list = {
      {kYear4Reg, "YEAR_4_REG"},   {kYear2Reg, "YEAR_2_REG"},   {kMonthDReg, "MONTH_D_REG"},
      {kMonthD2Reg, "MONTH_D_2_REG"}, {kMonthWReg, "MONTH_W_REG"}, {kDayReg, "DAY_REG"},
      {kDay2Reg, "DAY_2_REG"},     {kHourReg, "HOUR_REG"},     {kMinuteReg, "MINUTE_REG"},
      {kSecondReg, "SECOND_REG"},  {"(\\d{3})", "F3_REG"},     {"(\\d{6})", "F6_REG"},
      {"(\\d{7})", "F7_REG"},      {"(\\d{9})", "F9_REG"},
  };
  return list;
}

std::string BuildDetectionPattern(const std::string& formatWord) {
  const auto& fixed = FixedEntries();
  const auto it = fixed.find(formatWord);
  // Fixed words return their pattern verbatim; every other word becomes "^" plus its pieces plus
  // "$".
  if (it != fixed.end()) return it->second.Pattern;
  std::string pattern = "^";
  WalkWord(formatWord, [&](const std::string& piece, std::vector<R>) { pattern += piece; });
  return pattern + "$";
}

std::vector<TDatePartRole> DatePartRoles(const std::string& formatWord) {
  const auto& fixed = FixedEntries();
  const auto it = fixed.find(formatWord);
  if (it != fixed.end()) return it->second.Roles;
  std::vector<R> roles;
  // Pieces without a group add no role, so the roles follow the groups one to one.
  WalkWord(formatWord, [&](const std::string&, std::vector<R> r) { roles.insert(roles.end(), r.begin(), r.end()); });
  return roles;
}

const std::vector<TDetectionEntry>& TDateFormatDetector::Table() {
  // A function-local static: it is built on the first call, and if BuildTable throws, the next
  // call tries the build again.
  static const std::vector<TDetectionEntry> table = BuildTable();
  return table;
}

const TDetectionEntry* TDateFormatDetector::EntryOf(const std::string& formatWord) {
  // emplace keeps the first index if a word appears twice in the table.
  static const std::unordered_map<std::string, std::size_t> index = [] {
    std::unordered_map<std::string, std::size_t> m;
    const auto& t = Table();
    for (std::size_t i = 0; i < t.size(); ++i) m.emplace(t[i].Format, i);
    return m;
  }();
  const auto it = index.find(formatWord);
  return it == index.end() ? nullptr : &Table()[it->second];
}

TDateFormatDetector::TDateFormatDetector() {
  // Each detector copies the pairs as (pattern, word).
  for (const auto& e : Table()) Formats_.emplace_back(e.Pattern, e.Format);
}

std::string StripQuotes(const std::string& text, char quote) {
  // Strips only when both ends are the quote, so "\"\"" becomes empty and a single quote character
  // is kept.
  if (text.size() >= 2 && text.front() == quote && text.back() == quote) return text.substr(1, text.size() - 2);
  return text;
}

std::string PrepareDetectionText(const std::string& text) {
  // Double quotes are stripped before single ones, so '"x"' loses only its single quotes while
  // "'x'" loses both pairs.
  return StripQuotes(StripQuotes(UpperCase(Trim(text)), '"'), '\'');
}

std::string TDateFormatDetector::Detect(const std::string& text) const {
  const std::string prepared = PrepareDetectionText(text);
  // The scan is linear; the first match wins even when a later word also fits.
  for (const auto& e : Table())
    if (e.Regex.IsMatch(prepared)) return e.Format;
  return kCannotDetect;
}

}  // namespace qv
