/*
 * Checks TNumberFormatParser's classification of numeric text and its conversion of that text,
 * once for the "DB" target and once for "XLS", under point, comma and other decimal separators.
 * The parser reads the decimal separator from the regional settings when it is built, so each test
 * sets those settings before constructing it.
 */
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "formats/NumberFormatParser.h"
#include "FormatTestSupport.h"

using namespace qv;

using NumberFormatParser = qv::test::RegionalTest;

namespace {
struct Case {
  const char* Text;
  TNumberFormat Kind;
  const char* Db;     // Convert(..., "DB")
  const char* Plain;  // Convert(..., "XLS")
};

// Convert is given the kind Classify returned, so a misclassification also shows up as wrong
// conversions.
void Check(const TNumberFormatParser& p, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->Text);
    const TNumberFormat kind = p.Classify(c->Text);
    EXPECT_EQ(NumberFormatName(kind), NumberFormatName(c->Kind));
    EXPECT_EQ(p.Convert(c->Text, kind, "DB"), c->Db);
    EXPECT_EQ(p.Convert(c->Text, kind, "XLS"), c->Plain);
  }
}
}  // namespace

// With "." as the decimal separator, a comma followed by one to three digits at the end marks the
// comma-decimal form, with an optional trailing minus; other commas are thousands separators.
TEST_F(NumberFormatParser, PointSeparator) {
  const Case cases[] = {
      {"1.234,5-", nfNethedland, "-1234.5", "-1234.5"},
      {"0,125", nfNethedland, "0.125", "0.125"},
      {"1,5", nfNethedland, "1.5", "1.5"},
      {"12-", nfNethedland, "-12", "-12"},
      {"1,234", nfNormal, "1234", "1234"},
      {"1,234,567.5", nfNormal, "1234567.5", "1234567.5"},
      {"1,", nfNormal, "1", "1"},
      {"Yes", nfBoolean, "1", "1"},
      {"\xE6\x98\xAF", nfBoolean, "1", "1"},
      {"\xE5\x90\xA6", nfBoolean, "0", "0"},
      {" TRUE ", nfBoolean, "1", "1"},
      {"no", nfBoolean, "0", "0"},
      {"n", nfBoolean, "0", "0"},
      {"1F", nfHex, "31", "31"},
      {"FFFFFFFFFFFFFFFF", nfHex, "18446744073709551615", "18446744073709551615"},
      {"1f", nfNormal, "1f", "1f"},  // lower-case letters are no hexadecimal
      {"123", nfNormal, "123", "123"},
      {"$12", nfDollar, "12", "12"},
      {"US$12", nfDollar, "12", "12"},
      {" $1,2", nfNethedland, "$1.2", "$1.2"},  // the decimal comma rule comes first
      {"NumberInt(7)", nfNumberInt, "7", "7"},
      {"NumberLong(42)", nfNumberLong, "42", "42"},
      {"'7'", nfNormal, "7", "7"},
      {"\"8\"", nfNormal, "8", "8"},
      {"", nfNormal, "", ""},
  };
  TNumberFormatParser p;
  EXPECT_EQ(p.DecimalSeparator, '.');
  Check(p, std::begin(cases), std::end(cases));
  // Sixteen F digits give 18446744073709551615, the largest 64-bit unsigned value; seventeen
  // overflow and raise EConvertError.
  EXPECT_THROW(p.Convert("10000000000000000F", nfHex, "DB"), EConvertError);
}

// With a regional decimal comma, "DB" output keeps comma-decimal text unchanged, and point-decimal
// text has its point written as a comma.
TEST_F(NumberFormatParser, CommaSeparator) {
  SetRegionalSettings(qv::test::GermanSettings());
  const Case cases[] = {
      // With a regional decimal comma the database gets the text as it is.
      {"1.234,5-", nfNethedland, "1.234,5-", "-1234.5"},
      {"1,234", nfNethedland, "1,234", "1.234"},  // three digits after a regional decimal comma
      {"12.5", nfNormal, "12,5", "12.5"},
      {"1,2,3", nfNethedland, "1,2,3", "1.2.3"},  // three characters after the first comma
      {"1,2,34", nfNormal, "1,2,34", "1234"},
  };
  TNumberFormatParser p;
  EXPECT_EQ(p.DecimalSeparator, ',');
  Check(p, std::begin(cases), std::end(cases));
}

// A "/" separator shows that "DB" output writes the regional separator, while "XLS" keeps the
// point.
TEST_F(NumberFormatParser, OtherSeparatorIsWrittenForTheDatabase) {
  TFormatSettings s = qv::test::EnglishSettings();
  s.DecimalSeparator = '/';
  SetRegionalSettings(s);
  TNumberFormatParser p;
  EXPECT_EQ(p.Convert("12.5", nfNormal, "DB"), "12/5");
  EXPECT_EQ(p.Convert("12.5", nfNormal, "XLS"), "12.5");
  EXPECT_EQ(NumberFormatName(nfUndefined), "nfUndefined");
  EXPECT_EQ(static_cast<int>(nfNormal), 7);
}
