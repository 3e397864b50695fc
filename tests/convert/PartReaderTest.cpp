// The column and row-range wrappers over a reader.
#include <gtest/gtest.h>

#include "MemoryReader.h"
#include "convert/FilterDataReader.h"

using qvtest::NumberedRows;
using qvtest::TMemoryReader;

namespace {

// Reads as the converter does: position on row 1 when the count is above 0
// (and the reader is not positioned), then take rows while the reader has one
// and a known total is not passed.
std::vector<std::string> ConvertLoop(qv::TDataReader& r) {
  std::vector<std::string> out;
  r.Open();
  const std::int64_t total = r.RecordCount();
  // The reader is only moved when the count is above 0. An unknown count (-1) and an empty range
  // both start where Open left the reader.
  if (!r.IsPositioned() && total > 0) r.GotoIndex(1);
  std::string v;
  // With a known total the loop stops once RowIndex passes it. For skip 10 and load 5 the total is
  // 5, so it stops when RowIndex reaches 6.
  while (r.HasNext() && !(total != -1 && total < r.RowIndex())) {
    r.FieldValue(0, v);
    out.push_back(v);
    r.Next();
  }
  return out;
}

}  // namespace

// A known count is the rows left after the skip, capped at load and never below 0: 100 rows, skip
// 95 and load 20 would give 5. An unknown count stays -1, yet exactly the range is still
// delivered, e.g. rows 96..100.
TEST(PartRowDataReader, CountsAndDeliversTheRange) {
  struct Case { int rows; bool known; int skip; int load; std::int64_t count; int delivered; int first; };
  const Case cases[] = {
      {100, true, 10, 5, 5, 5, 11},     // skip 10, load 5: rows 11..15
      {100, true, 10, 200, 90, 90, 11}, // more than remain: the rest
      {100, true, 0, 3, 3, 3, 1},
      {100, true, 99, 5, 1, 1, 100},
      {100, true, 100, 5, 0, 0, 0},     // nothing left
      {100, true, 150, 5, 0, 0, 0},     // never below 0
      {100, true, 10, 0, 0, 0, 0},      // a range of no rows delivers none, not the skipped ones
      {100, false, 10, 5, -1, 5, 11},   // unknown count: still exactly the range
      {100, false, 95, 20, -1, 5, 96},
      {100, false, 150, 5, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.known ? "" : " (unknown)") + " skip " + std::to_string(c.skip) +
                 " load " + std::to_string(c.load));
    TMemoryReader inner = NumberedRows(c.rows);
    inner.CountKnown = c.known;
    // The start argument is the 1-based first inner row, hence skip+1.
    qv::TPartRowDataReader part(&inner, c.skip + 1, c.load);
    const auto got = ConvertLoop(part);
    EXPECT_EQ(part.RecordCount(), c.count);
    ASSERT_EQ(int(got.size()), c.delivered);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], std::to_string(c.first + int(i)));
  }
}

// Wrapper index i maps to inner index start+i-1. With start 11, GotoIndex(3) moves the inner
// reader to 13 and reads value "13".
TEST(PartRowDataReader, RowIndexAndGotoAreShiftedByStart) {
  TMemoryReader inner = NumberedRows(100);
  qv::TPartRowDataReader part(&inner, 11, 5);
  part.Open();
  part.GotoIndex(1);
  EXPECT_EQ(inner.RowIndex(), 11);
  EXPECT_EQ(part.RowIndex(), 1);
  part.GotoIndex(3);
  EXPECT_EQ(inner.RowIndex(), 13);
  EXPECT_EQ(part.RowIndex(), 3);
  std::string v;
  part.FieldValue(0, v);
  EXPECT_EQ(v, "13");
  inner.CountKnown = false;
  // The row wrapper's count follows the inner reader's once that count becomes unknown.
  EXPECT_EQ(part.RecordCount(), -1);
}

// The column list holds 0-based inner indexes as text. "2" selects C, while "-1" names no column,
// so its name, value and filtered value are all empty. The filtered value is not prefixed with
// "f:". Next, RecordCount and RowIndex pass through to the inner reader.
TEST(PartColumnDataReader, SelectsInnerColumnsAndEmptiesMissingOnes) {
  TMemoryReader inner({"A", "B", "C"}, {{"a1", "b1", "c1"}, {"a2", "b2", "c2"}});
  qv::TPartColumnDataReader part(&inner, {"2", "-1"});
  part.Open();
  ASSERT_EQ(part.FieldCount(), 2);
  std::string t;
  part.FieldName(0, t);
  EXPECT_EQ(t, "C");
  part.FieldName(1, t);
  EXPECT_EQ(t, "");
  part.FieldValue(0, t);
  EXPECT_EQ(t, "c1");
  part.FieldValue(1, t);
  EXPECT_EQ(t, "");
  part.FilteredValue(0, t);
  EXPECT_EQ(t, "f:c1");
  part.FilteredValue(1, t);
  EXPECT_EQ(t, "");
  part.Next();
  part.FieldValue(0, t);
  EXPECT_EQ(t, "c2");
  EXPECT_EQ(part.RecordCount(), 2);
  EXPECT_EQ(part.RowIndex(), 2);
}

TEST(PartColumnDataReader, IndexTextsThatNameNoInnerColumnReadEmpty) {
  TMemoryReader inner({"A", "B"}, {{"a", "b"}});
  // " 1 " still selects B despite the spaces. "2" is past the last inner column, and "x", "" and
  // "1.5" are not whole numbers, so all of these read empty. "0" selects A.
  qv::TPartColumnDataReader part(&inner, {" 1 ", "2", "x", "", "1.5", "0"});
  part.Open();
  ASSERT_EQ(part.FieldCount(), 6);
  const char* expected[] = {"b", "", "", "", "", "a"};
  for (int i = 0; i < 6; ++i) {
    // The value starts as "?" so the check shows that empty text is actually written, not left
    // unchanged.
    std::string v = "?";
    part.FieldValue(i, v);
    EXPECT_EQ(v, expected[i]) << i;
  }
  // ColumnIndexes returns the texts as given, spaces included.
  EXPECT_EQ(part.ColumnIndexes()[0], " 1 ");
}

// The wrapper's Describe text embeds the inner reader's after CRLF and a space. Description,
// BadFileName and HasHeader are forwarded to the inner reader. Right after Open, PositionText is "
// Row 1" and the reader is not yet positioned.
TEST(FilterDataReader, ForwardsToTheInnerReaderAndDescribesBoth) {
  TMemoryReader inner({"A"}, {{"x"}});
  inner.BadFile = "/tmp/t_bad.csv";
  inner.SetHasHeader(true);
  qv::TPartColumnDataReader part(&inner, {"0"});
  std::string t;
  part.Describe(t);
  std::string innerText;
  inner.Describe(innerText);
  EXPECT_EQ(innerText, "DataReader class TMemoryReader\r\n Desc: From Memory");
  EXPECT_EQ(t, "FilterDataReader class TPartColumnDataReader\r\n " + innerText);
  part.Description(t);
  EXPECT_EQ(t, "From Memory");
  part.BadFileName(t);
  EXPECT_EQ(t, "/tmp/t_bad.csv");
  EXPECT_TRUE(part.HasHeader());
  part.Open();
  part.PositionText(t);
  EXPECT_EQ(t, " Row 1");
  EXPECT_FALSE(part.IsPositioned());
}

// A default-constructed wrapper has no inner reader, and calls that need one throw qv::Exception.
TEST(FilterDataReader, WithoutAnInnerReaderFailsInsteadOfCrashing) {
  qv::TPartRowDataReader part;
  EXPECT_THROW(part.RecordCount(), qv::Exception);
  EXPECT_THROW(part.Open(), qv::Exception);
}

// Reader() is null until the first GetReader. Each call builds a wrapper over the given reader,
// and Reader() returns the latest one. Only the inner reader is opened, because the wrapper reads
// at its position; column "1" of b is "C", so the value is "3".
TEST(PartColumnDataReaderAdapter, KeepsOnlyTheLatestWrapper) {
  TMemoryReader a({"A"}, {{"1"}});
  TMemoryReader b({"B", "C"}, {{"2", "3"}});
  qv::TPartColumnDataReaderAdapter adapter;
  EXPECT_EQ(adapter.Reader(), nullptr);
  qv::TPartColumnDataReader* first = adapter.GetReader(&a, {"0"});
  EXPECT_EQ(first->Inner, &a);
  qv::TPartColumnDataReader* second = adapter.GetReader(&b, {"1", "0"});
  EXPECT_EQ(adapter.Reader(), second);
  EXPECT_EQ(second->Inner, &b);
  EXPECT_EQ(second->FieldCount(), 2);
  b.Open();
  std::string v;
  second->FieldValue(0, v);
  EXPECT_EQ(v, "3");
}
