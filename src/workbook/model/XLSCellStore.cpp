/*
 * Packs each sheet's cells into per-row byte strings and reads them back. Numbers go through
 * EncodeNumber, which picks the smallest storage code that holds the value, and through
 * DecodeNumber. Put lays out one cell and splices it into its row at the offset FindCell gives,
 * while Find and DecodeRow unpack cells into TCellValue. Formula cells store only a 4-byte index
 * into Formulas_, which holds the text and cached results. FindRow caches the last block it found
 * and Put keeps LastPutRow_ with a roomy buffer; both favour filling and reading rows in order.
 */
#include "workbook/model/XLSCellStore.h"

#include <cmath>
#include <cstring>

#include "platform/Exception.h"

namespace qv {

namespace {

// Writes the low n bytes of v, least significant first; GetLE reads them back the same way, so
// every multi-byte field in a cell is little-endian.
void PutLE(std::uint8_t* p, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint64_t GetLE(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= std::uint64_t(p[i]) << (8 * i);
  return v;
}

// Counts value bytes for a code with the XF flag masked off. Formula codes carry a 4-byte index
// into Formulas_ rather than a value, and an unknown code throws.
int ValueSize(std::uint8_t code) {
  switch (code & 0x1F) {
    case xcBlank: return 0;
    case xcInt8: case xcBoolean: case xcError: return 1;
    case xcInt16: case xcSst16: return 2;
    case xcInt32: case xcInt32Div100: case xcInt32Div10000: case xcFloat32: case xcSst32: return 4;
    case xcFormulaNumber: case xcFormulaString: case xcFormulaBoolean: case xcFormulaError: return 4;
    case xcFloat64: return 8;
    default: throw Exception("Invalid XLate code");
  }
}

// Gives the full cell size: 2 column bytes and the code byte, 2 more when the XF flag is set, then
// the value. For example, an xcInt16 cell with an XF takes 3 + 2 + 2 = 7 bytes, and walking a row
// relies on this to step from cell to cell.
int CellLength(std::uint8_t code) { return 3 + ((code & xcHasXF) ? 2 : 0) + ValueSize(code); }

int CellCol(const std::uint8_t* p) { return static_cast<int>(GetLE(p, 2)); }

// Columns must fit the 16-bit column field (0 to 65535); rows need only be non-negative.
void CheckPosition(int col, int row) {
  if (col < 0 || col > 0xFFFF || row < 0) throw Exception("Cell position out of range: column " + std::to_string(col) + ", row " + std::to_string(row));
}

// Rounds to 12 decimal places; beyond |x| = 9000 a double has no digits left
// that far behind the point, so the value is already as rounded as it can be.
double RoundTo12(double x) {
  if (std::fabs(x) >= 9000.0) return x;
  return std::round(x * 1e12) / 1e12;
}

}  // namespace

TXLSCellType CellTypeOfCode(std::uint8_t code) {
  switch (code & 0x1F) {
    case xcBlank: return xctBlank;
    case xcInt8: case xcInt16: case xcInt32: case xcInt32Div100: case xcInt32Div10000: case xcFloat32: case xcFloat64:
      return xctFloat;
    case xcSst16: case xcSst32: return xctString;
    case xcBoolean: return xctBoolean;
    case xcError: return xctError;
    case xcFormulaNumber: return xctFloatFormula;
    case xcFormulaString: return xctStringFormula;
    case xcFormulaBoolean: return xctBooleanFormula;
    case xcFormulaError: return xctErrorFormula;
    default: throw Exception("Invalid XLate code");
  }
}

std::uint8_t EncodeNumber(double x, std::uint8_t* value, int& length) {
  auto asDouble = [&](double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    PutLE(value, bits, 8);
    length = 8;
    return xcFloat64;
  };
  double ip = 0;
  const double frac = std::modf(x, &ip);
  // An integer part of zero with a fraction below 1e-8 covers zero and every value strictly
  // between -1 and 0, so these are stored as the double itself.
  if (ip == 0 && frac < 0.00000001) return asDouble(x);
  // Integers are detected after rounding to 12 decimals, so 2.0000000000001 counts as 2 and is
  // stored as xcInt8.
  const double y = RoundTo12(x);
  if (y == std::floor(y)) {
    if (y >= -128 && y <= 127) {
      PutLE(value, static_cast<std::uint8_t>(static_cast<std::int8_t>(y)), 1);
      length = 1;
      return xcInt8;
    }
    if (y >= -32768 && y <= 32767) {
      PutLE(value, static_cast<std::uint16_t>(static_cast<std::int16_t>(y)), 2);
      length = 2;
      return xcInt16;
    }
    if (y >= -2147483646.0 && y <= 2147483647.0) {
      PutLE(value, static_cast<std::uint32_t>(static_cast<std::int32_t>(y)), 4);
      length = 4;
      return xcInt32;
    }
    // Whole numbers outside the 32-bit range keep an 8-byte double of the rounded value.
    return asDouble(y);
  }
  // A value with at most four decimals lies within 1e-8 of an integer d after multiplying by
  // 10000. For example, 12.34 gives d = 123400, a multiple of 100 but not of 10000, so 1234 is
  // stored as xcInt32Div100; 1.2345 gives d = 12345 and is stored as xcInt32Div10000.
  const double c = x * 10000;
  if (std::fabs(c - std::round(c)) < 0.00000001 && x >= -2147483646.0 && x <= 2147483647.0) {
    const long long d = std::llround(c);
    length = 4;
    if (d % 10000 == 0) {
      PutLE(value, static_cast<std::uint32_t>(static_cast<std::int32_t>(d / 10000)), 4);
      return xcInt32;
    }
    // The bound keeps d / 100 within the 32-bit range: |d * 100| <= 2.147483646e13 means |d / 100|
    // <= 2147483646.
    if (d % 100 == 0 && std::fabs(double(d) * 100) <= 2.147483646e13) {
      PutLE(value, static_cast<std::uint32_t>(static_cast<std::int32_t>(d / 100)), 4);
      return xcInt32Div100;
    }
    if (d >= -2147483647LL && d <= 2147483647LL) {
      PutLE(value, static_cast<std::uint32_t>(static_cast<std::int32_t>(d)), 4);
      return xcInt32Div10000;
    }
  }
  // Anything else is stored as the rounded y, so digits past the 12th decimal are lost;
  // SetNumberExact checks for that.
  return asDouble(y);
}

// Reads back the value of a number code; every other code (blank, string, boolean, error, formula)
// yields 0.
double DecodeNumber(std::uint8_t code, const std::uint8_t* v) {
  switch (code & 0x1F) {
    case xcInt8: return static_cast<std::int8_t>(v[0]);
    case xcInt16: return static_cast<std::int16_t>(GetLE(v, 2));
    case xcInt32: return static_cast<std::int32_t>(GetLE(v, 4));
    case xcInt32Div100: return static_cast<std::int32_t>(GetLE(v, 4)) / 100.0;
    case xcInt32Div10000: return static_cast<std::int32_t>(GetLE(v, 4)) / 10000.0;
    case xcFloat32: {
      const std::uint32_t bits = static_cast<std::uint32_t>(GetLE(v, 4));
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    case xcFloat64: {
      const std::uint64_t bits = GetLE(v, 8);
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    default: return 0;
  }
}

// Blocks are keyed by row >> 8 and rows indexed by row & 0xFF, so row 1000 is slot 232 of block 3.
// The last block found is cached in the mutable fields, so runs of lookups in one block skip the
// map search. The cached pointer stays valid because blocks live behind unique_ptr and are freed
// only by Clear, which resets the cache.
TXLSCellStore::TRow* TXLSCellStore::FindRow(int row) const {
  if (row < 0) return nullptr;
  const int bi = row >> 8;
  if (bi != LastBlockIndex_) {
    auto it = Blocks_.find(bi);
    if (it == Blocks_.end()) return nullptr;
    LastBlockIndex_ = bi;
    LastBlock_ = it->second.get();
  }
  const int i = row & 0xFF;
  return LastBlock_->Present[i] ? &LastBlock_->Rows[i] : nullptr;
}

// Creates a missing block, marks the row present with a fresh TRow (default record height) and
// counts it. The row must be non-negative; Put and EnsureRow check that before calling.
TXLSCellStore::TRow& TXLSCellStore::GetRow(int row) {
  if (TRow* r = FindRow(row)) return *r;
  const int bi = row >> 8;
  auto& blk = Blocks_[bi];
  if (!blk) blk = std::make_unique<TBlock>();
  LastBlockIndex_ = bi;
  LastBlock_ = blk.get();
  const int i = row & 0xFF;
  blk->Present.set(i);
  blk->Rows[i] = TRow();
  ++RowCount_;
  return blk->Rows[i];
}

// Returns the offset of the cell at col with found set, or else the offset where such a cell would
// be inserted to keep columns ascending.
std::size_t TXLSCellStore::FindCell(const TRow& r, int col, bool& found) {
  found = false;
  const auto& b = r.Bytes;
  if (b.empty()) return 0;
  // When col lies past the last cell, as it does on each step of a sequential fill, the end is
  // returned without a scan; LastOffset must therefore always point at the last cell.
  if (CellCol(&b[r.LastOffset]) < col) return b.size();
  std::size_t off = 0;
  while (off < b.size()) {
    const int c = CellCol(&b[off]);
    if (c == col) {
      found = true;
      return off;
    }
    // Columns ascend, so the first larger column is the insertion point.
    if (c > col) return off;
    off += CellLength(b[off + 2]);
  }
  return off;
}

// Unpacks one cell. For formula cells the cached number, boolean and error are copied from
// Formulas_ when the index is in range; the string result stays in Formulas_.
bool TXLSCellStore::Find(int col, int row, TCellValue& cell) const {
  const TRow* r = FindRow(row);
  if (!r) return false;
  bool found;
  const std::size_t off = FindCell(*r, col, found);
  if (!found) return false;
  const std::uint8_t* p = &r->Bytes[off];
  const std::uint8_t code = p[2];
  cell = TCellValue();
  cell.Col = col;
  cell.Code = code & 0x1F;
  cell.Type = CellTypeOfCode(code);
  const std::uint8_t* v = p + 3;
  if (code & xcHasXF) {
    cell.XF = static_cast<std::uint16_t>(GetLE(v, 2));
    v += 2;
  }
  switch (cell.Type) {
    case xctFloat: cell.Number = DecodeNumber(code, v); break;
    case xctString: cell.SstIndex = static_cast<std::uint32_t>(GetLE(v, cell.Code == xcSst16 ? 2 : 4)); break;
    case xctBoolean: cell.Boolean = v[0] != 0; break;
    // Error bytes beyond errGettingData are read as 0.
    case xctError: cell.Error = static_cast<TBookCellError>(v[0] <= errGettingData ? v[0] : 0); break;
    case xctFloatFormula: case xctStringFormula: case xctBooleanFormula: case xctErrorFormula: {
      cell.FormulaIndex = static_cast<std::uint32_t>(GetLE(v, 4));
      if (cell.FormulaIndex < Formulas_.size()) {
        const TCellFormula& f = Formulas_[cell.FormulaIndex];
        cell.Number = f.NumberResult;
        cell.Boolean = f.BooleanResult;
        cell.Error = f.ErrorResult;
      }
      break;
    }
    default: break;
  }
  return true;
}

TXLSCellType TXLSCellStore::CellType(int col, int row) const {
  TCellValue c;
  return Find(col, row, c) ? c.Type : xctNone;
}

// Builds the cell in a local buffer (at most 3 + 2 + 8 = 13 bytes) and splices it in. A cell
// already at col is resized in place and overwritten; otherwise the cell is appended or inserted.
// An xf of 0 stores no XF bytes, so XF 0 and no XF read back alike.
void TXLSCellStore::Put(int col, int row, std::uint8_t code, std::uint16_t xf, const std::uint8_t* value, int length) {
  CheckPosition(col, row);
  if (xf) code |= xcHasXF;
  std::uint8_t cell[16];
  PutLE(cell, static_cast<std::uint16_t>(col), 2);
  cell[2] = code;
  int n = 3;
  if (xf) {
    PutLE(cell + 3, xf, 2);
    n += 2;
  }
  if (length) std::memcpy(cell + n, value, static_cast<std::size_t>(length));
  n += length;
  TRow& r = GetRow(row);
  // Switching rows hands the spare buffer to this row and shrinks the previous one (see
  // MoveToRow).
  if (LastPutRow_ != &r) MoveToRow(r);
  bool found;
  const std::size_t off = FindCell(r, col, found);
  auto& b = r.Bytes;
  if (found) {
    const int old = CellLength(b[off + 2]);
    if (old != n) {
      if (old > n)
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(off + n), b.begin() + static_cast<std::ptrdiff_t>(off + old));
      else
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(off + old), static_cast<std::size_t>(n - old), 0);
      // The last cell moves by the size change only when it lies after the changed cell. For
      // example, replacing an xcInt8 at offset 0 (4 bytes) with an xcFloat64 (11 bytes) moves a
      // last cell at offset 4 to 11.
      if (r.LastOffset > off) r.LastOffset = static_cast<std::uint32_t>(r.LastOffset + n - old);
    }
    std::memcpy(&b[off], cell, static_cast<std::size_t>(n));
    return;
  }
  ++CellCount_;
  // Appending makes the new cell the last one; an insertion before existing cells shifts the last
  // cell right by n.
  if (off == b.size()) {
    r.LastOffset = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), cell, cell + n);
    return;
  }
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(off), cell, cell + n);
  r.LastOffset += static_cast<std::uint32_t>(n);
}

// Shrinks the row last written to a copy sized to its contents when it holds more than 8 spare
// bytes, and keeps the larger of the released buffer and Spare_ as the next Spare_. The new row
// takes Spare_ only while it is empty, so no cells need copying; the swap leaves the row's old
// empty buffer in Spare_.
void TXLSCellStore::MoveToRow(TRow& r) {
  if (LastPutRow_) {
    auto& b = LastPutRow_->Bytes;
    if (b.capacity() > b.size() + 8) {
      std::vector<std::uint8_t> exact(b.begin(), b.end());
      b.swap(exact);
      if (exact.capacity() > Spare_.capacity()) {
        exact.clear();
        Spare_.swap(exact);
      }
    }
  }
  LastPutRow_ = &r;
  if (r.Bytes.empty() && r.Bytes.capacity() < Spare_.capacity()) r.Bytes.swap(Spare_);
}

void TXLSCellStore::SetNumber(int col, int row, double v, std::uint16_t xf) {
  std::uint8_t value[8];
  int len = 0;
  const std::uint8_t code = EncodeNumber(v, value, len);
  Put(col, row, code, xf, value, len);
}

void TXLSCellStore::SetNumberExact(int col, int row, double v, std::uint16_t xf) {
  std::uint8_t value[8];
  int len = 0;
  std::uint8_t code = EncodeNumber(v, value, len);
  // For example, 1.0000000000001 is rounded by EncodeNumber to 1 and stored as xcInt8, which
  // decodes to 1 != v, so the full 8-byte double is stored instead. -0.0 compares equal to 0, so
  // its sign is tested separately.
  if (DecodeNumber(code, value) != v || (v == 0 && std::signbit(v))) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutLE(value, bits, 8);
    len = 8;
    code = xcFloat64;
  }
  Put(col, row, code, xf, value, len);
}

void TXLSCellStore::SetSst(int col, int row, std::uint32_t index, std::uint16_t xf) {
  std::uint8_t value[4];
  // Indices up to 65535 take 2 bytes (xcSst16) and larger ones take 4; for example, 70000 becomes
  // xcSst32.
  if (index <= 0xFFFF) {
    PutLE(value, index, 2);
    Put(col, row, xcSst16, xf, value, 2);
  } else {
    PutLE(value, index, 4);
    Put(col, row, xcSst32, xf, value, 4);
  }
}

void TXLSCellStore::SetBlank(int col, int row, std::uint16_t xf) { Put(col, row, xcBlank, xf, nullptr, 0); }

void TXLSCellStore::SetBoolean(int col, int row, bool v, std::uint16_t xf) {
  const std::uint8_t value = v ? 1 : 0;
  Put(col, row, xcBoolean, xf, &value, 1);
}

void TXLSCellStore::SetError(int col, int row, TBookCellError e, std::uint16_t xf) {
  const std::uint8_t value = static_cast<std::uint8_t>(e);
  Put(col, row, xcError, xf, &value, 1);
}

void TXLSCellStore::SetFormula(int col, int row, std::uint8_t code, TCellFormula formula, std::uint16_t xf) {
  std::uint8_t value[4];
  TCellValue old;
  std::uint32_t index;
  // Replacing a formula cell reuses its slot in Formulas_, and any other cell gets a new slot at
  // the end. Formulas_ only grows until Clear, so deleting a formula cell or overwriting it with a
  // plain value leaves the old entry in place.
  if (Find(col, row, old) && old.Type >= xctFloatFormula && old.FormulaIndex < Formulas_.size()) {
    index = old.FormulaIndex;
    Formulas_[index] = std::move(formula);
  } else {
    index = static_cast<std::uint32_t>(Formulas_.size());
    Formulas_.push_back(std::move(formula));
  }
  PutLE(value, index, 4);
  Put(col, row, code, xf, value, 4);
}

void TXLSCellStore::SetFormulaResult(int col, int row, std::uint8_t code) {
  TCellValue old;
  // Only the cell's code changes, keeping its XF and formula index; the values in Formulas_ stay
  // as they are. Missing and non-formula cells are left alone.
  if (!Find(col, row, old) || old.Type < xctFloatFormula) return;
  std::uint8_t value[4];
  PutLE(value, old.FormulaIndex, 4);
  Put(col, row, code, old.XF, value, 4);
}

void TXLSCellStore::Delete(int col, int row) {
  TRow* r = FindRow(row);
  if (!r) return;
  bool found;
  const std::size_t off = FindCell(*r, col, found);
  if (!found) return;
  const int n = CellLength(r->Bytes[off + 2]);
  r->Bytes.erase(r->Bytes.begin() + static_cast<std::ptrdiff_t>(off), r->Bytes.begin() + static_cast<std::ptrdiff_t>(off + n));
  // The row stays stored and counted in RowCount_ even when this was its only cell.
  --CellCount_;
  // Re-find the last cell.
  r->LastOffset = 0;
  // An emptied row ends with LastOffset 0, which FindCell never reads because it returns early on
  // empty bytes.
  for (std::size_t o = 0; o < r->Bytes.size(); o += CellLength(r->Bytes[o + 2])) r->LastOffset = static_cast<std::uint32_t>(o);
}

void TXLSCellStore::Clear() {
  // LastPutRow_ and the block cache point into blocks freed below, so they are reset together.
  // Assigning a fresh vector releases Spare_'s capacity, which clear() would keep.
  LastPutRow_ = nullptr;
  Spare_ = std::vector<std::uint8_t>();
  Blocks_.clear();
  LastBlockIndex_ = -1;
  LastBlock_ = nullptr;
  Formulas_.clear();
  RowCount_ = CellCount_ = 0;
}

TRowRecord* TXLSCellStore::RowRecord(int row) {
  TRow* r = FindRow(row);
  return r ? &r->Rec : nullptr;
}

const TRowRecord* TXLSCellStore::RowRecord(int row) const {
  const TRow* r = FindRow(row);
  return r ? &r->Rec : nullptr;
}

TRowRecord& TXLSCellStore::EnsureRow(int row) {
  // Column 0 is passed only so that the row is checked for being non-negative.
  CheckPosition(0, row);
  return GetRow(row).Rec;
}

// The map yields blocks in ascending key order and slots 0 to 255 follow within each, so rows
// arrive ascending.
void TXLSCellStore::ForEachRow(const std::function<void(int, const TRow&)>& fn) const {
  for (const auto& [bi, blk] : Blocks_)
    for (int i = 0; i < 256; ++i)
      if (blk->Present[i]) fn(bi * 256 + i, blk->Rows[i]);
}

// Unpacks cells the same way as Find, except that formula cells get only their FormulaIndex, not
// the cached results.
void TXLSCellStore::DecodeRow(const TRow& r, std::vector<TCellValue>& cells) {
  cells.clear();
  const auto& b = r.Bytes;
  for (std::size_t off = 0; off < b.size();) {
    TCellValue c;
    const std::uint8_t code = b[off + 2];
    c.Col = CellCol(&b[off]);
    c.Code = code & 0x1F;
    c.Type = CellTypeOfCode(code);
    const std::uint8_t* v = &b[off + 3];
    if (code & xcHasXF) {
      c.XF = static_cast<std::uint16_t>(GetLE(v, 2));
      v += 2;
    }
    switch (c.Type) {
      case xctFloat: c.Number = DecodeNumber(code, v); break;
      case xctString: c.SstIndex = static_cast<std::uint32_t>(GetLE(v, c.Code == xcSst16 ? 2 : 4)); break;
      case xctBoolean: c.Boolean = v[0] != 0; break;
      case xctError: c.Error = static_cast<TBookCellError>(v[0] <= errGettingData ? v[0] : 0); break;
      case xctBlank: case xctNone: break;
      default: c.FormulaIndex = static_cast<std::uint32_t>(GetLE(v, 4)); break;
    }
    cells.push_back(c);
    off += CellLength(code);
  }
}

// Every stored cell is visited; the first qualifying cell seeds all four bounds and later ones
// widen them. When the result is false, the outputs are left untouched.
bool TXLSCellStore::Extent(bool withBlanks, int& firstRow, int& lastRow, int& firstCol, int& lastCol) const {
  bool any = false;
  ForEachRow([&](int row, const TRow& r) {
    const auto& b = r.Bytes;
    for (std::size_t off = 0; off < b.size(); off += CellLength(b[off + 2])) {
      if (!withBlanks && (b[off + 2] & 0x1F) == xcBlank) continue;
      const int col = CellCol(&b[off]);
      if (!any) {
        firstRow = lastRow = row;
        firstCol = lastCol = col;
        any = true;
      } else {
        if (row < firstRow) firstRow = row;
        if (row > lastRow) lastRow = row;
        if (col < firstCol) firstCol = col;
        if (col > lastCol) lastCol = col;
      }
    }
  });
  return any;
}

// Looks only at the lowest stored row. The result is true when no row is stored or when that row
// holds no cells, for example one made by EnsureRow or emptied by Delete; cells in later rows are
// not considered.
bool TXLSCellStore::FirstRowIsEmpty() const {
  bool empty = true, seen = false;
  ForEachRow([&](int, const TRow& r) {
    if (seen) return;
    seen = true;
    empty = r.Bytes.empty();
  });
  return empty;
}

// Gives an estimate: a fixed allowance per block plus the capacities of Spare_, every row's bytes
// and each formula's text.
std::size_t TXLSCellStore::MemoryUsed() const {
  std::size_t n = Blocks_.size() * (sizeof(TBlock) + 48) + Spare_.capacity();
  ForEachRow([&](int, const TRow& r) { n += r.Bytes.capacity(); });
  for (const auto& f : Formulas_) n += sizeof(TCellFormula) + f.Text.capacity();
  return n;
}

}  // namespace qv
