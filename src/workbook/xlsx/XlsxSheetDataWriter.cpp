// The cell data of a worksheet: `sheetData` with its rows and cells.
//
// Rows and the plain cells (blank, number, shared string, boolean, error) are
// the bulk of a large package, so they are appended straight to the
// serializer's buffer in its formatting (attributes as name="value" plus one
// space, every tag followed by CR); none of their texts needs escaping.
// Formula cells go through the serializer's general calls.
#include <charconv>
#include <cmath>
#include <cstring>

#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

namespace {

void AppendInt(std::string& b, long long v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  b.append(buf, res.ptr);
}

// A number as text, the same as FloatToXml: whole numbers below 10^15 have at
// most 15 digits, so their 15-digit general form is the integer itself.
// Needs 32 bytes at p.
char* FormatNumber(char* p, char* end, double v) {
  if (v == 0) {
    *p = '0';
    return p + 1;
  }
  if (std::fabs(v) < 1e15 && v == std::trunc(v)) return std::to_chars(p, end, static_cast<long long>(v)).ptr;
  return std::to_chars(p, end, v, std::chars_format::general, 15).ptr;
}

void AppendNumber(std::string& b, double v) {
  char buf[32];
  b.append(buf, FormatNumber(buf, buf + sizeof buf, v));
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

// One plain cell's text, gathered on the stack and appended to the buffer at
// once. A cell is at most about 100 bytes: column letters (3), row number
// (7), style index (5), type (3), a number (at most 22) and the fixed parts.
class TCellText {
 public:
  void Put(const char* s, std::size_t n) {
    std::memcpy(P_, s, n);
    P_ += n;
  }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  void Put(const char* s) { Put(s, std::strlen(s)); }
  void Int(long long v) { P_ = std::to_chars(P_, Buf_ + sizeof Buf_, v).ptr; }
  void Number(double v) { P_ = FormatNumber(P_, Buf_ + sizeof Buf_, v); }
  void AppendTo(std::string& b) const { b.append(Buf_, static_cast<std::size_t>(P_ - Buf_)); }

  // Opening tag up to and including its last attribute; cellStart is
  // "<c r=\"" with the column letters, rowEnd the row number with "\" ".
  void Start(const std::string& cellStart, const std::string& rowEnd, const TCellValue& c, const char* type) {
    Put(cellStart);
    Put(rowEnd);
    if (c.XF) {
      Put("s=\"", 3);
      Int(c.XF);
      Put("\" ", 2);
    }
    if (type) {
      Put("t=\"", 3);
      Put(type);
      Put("\" ", 2);
    }
  }
  // The rest of a cell whose value is a fixed text.
  void TextValue(const char* text) {
    if (!*text) {
      Put(">\r<v/>\r</c>\r", 13);
      return;
    }
    Put(">\r<v>", 5);
    Put(text);
    Put("</v>\r</c>\r", 10);
  }

 private:
  char Buf_[192];
  char* P_ = Buf_;
};

// Writes the cell when it is a plain one; false for the rest (formulas).
bool AppendPlainCell(std::string& b, const std::string& cellStart, const std::string& rowEnd, const TCellValue& c) {
  TCellText t;
  switch (c.Type) {
    case xctBlank:
      t.Start(cellStart, rowEnd, c, nullptr);
      t.Put("/>\r", 3);
      break;
    case xctFloat:
      // A number that XML cannot carry as a number (infinite, not a number)
      // is written as the error a spreadsheet would show for it.
      if (!std::isfinite(c.Number)) {
        t.Start(cellStart, rowEnd, c, "e");
        t.TextValue(CellErrorText(errNum));
        break;
      }
      t.Start(cellStart, rowEnd, c, nullptr);
      t.Put(">\r<v>", 5);
      t.Number(c.Number);
      t.Put("</v>\r</c>\r", 10);
      break;
    case xctString:
      t.Start(cellStart, rowEnd, c, "s");
      t.Put(">\r<v>", 5);
      t.Int(c.SstIndex);
      t.Put("</v>\r</c>\r", 10);
      break;
    case xctBoolean:
      t.Start(cellStart, rowEnd, c, "b");
      t.TextValue(c.Boolean ? "1" : "0");
      break;
    case xctError:
      t.Start(cellStart, rowEnd, c, "e");
      t.TextValue(CellErrorText(c.Error));
      break;
    default: return false;
  }
  t.AppendTo(b);
  return true;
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
  WriteSheetRows(w, sheet);
  w.End("sheetData");
}

void WriteSheetRows(TXmlWriter& w, const TBookSheetData& sheet) {
  std::vector<TCellValue> cells;
  std::vector<std::string> cellStarts;  // "<c r=\"" and the column letters, once per column
  std::string rowEnd;                   // the row number and "\" "
  sheet.Cells.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    AppendRowTag(w.Buffer(), row, r.Rec, r.Bytes.empty());
    if (r.Bytes.empty()) {
      w.Commit();
      return;
    }
    TXLSCellStore::DecodeRow(r, cells);
    rowEnd.clear();
    AppendInt(rowEnd, static_cast<long long>(row) + 1);
    rowEnd.append("\" ", 2);
    for (const auto& c : cells) {
      const auto col = static_cast<std::size_t>(c.Col);
      if (col >= cellStarts.size()) cellStarts.resize(col + 1);
      std::string& start = cellStarts[col];
      if (start.empty()) start = "<c r=\"" + ColumnLetters(c.Col);
      if (!AppendPlainCell(w.Buffer(), start, rowEnd, c))
        WriteFormulaCell(w, start.substr(6) + rowEnd.substr(0, rowEnd.size() - 2), c, sheet);
    }
    w.Buffer().append("</row>\r", 7);
    w.Commit();
  });
}

}  // namespace qv
