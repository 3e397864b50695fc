#pragma once
// The sparse cell store of one sheet: rows in blocks of 256, each stored row a
// row record plus its cells packed as bytes in ascending column order. A cell
// is its column (16 bits), one storage code byte, an optional 16-bit XF (bit
// 0x40 of the code) and a value whose size the code's low five bits give.
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "workbook/model/XLSTypes.h"

namespace qv {

// Storage codes (low five bits of XLateCode).
enum : std::uint8_t {
  xcBlank = 1,
  xcInt8 = 2,
  xcInt16 = 3,
  xcInt32 = 4,
  xcInt32Div100 = 5,
  xcInt32Div10000 = 6,
  xcFloat32 = 7,
  xcFloat64 = 8,
  xcSst16 = 9,
  xcSst32 = 10,
  xcBoolean = 11,
  xcError = 12,
  xcFormulaNumber = 20,
  xcFormulaString = 21,
  xcFormulaBoolean = 22,
  xcFormulaError = 23,
  xcHasXF = 0x40
};

// The unset row height: the row takes the sheet's default height.
constexpr std::uint16_t kRowHeightUnset = 0xFFFF;
// The height (twips) of a row the store creates for a cell.
constexpr std::uint16_t kRowHeightNew = 300;

struct TRowRecord {
  enum : std::uint8_t { rfHidden = 1, rfCustomHeight = 2, rfCollapsed = 4, rfThickTop = 8, rfThickBottom = 16, rfPhonetic = 32 };
  std::uint8_t Flags = 0;
  std::uint8_t OutlineLevel = 0;
  std::uint16_t XF = 0;  // 0 = no row format
  std::uint16_t Height = kRowHeightNew;
};

// A formula cell's formula and cached result, kept beside the packed cells.
struct TCellFormula {
  std::string Text;
  std::vector<std::pair<std::string, std::string>> Attributes;  // as read ("t", "ref", "si", ...)
  std::string StringResult;
  double NumberResult = 0;
  bool BooleanResult = false;
  TBookCellError ErrorResult = errUnknown;
};

struct TCellValue {
  TXLSCellType Type = xctNone;
  std::uint8_t Code = 0;  // without xcHasXF
  std::uint16_t XF = 0;
  int Col = 0;
  double Number = 0;
  bool Boolean = false;
  TBookCellError Error = errUnknown;
  std::uint32_t SstIndex = 0;
  std::uint32_t FormulaIndex = 0;
};

// Maps a storage code to the public cell type; throws "Invalid XLate code".
TXLSCellType CellTypeOfCode(std::uint8_t code);
// The number rule: the smallest code that holds x and its value bytes.
std::uint8_t EncodeNumber(double x, std::uint8_t* value, int& length);
double DecodeNumber(std::uint8_t code, const std::uint8_t* value);

class TXLSCellStore {
 public:
  struct TRow {
    TRowRecord Rec;
    std::uint32_t LastOffset = 0;  // offset of the last cell, for appends in column order
    std::vector<std::uint8_t> Bytes;
  };

  bool Find(int col, int row, TCellValue& cell) const;
  TXLSCellType CellType(int col, int row) const;

  void SetNumber(int col, int row, double v, std::uint16_t xf);
  // A number read from a file: the compact codes only when they give the very
  // same value back, else the double as read, so a round trip keeps it.
  void SetNumberExact(int col, int row, double v, std::uint16_t xf);
  void SetSst(int col, int row, std::uint32_t index, std::uint16_t xf);
  void SetBlank(int col, int row, std::uint16_t xf);
  void SetBoolean(int col, int row, bool v, std::uint16_t xf);
  void SetError(int col, int row, TBookCellError e, std::uint16_t xf);
  // Stores a formula cell whose result kind the code tells (xcFormula...).
  void SetFormula(int col, int row, std::uint8_t code, TCellFormula formula, std::uint16_t xf);
  // Changes only the cached result of a formula cell.
  void SetFormulaResult(int col, int row, std::uint8_t code);
  void Delete(int col, int row);
  void Clear();

  // The row record, or null when the row is not stored.
  TRowRecord* RowRecord(int row);
  const TRowRecord* RowRecord(int row) const;
  // Creates the row (height kRowHeightNew) when missing.
  TRowRecord& EnsureRow(int row);

  // Rows ascending; for each the cells ascending by column.
  void ForEachRow(const std::function<void(int row, const TRow&)>& fn) const;
  static void DecodeRow(const TRow& row, std::vector<TCellValue>& cells);
  // Blank cells are skipped when withBlanks is false; false when no cell qualifies.
  bool Extent(bool withBlanks, int& firstRow, int& lastRow, int& firstCol, int& lastCol) const;
  bool FirstRowIsEmpty() const;

  std::vector<TCellFormula>& Formulas() { return Formulas_; }
  const std::vector<TCellFormula>& Formulas() const { return Formulas_; }
  std::size_t RowCount() const { return RowCount_; }
  std::size_t CellCount() const { return CellCount_; }
  // Bytes held by the blocks, rows and packed cells (heap capacity, not counting
  // the allocator's own overhead).
  std::size_t MemoryUsed() const;

 private:
  // 256 rows in place (rows are mostly stored densely), Present telling
  // which of them are stored.
  struct TBlock {
    std::array<TRow, 256> Rows;
    std::bitset<256> Present;
  };
  TRow* FindRow(int row) const;
  TRow& GetRow(int row);
  void MoveToRow(TRow& r);
  void Put(int col, int row, std::uint8_t code, std::uint16_t xf, const std::uint8_t* value, int length);
  static std::size_t FindCell(const TRow& r, int col, bool& found);

  std::map<int, std::unique_ptr<TBlock>> Blocks_;
  // The row last written: rows are usually filled one after another. The row
  // being filled takes a roomy buffer (Spare_) so it never grows cell by cell;
  // once writing moves on, the row keeps an exact copy and the buffer goes on
  // to the next row.
  TRow* LastPutRow_ = nullptr;
  std::vector<std::uint8_t> Spare_;
  mutable int LastBlockIndex_ = -1;
  mutable TBlock* LastBlock_ = nullptr;
  std::vector<TCellFormula> Formulas_;
  std::size_t RowCount_ = 0;
  std::size_t CellCount_ = 0;
};

}  // namespace qv
