// The cell data of a worksheet: `sheetData` with its rows and cells.
#include <cmath>

#include "workbook/XlsxPartWriters.h"

namespace qv {

namespace {

void RowAttributes(TXmlWriter& w, int row, const TRowRecord& r) {
  w.Attr("r", static_cast<long long>(row) + 1);
  if (r.XF) {
    w.Attr("s", r.XF);
    w.Attr("customFormat", "1");
  }
  if (r.Height != kRowHeightUnset) w.AttrFloat("ht", r.Height / 20.0);
  if (r.Flags & TRowRecord::rfHidden) w.Attr("hidden", "1");
  if (r.Flags & TRowRecord::rfCustomHeight) w.Attr("customHeight", "1");
  if (r.OutlineLevel) w.Attr("outlineLevel", r.OutlineLevel);
  if (r.Flags & TRowRecord::rfCollapsed) w.Attr("collapsed", "1");
  if (r.Flags & TRowRecord::rfThickTop) w.Attr("thickTop", "1");
  if (r.Flags & TRowRecord::rfThickBottom) w.Attr("thickBot", "1");
  if (r.Flags & TRowRecord::rfPhonetic) w.Attr("ph", "1");
}

void CellStart(TXmlWriter& w, const std::string& ref, const TCellValue& c, const char* type) {
  w.Attr("r", ref);
  if (c.XF) w.Attr("s", c.XF);
  if (type) w.Attr("t", type);
}

// A number that XML cannot carry as a number (infinite, not a number) is
// written as the error a spreadsheet would show for it.
void WriteNumberCell(TXmlWriter& w, const std::string& ref, const TCellValue& c) {
  const bool finite = std::isfinite(c.Number);
  CellStart(w, ref, c, finite ? nullptr : "e");
  w.Start("c");
  w.Text("v", finite ? FloatToXml(c.Number) : CellErrorText(errNum));
  w.End("c");
}

void WriteFormulaCell(TXmlWriter& w, const std::string& ref, const TCellValue& c, const TBookSheetData& sheet) {
  const auto& formulas = sheet.Cells.Formulas();
  if (c.FormulaIndex >= formulas.size()) return;
  const TCellFormula& f = formulas[c.FormulaIndex];
  const char* type = nullptr;
  std::string value;
  switch (c.Type) {
    case xctStringFormula: type = "str"; value = f.StringResult; break;
    case xctBooleanFormula: type = "b"; value = f.BooleanResult ? "1" : "0"; break;
    case xctErrorFormula: type = "e"; value = CellErrorText(f.ErrorResult); break;
    default:
      if (std::isfinite(f.NumberResult)) value = FloatToXml(f.NumberResult);
      break;
  }
  CellStart(w, ref, c, type);
  w.Start("c");
  for (const auto& a : f.Attributes) w.Attr(a.first, a.second);
  w.Text("f", f.Text);
  if (!value.empty() || type) w.Text("v", value);
  w.End("c");
}

void WriteCell(TXmlWriter& w, const std::string& ref, const TCellValue& c, const TBookSheetData& sheet) {
  switch (c.Type) {
    case xctBlank:
      CellStart(w, ref, c, nullptr);
      w.Empty("c");
      break;
    case xctFloat: WriteNumberCell(w, ref, c); break;
    case xctString:
      CellStart(w, ref, c, "s");
      w.Start("c");
      w.Text("v", std::to_string(c.SstIndex));
      w.End("c");
      break;
    case xctBoolean:
      CellStart(w, ref, c, "b");
      w.Start("c");
      w.Text("v", c.Boolean ? "1" : "0");
      w.End("c");
      break;
    case xctError:
      CellStart(w, ref, c, "e");
      w.Start("c");
      w.Text("v", CellErrorText(c.Error));
      w.End("c");
      break;
    default: WriteFormulaCell(w, ref, c, sheet); break;
  }
}

}  // namespace

void WriteSheetDataElement(TXmlWriter& w, const TBookSheetData& sheet) {
  w.Start("sheetData");
  std::vector<TCellValue> cells;
  std::vector<std::string> letters;  // column letters, computed once per column
  std::string ref;
  sheet.Cells.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    RowAttributes(w, row, r.Rec);
    if (r.Bytes.empty()) {
      w.Empty("row");
      return;
    }
    w.Start("row");
    TXLSCellStore::DecodeRow(r, cells);
    const std::string rowText = std::to_string(static_cast<long long>(row) + 1);
    for (const auto& c : cells) {
      if (static_cast<std::size_t>(c.Col) >= letters.size()) letters.resize(static_cast<std::size_t>(c.Col) + 1);
      std::string& l = letters[static_cast<std::size_t>(c.Col)];
      if (l.empty()) l = ColumnLetters(c.Col);
      ref.assign(l).append(rowText);
      WriteCell(w, ref, c, sheet);
    }
    w.End("row");
  });
  w.End("sheetData");
}

}  // namespace qv
