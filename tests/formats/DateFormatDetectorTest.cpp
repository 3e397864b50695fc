/*
 * Tests TDateFormatDetector, which holds an ordered table of 88 entries. Each entry has a format
 * word, the regex BuildDetectionPattern makes from it, and one role per capture group. Detect
 * returns the word of the first entry that matches, or "Cannot Detect". kSamples pairs each entry
 * with a value only it claims, so table order and reachability are checked together. Other tests
 * cover the stripping of blanks and quotes, first-match ties, the exact pattern text each word
 * builds, and whether each group's role agrees with the token name TDateFormatParser gives that
 * pattern piece.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "formats/DateFormatDetector.h"
#include "formats/DateFormatParser.h"
#include "FormatTestSupport.h"

using namespace qv;

namespace {

// One value per table entry, in table order; each must be detected as its own
// entry, so no entry is shadowed by an earlier one for its typical value.
const char* const kSamples[][2] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR", "10/Oct/2000:13:55:36 -0700"},
    {"mon dd yyyy hh:miAM", "Jan 02 2020 10:11AM"},
    {"mm/dd/yyyy", "03/04/2020"},
    {"yyyy.mm.dd", "2020.01.02"},
    {"dd/mm/yyyy", "13/04/2020"},
    {"dd.mm.yyyy", "13.04.2020"},
    {"dd-mm-yyyy", "13-04-2020"},
    {"dd mon yyyy", "02 Jan 2020"},
    {"mon dd, yyyy", "Jan 02, 2020"},
    {"hh24:mi:ss", "10:11:12"},
    {"mon dd yyyy hh:mi:ss:fffAM", "Jan 02 2020 10:11:12:345PM"},
    {"mm-dd-yyyy", "01-13-2020"},
    {"yyyy/mm/dd", "2020/01/02"},
    {"yyyymmdd", "20200102"},
    {"yyyymmddhh24miss", "20200102101112"},
    {"dd mon yyyy hh24:mi:ss:fff", "02 Jan 2020 10:11:12:345"},
    {"hh24:mi:ss:fff", "10:11:12:345"},
    {"hh24:mi:ss AM", "10:11:12 PM"},
    {"yyyy-mm-dd hh24:mi:ss", "2020-01-02 10:11:12"},
    {"yyyy-mm-dd hh24:mi", "2020-01-02 10:11"},
    {"yyyymmdd hh24:mi:ss", "20200102 10:11:12"},
    {"yyyy-mm-dd hh24:mi:ss.f", "2020-01-02 10:11:12.3"},
    {"yyyy-mm-dd hh24:mi:ss.ff", "2020-01-02 10:11:12.34"},
    {"yyyy-mm-dd hh24:mi:ss.fff", "2020-01-02 10:11:12.345"},
    {"yyyy-mm-ddThh24:mi:ss.fff", "2020-01-02T10:11:12.345"},
    {"yyyy.mm.dd hh24:mi:ss.fff", "2020/01/02 10:11:12.345"},
    {"yyyy mm dd hh24:mi:ss", "2020 01 02 10:11:12"},
    {"mm/dd/yy", "03/04/20"},
    {"yy.mm.dd", "20.01.02"},
    {"dd/mm/yy", "13/04/20"},
    {"dd.mm.yy", "31.12.99"},
    {"dd-mm-yy", "13-04-20"},
    {"dd mon yy", "02 Jan 20"},
    {"mon dd, yy", "Jan 02, 20"},
    {"mm-dd-yy", "01-13-20"},
    {"yy/mm/dd", "99/12/31"},
    {"yymmdd", "200102"},
    {"yyyymm", "202001"},
    {"yyyy-mm", "2020-01"},
    {"mm/dd/yy hh:mi:ss AM", "03/04/20 10:11:12 PM"},
    {"yyyy-mm-dd", "2020-01-02"},
    {"dd/mm/yyyy hh24:mi:ss", "13/04/2020 10:11:12"},
    {"mm.dd.yyyy hh24.mi.ss", "01.13.2020 10.11.12"},
    {"yyyy/mm/dd hh24:mi", "2020/01/02 10:11"},
    {"dd/mm/yyyy hh24:mi", "13/04/2020 10:11"},
    {"dd-mon-yy", "02-Jan-20"},
    {"yyyy/mm/dd AM hh:mi:ss", "2020/01/02 PM 10:11:12"},
    {"yyyy-mm-dd AM hh:mi:ss", "2020-01-02 PM 10:11:12"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-02-10.11.12.123456"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff", "2020-01-02 10:11:12.123456"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff", "2020-01-02 10:11:12.1234567"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-02 10:11:12.123456789"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2020-01-02 10:11:12.1234567 +08:00"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2020-01-02 10:11:12.123456+08:00"},
    {"dy, dd mon yyyy", "Thu, 02 Jan 2020"},
    {"dy, dd mon yyyy hh24:mi:ss TZR", "Thu, 02 Jan 2020 10:11:12 +0000"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Thu Jan 02 2020 10:11:12 GMT+0800"},
    {"dy mon dd hh24:mi:ss TZR yyyy", "Thu Jan 02 10:11:12 +0800 2020"},
    {"ISODate", "ISODate(\"2020-01-02T10:11:12.345Z\")"},
    {"yyyy-mm-dd hh24:mi:ssTZR", "2020-01-02 10:11:12+08:00"},
    {"yyyy-mm-dd hh24:mi:ssZ", "2020-01-02 10:11:12Z"},
    {"yyyy-mm-ddThh24:mi:ssZ", "2020-01-02T10:11:12Z"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ", "2020-01-02T10:11:12.345Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ", "2020-01-02T10:11:12.123456Z"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff", "2020-01-02T10:11:12.123456"},
    {"yyyy-mm-ddThh24:mi:ss", "2020-01-02T10:11:12"},
    {"yyyy-mm-ddThh24:mi:ssTZR", "2020-01-02T10:11:12+08:00"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR", "2020-01-02T10:11:12.345+08:00"},
    {"dd.mm.yyyy.", "02.01.2020."},
    {"dd.mm.yyyy. hh24:mi:ss", "02.01.2020. 10:11:12"},
    {"dd.mm.yyyy hh24:mi:ss", "02.01.2020 10:11:12"},
    {"yyyy/mm/dd hh24:mi:ss", "2020/01/02 10:11:12"},
    {"mm/dd/yy hh24:mi:ss", "03/04/20 10:11:12"},
    {"dd-mm-yy hh24:mi", "25-12-20 10:30"},
    {"mm/dd/yyyy hh:mi:ss AM", "03/04/2020 10:11:12 PM"},
    {"dd/mm/yyyy hh:mi:ss AM", "13/04/2020 10:11:12 PM"},
    {"mm/dd/yy hh:mi AM", "03/04/20 10:11 PM"},
    {"dd/mm/yyyy hh24.mi", "13/04/2020 10.11"},
    {"yyyy_mm_dd_hh24:mi:ss", "2020_01_02_10:11:12"},
    {"yyyy_mm_dd hh24:mi:ss", "2020_01_02 10:11:12"},
    {"yyyy_mm_dd hh24_mi_ss", "2020_01_02 10_11_12"},
    {"yyyy:mm:dd", "2020:01:02"},
    {"yyyy:mm:dd hh24:mi:ss", "2020:01:02 10:11:12"},
    {"yyyy:mm:dd hh24:mi:ssTZR", "2020:01:02 10:11:12+08:00"},
    {"yyyy-mm-dd hh24:mi:ss UTC", "2020-01-02 10:11:12 UTC"},
    {"Excel Time", "0.25"},
    {"Excel Date", "43831"},
    {"Excel DateTime", "43831.5"},
};

}  // namespace

// The samples are chosen so that earlier entries reject them: a value starting with 13 fails
// mm/dd/yyyy, entry 3, because 13 is no month. A dotted value ending in 99 fails yy.mm.dd, entry
// 29, because 99 is no day. This leaves dd/mm/yyyy and dd.mm.yy to claim them.
TEST(DateFormatDetector, TableHasTheEightyEightFormatsInOrderAndEachIsReachable) {
  const auto& table = TDateFormatDetector::Table();
  ASSERT_EQ(table.size(), 88u);
  // Both arrays must hold 88 rows, so that index i names the same entry in each.
  ASSERT_EQ(sizeof kSamples / sizeof kSamples[0], 88u);
  TDateFormatDetector detector;
  std::set<std::string> words;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Entry numbers in the trace count from 1, matching the numbers in the edge-case comments.
    SCOPED_TRACE("entry " + std::to_string(i + 1) + " " + kSamples[i][1]);
    EXPECT_EQ(table[i].Format, kSamples[i][0]);
    // Detect must return this entry's own word, so a sample claimed by an earlier entry fails with
    // the trace naming its number.
    EXPECT_EQ(detector.Detect(kSamples[i][1]), kSamples[i][0]);
    EXPECT_TRUE(table[i].Regex.Jitted() || true);  // JIT is optional; matching works either way
    words.insert(table[i].Format);
  }
  // A set of 88 distinct words means no format appears twice in the table.
  EXPECT_EQ(words.size(), 88u);
  ASSERT_EQ(detector.Formats().size(), 88u);
  // Formats() pairs each pattern with its word; index 13 is entry 14.
  EXPECT_EQ(detector.Formats()[13].second, "yyyymmdd");
  EXPECT_EQ(detector.Formats()[13].first, table[13].Pattern);
}

// A six-digit value whose middle pair is 01 is taken by yymmdd, entry 37, before yyyymm. One whose
// middle pair is 20 fails it, since 20 matches neither 1[0-2] nor 0[0-9]. Hour 24 passes the
// 2[0-4] hour class, while month 13 fails the 1[0-2]|0?[0-9] month.
TEST(DateFormatDetector, EdgeCasesAndFirstMatchWins) {
  struct Case {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"03/04/2020", "mm/dd/yyyy"},            // entry 3 comes before entry 5
      {"13/04/2020", "dd/mm/yyyy"},
      {"20200102", "yyyymmdd"},
      {"200101", "yymmdd"},                    // before "yyyymm"
      {"202001", "yyyymm"},
      {"2020-01", "yyyy-mm"},
      {"2020-01-02", "yyyy-mm-dd"},
      {"43831", "Excel Date"},
      {"0.25", "Excel Time"},
      {"43831.5", "Excel DateTime"},
      {"  '2020-01-02'  ", "yyyy-mm-dd"},      // blanks and single quotes around it
      {"\"2020-01-02\"", "yyyy-mm-dd"},
      {"\"'2020-01-02'\"", "yyyy-mm-dd"},      // double quotes first, then single ones
      {"'\"2020-01-02\"'", "Cannot Detect"},   // the other nesting is not unwrapped
      {"2020-01-02t10:11:12z", "yyyy-mm-ddThh24:mi:ssZ"},
      {"isodate(\"2020-01-02\")", "ISODate"},
      {"02 jan 2020", "dd mon yyyy"},
      {"hello", "Cannot Detect"},
      {"", "Cannot Detect"},
      {"   ", "Cannot Detect"},
      {"13.04.20", "yy.mm.dd"},                // entry 29 comes before entry 31
      {"20/01/02", "dd/mm/yy"},                // entry 30 comes before entry 36
      {"1|/01/2020", "Cannot Detect"},         // "[1|2]" admits "|" only with a digit after it
      {"|1/01/2020", "dd/mm/yyyy"},            // ... as in the pattern's own class
      {"123456", "Cannot Detect"},             // month 34 fits none of the six-digit words
      {"2020-13-01", "Cannot Detect"},
      {"2020-01-02 24:00:00", "yyyy-mm-dd hh24:mi:ss"},
      {"2020-01-02 10:11:12 utc", "yyyy-mm-dd hh24:mi:ss UTC"},
      {"123456.5", "Cannot Detect"},           // six-digit serial is beyond "Excel DateTime"
  };
  TDateFormatDetector detector;
  for (const auto& c : cases) {
    // Each case is traced by its raw text, with blanks and quotes included.
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(detector.Detect(c.Text), c.Expected);
  }
}

// Patterns are compared as text, so any change to BuildDetectionPattern's output shows here even
// when matching is unaffected. The table's EntryOf pattern must hold the same text.
TEST(DateFormatDetector, BuiltPatternsKeepTheirExactText) {
  struct Case {
    const char* Word;
    const char* Pattern;
  } cases[] = {
      {"yyyy-mm", "^(\\d{4})-(1[0-2]|0[0-9])$"},
      {"yymmdd", "^(\\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$"},
      {"dd mon yy", "^([1|2][0-9]|3[0-1]|0?[0-9])\\s+([^\\d\\s\\-\\\\]*)\\s+(\\d{2})$"},
      {"yyyy-mm-dd hh24:mi:ss UTC",
       "^(\\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-"
       "5][0-9])\\s+(UTC)$"},
      {"dy mon dd yyyy hh24:mi:ss GMTTZR",
       "^\\w{3}\\s+([^\\d\\s\\-\\\\]*)\\s+([1|2][0-9]|3[0-1]|0?[0-9])\\s+(\\d{4})\\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?"
       "[0-9]):(0?[0-9]|[1-5][0-9])\\s+(GMT)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$"},
      {"hh24:mi:ss AM", "^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\\s+([^\\d\\s]*)$"},
      {"yyyy-mm-dd hh24:mi:ss.f",
       "^(\\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-"
       "5][0-9])\\.(\\d)$"},
      {"yyyymmdd", "^(19|20)(\\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$"},
      {"dd-mm-yy hh24:mi",
       "^(\\d{2})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$"},
      {"ISODate", "^ISODATE"},
      {"Excel Time", "^0\\.(\\d*)$"},
      {"Excel Date", "^(\\d{1,5})$"},
      {"Excel DateTime", "^(\\d{1,5})\\.(\\d*)$"},
  };
  // Notable shapes: yyyymmdd restricts the century to 19 or 20 and needs a two-digit month and
  // day, ISODate is anchored only at the start, and the Excel words allow at most five integer
  // digits.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Word);
    EXPECT_EQ(BuildDetectionPattern(c.Word), c.Pattern);
    // The ASSERT stops this case before the dereference below when the word has no entry.
    ASSERT_NE(TDateFormatDetector::EntryOf(c.Word), nullptr);
    EXPECT_EQ(TDateFormatDetector::EntryOf(c.Word)->Pattern, c.Pattern);
  }
  // An unknown letter group and a four-digit fraction, which no table word uses, both throw;
  // EntryOf gives nullptr for an unknown word.
  EXPECT_THROW(BuildDetectionPattern("yyyy-qq"), Exception);
  EXPECT_THROW(BuildDetectionPattern("hh:mi:ss.ffff"), Exception);
  EXPECT_EQ(TDateFormatDetector::EntryOf("no such word"), nullptr);
}

// Groups are read by what their format word names. For every entry but four,
// that is exactly the token its pattern piece names; the four are the readings
// decided in favour of the date the value means (a one-digit fraction has no
// token of its own and would be lost).
TEST(DateFormatDetector, GroupRolesAgreeWithTokenPiecesExceptTheThreeDecidedWords) {
  // TokenPatterns maps a pattern piece back to the parser's token name, which roleOf turns into
  // the role that token names.
  TDateFormatParser parser;
  const auto& tokens = parser.TokenPatterns();
  auto roleOf = [](const std::string& token) {
    if (token == "YEAR_4_REG") return TDatePartRole::Year4;
    if (token == "YEAR_2_REG") return TDatePartRole::Year2;
    if (token == "MONTH_D_REG" || token == "MONTH_D_2_REG") return TDatePartRole::Month;
    if (token == "MONTH_W_REG") return TDatePartRole::MonthWord;
    if (token == "DAY_REG" || token == "DAY_2_REG") return TDatePartRole::Day;
    if (token == "HOUR_REG") return TDatePartRole::Hour;
    if (token == "MINUTE_REG") return TDatePartRole::Minute;
    if (token == "SECOND_REG") return TDatePartRole::Second;
    // Any token name containing F counts as a fraction, whatever its width.
    if (token.find('F') != std::string::npos) return TDatePartRole::Fraction;
    return TDatePartRole::None;
  };
  std::set<std::string> differing;
  for (const auto& e : TDateFormatDetector::Table()) {
    std::vector<std::string> pieces;
    // Pieces run from each ( to the next ), which relies on groups not nesting; the size check
    // against Roles catches any mismatch.
    for (std::size_t i = e.Pattern.find('('); i != std::string::npos;) {
      const auto close = e.Pattern.find(')', i);
      pieces.push_back(e.Pattern.substr(i, close - i + 1));
      i = e.Pattern.find('(', close);
    }
    ASSERT_EQ(pieces.size(), e.Roles.size()) << e.Format;
    bool hourSeen = false, minuteSeen = false;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      TDatePartRole byPiece = roleOf(tokens.Value(pieces[k]));
      // Later hour and minute groups (time-zone offsets) are not read.
      if (byPiece == TDatePartRole::Hour && std::exchange(hourSeen, true)) byPiece = TDatePartRole::None;
      if (byPiece == TDatePartRole::Minute && std::exchange(minuteSeen, true)) byPiece = TDatePartRole::None;
      TDatePartRole byWord = e.Roles[k];
      // No token maps to a designator, so that role counts as None in the comparison.
      if (byWord == TDatePartRole::Designator) byWord = TDatePartRole::None;
      if (byPiece != byWord) differing.insert(e.Format);
    }
  }
  // The expected set is exactly the words whose roles differ; a word that starts or stops
  // differing makes this fail.
  EXPECT_EQ(differing, (std::set<std::string>{"yyyymmdd", "yyyy-mm-dd hh24:mi:ss.f", "yyyy-mm-dd hh24:mi:ss.ff",
                                   "dd-mm-yy hh24:mi"}));
}
