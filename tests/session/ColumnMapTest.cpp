/*
 * Unit checks for the column-map proposals and grid checks, without a session: destination names,
 * numeric and date-format guesses from sample rows, and the controller's Check and Validate on
 * hand-built rows.
 */
#include <gtest/gtest.h>

#include "formats/DateFormatMatcher.h"
#include "formats/DateFormatParser.h"
#include "platform/RegionalSettings.h"
#include "session/ColumnMapController.h"

using namespace qv;

TEST(ColumnMapProposal, DestinationNamesReplaceDotsColonsAndBackslashes) {
  struct Case { const char* source; int index; bool named; const char* expected; };
  const Case cases[] = {
      {"ORDER.ID", 0, true, "ORDER_ID"},
      {"a:b\\c.d", 1, true, "a_b_c_d"},
      {"plain", 2, true, "plain"},
      {"x/y", 0, true, "x/y"},
      {"", 0, false, "Column_1"},
      {"ignored", 4, false, "Column_5"},
  };
  // Named columns get underscores for dots, colons and backslashes only; unnamed ones become
  // Column_ plus the index counted from 1, so index 4 gives Column_5.
  for (const auto& c : cases)
    EXPECT_EQ(ProposeDestColumnName(c.source, c.index, c.named), c.expected) << c.source;
}

TEST(ColumnMapProposal, NumericFromSampleRows) {
  struct Case { TSampleRows rows; int index; bool expected; };
  const Case cases[] = {
      {{{"1"}, {""}, {"N/A"}, {"2.5"}}, 0, true},
      {{{"1"}, {"x"}}, 0, false},
      {{{"x"}, {"1"}}, 0, false},   // the first failure decides
      {{{""}, {"n/a"}}, 0, false},  // nothing to judge
      {{}, 0, false},
      {{{"1"}}, 1, false},  // the first row has no such column
      {{{"a", "-3e2"}, {"b", " +4 "}}, 1, true},
      {{{"0x1A"}}, 0, false},
      {{{"inf"}}, 0, false},
      {{{"1.2.3"}}, 0, false},
  };
  // Empty and N/A cells, in either case, are skipped; a column is numeric only if some cell is a
  // number and no other cell fails. Signs, exponents and surrounding spaces pass, while hex, inf
  // and a second dot fail.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ProposeNumeric(cases[i].rows, cases[i].index), cases[i].expected) << "case " << i;
}

TEST(ColumnMapProposal, NumbersFollowTheRegionalDecimalSeparator) {
  TFormatSettings german;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  SetRegionalSettings(german);
  // Under a comma decimal separator both the comma and the point are taken as decimal marks.
  EXPECT_TRUE(IsNumberText("2,5"));
  EXPECT_TRUE(IsNumberText("2.5"));  // what database sources deliver
  // Settings are global, so they are reset here and for later tests.
  ResetRegionalSettings();
  EXPECT_FALSE(IsNumberText("2,5"));
  EXPECT_TRUE(IsNumberText("2.5"));
}

TEST(ColumnMapProposal, DateFormatFromSampleRows) {
  TDateFormatParser parser;
  TFileDateFormatMatcher matcher([&] { return &parser; });
  const TSampleRows rows = {{"2020-01-31", "hello", "202001", "44000", "", "1999-12-31"},
                            {"2021-02-28", "world", "202002", "44001", "", "n/a"}};
  // Both column 0 cells share one layout, which is proposed.
  EXPECT_EQ(ProposeDateFormat(&matcher, "D", 0, rows), "yyyy-mm-dd");
  EXPECT_EQ(ProposeDateFormat(&matcher, "T", 1, rows), "");  // cannot detect
  EXPECT_EQ(ProposeDateFormat(&matcher, "M", 2, rows), "");  // "yyyymm" is dropped
  EXPECT_EQ(ProposeDateFormat(&matcher, "S", 4, rows), "");  // nothing to look at
  EXPECT_EQ(ProposeDateFormat(nullptr, "D", 0, rows), "");
  TDateFormatMatcher disabled(&parser);
  // The base matcher proposes no layout even for column 0.
  EXPECT_EQ(ProposeDateFormat(&disabled, "D", 0, rows), "");
}

namespace {
// A row whose source name is the destination name with S in front.
TColumnMapRow Row(bool include, const std::string& dest) {
  TColumnMapRow r;
  r.Include = include;
  r.SourceColumn = "S" + dest;
  r.DestColumn = dest;
  return r;
}
}  // namespace

TEST(ColumnMapChecks, FirstFailureNamesItsRow) {
  struct Case { std::vector<TColumnMapRow> rows; const char* message; int focus; };
  const Case cases[] = {
      {{Row(false, "A"), Row(false, "B")}, "please select table fields.", -1},
      {{Row(true, "A"), Row(true, ""), Row(true, "")}, "please config field #2", 1},
      {{Row(true, "A"), Row(false, "B"), Row(true, "A")}, "field #3 should not same as field #1 please change it.", 2},
      {{Row(true, "A"), Row(true, "a")}, "", -1},  // names compare exactly
      {{Row(true, "A"), Row(false, "A")}, "", -1},  // an excluded row does not count
      {{Row(true, ""), Row(true, "A"), Row(true, "A")}, "please config field #1", 0},  // checks run in order
  };
  for (const auto& c : cases) {
    TFileColumnMapController controller;
    controller.MapColumns = true;
    controller.Rows = c.rows;
    const TColumnMapCheck check = controller.Check();
    // Messages count fields from 1 while FocusRow counts from 0; -1 means no row to focus.
    EXPECT_EQ(check.Ok, std::string(c.message).empty());
    EXPECT_EQ(check.Message, c.message);
    EXPECT_EQ(check.FocusRow, c.focus);
    std::string message;
    // Validate must agree with Check on both the outcome and the message.
    EXPECT_EQ(controller.Validate(message), check.Ok);
    EXPECT_EQ(message, c.message);
  }
}

TEST(ColumnMapChecks, HiddenGridChecksNothing) {
  TFileColumnMapController controller;
  controller.MapColumns = false;
  controller.Rows = {Row(false, "A")};
  EXPECT_TRUE(controller.Check().Ok);
  controller.MapColumns = true;
  // SelectAll includes or excludes every row; with none included the check fails.
  controller.SelectAll(true);
  EXPECT_TRUE(controller.Check().Ok);
  controller.SelectAll(false);
  EXPECT_EQ(controller.Check().Message, "please select table fields.");
}
