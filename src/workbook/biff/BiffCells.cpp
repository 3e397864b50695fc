/*
 * Encodes numbers in the RK form and writes BIFF cell records, buffering adjacent same-row RK
 * numbers and adjacent blanks into separate runs. A run is written as a single record, or as
 * MULRK/MULBLANK when it has several cells. Each run is flushed when the row changes, when a
 * non-mergeable cell starts, when its own kind of cell breaks adjacency, or on Finish. A number
 * that cannot extend its run is written at once as a full NUMBER record rather than starting a new
 * run.
 */
#include "workbook/biff/BiffCells.h"

#include <cmath>
#include <cstring>

#include "workbook/biff/BiffRecords.h"

namespace qv {

namespace {

// Most cells one run may hold; Scratch_ is sized for a run this long.
constexpr std::size_t kMaxRun = 256;

std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// First form: when the double's low 32 bits are zero and the high word's two lowest bits are
// clear, the high word itself is used; e.g. 1.0 gives 0x3FF00000. Otherwise a whole number within
// signed 30 bits is shifted left 2 with 0x2 set; e.g. 123456789 gives 493827158.
bool RkForm(double v, std::uint32_t flag, std::uint32_t& rk) {
  const std::uint64_t b = Bits(v);
  const auto high = static_cast<std::uint32_t>(b >> 32);
  if ((b & 0xFFFFFFFFu) == 0 && (high & 0x3) == 0) {
    rk = high | flag;
    return true;
  }
  // The range is -2^29 to 2^29-1, so the shift by 2 cannot overflow 32 bits.
  if (std::floor(v) == v && v >= -536870912.0 && v <= 536870911.0) {
    rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 0x2 | flag;
    return true;
  }
  return false;
}

void PutLE16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(std::uint8_t* p, std::uint32_t v) {
  PutLE16(p, v & 0xFFFF);
  PutLE16(p + 2, v >> 16);
}

}  // namespace

// Bit 0x2 selects the integer form, and the arithmetic shift keeps the sign. Otherwise the upper
// 30 bits become a double's high word with a zero low word, and bit 0x1 then divides by 100; e.g.
// 0x3FF00001 reads as 0.01.
double BiffDecodeRk(std::uint32_t rk) {
  double v;
  if (rk & 0x2) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t b = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &b, sizeof v);
  }
  return (rk & 0x1) ? v / 100.0 : v;
}

bool BiffEncodeRk(double value, std::uint32_t& rk) {
  // The unscaled forms read back exactly by construction, so they need no round-trip check.
  if (RkForm(value, 0, rk)) return true;
  // The × 100 forms are kept only when dividing by 100 gives back the very
  // same double; otherwise the cell would change in its last bits.
  std::uint32_t scaled;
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

// Every cell record written here starts with this 6-byte prefix: row, column and XF as
// little-endian 16-bit words.
void TBiffCellWriter::CellHeader(std::uint8_t* b, std::uint32_t row, std::uint32_t col, std::uint16_t xf) {
  PutLE16(b, row);
  PutLE16(b + 2, col);
  PutLE16(b + 4, xf);
}

// Range-checks the cell and flushes both runs on a row change, so runs never span rows. A cell
// that cannot join a run also flushes both first.
void TBiffCellWriter::StartCell(std::uint32_t row, std::uint32_t col, bool mergeable) {
  CheckBiffCell(row, col);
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
  // A blank joins the run when it is the first one or sits directly right of the last; e.g. blanks
  // at 3, 4 and 5 become one MULBLANK, and a blank at 7 then flushes them and is written alone as
  // BLANK.
  if (Blanks_.empty() || col == BlankLast_ + 1) {
    if (Blanks_.size() >= kMaxRun) throw Exception("Mulblank Cache overflow");
    if (Blanks_.empty()) BlankFirst_ = col;
    BlankLast_ = col;
    Blanks_.push_back(xf);
    return;
  }
  FlushBlanks();
  std::uint8_t b[6];
  CellHeader(b, row, col, xf);
  S_.WriteRecord(brBLANK, b, sizeof b);
}

void TBiffCellWriter::Number(std::uint32_t row, std::uint32_t col, std::uint16_t xf, double value) {
  StartCell(row, col, true);
  std::uint32_t rk = 0;
  const bool hasRk = BiffEncodeRk(value, rk);
  // Only an RK-encodable number in the next column extends the run.
  if (hasRk && (Numbers_.empty() || col == NumLast_ + 1)) {
    if (Numbers_.size() >= kMaxRun) throw Exception("RK Cache overflow");
    if (Numbers_.empty()) NumFirst_ = col;
    NumLast_ = col;
    Numbers_.push_back({xf, rk});
    return;
  }
  // The pending RK run is flushed first; the full double then follows the header, low word first.
  FlushNumbers();
  std::uint8_t b[14];
  CellHeader(b, row, col, xf);
  const std::uint64_t bits = Bits(value);
  PutLE32(b + 6, static_cast<std::uint32_t>(bits));
  PutLE32(b + 10, static_cast<std::uint32_t>(bits >> 32));
  S_.WriteRecord(brNUMBER, b, sizeof b);
}

void TBiffCellWriter::Boolean(std::uint32_t row, std::uint32_t col, std::uint16_t xf, bool value) {
  StartCell(row, col, false);
  std::uint8_t b[8];
  CellHeader(b, row, col, xf);
  // The second byte is 0 for a boolean here and 1 for an error in Error.
  b[6] = value ? 1 : 0;
  b[7] = 0;
  S_.WriteRecord(brBOOLERR, b, sizeof b);
}

void TBiffCellWriter::Error(std::uint32_t row, std::uint32_t col, std::uint16_t xf, std::uint8_t code) {
  StartCell(row, col, false);
  std::uint8_t b[8];
  CellHeader(b, row, col, xf);
  b[6] = code;
  b[7] = 1;
  S_.WriteRecord(brBOOLERR, b, sizeof b);
}

void TBiffCellWriter::LabelSst(std::uint32_t row, std::uint32_t col, std::uint16_t xf, std::uint32_t sstIndex) {
  StartCell(row, col, false);
  std::uint8_t b[10];
  CellHeader(b, row, col, xf);
  PutLE32(b + 6, sstIndex);
  S_.WriteRecord(brLABELSST, b, sizeof b);
}

// Writes nothing itself; it only range-checks and flushes.
void TBiffCellWriter::OtherCell(std::uint32_t row, std::uint32_t col) { StartCell(row, col, false); }

void TBiffCellWriter::Finish() {
  FlushNumbers();
  FlushBlanks();
  // Cleared so the next cell starts a fresh row without a row-change flush.
  HaveRow_ = false;
}

void TBiffCellWriter::FlushNumbers() {
  if (Numbers_.empty()) return;
  std::uint8_t* b = Scratch_.data();
  std::size_t n = 0;
  // One pending number becomes a 10-byte RK record. Several become MULRK: row, first column, 6
  // bytes (XF, RK) per cell, then the last column; e.g. three cells take 4 + 18 + 2 = 24 bytes.
  if (Numbers_.size() == 1) {
    CellHeader(b, Row_, NumFirst_, Numbers_[0].Xf);
    PutLE32(b + 6, Numbers_[0].Rk);
    S_.WriteRecord(brRK, b, 10);
  } else {
    PutLE16(b, Row_);
    PutLE16(b + 2, NumFirst_);
    n = 4;
    for (const TRkEntry& e : Numbers_) {
      PutLE16(b + n, e.Xf);
      PutLE32(b + n + 2, e.Rk);
      n += 6;
    }
    PutLE16(b + n, NumLast_);
    S_.WriteRecord(brMULRK, b, n + 2);
  }
  Numbers_.clear();
}

void TBiffCellWriter::FlushBlanks() {
  if (Blanks_.empty()) return;
  std::uint8_t* b = Scratch_.data();
  // A MULBLANK holds 2 bytes of XF per cell; e.g. three blanks take 4 + 6 + 2 = 12 bytes.
  if (Blanks_.size() == 1) {
    CellHeader(b, Row_, BlankFirst_, Blanks_[0]);
    S_.WriteRecord(brBLANK, b, 6);
  } else {
    PutLE16(b, Row_);
    PutLE16(b + 2, BlankFirst_);
    std::size_t n = 4;
    for (std::uint16_t xf : Blanks_) {
      PutLE16(b + n, xf);
      n += 2;
    }
    PutLE16(b + n, BlankLast_);
    S_.WriteRecord(brMULBLANK, b, n + 2);
  }
  Blanks_.clear();
}

}  // namespace qv
