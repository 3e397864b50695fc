/*
 * Writes XLS (BIFF) cell records into a sheet stream, packing numbers into the 32-bit RK form
 * where that keeps their exact value. Consecutive blank cells and consecutive RK numbers in one
 * row are buffered in two separate runs and written as one MULBLANK or MULRK record, or a single
 * BLANK or RK record when a run holds one cell. StartCell flushes both runs whenever the row
 * changes or a cell that cannot join a run arrives. Finish must be called after the last cell so
 * that the runs still buffered are written.
 */
#include "workbook/BiffCells.h"

#include <cmath>
#include <cstring>

#include "workbook/BiffRecords.h"

namespace qv {

namespace {

// A run that reaches this many cells makes the next cell in it throw.
constexpr std::size_t kMaxRun = 256;

std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

bool RkForm(double v, std::uint32_t flag, std::uint32_t& rk) {
  const std::uint64_t b = Bits(v);
  const auto high = static_cast<std::uint32_t>(b >> 32);
  // First form: the double's low 32 bits are zero and the two lowest bits of its high word are
  // free for the flags, so the high word alone stores it, e.g. 5.0 gives 0x40140000.
  if ((b & 0xFFFFFFFFu) == 0 && (high & 0x3) == 0) {
    rk = high | flag;
    return true;
  }
  // Second form: a whole number in the 30-bit signed range, shifted left by two with bit 1 set,
  // e.g. 123456789, whose low word is not zero, becomes (123456789 << 2) | 2.
  if (std::floor(v) == v && v >= -536870912.0 && v <= 536870911.0) {
    rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 0x2 | flag;
    return true;
  }
  return false;
}

// Little-endian, as BIFF stores its fields.
void Put16(TByteBuffer& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(TByteBuffer& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

double BiffDecodeRk(std::uint32_t rk) {
  double v;
  // Bit 1 marks the integer form; the arithmetic shift keeps the sign of negative values.
  if (rk & 0x2) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t b = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &b, sizeof v);
  }
  // Bit 0 marks the value as stored × 100.
  return (rk & 0x1) ? v / 100.0 : v;
}

bool BiffEncodeRk(double value, std::uint32_t& rk) {
  if (RkForm(value, 0, rk)) return true;
  // The × 100 forms are kept only when dividing by 100 gives back the very
  // same double; otherwise the cell would change in its last bits.
  std::uint32_t scaled;
  // Example: 1.23 × 100 gives 123.0, which fits the first form, and 123.0 / 100 gives back 1.23
  // exactly, so it is stored with flag 1.
  if (RkForm(value * 100.0, 1, scaled) && Bits(BiffDecodeRk(scaled)) == Bits(value)) {
    rk = scaled;
    return true;
  }
  return false;
}

void CheckBiffCell(std::uint32_t row, std::uint32_t col) {
  if (row > BiffMaxRow) {
    throw Exception("Row index " + std::to_string(row) + " is beyond the last row of an XLS sheet (" +
                    std::to_string(BiffMaxRow) + ")");
  }
  if (col > BiffMaxCol) {
    throw Exception("Column index " + std::to_string(col) + " is beyond the last column of an XLS sheet (" +
                    std::to_string(BiffMaxCol) + ")");
  }
}

void TBiffCellWriter::CellHeader(TByteBuffer& b, std::uint32_t row, std::uint32_t col, std::uint16_t xf) const {
  Put16(b, row);
  Put16(b, col);
  Put16(b, xf);
}

void TBiffCellWriter::StartCell(std::uint32_t row, std::uint32_t col, bool mergeable) {
  CheckBiffCell(row, col);
  // The runs are flushed before Row_ changes, because the flush writes them with Row_.
  if (HaveRow_ && row != Row_) {
    FlushNumbers();
    FlushBlanks();
  }
  HaveRow_ = true;
  Row_ = row;
  if (!mergeable) {
    FlushNumbers();
    FlushBlanks();
  }
}

void TBiffCellWriter::Blank(std::uint32_t row, std::uint32_t col, std::uint16_t xf) {
  StartCell(row, col, true);
  // A blank that does not follow the run directly flushes the run and is written alone as a BLANK
  // record; it does not start a new run.
  if (Blanks_.empty() || col == BlankLast_ + 1) {
    if (Blanks_.size() >= kMaxRun) throw Exception("Mulblank Cache overflow");
    if (Blanks_.empty()) BlankFirst_ = col;
    BlankLast_ = col;
    Blanks_.push_back(xf);
    return;
  }
  FlushBlanks();
  TByteBuffer b;
  CellHeader(b, row, col, xf);
  S_.WriteRecord(brBLANK, b);
}

void TBiffCellWriter::Number(std::uint32_t row, std::uint32_t col, std::uint16_t xf, double value) {
  StartCell(row, col, true);
  std::uint32_t rk = 0;
  const bool hasRk = BiffEncodeRk(value, rk);
  // A number without an RK form, or one not following the number run, flushes that run and is
  // written alone as a NUMBER record with the full 8-byte double.
  if (hasRk && (Numbers_.empty() || col == NumLast_ + 1)) {
    if (Numbers_.size() >= kMaxRun) throw Exception("RK Cache overflow");
    if (Numbers_.empty()) NumFirst_ = col;
    NumLast_ = col;
    Numbers_.push_back({xf, rk});
    return;
  }
  FlushNumbers();
  TXLSStream tmp;
  tmp.WriteU16(static_cast<std::uint16_t>(row));
  tmp.WriteU16(static_cast<std::uint16_t>(col));
  tmp.WriteU16(xf);
  tmp.WriteF64(value);
  S_.WriteRecord(brNUMBER, tmp.Data());
}

void TBiffCellWriter::Boolean(std::uint32_t row, std::uint32_t col, std::uint16_t xf, bool value) {
  StartCell(row, col, false);
  TByteBuffer b;
  CellHeader(b, row, col, xf);
  // BOOLERR with second byte 0 holds a boolean and with 1 an error code.
  b.push_back(value ? 1 : 0);
  b.push_back(0);
  S_.WriteRecord(brBOOLERR, b);
}

void TBiffCellWriter::Error(std::uint32_t row, std::uint32_t col, std::uint16_t xf, std::uint8_t code) {
  StartCell(row, col, false);
  TByteBuffer b;
  CellHeader(b, row, col, xf);
  b.push_back(code);
  b.push_back(1);
  S_.WriteRecord(brBOOLERR, b);
}

void TBiffCellWriter::LabelSst(std::uint32_t row, std::uint32_t col, std::uint16_t xf, std::uint32_t sstIndex) {
  StartCell(row, col, false);
  TByteBuffer b;
  CellHeader(b, row, col, xf);
  // The cell holds only the 32-bit index into the shared string table.
  Put32(b, sstIndex);
  S_.WriteRecord(brLABELSST, b);
}

// Writes nothing; it only closes the runs so that a record written elsewhere comes after them.
void TBiffCellWriter::OtherCell(std::uint32_t row, std::uint32_t col) { StartCell(row, col, false); }

void TBiffCellWriter::Finish() {
  FlushNumbers();
  FlushBlanks();
  // Clearing HaveRow_ lets the next cell start any row without a flush.
  HaveRow_ = false;
}

void TBiffCellWriter::FlushNumbers() {
  if (Numbers_.empty()) return;
  TByteBuffer b;
  if (Numbers_.size() == 1) {
    CellHeader(b, Row_, NumFirst_, Numbers_[0].Xf);
    Put32(b, Numbers_[0].Rk);
    S_.WriteRecord(brRK, b);
  } else {
    // MULRK: row, first column, one xf and RK pair per cell, last column, e.g. three cells give 2
    // + 2 + 3 × 6 + 2 = 24 bytes.
    Put16(b, Row_);
    Put16(b, NumFirst_);
    for (const TRkEntry& e : Numbers_) {
      Put16(b, e.Xf);
      Put32(b, e.Rk);
    }
    Put16(b, NumLast_);
    S_.WriteRecord(brMULRK, b);
  }
  Numbers_.clear();
}

void TBiffCellWriter::FlushBlanks() {
  if (Blanks_.empty()) return;
  TByteBuffer b;
  if (Blanks_.size() == 1) {
    CellHeader(b, Row_, BlankFirst_, Blanks_[0]);
    S_.WriteRecord(brBLANK, b);
  } else {
    // MULBLANK: row, first column, one xf per cell, last column.
    Put16(b, Row_);
    Put16(b, BlankFirst_);
    for (std::uint16_t xf : Blanks_) Put16(b, xf);
    Put16(b, BlankLast_);
    S_.WriteRecord(brMULBLANK, b);
  }
  Blanks_.clear();
}

}  // namespace qv
