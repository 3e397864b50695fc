// The cell data of a worksheet: `sheetData` with its rows and cells.
//
// Rows and the plain cells (blank, number, shared string, boolean, error) are
// the bulk of a large package, so they are appended straight to the
// serializer's buffer in its formatting (attributes as name="value" plus one
// space, every tag followed by CR); none of their texts needs escaping.
// Formula cells go through the serializer's general calls.
#include <charconv>
#include <cmath>

#include "workbook/XlsxPartWriters.h"

namespace qv {

namespace {

void AppendInt(std::string& b, long long v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  b.append(buf, res.ptr);
}

// A number as text, the same as FloatToXml: whole numbers below 10^15 have at
// most 15 digits, so their 15-digit general form is the integer itself.
void AppendNumber(std::string& b, double v) {
  if (v == 0) {
    b += '0';
    return;
  }
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
    AppendInt(b, static_cast<long long>(v));
    return;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  b.append(buf, res.ptr);
}

// name="value" plus the separating space, for values that need no escaping.
void AppendAttr(std::string& b, const char* prefix, long long v) {
  b += prefix;
  AppendInt(b, v);
  b.append("\" ", 2);
}

void AppendRowTag(std::string& b, int row, const TRowRecord& r, bool empty) {
  AppendAttr(b, "<row r=\"", static_cast<long long>(row) + 1);
  if (r.XF) {
    AppendAttr(b, "s=\"", r.XF);
    b += "customFormat=\"1\" ";
  }
  if (r.Height != kRowHeightUnset) {
    b += "ht=\"";
    AppendNumber(b, r.Height / 20.0);
    b.append("\" ", 2);
  }
  if (r.Flags & TRowRecord::rfHidden) b += "hidden=\"1\" ";
  if (r.Flags & TRowRecord::rfCustomHeight) b += "customHeight=\"1\" ";
  if (r.OutlineLevel) AppendAttr(b, "outlineLevel=\"", r.OutlineLevel);
  if (r.Flags & TRowRecord::rfCollapsed) b += "collapsed=\"1\" ";
  if (r.Flags & TRowRecord::rfThickTop) b += "thickTop=\"1\" ";
  if (r.Flags & TRowRecord::rfThickBottom) b += "thickBot=\"1\" ";
  if (r.Flags & TRowRecord::rfPhonetic) b += "ph=\"1\" ";
  b.append(empty ? "/>\r" : ">\r", empty ? 3 : 2);
}

// Opening tag of a plain cell up to and including its last attribute.
void AppendCellStart(std::string& b, const std::string& letters, const std::string& rowText, const TCellValue& c,
                     const char* type) {
  b.append("<c r=\"", 6);
  b += letters;
  b += rowText;
  b.append("\" ", 2);
  if (c.XF) AppendAttr(b, "s=\"", c.XF);
  if (type) {
    b.append("t=\"", 3);
    b += type;
    b.append("\" ", 2);
  }
}

// The rest of a cell whose value is a fixed text.
void AppendTextValue(std::string& b, const char* text) {
  if (!*text) {
    b += ">\r<v/>\r</c>\r";
    return;
  }
  b.append(">\r<v>", 5);
  b += text;
  b.append("</v>\r</c>\r", 10);
}

// Writes the cell when it is a plain one; false for the rest (formulas).
bool AppendPlainCell(std::string& b, const std::string& letters, const std::string& rowText, const TCellValue& c) {
  switch (c.Type) {
    case xctBlank:
      AppendCellStart(b, letters, rowText, c, nullptr);
      b.append("/>\r", 3);
      return true;
    case xctFloat:
      // A number that XML cannot carry as a number (infinite, not a number)
      // is written as the error a spreadsheet would show for it.
      if (!std::isfinite(c.Number)) {
        AppendCellStart(b, letters, rowText, c, "e");
        AppendTextValue(b, CellErrorText(errNum));
        return true;
      }
      AppendCellStart(b, letters, rowText, c, nullptr);
      b.append(">\r<v>", 5);
      AppendNumber(b, c.Number);
      b.append("</v>\r</c>\r", 10);
      return true;
    case xctString:
      AppendCellStart(b, letters, rowText, c, "s");
      b.append(">\r<v>", 5);
      AppendInt(b, c.SstIndex);
      b.append("</v>\r</c>\r", 10);
      return true;
    case xctBoolean:
      AppendCellStart(b, letters, rowText, c, "b");
      AppendTextValue(b, c.Boolean ? "1" : "0");
      return true;
    case xctError:
      AppendCellStart(b, letters, rowText, c, "e");
      AppendTextValue(b, CellErrorText(c.Error));
      return true;
    default: return false;
  }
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
  w.Attr("r", ref);
  if (c.XF) w.Attr("s", c.XF);
  if (type) w.Attr("t", type);
  w.Start("c");
  for (const auto& a : f.Attributes) w.Attr(a.first, a.second);
  w.Text("f", f.Text);
  if (!value.empty() || type) w.Text("v", value);
  w.End("c");
}

}  // namespace

void WriteSheetDataElement(TXmlWriter& w, const TBookSheetData& sheet) {
  w.Start("sheetData");
  std::vector<TCellValue> cells;
  std::vector<std::string> letters;  // column letters, computed once per column
  std::string rowText;
  sheet.Cells.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    AppendRowTag(w.Buffer(), row, r.Rec, r.Bytes.empty());
    if (r.Bytes.empty()) {
      w.Commit();
      return;
    }
    TXLSCellStore::DecodeRow(r, cells);
    rowText.clear();
    AppendInt(rowText, static_cast<long long>(row) + 1);
    for (const auto& c : cells) {
      if (static_cast<std::size_t>(c.Col) >= letters.size()) letters.resize(static_cast<std::size_t>(c.Col) + 1);
      std::string& l = letters[static_cast<std::size_t>(c.Col)];
      if (l.empty()) l = ColumnLetters(c.Col);
      if (!AppendPlainCell(w.Buffer(), l, rowText, c)) WriteFormulaCell(w, l + rowText, c, sheet);
    }
    w.Buffer().append("</row>\r", 7);
    w.Commit();
  });
  w.End("sheetData");
}

}  // namespace qv
