#pragma once
// Cell records of a BIFF8 sheet: the RK number form and a writer that turns a
// row-by-row, column-ascending sequence of cells into BLANK/MULBLANK,
// RK/MULRK/NUMBER, BOOLERR and LABELSST records, merging runs of adjacent
// numbers and blanks.
#include <array>
#include <cstdint>
#include <vector>

#include "workbook/biff/BiffStream.h"

namespace qv {

// The RK form of a number when one exists that reads back as exactly the same
// double: the value's high 32 bits (low 32 bits zero), or a 30-bit integer
// (flag 0x02), each tried for the value and then for the value × 100 (flag 0x01).
bool BiffEncodeRk(double value, std::uint32_t& rk);
double BiffDecodeRk(std::uint32_t rk);

// Fails with a clear message for a row beyond 65535 or a column beyond 255:
// an XLS sheet cannot hold them, and dropping them would lose data silently.
void CheckBiffCell(std::uint32_t row, std::uint32_t col);

class TBiffCellWriter {
 public:
  explicit TBiffCellWriter(TXLSStream& stream) : S_(stream) {}
  void Blank(std::uint32_t row, std::uint32_t col, std::uint16_t xf);
  void Number(std::uint32_t row, std::uint32_t col, std::uint16_t xf, double value);
  void Boolean(std::uint32_t row, std::uint32_t col, std::uint16_t xf, bool value);
  // BOOLERR with the error flag; `code` is the BIFF error code (0x07 #DIV/0!, ...).
  void Error(std::uint32_t row, std::uint32_t col, std::uint16_t xf, std::uint8_t code);
  void LabelSst(std::uint32_t row, std::uint32_t col, std::uint16_t xf, std::uint32_t sstIndex);
  // Before the caller writes any other record of a cell (FORMULA, ...): flushes
  // the pending runs so records stay in cell order.
  void OtherCell(std::uint32_t row, std::uint32_t col);
  // Flushes the pending runs; call after the last cell.
  void Finish();

 private:
  struct TRkEntry {
    std::uint16_t Xf;
    std::uint32_t Rk;
  };
  void StartCell(std::uint32_t row, std::uint32_t col, bool mergeable);
  void FlushNumbers();
  void FlushBlanks();
  static void CellHeader(std::uint8_t* b, std::uint32_t row, std::uint32_t col, std::uint16_t xf);

  TXLSStream& S_;
  bool HaveRow_ = false;
  std::uint32_t Row_ = 0;
  std::vector<TRkEntry> Numbers_;
  std::uint32_t NumFirst_ = 0, NumLast_ = 0;
  std::vector<std::uint16_t> Blanks_;
  std::uint32_t BlankFirst_ = 0, BlankLast_ = 0;
  // Room for the longest merged run record: 4 + 256 * 6 + 2 bytes.
  std::array<std::uint8_t, 1544> Scratch_{};
};

}  // namespace qv
