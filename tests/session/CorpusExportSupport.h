#pragma once
// The export side of the corpus comparison, over the DBF reading rules it shares
// with tests/dbf/DBFCorpusTest.cpp: the cell a value becomes, our workbook
// reader's view and the independent readers'.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "../support/Files.h"
#include "../dbf/DBFCorpusRules.h"
#include "../dbf/JsonLite.h"
#include "dbf/DBFCodePage.h"
#include "dbf/DBFDBase.h"
#include "dbf/DBFTypes.h"
#include "dbf/DBFValue.h"
#include "platform/CodePage.h"
#include "platform/TextUtil.h"
#include "workbook/model/XLSBook.h"

namespace qvtest::corpus {

using namespace qv;

// --- The export side: cells as the workbook holds them, the form a value takes
// in the export, our workbook reader's view and the independent readers' view.

namespace fs = std::filesystem;

inline constexpr int kRowsCompared = 20;
inline constexpr std::size_t kMaxCellChars = 32767;
inline const char* const kPython = "/usr/bin/python3";

inline std::string ReadText(const std::string& path) { return ReadAll(path); }

// A cell as the workbook holds it.
struct Cell {
  enum Kind { Empty, Text, Number } K = Empty;
  std::string S;
  double N = 0;
};

inline std::string Show(const Cell& c) {
  if (c.K == Cell::Empty) return "<empty>";
  if (c.K == Cell::Number) return "#" + Num(c.N);
  return "'" + (c.S.size() > 60 ? c.S.substr(0, 60) + "...(" + std::to_string(c.S.size()) + " bytes)" : c.S) + "'";
}

// Numbers pass through a 15-significant-digit text and the model's rounding to
// 12 decimal places.
inline bool SameNumber(double a, double b) { return std::fabs(a - b) <= 1e-12 + 1e-14 * std::fabs(b); }

inline bool SameCell(const Cell& got, const Cell& want) {
  const bool gotEmpty = got.K == Cell::Empty || (got.K == Cell::Text && got.S.empty());
  const bool wantEmpty = want.K == Cell::Empty || (want.K == Cell::Text && want.S.empty());
  if (gotEmpty || wantEmpty) return gotEmpty == wantEmpty;
  if (got.K != want.K) return false;
  return got.K == Cell::Number ? SameNumber(got.N, want.N) : got.S == want.S;
}

inline Cell CellAt(const qv::TXLSWorksheet& sheet, int col, int row) {
  Cell c;
  const qv::TXLSVariant v = sheet.GetAsVariant(col, row);
  if (const auto* d = std::get_if<double>(&v)) {
    c.K = Cell::Number;
    c.N = *d;
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    c.K = Cell::Text;
    c.S = *s;
  } else if (const auto* b = std::get_if<bool>(&v)) {
    c.K = Cell::Text;
    c.S = *b ? "TRUE" : "FALSE";  // the writer never stores booleans; shown as a difference
  }
  return c;
}

inline std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The regional short date "M/d/yyyy" of an ISO date.
inline std::string RegionalDate(int y, int m, int d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d/%d/%04d", m, d, y);
  return buf;
}

// A value in the notation of CorpusExportSupport.h as the export stores it:
// numbers as numbers in numeric columns, the rest as the table reader's text.
// False when the notation has no cell form (bytes, unparsed values).
inline bool ExportedForm(const std::string& value, const qv::TDBFFieldDesc& desc, Cell& cell) {
  cell = Cell();
  if (value == "null") return true;
  const std::string body = value.size() > 2 ? value.substr(2) : "";
  const bool numeric = desc.DataType == qv::dtInteger || desc.DataType == qv::dtLargeInt ||
                       desc.DataType == qv::dtFloat || desc.DataType == qv::dtCurrency;
  if (numeric) {
    if (value.rfind("n:", 0) != 0) return false;
    cell.K = Cell::Number;
    cell.N = std::strtod(body.c_str(), nullptr);
    return true;
  }
  cell.K = Cell::Text;
  if (value.rfind("s:", 0) == 0) {
    cell.S = qv::Utf16Length(body) > kMaxCellChars ? qv::Utf16Prefix(body, kMaxCellChars) : body;
    return true;
  }
  if (value.rfind("b:", 0) == 0) {
    cell.S = body == "true" ? "True" : "False";
    return true;
  }
  if (value.rfind("x:", 0) == 0) {
    // Binary values travel as their bytes taken for text; bytes that are no
    // UTF-8 arrive as replacement characters.
    std::string bytes;
    for (std::size_t k = 0; k + 1 < body.size(); k += 2) bytes += char(std::stoi(body.substr(k, 2), nullptr, 16));
    const std::string text = qv::Utf16ToUtf8(qv::Utf8ToUtf16(bytes));
    cell.S = qv::Utf16Length(text) > kMaxCellChars ? qv::Utf16Prefix(text, kMaxCellChars) : text;
    return true;
  }
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (value.rfind("d:", 0) == 0 && std::sscanf(body.c_str(), "%d-%d-%d", &y, &mo, &d) == 3) {
    cell.S = RegionalDate(y, mo, d);
    return true;
  }
  if (value.rfind("t:", 0) == 0 &&
      std::sscanf(body.c_str(), "%d-%d-%dT%d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms) >= 6) {
    // The regional long time "h:mm:ss AMPM", left out at midnight.
    cell.S = RegionalDate(y, mo, d);
    if (h || mi || s || ms)
      cell.S += " " + std::to_string(h % 12 == 0 ? 12 : h % 12) + ":" + TwoDigits(mi) + ":" + TwoDigits(s) +
                (h < 12 ? " AM" : " PM");
    return true;
  }
  return false;
}

// The reference's long text ("L:length:head") against a cell.
inline bool SameLongText(const Cell& got, const std::string& expected) {
  if (got.K != Cell::Text) return false;
  const std::size_t colon = expected.find(':', 2);
  const std::size_t length = std::stoul(expected.substr(2, colon - 2));
  const std::string head = expected.substr(colon + 1);
  if (got.S.compare(0, head.size(), head) != 0) return false;
  if (length <= kMaxCellChars) return CodePoints(got.S) == length;
  // Cut to the limit; a character outside the basic plane that would straddle it goes whole.
  const std::size_t units = qv::Utf16Length(got.S);
  return units == kMaxCellChars || units == kMaxCellChars - 1;
}

struct Sheet {
  std::vector<std::vector<Cell>> Rows;  // header row first
  std::vector<std::string> SheetNames;
};

// Our XLSX reader hands the format's "_xHHHH_" character escapes (written for
// control characters, "_x005F" protecting a literal "_x") back undecoded;
// decoded here as other readers of the format do.
inline std::string DecodeXlsxEscapes(const std::string& text, int& decoded) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) && std::isxdigit(static_cast<unsigned char>(text[i + 3])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 4])) && std::isxdigit(static_cast<unsigned char>(text[i + 5]))) {
      qv::AppendUtf8(out, std::uint32_t(std::stoul(text.substr(i + 2, 4), nullptr, 16)));
      i += 6;
      ++decoded;
      continue;
    }
    out += text[i];
  }
  return out;
}

inline Sheet ReadOurs(const std::string& file, int& decoded) {
  qv::TXLSBook book;
  book.SetFilename(file);
  book.Read();
  Sheet out;
  for (int i = 0; i < book.Count(); ++i) out.SheetNames.push_back(book.Items(i)->Name());
  auto* s = book.Items(0);
  s->CalcDimensions();
  for (int r = 0; r <= std::min(s->LastRow(), kRowsCompared); ++r) {
    std::vector<Cell> row;
    for (int c = 0; c <= s->LastCol(); ++c) {
      row.push_back(CellAt(*s, c, r));
      if (book.Version() == qv::xvExcel2007 && row.back().K == Cell::Text)
        row.back().S = DecodeXlsxEscapes(row.back().S, decoded);
    }
    out.Rows.push_back(row);
  }
  return out;
}

// The first sheet as openpyxl (.xlsx) or xlrd (.xls) reads it, through JSON.
inline const char* const kOracleScript = R"PY(
import json, sys
def cell(v):
    if v is None or v == '':
        return None
    if isinstance(v, bool):
        return {"b": v}
    if isinstance(v, (int, float)):
        return {"n": repr(float(v))}
    return {"s": str(v)}
path = sys.argv[1]
rows, names = [], []
if path.endswith('.xlsx'):
    import openpyxl
    wb = openpyxl.load_workbook(path, data_only=True)
    names = wb.sheetnames
    for i, row in enumerate(wb.worksheets[0].iter_rows(values_only=True)):
        if i > int(sys.argv[2]):
            break
        rows.append([cell(v) for v in row])
else:
    import xlrd
    wb = xlrd.open_workbook(path)
    names = wb.sheet_names()
    ws = wb.sheet_by_index(0)
    for i in range(min(ws.nrows, int(sys.argv[2]) + 1)):
        out = []
        for j in range(ws.ncols):
            c = ws.cell(i, j)
            if c.ctype in (0, 6):
                out.append(None)
            elif c.ctype == 2:
                out.append({"n": repr(c.value)})
            elif c.ctype == 1:
                out.append(cell(c.value))
            elif c.ctype == 4:
                out.append({"b": bool(c.value)})
            else:
                out.append({"e": str(c.value)})
        rows.append(out)
sys.stdout.buffer.write(json.dumps({"sheets": names, "rows": rows}, ensure_ascii=False).encode("utf-8", "surrogatepass"))
)PY";

inline bool OracleAvailable() {
  static const bool ok = fs::exists(kPython) &&
                         std::system((std::string(kPython) + " -c 'import openpyxl, xlrd' 2>/dev/null").c_str()) == 0;
  return ok;
}

// Differences between the independent reader's view of a workbook and ours.
inline std::vector<std::string> CompareWithOracle(const std::string& file, const Sheet& ours, const std::string& work) {
  const std::string script = work + "/oracle.py", output = work + "/oracle.json";
  if (!fs::exists(script)) WriteAll(script, kOracleScript);
  const std::string command = std::string(kPython) + " " + script + " '" + file + "' " +
                              std::to_string(kRowsCompared) + " > '" + output + "' 2>&1";
  if (std::system(command.c_str()) != 0) return {"oracle failed on " + file + ": " + ReadText(output).substr(0, 300)};
  const Json j = JsonParser(ReadText(output)).Parse();
  std::vector<std::string> problems;
  std::vector<std::string> names;
  for (const auto& n : j.Find("sheets")->A) names.push_back(n.S);
  if (names != ours.SheetNames) problems.push_back("sheet names differ");
  const auto& rows = j.Find("rows")->A;
  for (std::size_t r = 0; r < std::max(rows.size(), ours.Rows.size()); ++r) {
    const std::size_t width = std::max(r < rows.size() ? rows[r].A.size() : 0, r < ours.Rows.size() ? ours.Rows[r].size() : 0);
    for (std::size_t c = 0; c < width; ++c) {
      Cell theirs;
      const Json* v = r < rows.size() && c < rows[r].A.size() ? &rows[r].A[c] : nullptr;
      if (v && v->K == Json::Object) {
        if (const Json* n = v->Find("n")) {
          theirs.K = Cell::Number;
          theirs.N = std::strtod(n->S.c_str(), nullptr);
        } else if (const Json* s = v->Find("s")) {
          theirs.K = Cell::Text;
          theirs.S = s->S;
        } else {
          theirs.K = Cell::Text;
          theirs.S = "?other";
        }
      }
      const Cell mine = r < ours.Rows.size() && c < ours.Rows[r].size() ? ours.Rows[r][c] : Cell();
      const bool same = theirs.K == Cell::Number && mine.K == Cell::Number ? theirs.N == mine.N : SameCell(mine, theirs);
      if (!same && problems.size() < 5)
        problems.push_back("row " + std::to_string(r) + " col " + std::to_string(c) + ": ours " + Show(mine) +
                           " | oracle " + Show(theirs));
    }
  }
  return problems;
}


}  // namespace qvtest::corpus
