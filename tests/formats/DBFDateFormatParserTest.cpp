/*
 * Checks TDBFDateFormatParser, whose ConvertValue rewrites a value given with its format word, and
 * the TDateLocaleTranslator it builds from the regional settings. Conversion reorders
 * two-digit-year dates to put the year first and drops fractions and time-zone parts. It
 * translates local month names and AM/PM designators. The parser remembers each format that needed
 * translation until Detect or ClearLearned empties the lists. Check runs a table of cases, tracing
 * each one by its value and format.
 */
#include <gtest/gtest.h>

#include "formats/DBFDateFormatParser.h"
#include "FormatTestSupport.h"

using namespace qv;

using DBFDateFormatParser = qv::test::RegionalTest;

namespace {
struct Case {
  const char* Text;
  const char* Format;
  const char* Expected;
};

// SCOPED_TRACE tags any failure with the text and format of the case that produced it.
void Check(TDBFDateFormatParser& p, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(std::string(c->Text) + " as " + c->Format);
    EXPECT_EQ(p.ConvertValue(c->Text, c->Format), c->Expected);
  }
}
}  // namespace

TEST_F(DBFDateFormatParser, NormalizesEverySupportedFormat) {
  // A value whose length does not fit its word comes back unchanged, such as 7 digits for yyyymmdd
  // or single-digit parts for dd-mm-yy. yyyymm gains a first day, and dd/mm/yy, dd.mm.yy and
  // dd-mm-yy values come out as yy-mm-dd.
  const Case cases[] = {
      {"2020.01.02", "yyyy.mm.dd", "2020-01-02"},
      {"02.01.2020", "dd.mm.yyyy", "02-01-2020"},
      {"20200102", "yyyymmdd", "2020-01-02"},
      {"2020010", "yyyymmdd", "2020010"},  // 7 characters: unchanged
      {"202001", "yyyymm", "2020-01-01"},
      {"200102", "yymmdd", "20-01-02"},
      {"20010", "yymmdd", "20010"},
      {"02/01/20", "dd/mm/yy", "20-01-02"},
      {"02.01.20", "dd.mm.yy", "20-01-02"},
      {"02-01-20", "dd-mm-yy", "20-01-02"},
      {"2-1-20", "dd-mm-yy", "2-1-20"},
      {"20.01.02", "yy.mm.dd", "20-01-02"},
      {"20/01/02", "yy/mm/dd", "20-01-02"},
      {"02 Jan 20", "dd mon yy", "20 jan 02"},
      {"Jan 02, 20", "mon dd, yy", "20 jan 02"},
      {"2020-01-02T10:11:12.345", "yyyy-mm-ddThh24:mi:ss.fff", "2020-01-02 10:11:12"},
      {"01.02.2020 10.11.12", "mm.dd.yyyy hh24.mi.ss", "01/02/2020 10:11:12"},
      {"02.01.2020 10:11:12", "dd.mm.yyyy hh24:mi:ss", "2020-01-02 10:11:12"},
      {"02.01.2020. 10:11:12", "dd.mm.yyyy. hh24:mi:ss", "2020-01-02 10:11:12"},
      {"02.01.2020.", "dd.mm.yyyy.", "2020-01-02"},
      {"20200102 10:11:12", "yyyymmdd hh24:mi:ss", "2020-01-02 10:11:12"},
      {"2020_01_02_10:11:12", "yyyy_mm_dd_hh24:mi:ss", "2020-01-02 10:11:12"},
      {"2020-01-02-10.11.12.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-02 10.11.12"},
      {"2020-01-02 10.11.12.34", "yyyy-mm-dd hh24.mi.ss.ff", "2020-01-02 10.11.12"},
      {"2020.01.02 10:11:12.345", "yyyy.mm.dd hh24:mi:ss.fff", "2020-01-02 10:11:12"},
      {"20200102101112", "yyyymmddhh24miss", "2020-01-02 10:11:12"},
      {"2020:01:02", "yyyy:mm:dd", "2020-01-02"},
      {"2020:01:02 10:11:12", "yyyy:mm:dd hh24:mi:ss", "2020-01-02 10:11:12"},
      {"2020:01:02 10:11:12+08:00", "yyyy:mm:dd hh24:mi:ssTZR", "2020-01-02 10:11:12"},
      {"Thu Jan 02 10:11:12 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "jan 02  2020 10:11:12"},
      {"Tue Jan 07 10:11:12 +0800 2020", "dy mon dd hh24:mi:ss TZR yyyy", "jan 07  2020 10:11:12"},
  };
  TDBFDateFormatParser p;
  Check(p, std::begin(cases), std::end(cases));
}

TEST_F(DBFDateFormatParser, CleansUnsupportedFormats) {
  // Time-zone text is removed, but a blank before it can stay: the word with a blank before TZR
  // leaves a trailing blank, the one without does not. Z and z are both dropped, ISODate(...) is
  // unwrapped, and a designator or UTC after the time is kept.
  const Case cases[] = {
      {"2020-01-02 10:11:12", "yyyy-mm-dd hh24:mi:ss", "2020-01-02 10:11:12"},
      {"2020-01-02 10:11:12.345", "yyyy-mm-dd hh24:mi:ss.fff", "2020-01-02 10:11:12"},
      {"2020-01-02 10:11:12.1234567 +08:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2020-01-02 10:11:12 "},
      {"2020-01-02 10:11:12.123456+08:00", "yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2020-01-02 10:11:12"},
      {"2020-01-02 10:11:12-5", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-02 10:11:12"},
      {"2020-01-02T10:11:12Z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-02 10:11:12"},
      {"2020-01-02t10:11:12z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-02 10:11:12"},
      {"2020-01-02T10:11:12.345Z", "yyyy-mm-ddThh24:mi:ss.fffZ", "2020-01-02 10:11:12"},
      {"2020-01-02T10:11:12.345+08:00", "yyyy-mm-ddThh24:mi:ss.fffTZR", "2020-01-02 10:11:12"},
      {"2020-01-02 10:11:12Z", "yyyy-mm-dd hh24:mi:ssZ", "2020-01-02 10:11:12"},
      {"ISODate(\"2020-01-02T10:11:12.345Z\")", "ISODate", "2020-01-02 10:11:12"},
      {"ISODate(\"2020-01-02T10:11:12Z\")", "ISODate", "2020-01-02 10:11:12"},  // the seconds stay
      {"isodate(\"2020-01-02T10:11:12+08:00\")", "ISODate", "2020-01-02 10:11:12"},
      {"ISODate(\"2020-01-02\")", "ISODate", "2020-01-02"},
      {"Thu, 02 Jan 2020", "dy, dd mon yyyy", "02 jan 2020"},
      {"Thu, 02 Jan 2020 10:11:12 +0000", "dy, dd mon yyyy hh24:mi:ss TZR", "02 jan 2020 10:11:12"},
      {"Thu Jan 02 2020 10:11:12 GMT+0800", "dy mon dd yyyy hh24:mi:ss GMTTZR", "jan 02 2020 10:11:12"},
      {"10/Oct/2000:13:55:36 -0700", "dd/mon/yyyy:hh24:mi:ss TZR", "10/oct/2000:13:55:36 "},
      {"02 OCT 2020", "dd mon yyyy", "02 OCT 2020"},  // a capital T inside a word stays
      {"Jan 02 2020 10:11:12:345PM", "mon dd yyyy hh:mi:ss:fffAM", "jan 02 2020 10:11:12PM"},
      {"10:11:12:345", "hh24:mi:ss:fff", "10:11:12"},
      {"2020-01-02 10:11:12.5 PM", "yyyy-mm-dd hh24:mi:ss.f", "2020-01-02 10:11:12 PM"},
      {"2020-01-02 10:11:12 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-02 10:11:12 UTC"},
      {"", "yyyymmdd", ""},
  };
  TDBFDateFormatParser p;
  Check(p, std::begin(cases), std::end(cases));
}

TEST_F(DBFDateFormatParser, RegionalMonthsAndDesignatorsAreTranslatedAndLearned) {
  // German settings make Okt and Mai local month names. The first translated value records its
  // format, and a second value with the same format adds nothing.
  SetRegionalSettings(qv::test::GermanSettings());
  TDBFDateFormatParser p;
  EXPECT_EQ(p.ConvertValue("02 Okt 2020", "dd mon yyyy"), "02 oct 2020");
  EXPECT_EQ(p.MonthWordFormats(), std::vector<std::string>{"dd mon yyyy"});
  EXPECT_EQ(p.ConvertValue("02 Mai 2020", "dd mon yyyy"), "02 may 2020");
  EXPECT_EQ(p.MonthWordFormats().size(), 1u);  // added once
  // The designators are translated to PM and AM, and their format is recorded once for both.
  EXPECT_EQ(p.ConvertValue("01/02/2020 03:04:05 nachm.", "mm/dd/yyyy hh:mi:ss AM"), "01/02/2020 03:04:05 PM");
  EXPECT_EQ(p.ConvertValue("01/02/2020 03:04:05 vorm.", "mm/dd/yyyy hh:mi:ss AM"), "01/02/2020 03:04:05 AM");
  EXPECT_EQ(p.AmPmFormats(), std::vector<std::string>{"mm/dd/yyyy hh:mi:ss AM"});
  // Detection forgets what was learned.
  p.Detect("2020-01-02");
  EXPECT_TRUE(p.MonthWordFormats().empty());
  EXPECT_TRUE(p.AmPmFormats().empty());
  // Emptying the lists does not stop translation: the local month still becomes an English word,
  // and the two-digit year moves to the front.
  EXPECT_EQ(p.ConvertValue("02 M\xC3\xA4r 20", "dd mon yy"), "20 mar 02");
  p.ClearLearned();
  EXPECT_TRUE(p.MonthWordFormats().empty());
}

TEST_F(DBFDateFormatParser, TranslatorReadsTheRegionalSettingsOnce) {
  SetRegionalSettings(qv::test::GermanSettings());
  TDBFDateFormatParser p;
  // The settings are reset after the parser is built, yet the translator still holds the German
  // names, so it took them at construction.
  ResetRegionalSettings();
  const auto& t = p.Translator();
  EXPECT_EQ(t.AmPmDesignators, (std::vector<std::string>{"vorm.", "nachm."}));
  // The month arrays are indexed from 0, so 9 is the tenth month and 11 the twelfth.
  EXPECT_EQ(t.LocalMonthNames[9], "Okt");
  EXPECT_EQ(t.EnglishMonthNames[11], "dec");
  EXPECT_TRUE(t.HasLocalMonth("3 Dez"));
  EXPECT_FALSE(t.HasLocalMonth("3 dez"));  // case-sensitive
  // Only the first occurrence of a month name is translated; TranslateAmPm likewise replaces the
  // first of each designator and leaves the second vorm. alone.
  EXPECT_EQ(t.TranslateMonths("Mai Mai"), "may Mai");
  // MonthToNumber accepts both the local name and an uppercase English one.
  EXPECT_EQ(t.MonthToNumber("Dez"), "12");
  EXPECT_EQ(t.MonthToNumber("DEC"), "12");
  EXPECT_TRUE(t.HasAmPm("3 nachm."));
  EXPECT_EQ(t.TranslateAmPm("vorm. nachm. vorm."), "AM PM vorm.");
  SetRegionalSettings([] {
    TFormatSettings s = qv::test::EnglishSettings();
    s.TimeAMString.clear();
    s.TimePMString.clear();
    return s;
  }());
  // Built after the designators were cleared, so both are empty strings.
  TDateLocaleTranslator empty;
  EXPECT_FALSE(empty.HasAmPm("10:11"));  // an empty designator is never found
  EXPECT_EQ(empty.TranslateAmPm("10:11"), "10:11");
}
