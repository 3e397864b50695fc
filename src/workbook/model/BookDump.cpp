// The workbook as our reader sees it, as JSON Lines: what quorvane-bookdump
// prints and what the workbook tests compare.
#include "workbook/model/BookDump.h"

#include <cmath>

namespace qv {

namespace {

void AppendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      static const char* kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// JSON has no NaN or infinity, so such values are written as null.
std::string Number(double v) { return std::isfinite(v) ? FloatToXml(v) : "null"; }

void DumpSheet(TXLSBook& book, int index, std::string& out, const std::function<void(std::string&)>& flush) {
  TXLSWorksheet& ws = *book.Items(index);
  const TBookSheetData& d = ws.Data();
  // Dimensions are recomputed before they are read through d, which refers to the same sheet's
  // data.
  ws.CalcDimensions();
  out += "{\"sheet\":";
  AppendJsonString(out, ws.Name());
  // A negative last row stands for a sheet without cells, written as null dimensions.
  if (d.Dimensions.LastRow < 0) {
    out += ",\"dimensions\":null}\n";
  } else {
    out += ",\"dimensions\":{\"first_row\":" + std::to_string(d.Dimensions.FirstRow) +
           ",\"last_row\":" + std::to_string(d.Dimensions.LastRow) +
           ",\"first_col\":" + std::to_string(d.Dimensions.FirstCol) +
           ",\"last_col\":" + std::to_string(d.Dimensions.LastCol) + "}}\n";
  }
  const TBookSST& sst = book.Manager().SST;
  // One vector is reused for every row rather than built per row.
  std::vector<TCellValue> cells;
  d.Cells.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    TXLSCellStore::DecodeRow(r, cells);
    out += "[" + std::to_string(row);
    for (const auto& c : cells) {
      out += ",[" + std::to_string(c.Col) + ",";
      switch (c.Type) {
        case xctBlank: out += "\"blank\",null"; break;
        case xctFloat: out += "\"n\"," + Number(c.Number); break;
        case xctBoolean: out += std::string("\"b\",") + (c.Boolean ? "true" : "false"); break;
        case xctError: out += "\"e\","; AppendJsonString(out, CellErrorText(c.Error)); break;
        case xctString: {
          out += "\"s\",";
          // A string cell whose shared-string entry is not live is written with a null value.
          const TSSTEntry* e = sst.Entry(c.SstIndex);
          if (e) AppendJsonString(out, e->Text); else out += "null";
          break;
        }
        // Every formula type lands here: the cached result follows the formula type, with the
        // error result as the fallback, and then comes the formula text.
        default: {
          const TCellFormula& f = d.Cells.Formulas().at(c.FormulaIndex);
          out += "\"f\",";
          if (c.Type == xctFloatFormula) out += Number(f.NumberResult);
          else if (c.Type == xctStringFormula) AppendJsonString(out, f.StringResult);
          else if (c.Type == xctBooleanFormula) out += f.BooleanResult ? "true" : "false";
          else AppendJsonString(out, CellErrorText(f.ErrorResult));
          out += ",";
          AppendJsonString(out, f.Text);
          break;
        }
      }
      out += "]";
    }
    out += "]\n";
    // Past 1 MiB the text goes to flush, so memory stays bounded on large sheets; whatever is left
    // goes out at the final flush.
    if (out.size() > (1 << 20)) flush(out);
  });
}

}  // namespace

void DumpBookJson(TXLSBook& book, const std::function<void(std::string&)>& flush) {
  std::string out = "{\"format\":";
  // Any version other than xvExcel97 is reported as xlsx.
  out += book.Version() == xvExcel97 ? "\"xls\"" : "\"xlsx\"";
  out += ",\"sheets\":[";
  for (int i = 0; i < book.Count(); ++i) {
    if (i) out += ",";
    AppendJsonString(out, book.Items(i)->Name());
  }
  out += "]}\n";
  for (int i = 0; i < book.Count(); ++i) DumpSheet(book, i, out, flush);
  flush(out);
}

std::string DumpBookJson(TXLSBook& book) {
  std::string all;
  // Each piece is taken and cleared, so later flushes hand over only new text.
  DumpBookJson(book, [&](std::string& part) {
    all += part;
    part.clear();
  });
  return all;
}

}  // namespace qv
