// A worksheet part around its cell data: dimension, columns, merged cells,
// margins, page setup and the elements a read sheet kept, in element order.
#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

namespace {

// Writes one reference when the first and last cells coincide and a first:last range otherwise.
void WriteDimension(TXmlWriter& w, const TBookSheetData& s) {
  const TBookDimensions& d = s.Dimensions;
  std::string ref = CellRef(d.FirstCol, d.FirstRow);
  if (d.FirstCol != d.LastCol || d.FirstRow != d.LastRow) ref += ":" + CellRef(d.LastCol, d.LastRow);
  w.Attr("ref", ref);
  w.Empty("dimension");
}

// Column bounds are stored 0-based and written 1-based; a zero width and the flags that are off
// are left out.
void WriteCols(TXmlWriter& w, const TBookSheetData& s) {
  if (s.Columns.empty()) return;
  w.Start("cols");
  for (const auto& c : s.Columns) {
    w.Attr("min", c.First + 1);
    w.Attr("max", c.Last + 1);
    if (c.Width != 0) w.AttrFloat("width", c.Width);
    if (c.XF) w.Attr("style", c.XF);
    if (c.Hidden) w.Attr("hidden", "1");
    if (c.BestFit) w.Attr("bestFit", "1");
    if (c.CustomWidth) w.Attr("customWidth", "1");
    if (c.Phonetic) w.Attr("phonetic", "1");
    if (c.OutlineLevel) w.Attr("outlineLevel", c.OutlineLevel);
    if (c.Collapsed) w.Attr("collapsed", "1");
    w.Empty("col");
  }
  w.End("cols");
}

// The count attribute is the number of merged ranges.
void WriteMergeCells(TXmlWriter& w, const TBookSheetData& s) {
  if (s.MergedCells.empty()) return;
  w.Attr("count", static_cast<long long>(s.MergedCells.size()));
  w.Start("mergeCells");
  for (const auto& r : s.MergedCells) {
    w.Attr("ref", CellRef(r.Col1, r.Row1) + ":" + CellRef(r.Col2, r.Row2));
    w.Empty("mergeCell");
  }
  w.End("mergeCells");
}

// All six values at zero means no margins were set, so the element is omitted. Otherwise all six
// are written, zeros included.
void WritePageMargins(TXmlWriter& w, const TBookSheetData& s) {
  const TBookPageMargins& m = s.Margins;
  if (m.Left == 0 && m.Right == 0 && m.Top == 0 && m.Bottom == 0 && m.Header == 0 && m.Footer == 0) return;
  w.AttrFloat("left", m.Left);
  w.AttrFloat("right", m.Right);
  w.AttrFloat("top", m.Top);
  w.AttrFloat("bottom", m.Bottom);
  w.AttrFloat("header", m.Header);
  w.AttrFloat("footer", m.Footer);
  w.Empty("pageMargins");
}

// Values equal to the schema defaults are skipped, and the element is left out when nothing
// differs. Paper size falls back to the workbook default when the sheet's is not positive; for
// example, a sheet value of 0 and a default of 9 give paperSize="9", while a result of 1 writes
// nothing.
void WritePageSetup(TXmlWriter& w, const TBookManager& m, const TBookSheetData& s) {
  const TBookPageSetup& p = s.PageSetup;
  const int paper = p.PaperSize > 0 ? p.PaperSize : m.DefaultPaperSize;
  bool any = false;
  if (paper != 1) { w.Attr("paperSize", paper); any = true; }
  if (p.Scale != 100) { w.Attr("scale", p.Scale); any = true; }
  if (p.FirstPageNumber != 1) { w.Attr("firstPageNumber", p.FirstPageNumber); any = true; }
  if (p.FitToWidth != 1) { w.Attr("fitToWidth", p.FitToWidth); any = true; }
  if (p.FitToHeight != 1) { w.Attr("fitToHeight", p.FitToHeight); any = true; }
  if (p.Copies != 1) { w.Attr("copies", p.Copies); any = true; }
  if (any) w.Empty("pageSetup");
}

// A kept element replaces the generated one only when its name matches this slot's own name.
// Unknown elements that were merely placed after the slot do not suppress it.
bool HasKept(const TBookSheetData& s, int slot) {
  for (const auto& k : s.Kept)
    if (k.Slot == slot && k.Node->Local == kWorksheetOrder[slot]) return true;
  return false;
}

}  // namespace

void WriteWorksheetPart(TXmlWriter& w, const TBookManager& m, const TBookSheetData& s,
                        const std::function<void(TXmlWriter&)>& rows) {
  w.Declaration();
  // Root attributes that are not declarations are written before RootStart so they land on the
  // worksheet element.
  WriteRootAttributes(w, s.RootAttrs);
  w.RootStart("worksheet", RootDeclarations({{"xmlns", ns::kMain}, {"xmlns:r", ns::kRel}}, s.RootAttrs));
  // Each slot writes the model's element first and then the kept elements attached to that slot.
  // As a result, an unknown element read after pageMargins comes out after it again.
  for (int slot = 0; slot < kWorksheetOrderCount; ++slot) {
    const std::string name = kWorksheetOrder[slot];
    if (name == "dimension") WriteDimension(w, s);
    else if (name == "cols") WriteCols(w, s);
    else if (name == "sheetData" && !rows) WriteSheetDataElement(w, s);
    else if (name == "sheetData") {
      w.Start("sheetData");
      rows(w);
      w.End("sheetData");
    }
    else if (name == "mergeCells") WriteMergeCells(w, s);
    else if (name == "pageMargins" && !HasKept(s, slot)) WritePageMargins(w, s);
    else if (name == "pageSetup" && !HasKept(s, slot)) WritePageSetup(w, m, s);
    for (const auto& k : s.Kept)
      if (k.Slot == slot) w.Node(*k.Node, true);
  }
  w.End("worksheet");
}

}  // namespace qv
