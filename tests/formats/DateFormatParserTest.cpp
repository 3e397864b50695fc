/*
 * Checks the date format parsers against fixed expectations: the built-in pattern and format
 * lists, column detection, value conversion, and ParseDateTime reading text by a format word.
 * TDBFDateFormatParser differs from the plain TDateFormatParser in showing several format words
 * under a display form (hh24 as hh, fff as nnn) and in rewriting values to ISO form. Each test
 * starts from the English regional settings that RegionalTest installs in SetUp and resets in
 * TearDown, so tests that switch to German settings cannot affect the others. Results of type
 * TDateTime are compared as text through Stamp, which prints them down to milliseconds.
 */
#include <gtest/gtest.h>

#include "base/RttiUtil.h"
#include "formats/ConvertFormatClasses.h"
#include "formats/DBFDateFormatParser.h"
#include "formats/DateFormatMatcher.h"
#include "formats/DateFormatParser.h"
#include "FormatTestSupport.h"

using namespace qv;
using qv::test::Stamp;

using DateFormatParser = qv::test::RegionalTest;

namespace qv {
// Fits the parser naming but is no parser.
class TProbeDateFormatParser : public TObject {};
}  // namespace qv

TEST_F(DateFormatParser, ListsAreBuiltInTheirFixedOrder) {
  TDateFormatParser plain;
  // The token list maps each regex group to its token name, so Value looks a token up by its regex
  // text.
  EXPECT_EQ(plain.TokenPatterns().Count(), 14u);
  EXPECT_EQ(plain.TokenPatterns().Value("(\\d{2})"), "YEAR_2_REG");
  EXPECT_EQ(plain.TokenPatterns().Value("(1[0-2]|0[0-9])"), "MONTH_D_2_REG");
  EXPECT_EQ(plain.TokenPatterns().Value("(\\d{9})"), "F9_REG");
  // Each of the 88 format words maps to an anchored regex built from the token groups, as the
  // yyyy-mm entry shows.
  EXPECT_EQ(plain.FormatPatterns().Count(), 88u);
  EXPECT_EQ(plain.FormatPatterns().Value("yyyy-mm"), "^(\\d{4})-(1[0-2]|0[0-9])$");
  // Only the DBF parser limits what it supports; the plain parser's list stays empty.
  EXPECT_TRUE(plain.SupportedFormats().empty());
  // The offered list is the 88 format words plus the "Auto Detect" entry at index 0, which gives
  // 89.
  ASSERT_EQ(plain.OfferedFormats().size(), 89u);
  EXPECT_EQ(plain.OfferedFormats()[0], "Auto Detect");
  EXPECT_EQ(plain.OfferedFormats()[1], "dd/mon/yyyy:hh24:mi:ss TZR");
  EXPECT_EQ(plain.OfferedFormats()[2], "mon dd yyyy hh:miAM");
  EXPECT_EQ(plain.OfferedFormats()[88], "Excel DateTime");
  EXPECT_EQ(plain.DefaultFormat(), "yyyy-mm-dd hh24:mi:ss");

  // The DBF parser offers the same number of entries, but with display forms in place of the
  // format words they stand for.
  TDBFDateFormatParser dbf;
  ASSERT_EQ(dbf.OfferedFormats().size(), 89u);
  EXPECT_EQ(dbf.OfferedFormats()[1], "dd/mon/yyyy:hh:mi:ss TZR");
  EXPECT_EQ(dbf.OfferedFormats()[24], "yyyy-mm-dd hh:mi:ss.nnn");
  // DisplayForm and DisplayFormats translate in opposite directions, so a display form and its
  // format word must round-trip.
  EXPECT_EQ(dbf.DisplayForm("yyyy-mm-dd hh24:mi:ss.fff"), "yyyy-mm-dd hh:mi:ss.nnn");
  EXPECT_EQ(dbf.DisplayFormats().Value("yyyy-mm-dd hh:mi:ss.nnn"), "yyyy-mm-dd hh24:mi:ss.fff");
  EXPECT_EQ(dbf.DefaultFormat(), "yyyy-mm-dd hh:mi:ss");
  EXPECT_EQ(dbf.SupportedFormats().size(), 27u);
  EXPECT_EQ(dbf.SupportedFormats().front(), "yyyy.mm.dd");
  EXPECT_EQ(dbf.SupportedFormats().back(), "dy mon dd hh24:mi:ss TZR yyyy");
}

// DetectDisplay returns the display form of the detected format, or the DBF default display form
// when no format fits.
TEST_F(DateFormatParser, DetectDisplayFallsBackToTheDefault) {
  TDBFDateFormatParser dbf;
  EXPECT_EQ(dbf.DetectDisplay("2020-01-02 10:11:12.345"), "yyyy-mm-dd hh:mi:ss.nnn");
  EXPECT_EQ(dbf.DetectDisplay("hello"), "yyyy-mm-dd hh:mi:ss");
}

// DetectColumnRaw reports "Cannot Detect" when the deciding value fits no format, and DetectColumn
// replaces that result with DefaultFormat.
TEST_F(DateFormatParser, ColumnDetection) {
  TDateFormatParser p;
  TDBFDateFormatParser dbf;
  const TSampleRows lastDecides = {{"a", "2020-01-02"}, {"b", ""}, {"c", "hello"}};
  // The value in the last row is "hello", and it alone decides, so the earlier date does not
  // rescue the column.
  EXPECT_EQ(p.DetectColumnRaw(lastDecides, 1), "Cannot Detect");
  EXPECT_EQ(p.DetectColumn(lastDecides, 1), p.DefaultFormat());
  const TSampleRows onlyNa = {{"N/A"}, {"n/a"}};
  // Every value here has the N/A form, which DetectColumn passes over, so it falls back to the
  // default.
  EXPECT_EQ(p.DetectColumn(onlyNa, 0), p.DefaultFormat());
  EXPECT_EQ(p.DetectColumnRaw(onlyNa, 0), "Cannot Detect");
  const TSampleRows dates = {{"hello"}, {"2020-01-02 10:11:12.345"}, {""}, {"N/A"}};
  EXPECT_EQ(p.DetectColumnRaw(dates, 0), "Cannot Detect");  // "N/A" is a value here
  // Skipping "N/A" and the empty value leaves the timestamp as the last value, which decides;
  // under DBF the same format comes back as its display form.
  EXPECT_EQ(p.DetectColumn(dates, 0), "yyyy-mm-dd hh24:mi:ss.fff");
  EXPECT_EQ(dbf.DetectColumn(dates, 0), "yyyy-mm-dd hh:mi:ss.nnn");
  EXPECT_EQ(dbf.DetectColumn({{"2020-01-02 10:11:12"}}, 0), "yyyy-mm-dd hh:mi:ss");
  // No rows, or no such column in the first row.
  EXPECT_EQ(p.DetectColumnRaw({}, 0), "CANNOT DETECT");
  EXPECT_EQ(p.DetectColumn({{"x"}}, 3), p.DefaultFormat());
  // The first row alone decides whether the column exists, even though the second row holds a
  // date.
  EXPECT_EQ(p.DetectColumnRaw({{"x"}, {"a", "2020-01-02"}}, 1), "CANNOT DETECT");
  // Later rows that are shorter are passed over.
  EXPECT_EQ(p.DetectColumnRaw({{"x", "2020-01-02"}, {"y"}}, 1), "yyyy-mm-dd");
}

// A serial counts whole days, and its fraction is the time of day, so 43831.5 adds 0.5 × 24 h =
// 12:00 to 2020-01-01, and 0.75 gives 18:00.
TEST_F(DateFormatParser, ExcelSerialsWithPointSeparator) {
  TDateFormatParser p;
  struct Case {
    const char* Text;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"43831", "Excel Date", "2020-01-01"},
      {"43831.5", "Excel DateTime", "2020-01-01 12:00:00"},
      {"0.5", "Excel Time", "12:00:00"},
      {"0.75", "Excel Time", "18:00:00"},
      {"43831.999999999", "Excel DateTime", "2020-01-02 00:00:00"},  // rounds to the next midnight
      {"abc", "Excel Date", "00:00:00"},                            // unreadable counts as 0
      {"-1.25", "Excel DateTime", "06:00:00"},                      // below 1: its time of day
      {"2958465", "Excel Date", "9999-12-31"},
      {"", "Excel Date", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Rounding to whole seconds carries 43831.999999999 (0.999999999 × 86400 ≈ 86399.99991 s) up
    // to the next midnight, and 2958465 is accepted as 9999-12-31.
    EXPECT_EQ(p.ConvertValue(c.Text, c.Format), c.Expected);
  }
  // 3000000 lies past the last accepted serial, so the encode step raises EConvertError, and the
  // message prints the number in exponent form.
  try {
    p.ConvertValue("3000000", "Excel Date");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'3e+06' is not a valid date and time");
  }
}

TEST_F(DateFormatParser, ExcelSerialsWithCommaSeparator) {
  // Under German settings the comma is the decimal separator, so "43831,5" reads as day 43831 plus
  // a half day.
  SetRegionalSettings(qv::test::GermanSettings());
  TDateFormatParser p;
  EXPECT_EQ(p.ConvertValue("43831,5", "Excel DateTime"), "2020-01-01 12:00:00");
  // A detected serial is written with "."; it keeps its time of day.
  EXPECT_EQ(p.ConvertValue("43831.5", "Excel DateTime"), "2020-01-01 12:00:00");
  // 0.25 of a day is 6 h.
  EXPECT_EQ(p.ConvertValue("0,25", "Excel Time"), "06:00:00");
}

// After each call the parser holds the given format text (GivenFormat), the format word it used
// (Format) and the converted result (Value).
TEST_F(DateFormatParser, ConvertValueKeepsItsWork) {
  TDBFDateFormatParser p;
  // "detect per record" picks a format for this value alone, here yyyymmdd, and DBF writes the
  // date in ISO order.
  EXPECT_EQ(p.ConvertValue("20200102", "detect per record"), "2020-01-02");
  EXPECT_EQ(p.GivenFormat(), "detect per record");
  EXPECT_EQ(p.Format(), "yyyymmdd");
  EXPECT_EQ(p.Value(), "2020-01-02");
  // The detect keyword is matched without regard to case, and DBF output drops the fraction of a
  // second.
  EXPECT_EQ(p.ConvertValue("2020-01-02T10:11:12.345", "Detect Per Record"), "2020-01-02 10:11:12");
  // A display form stands for its format word.
  EXPECT_EQ(p.ConvertValue("2020.01.02 10:11:12.345", "yyyy.mm.dd hh:mi:ss.nnn"), "2020-01-02 10:11:12");
  // Format holds the format word, not the display form that was passed in.
  EXPECT_EQ(p.Format(), "yyyy.mm.dd hh24:mi:ss.fff");
  // A plain parser rewrites nothing but serials.
  TDateFormatParser plain;
  EXPECT_EQ(plain.ConvertValue("20200102", "yyyymmdd"), "20200102");
  // Serial numbers are converted by the plain parser even in detect mode: 43831 is 2020-01-01.
  EXPECT_EQ(plain.ConvertValue("43831", "detect per record"), "2020-01-01");
}

// A value that does not fit its format, or a format word the parser does not know, yields
// 1900-01-01 00:00:00 rather than an error; a time-only format keeps that same date.
TEST_F(DateFormatParser, ParseDateTime) {
  TDateFormatParser p;
  struct Case {
    const char* Text;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"01/02/2020 03:04:05 PM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 15:04:05.000"},
      {"20.01.02", "yy.mm.dd", "2020-01-02 00:00:00.000"},
      {"02 jan 2020", "dd mon yyyy", "2020-01-02 00:00:00.000"},
      {"02 Dec 2020", "dd mon yyyy", "2020-12-02 00:00:00.000"},
      {"not a date", "yyyy-mm-dd", "1900-01-01 00:00:00.000"},
      {"2020-01-02", "no such format", "1900-01-01 00:00:00.000"},
      {" 2020-01-02", "yyyy-mm-dd", "1900-01-01 00:00:00.000"},  // matched as it is
      {"2020-01-02t10:11:12z", "yyyy-mm-ddThh24:mi:ssZ", "1900-01-01 00:00:00.000"},
      {"2020-01-02 10:11:12", "yyyy-mm-dd hh24:mi:ss", "2020-01-02 10:11:12.000"},
      {"2020-1-2 3:4:5", "yyyy-mm-dd hh24:mi:ss", "2020-01-02 03:04:05.000"},
      {"202001", "yyyymm", "2020-01-01 00:00:00.000"},
      {"10:11:12", "hh24:mi:ss", "1900-01-01 10:11:12.000"},
      {"2020-01-02 10:11:12+08:30", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-02 10:11:12.000"},  // offset not read
      {"Thu, 02 Jan 2020 10:11:12 +0000", "dy, dd mon yyyy hh24:mi:ss TZR", "2020-01-02 10:11:12.000"},
      {"2020-01-02 10:11:12.345", "yyyy-mm-dd hh24:mi:ss.fff", "2020-01-02 10:11:12.345"},
      {"2020-01-02 10:11:12.5", "yyyy-mm-dd hh24:mi:ss.f", "2020-01-02 10:11:12.500"},  // tenths
      {"2020-01-02 10:11:12.999", "yyyy-mm-dd hh24:mi:ss.fff", "2020-01-02 10:11:12.999"},
      {"2020-01-02 10:11:12.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", "2020-01-02 10:11:12.123"},
      {"2020-01-02 10:11:12.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff", "2020-01-02 10:11:12.123"},
      {"2020-01-02 24:00:00", "yyyy-mm-dd hh24:mi:ss", "2020-01-03 00:00:00.000"},
      {"43831.5", "Excel DateTime", "2020-01-01 12:00:00.000"},
      {"43831", "Excel Date", "2020-01-01 00:00:00.000"},
      {"0.25", "Excel Time", "1899-12-30 06:00:00.000"},
      // The three readings decided by the format word:
      {"19991231", "yyyymmdd", "1999-12-31 00:00:00.000"},                           // century kept
      {"20200102", "yyyymmdd", "2020-01-02 00:00:00.000"},
      {"2020-01-02 10:11:12.34", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-02 10:11:12.340"},  // fraction, not year
      {"25-12-20 10:30", "dd-mm-yy hh24:mi", "2020-12-25 10:30:00.000"},             // day first
      // 12 o'clock with a designator:
      {"01/02/2020 12:30:00 PM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 12:30:00.000"},
      {"01/02/2020 12:30:00 AM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 00:30:00.000"},
      {"01/02/2020 11:30:00 am", "mm/dd/yyyy hh:mi:ss AM", "2020-01-02 11:30:00.000"},
      {"Jan 02 2020 12:05PM", "mon dd yyyy hh:miAM", "2020-01-02 12:05:00.000"},
      {"Jan 02 2020 01:05pm", "mon dd yyyy hh:miAM", "2020-01-02 13:05:00.000"},
      {"2020/01/02 PM 03:04:05", "yyyy/mm/dd AM hh:mi:ss", "2020-01-02 15:04:05.000"},
      // Month words beyond the three-letter form.
      {"02 February 2020", "dd mon yyyy", "2020-02-02 00:00:00.000"},
      // A display form is read as its format word.
      {"2020-01-02 10:11:12", "yyyy-mm-dd hh24:mi:ss", "2020-01-02 10:11:12.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " as " + c.Format);
    // The table shows that matching takes the text as given (a leading blank, or a lower-case t
    // and z, fails), that a time-zone offset is matched but not applied, and that fractions keep
    // millisecond precision: ".5" under f gives 500 ms, ".34" under ff gives 340 ms, and six or
    // nine digits keep 123 ms. Hour 24 with zero minutes and seconds rolls over to the next day's
    // midnight. 12 PM stays 12 and 12 AM becomes 0.
    EXPECT_EQ(Stamp(p.ParseDateTime(c.Text, c.Format)), c.Expected);
  }
  // Parsing a display form uses the DBF parser's mapping back to its format word.
  TDBFDateFormatParser dbf;
  EXPECT_EQ(Stamp(dbf.ParseDateTime("2020-01-02 10:11:12.345", "yyyy-mm-dd hh:mi:ss.nnn")),
            "2020-01-02 10:11:12.345");
  // PatternGroups holds the groups of the last format that was matched: year, month, day, hour,
  // minute, second and fraction, which makes 7.
  EXPECT_EQ(dbf.PatternGroups().size(), 7u);
  EXPECT_EQ(dbf.PatternGroups()[0], "(\\d{4})");
}

TEST_F(DateFormatParser, ParseDateTimeErrors) {
  TDateFormatParser p;
  // Parts out of range raise the date-encoding error.
  EXPECT_THROW(p.ParseDateTime("2020-02-30", "yyyy-mm-dd"), EConvertError);
  // Hour 24 is accepted only as 24:00:00; with 30 minutes the time cannot be encoded.
  EXPECT_THROW(p.ParseDateTime("2020-01-02 24:30:00", "yyyy-mm-dd hh24:mi:ss"), EConvertError);
  // A value that does not fit its format gives 1900-01-01 before any "PM" is looked at.
  EXPECT_EQ(Stamp(p.ParseDateTime("2020-01-02 PM", "yyyy-mm-dd")), "1900-01-01 00:00:00.000");
  // "PM" without an hour.
  try {
    // The text matches the format, but the designator check then finds no hour to read, and
    // converting the empty text raises the integer error.
    p.ParseDateTime("02 PMx 2020", "dd mon yyyy");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
}

// Designators and month names are taken from the regional settings in force when the parser is
// built, so German "nachm."/"vorm." act as PM/AM.
TEST_F(DateFormatParser, RegionalDesignatorsInParseDateTime) {
  SetRegionalSettings(qv::test::GermanSettings());
  TDateFormatParser p;
  EXPECT_EQ(Stamp(p.ParseDateTime("01/02/2020 03:04:05 nachm.", "mm/dd/yyyy hh:mi:ss AM")),
            "2020-01-02 15:04:05.000");
  EXPECT_EQ(Stamp(p.ParseDateTime("01/02/2020 12:04:05 vorm.", "mm/dd/yyyy hh:mi:ss AM")),
            "2020-01-02 00:04:05.000");
  // The third short month name of the German settings yields month 3.
  EXPECT_EQ(Stamp(p.ParseDateTime("02 M\xC3\xA4r 2020", "dd mon yyyy")), "2020-03-02 00:00:00.000");
  EXPECT_EQ(Stamp(p.ParseDateTime("02 Okt 2020", "dd mon yyyy")), "2020-10-02 00:00:00.000");
}

// RegisterConvertFormatClasses must run first so that the class names resolve by their
// "Unit.Class" text.
TEST_F(DateFormatParser, CreatedByNameThroughTheRegistry) {
  RegisterConvertFormatClasses();
  auto obj = TRttiUtil::CreateObject("UDBFDateFormatParser.TDBFDateFormatParser");
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->ClassName(), "TDBFDateFormatParser");
  // CreateDateFormatParser normalizes the database kind, then builds the unit and class names from
  // it, as the error below shows for the Postgres kind.
  auto parser = CreateDateFormatParser("DBF");
  ASSERT_TRUE(parser);
  EXPECT_EQ(parser->ClassName(), "TDBFDateFormatParser");
  EXPECT_EQ(parser->OfferedFormats()[1], "dd/mon/yyyy:hh:mi:ss TZR");
  // Any kind that mentions dbf normalizes to DBF, and an empty kind gives the base parser.
  EXPECT_EQ(CreateDateFormatParser("Visual dbf tables")->ClassName(), "TDBFDateFormatParser");
  EXPECT_EQ(CreateDateFormatParser("")->ClassName(), "TDateFormatParser");
  try {
    CreateDateFormatParser("PostgreSQL 12");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Can not find class type: UPostgresDateFormatParser.TPostgresDateFormatParser");
  }
  // The probe is registered under a name that CreateDateFormatParser will find, but it does not
  // derive from TDateFormatParser, so the cast fails.
  TRttiUtil::RegisterType<TProbeDateFormatParser>();
  try {
    CreateDateFormatParser("Probe");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cast Error: TObject to TDateFormatParser, Real type: TProbeDateFormatParser");
  }
  struct Case {
    const char* In;
    const char* Out;
  } kinds[] = {{"postgresql", "Postgres"}, {"Microsoft SQL Server", "MsSql"}, {"MySQL", "Mysql"},
               {"SQLite", "Sqlite"},       {"dbf", "DBF"},                   {"Oracle", "Oracle"},
               {"mysql on postgres", "Postgres"}};
  // Matching is not case-sensitive, and the Postgres check comes before the MySQL check, so a text
  // naming both normalizes to Postgres.
  for (const auto& k : kinds) EXPECT_EQ(NormalizeDatabaseKind(k.In), k.Out) << k.In;
}

TEST_F(DateFormatParser, Matchers) {
  TDateFormatParser plain;
  // A matcher bound to the plain parser returns nothing from Match, but ProposeFormat still runs
  // detection.
  TDateFormatMatcher disabled(&plain);
  const TSampleRows rows = {{"2020-01-02 10:11:12.345"}};
  EXPECT_EQ(disabled.Match("d", 0, rows), "");
  EXPECT_EQ(disabled.ProposeFormat(0, rows), "yyyy-mm-dd hh24:mi:ss.fff");
  EXPECT_EQ(disabled.OfferedFormats().size(), 89u);
  // Without a parser the matcher has nothing to offer.
  EXPECT_TRUE(TDateFormatMatcher().OfferedFormats().empty());

  std::unique_ptr<TDateFormatParser> structureParser = std::make_unique<TDBFDateFormatParser>();
  // The callback is called on every Match, so resetting structureParser later changes what the
  // matcher sees.
  TFileDateFormatMatcher file([&] { return structureParser.get(); });
  struct Case {
    const char* Value;
    const char* Proposal;
  } cases[] = {
      {"2020-01-02 10:11:12.345", "yyyy-mm-dd hh:mi:ss.nnn"},
      {"hello", ""},
      {"43831", ""},
      {"43831.5", ""},
      {"202001", ""},
      {"200102", "yymmdd"},  // the column map drops this one itself
  };
  // Only a DBF display form or a format that DBF supports is proposed; serials, unreadable text
  // and yyyymm give an empty proposal.
  for (const auto& c : cases) EXPECT_EQ(file.Match("col", 0, {{c.Value}}), c.Proposal) << c.Value;
  // The structure's parser is asked each time; without one nothing is proposed.
  structureParser.reset();
  // The callback now returns null, so nothing is proposed or offered.
  EXPECT_EQ(file.Match("col", 0, rows), "");
  EXPECT_TRUE(file.OfferedFormats().empty());
}
