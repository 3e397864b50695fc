// The typed-cell decision on its own: the 1900 day numbers, the number formats
// a column-map format gives, what each kind of column makes of a value, and
// one cell XF per number format.
#include <gtest/gtest.h>

#include "convert/CellTyper.h"
#include "formats/DateFormatParser.h"
#include "platform/DateTime.h"
#include "workbook/model/BookStyleSheet.h"

namespace {

using namespace qv;

// The number reader handed to the typer is strtod, accepting only non-empty text consumed to its
// end, so "" and "n/a" both fail.
bool ReadPlain(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

TEST(CellTyper, SpreadsheetDayNumbersKeepThe1900Quirk) {
  struct Case {
    int Y, M, D;
    bool Holds;
    double Serial;
  };
  // A workbook counts 1900-01-01 as day 1 and a 1900-02-29 as day 60.
  const Case cases[] = {{1900, 1, 1, true, 1},     {1900, 2, 28, true, 59},   {1900, 3, 1, true, 61},
                        {2024, 12, 30, true, 45656}, {1899, 12, 31, false, 0}, {1800, 6, 1, false, 0}};
  // Because day 60 is taken by the non-existent Feb 29, March 1 comes out as 61. Dates before
  // 1900-01-01 are refused and leave no serial to compare.
  for (const auto& c : cases) {
    double serial = -1;
    EXPECT_EQ(SpreadsheetSerial(EncodeDate(c.Y, c.M, c.D), false, serial), c.Holds) << c.Y << "-" << c.M << "-" << c.D;
    if (c.Holds) {
      EXPECT_EQ(serial, c.Serial) << c.Y << "-" << c.M << "-" << c.D;
    }
  }
  double serial = 0;
  // With the flag true, a bare fraction is accepted and kept unchanged as 0.75.
  EXPECT_TRUE(SpreadsheetSerial(0.75, true, serial));  // a time of day alone
  EXPECT_EQ(serial, 0.75);
}

TEST(CellTyper, ColumnMapFormatsBecomeNumberFormats) {
  // hh24 becomes hh, mi becomes mm, AM becomes AM/PM, mon becomes mmm, a literal T is escaped and
  // ffffff becomes .000. A time zone or an unknown word gives empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy-mm-dd", "yyyy-mm-dd"},
      {"dd.mm.yyyy hh24:mi:ss", "dd.mm.yyyy hh:mm:ss"},
      {"mm/dd/yy hh:mi:ss AM", "mm/dd/yy hh:mm:ss AM/PM"},
      {"dd mon yyyy", "dd mmm yyyy"},
      {"yyyy-mm-ddThh24:mi:ss.ffffff", "yyyy-mm-dd\\Thh:mm:ss.000"},
      {"yyyymmdd", "yyyymmdd"},
      {"hh24:mi:ss", "hh:mm:ss"},
      {"yyyy-mm-dd hh24:mi:ss TZR", ""},
      {"Excel Date", ""},
  };
  for (const auto& [word, code] : cases) EXPECT_EQ(TCellTyper::NumberFormatOfDateFormat(word), code) << word;
}

TEST(CellTyper, EachKindOfColumnDecidesItsCells) {
  using F = TFieldType;
  TDateFormatParser parser;
  // Each column gives a field type, a decimal count (2 gives the "0.00" format) and an optional
  // column-map format. The typer reads values through the parser and ReadPlain.
  TCellTyper typer({{F::ftString, 0, ""},
                    {F::ftFloat, 2, ""},
                    {F::ftInteger, 0, ""},
                    {F::ftBoolean, 0, ""},
                    {F::ftDate, 0, ""},
                    {F::ftTime, 0, ""},
                    {F::ftDateTime, 0, ""},
                    {F::ftDate, 0, "Not A Date"},
                    {F::ftString, 0, "yyyymmdd"}},
                   &parser, &ReadPlain);
  struct Case {
    int Column;
    const char* Text;
    TTypedCell::TKind Kind;
    double Number;
    const char* Format;  // "" for none
  };
  // Column 4 shows the serial shift: the reader's 60 is 1900-02-28, which becomes 59, and its 1 is
  // 1899-12-31, which can't be shown and turns to text. Column 8 parses "20241230" through
  // yyyymmdd into serial 45656.
  const Case cases[] = {
      {0, "abc", TTypedCell::ckAsText, 0, ""},
      {1, "12.5", TTypedCell::ckNumber, 12.5, "0.00"},
      {1, "", TTypedCell::ckNone, 0, ""},
      {1, "n/a", TTypedCell::ckNone, 0, ""},
      {2, "7", TTypedCell::ckNumber, 7, ""},
      {3, "True", TTypedCell::ckBoolean, 0, ""},
      {3, "", TTypedCell::ckNone, 0, ""},
      {4, "45656", TTypedCell::ckNumber, 45656, "yyyy-mm-dd"},
      {4, "60", TTypedCell::ckNumber, 59, "yyyy-mm-dd"},
      {4, "1", TTypedCell::ckText, 0, ""},  // 1899-12-31
      {4, "12/30/2024", TTypedCell::ckAsText, 0, ""},  // a reader that gave text
      {5, "0.5", TTypedCell::ckNumber, 0.5, "hh:mm:ss"},
      {6, "45656.25", TTypedCell::ckNumber, 45656.25, "yyyy-mm-dd hh:mm:ss"},
      {7, "45656", TTypedCell::ckText, 0, ""},
      {8, "20241230", TTypedCell::ckNumber, 45656, "yyyymmdd"},
      {8, "later", TTypedCell::ckAsText, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Column) + " " + c.Text);
    TTypedCell cell;
    typer.Decide(c.Column, c.Text, cell);
    EXPECT_EQ(cell.Kind, c.Kind);
    if (c.Kind == TTypedCell::ckNumber) {
      EXPECT_DOUBLE_EQ(cell.Number, c.Number);
      // A negative Format index means no number format was attached, which compares as empty text.
      EXPECT_EQ(cell.Format < 0 ? std::string() : typer.FormatCodes()[std::size_t(cell.Format)], c.Format);
    }
  }
  TTypedCell cell;
  // Column 7's format isn't a date format, so the cell gets the text mode's rendering of the
  // serial.
  typer.Decide(7, "45656", cell);
  EXPECT_EQ(cell.Text, "12/30/2024");  // "Not A Date": the text mode's text
  typer.Decide(3, "False", cell);
  EXPECT_FALSE(cell.Boolean);
}

TEST(CellTyper, OneCellXFPerNumberFormat) {
  TBookStyleSheet st;
  const int date = st.AddCellXF("yyyy-mm-dd");
  const int money = st.AddCellXF("0.00");
  EXPECT_EQ(st.AddCellXF("yyyy-mm-dd"), date);
  EXPECT_EQ(st.AddCellXF("0.00"), money);
  // Two formats added twice each give a count of 3, so the style sheet already held one XF before
  // these were added.
  EXPECT_EQ(st.CellXFs.size(), 3u);
  // The custom code gets its own NumFmts entry, found through the XF's id.
  EXPECT_EQ(st.NumFmts.at(st.CellXFs[std::size_t(date)].NumFmtId).Code, "yyyy-mm-dd");
  EXPECT_EQ(st.CellXFs[std::size_t(money)].NumFmtId, 2);  // the built-in "0.00"
}

}  // namespace
