// RK numbers and the cell records TBiffCellWriter makes of a row of cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "workbook/biff/BiffCells.h"
#include "workbook/biff/BiffRecordReader.h"
#include "workbook/biff/BiffRecords.h"

using qv::TByteBuffer;

namespace {

// A record's id and payload, copied out of the stream.
struct TRec {
  std::uint16_t Id;
  TByteBuffer Data;
};

// Splits a stream into its records, in stream order.
std::vector<TRec> Records(const TByteBuffer& stream) {
  std::vector<TRec> out;
  qv::TBiffRecordReader r(stream);
  qv::TBiffRecord rec;
  while (r.Next(rec)) out.push_back({rec.Id, rec.Data});
  return out;
}

std::uint32_t U32(const TByteBuffer& d, std::size_t o) {
  // Little-endian read. The top byte is widened first so shifting it by 24 cannot overflow a
  // signed int.
  return d[o] | (d[o + 1] << 8) | (d[o + 2] << 16) | (static_cast<std::uint32_t>(d[o + 3]) << 24);
}

std::uint16_t U16(const TByteBuffer& d, std::size_t o) { return static_cast<std::uint16_t>(d[o] | (d[o + 1] << 8)); }

// Raw bits of a double, so comparisons also tell apart values such as 0.0 and -0.0 that == treats
// as equal.
std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

TEST(BiffRk, EncodesTheFormsAndReadsThemBackExactly) {
  struct TCase {
    double Value;
    bool HasRk;
    std::uint32_t Rk;
  };
  // Each value is paired with its expected RK form. Values without one must make BiffEncodeRk
  // return false.
  const TCase cases[] = {
      {1.0, true, 0x3FF00000},         // high bits of the double
      {1.5, true, 0x3FF80000},
      {0.01, true, 0x3FF00001},        // 1.0 with the × 100 flag
      {123456789, true, 0x1D6F3456},   // 30-bit integer
      {0.0, true, 0x00000000},
      {-1.0, true, 0xBFF00000},
      {-3.0, true, 0xC0080000},
      {7.0, true, 0x401C0000},
      {123.0, true, 0x405EC000},
      {-123457.0, true, 0xC0FE2410},   // few significant bits: still the double form
      {-123456789.0, true, 0xE290CBAE},  // integer form, negative
      {536870911.0, true, 0x7FFFFFFE},
      {-536870912.0, true, 0xC1C00000},
      {-536870911.0, true, 0x80000006},
      {536870913.0, false, 0},
      {12.34, true, 0x40934801},       // 1234.0 with the × 100 flag
      {123456.78, true, 0x2F1853B},     // 12345678 × 100 as an integer
      {3.14159, false, 0},
      {10000000000.0, false, 0},
      {0.09999999999999999, false, 0},  // × 100 gives 10, but 10 / 100 is 0.1, another double
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    std::uint32_t rk = 0xDEADBEEF;
    EXPECT_EQ(qv::BiffEncodeRk(c.Value, rk), c.HasRk);
    if (!c.HasRk) continue;
    EXPECT_EQ(rk, c.Rk) << std::hex << rk;
    // Decoding must give back the identical bit pattern, not merely an equal value.
    EXPECT_EQ(Bits(qv::BiffDecodeRk(rk)), Bits(c.Value));
  }
  // Decoding alone: the × 100 integer and float forms.
  EXPECT_DOUBLE_EQ(qv::BiffDecodeRk(0x0000000F), 0.03);
  // This RK decodes to exactly the same double as the literal 0.01.
  EXPECT_EQ(qv::BiffDecodeRk(0x3FF00001), 0.01);
}

// 1.0, 1.5, 0.01 and 123456789 in columns A-D form one MULRK; 3.14159 and
// 1e10 have no RK form and become NUMBER records.
TEST(BiffCells, NumbersOfOneRowMakeMulrkAndNumber) {
  qv::TXLSStream s;
  qv::TBiffCellWriter w(s);
  const double values[] = {1.0, 1.5, 0.01, 123456789, 3.14159, 10000000000.0};
  for (std::uint32_t c = 0; c < 6; ++c) w.Number(4, c, 15, values[c]);
  w.Finish();
  const auto recs = Records(s.Data());
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].Id, qv::brMULRK);
  // The payload holds row and first column, then a 2-byte format and a 4-byte RK per cell, then
  // the last column: 4 + 6 × 4 + 2 = 30 bytes.
  ASSERT_EQ(recs[0].Data.size(), 6u * 4 + 6);
  EXPECT_EQ(U16(recs[0].Data, 0), 4);
  EXPECT_EQ(U16(recs[0].Data, 2), 0);
  const std::uint32_t rks[] = {0x3FF00000, 0x3FF80000, 0x3FF00001, 0x1D6F3456};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(U16(recs[0].Data, 4 + 6 * i), 15);
    EXPECT_EQ(U32(recs[0].Data, 6 + 6 * i), rks[i]);
  }
  EXPECT_EQ(U16(recs[0].Data, 28), 3);  // last column
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(recs[i].Id, qv::brNUMBER);
    // A NUMBER payload is 14 bytes: row, column and format at 2 bytes each, then the 8-byte
    // double, read here as two 32-bit halves.
    ASSERT_EQ(recs[i].Data.size(), 14u);
    EXPECT_EQ(U16(recs[i].Data, 2), 3 + i);
    double v;
    std::uint64_t b = U32(recs[i].Data, 6) | (static_cast<std::uint64_t>(U32(recs[i].Data, 10)) << 32);
    std::memcpy(&v, &b, sizeof v);
    EXPECT_EQ(v, values[3 + i]);
  }
}

TEST(BiffCells, RunsFollowTheCacheRules) {
  struct TCell {
    char Kind;  // n number, b blank, s string
    std::uint32_t Row, Col;
    double Value;
  };
  struct TCase {
    const char* Name;
    std::vector<TCell> Cells;
    std::vector<std::uint16_t> Expected;
  };
  // Each case writes cells in order and lists the expected record ids. A run of adjacent numbers
  // or blanks on one row is held back until a cell breaks it or Finish is called. It becomes MULRK
  // or MULBLANK when it has two or more cells, otherwise a single RK, NUMBER or BLANK.
  const std::vector<TCase> cases = {
      // B empty: A goes out alone as RK, C (not adjacent) as NUMBER.
      {"gap_between_numbers", {{'n', 0, 0, 1}, {'n', 0, 2, 2}}, {qv::brRK, qv::brNUMBER}},
      {"adjacent_blanks", {{'b', 0, 0, 0}, {'b', 0, 1, 0}, {'b', 0, 2, 0}}, {qv::brMULBLANK}},
      {"single_blank", {{'b', 0, 3, 0}}, {qv::brBLANK}},
      {"string_flushes_numbers", {{'n', 0, 0, 1}, {'n', 0, 1, 2}, {'s', 0, 2, 0}, {'n', 0, 3, 3}},
       {qv::brMULRK, qv::brLABELSST, qv::brRK}},
      {"row_change_flushes", {{'n', 0, 0, 1}, {'n', 1, 1, 2}, {'b', 1, 2, 0}}, {qv::brRK, qv::brRK, qv::brBLANK}},
      {"non_rk_value_alone", {{'n', 0, 0, 3.14159}}, {qv::brNUMBER}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    qv::TXLSStream s;
    qv::TBiffCellWriter w(s);
    for (const TCell& cell : c.Cells) {
      if (cell.Kind == 'n') w.Number(cell.Row, cell.Col, 15, cell.Value);
      if (cell.Kind == 'b') w.Blank(cell.Row, cell.Col, 15);
      if (cell.Kind == 's') w.LabelSst(cell.Row, cell.Col, 15, 7);
    }
    w.Finish();
    std::vector<std::uint16_t> ids;
    for (const auto& r : Records(s.Data())) ids.push_back(r.Id);
    EXPECT_EQ(ids, c.Expected);
  }
}

TEST(BiffCells, FullRowOf256NumbersIsOneMulrk) {
  qv::TXLSStream s;
  qv::TBiffCellWriter w(s);
  // Row 65535 is the last one allowed, and all 256 columns fit in one MULRK of 6 × 256 + 6 bytes.
  for (std::uint32_t c = 0; c < 256; ++c) w.Number(65535, c, 15, c);
  w.Finish();
  const auto recs = Records(s.Data());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].Data.size(), 6u * 256 + 6);
  EXPECT_EQ(U16(recs[0].Data, 0), 65535);
}

TEST(BiffCells, RowsAndColumnsBeyondTheSheetAreRefused) {
  qv::TXLSStream s;
  qv::TBiffCellWriter w(s);
  // Rows above 65535 and columns above 255 throw before anything is written, so the stream is
  // still empty after Finish.
  try {
    w.Number(65536, 0, 15, 1);
    ADD_FAILURE() << "row 65536 accepted";
  } catch (const qv::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Row index 65536 is beyond the last row of an XLS sheet (65535)");
  }
  EXPECT_THROW(w.Blank(70000, 0, 15), qv::Exception);
  EXPECT_THROW(w.LabelSst(0, 256, 15, 0), qv::Exception);
  EXPECT_NO_THROW(qv::CheckBiffCell(65535, 255));
  w.Finish();
  EXPECT_TRUE(s.Data().empty());
}

TEST(BiffCells, BooleanAndErrorCells) {
  qv::TXLSStream s;
  qv::TBiffCellWriter w(s);
  // These cells are written at once, without Finish. The payload is row, column, format, the value
  // byte, then a byte that is 0 for a boolean and 1 for an error.
  w.Boolean(2, 1, 20, true);
  w.Error(2, 2, 21, 0x07);
  const auto recs = Records(s.Data());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Data, (TByteBuffer{2, 0, 1, 0, 20, 0, 1, 0}));
  EXPECT_EQ(recs[1].Data, (TByteBuffer{2, 0, 2, 0, 21, 0, 7, 1}));
}
