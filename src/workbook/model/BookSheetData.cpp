/*
 * Answers per-sheet queries and resets: the XF a new cell inherits, the used range recomputed from
 * the cell store, and a reset that clears everything except the name.
 */
#include "workbook/model/BookSheetData.h"

#include <climits>

namespace qv {

std::uint16_t TBookSheetData::DefaultXF(int col, int row) const {
  for (const auto& c : Columns)
    if (col >= c.First && col <= c.Last && c.XF > 0) return static_cast<std::uint16_t>(c.XF);
  if (const TRowRecord* r = Cells.RowRecord(row)) return r->XF;
  return 0;
}

void TBookSheetData::CalcDimensions() {
  int fr, lr, fc, lc;
  if (Cells.Extent(false, fr, lr, fc, lc)) {
    Dimensions = {fr, lr, fc, lc};
  } else {
    // With no cells, the first row and column are set above the last ones, so the range reads as
    // empty.
    Dimensions = {INT_MAX, -2147483646, INT_MAX, -2147483646};
  }
}

void TBookSheetData::ClearContent() {
  Cells.Clear();
  Columns.clear();
  Dimensions = TBookDimensions();
  MergedCells.clear();
  Views.assign(1, TBookSheetView());
  Margins = TBookPageMargins();
  PageSetup = TBookPageSetup();
  Kept.clear();
  RootAttrs.clear();
  Rels.clear();
}

}  // namespace qv
