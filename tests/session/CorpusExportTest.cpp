// Every table of the shared DBF corpus exported as a user would: logged on to a
// folder holding the table and its companions, a "TableToExcel" session run by
// the executor to .xlsx and to .xls, each workbook read back and its first data
// rows compared with what the independent DBF reader saw (expected/<file>.json).
// Numeric columns must arrive as numbers, dates, date-times and logicals in the
// table reader's regional text, NULLs as empty cells, long texts cut to the
// cell limit. A value may differ from the reference only where the DBF-level
// comparison already explains it (CorpusExportSupport.h), and then the cell must
// hold what our table reader gives. Every tenth table is also read back with
// openpyxl and xlrd, which must see the cells our workbook reader sees.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "CorpusExportSupport.h"
#include "SessionTestSupport.h"
#include "convert/Outputer.h"
#include "dbaccess/DAConnection.h"
#include "dbf/IndexFile.h"
#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"
#include "session/ConvertSessionExecutor.h"
#include "workbook/XLSBook.h"

namespace {

namespace fs = std::filesystem;
using namespace qvtest::corpus;
using qvtest::Json;

const std::string kCorpus = std::string(QUORVANE_SHARED_DIR) + "/corpus";
constexpr int kRowsCompared = 20;
constexpr std::size_t kMaxCellChars = 32767;
const char* const kPython = "/usr/bin/python3";

std::string ReadText(const std::string& path) { return qvtest::ReadAll(path); }

// A cell as the workbook holds it.
struct Cell {
  enum Kind { Empty, Text, Number } K = Empty;
  std::string S;
  double N = 0;
};

std::string Show(const Cell& c) {
  if (c.K == Cell::Empty) return "<empty>";
  if (c.K == Cell::Number) return "#" + Num(c.N);
  return "'" + (c.S.size() > 60 ? c.S.substr(0, 60) + "...(" + std::to_string(c.S.size()) + " bytes)" : c.S) + "'";
}

// Numbers pass through a 15-significant-digit text and the model's rounding to
// 12 decimal places.
bool SameNumber(double a, double b) { return std::fabs(a - b) <= 1e-12 + 1e-14 * std::fabs(b); }

bool SameCell(const Cell& got, const Cell& want) {
  const bool gotEmpty = got.K == Cell::Empty || (got.K == Cell::Text && got.S.empty());
  const bool wantEmpty = want.K == Cell::Empty || (want.K == Cell::Text && want.S.empty());
  if (gotEmpty || wantEmpty) return gotEmpty == wantEmpty;
  if (got.K != want.K) return false;
  return got.K == Cell::Number ? SameNumber(got.N, want.N) : got.S == want.S;
}

Cell CellAt(const qv::TXLSWorksheet& sheet, int col, int row) {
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

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The regional short date "M/d/yyyy" of an ISO date.
std::string RegionalDate(int y, int m, int d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d/%d/%04d", m, d, y);
  return buf;
}

// A value in the notation of CorpusExportSupport.h as the export stores it:
// numbers as numbers in numeric columns, the rest as the table reader's text.
// False when the notation has no cell form (bytes, unparsed values).
bool ExportedForm(const std::string& value, const qv::TDBFFieldDesc& desc, Cell& cell) {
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
bool SameLongText(const Cell& got, const std::string& expected) {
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
std::string DecodeXlsxEscapes(const std::string& text, int& decoded) {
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

Sheet ReadOurs(const std::string& file, int& decoded) {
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
const char* const kOracleScript = R"PY(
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

bool OracleAvailable() {
  static const bool ok = fs::exists(kPython) &&
                         std::system((std::string(kPython) + " -c 'import openpyxl, xlrd' 2>/dev/null").c_str()) == 0;
  return ok;
}

// Differences between the independent reader's view of a workbook and ours.
std::vector<std::string> CompareWithOracle(const std::string& file, const Sheet& ours, const std::string& work) {
  const std::string script = work + "/oracle.py", output = work + "/oracle.json";
  if (!fs::exists(script)) qvtest::WriteAll(script, kOracleScript);
  const std::string command = std::string(kPython) + " " + script + " '" + file + "' " +
                              std::to_string(kRowsCompared) + " > '" + output + "' 2>&1";
  if (std::system(command.c_str()) != 0) return {"oracle failed on " + file + ": " + ReadText(output).substr(0, 300)};
  const Json j = qvtest::JsonParser(ReadText(output)).Parse();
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

// Tables our table reader reads but a session cannot export, with the reason.
struct ExportRefusal {
  const char* File;
  const char* Reason;
};
const ExportRefusal kExportRefusals[] = {
    {"infused_dbf/spec/fixtures/dbase_03.dbf",
     "two fields named Point_ID: the SQL engine refuses the table's declaration (\"duplicate column name\")"},
    {"lais-huol_dbf_reader/tests/data/another_dbase3.dbf", "as dbase_03.dbf: Point_ID twice"},
};

// Faults of the export pipeline the corpus shows, reported and awaiting their
// fix; each must still occur, so a fixed one is noticed and its entry removed.
struct PipelineFault {
  const char* File;
  const char* Format;  // ".xlsx", ".xls" or "*" for both; "skip" leaves the table out
  const char* Reason;
};
const PipelineFault kPipelineFaults[] = {
    {"Valentin-Kaiser_go-dbase/examples/test_data/table/TEST.DBF", ".xlsx",
     "binary (Q, W, G) values reach the workbook as their raw bytes; bytes that are no UTF-8 go into "
     "xl/sharedStrings.xml unchanged and the package is not well-formed XML (the .xls gets U+FFFD)"},
    {"albfernandez_javadbf/src/test/resources/inventory.dbf", ".xlsx", "as TEST.DBF: a GIF in a B field"},
    {"luads_php-xbase/tests/Resources/foxpro/vfp.dbf", ".xlsx", "as TEST.DBF: a PNG in a W field"},
    {"mbostock_shapefile/test/empty.dbf", "*",
     "a table without fields is declared to the SQL engine with a column _id, which the export writes as a "
     "header cell"},
    {"infused_dbf/spec/fixtures/polygon.dbf", "skip",
     "a table without fields but with a record: the SQL engine asks for column 0 (_id) and the table adapter "
     "reads field 0 of an empty field list (undefined behaviour; the sanitizer stops the process)"},
};

const PipelineFault* FindFault(const std::string& file, const std::string& format) {
  for (const auto& f : kPipelineFaults)
    if (file == f.File && (format == f.Format || (std::string(f.Format) == "*" && format != "skip"))) return &f;
  return nullptr;
}

const ExportRefusal* FindRefusal(const std::string& file) {
  for (const auto& r : kExportRefusals)
    if (file == r.File) return &r;
  return nullptr;
}

// The value as the SQL layer hands it on: an unassigned value (a data error
// such as a logical byte "Y", "?" or lower case) is NULL except in memo and
// blob columns, where it is an empty text or blob.
// Memo text is decoded with the table's code page.
std::string ExportOurs(qv::TDBFDBase& table, int i, const qv::TDBFFieldDesc& desc) {
  if (!table.GetFieldNull(i)) {
    qv::TDBFValue v;
    table.GetFieldValue(i, v);
    if (v.Kind == qv::vkUnassigned && desc.DataType != qv::dtMemo && desc.DataType != qv::dtBlob) return "null";
    if (v.Kind == qv::vkBlob && desc.DataType == qv::dtMemo) return "s:" + table.TextEncoding(true).Decode(v.Text);
  }
  return Ours(table, i, desc);
}

struct Totals {
  int Tables = 0, Exported = 0, Compared = 0, FailedAsExpected = 0, OracleChecked = 0, FailedItems = 0;
  long Values = 0, ExplainedAtDbfLevel = 0;
  int EscapesDecoded = 0;
  std::vector<std::string> Problems;
  std::vector<std::string> Skipped;
  std::set<const PipelineFault*> FaultsSeen;
  int ReadErrors = 0;
  std::set<std::string> Rounded;  // integer columns whose bytes held a fraction
  std::map<std::string, int> Reasons;
};

class CorpusExport : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(qvtest::SessionRegistryFile()));
    qv::RegisterDBAccessClasses();
    qv::RegisterConvertFormatClasses();
    qv::RegisterSessionClasses();
    saved = {qv::GSourceDBFactory, qv::GSourceConvertFactory, qv::GSessionObjectFactory};
    savedAnsi = qv::SystemAnsiCodePage();
    savedIgnoreIndex = qv::IgnoreIndexErrors();
    qv::ResetRegionalSettings();
    // The corpus copied tables without all their index files, and the
    // reference readers ignore indexes: read them as the switch IgnoreIndexErrors does.
    qv::SetIgnoreIndexErrors(true);
  }
  void TearDown() override {
    qv::GSourceDBFactory = saved[0];
    qv::GSourceConvertFactory = saved[1];
    qv::GSessionObjectFactory = saved[2];
    qv::SetSystemAnsiCodePage(savedAnsi);
    qv::SetIgnoreIndexErrors(savedIgnoreIndex);
  }

  void ExportTable(const Json& exp, bool withOracle, Totals& totals);

  std::vector<qv::TObject*> saved;
  int savedAnsi = 0;
  bool savedIgnoreIndex = false;
};

// Runs a one-table session to `out`; returns the executor's verdict.
struct RunResult {
  bool NoException = false;
  bool Succeeded = false;
  bool Failed = false;
  bool OneOfTwo = false;  // a two-table set: one item failed, one succeeded
  std::string Log;
};

RunResult RunSession(qv::TMarrowbySessionObjectFactory& factory, qvtest::TempDir& dir, const std::string& text,
                     std::vector<std::string>* failedItems = nullptr) {
  // The extension names the session's kind: ".uld" one table, ".ula" a set of tables to a set of files.
  const std::string sessionFile = dir.File(failedItems ? "export.ula" : "export.uld");
  qvtest::WriteAll(sessionFile, text);
  auto loaded = factory.LoadSession(sessionFile);
  auto* session = dynamic_cast<qv::TConvertSession*>(loaded.get());
  RunResult result;
  if (!session) return result;
  qv::TLogConvertOutputer outputer;
  outputer.LogFile = dir.File("run.log");
  std::remove(outputer.LogFile.c_str());
  qv::TConvertSessionExecutor executor;
  executor.SetSession(session);
  executor.SetOutputer(&outputer);
  executor.SetCommandLine(true);
  result.NoException = executor.Execute();
  result.Succeeded = executor.SucceededItems.size() == 1 && executor.FailedItems.empty();
  result.Failed = executor.FailedItems.size() == 1 && executor.SucceededItems.empty();
  result.OneOfTwo = executor.FailedItems.size() == 1 && executor.SucceededItems.size() == 1;
  result.Log = qvtest::ReadAll(outputer.LogFile);
  if (failedItems) *failedItems = executor.FailedItems;
  return result;
}

void CorpusExport::ExportTable(const Json& exp, bool withOracle, Totals& totals) {
  const std::string file = exp.Find("file")->S;
  const std::string source = kCorpus + "/" + file;
  auto problem = [&](const std::string& text) { totals.Problems.push_back(file + ": " + text); };
  // A listed fault of the pipeline for this table and format: noted, not a new problem.
  auto knownFault = [&](const std::string& format) {
    const PipelineFault* f = FindFault(file, format);
    if (f) totals.FaultsSeen.insert(f);
    return f != nullptr;
  };
  ++totals.Tables;

  // The table and its companions in a folder of their own.
  qvtest::TempDir dir;
  const fs::path db = dir.Path() / "db";
  fs::create_directories(db);
  const fs::path from = fs::path(source).parent_path();
  const std::string base = fs::path(source).filename().string();
  std::vector<std::string> names = {base};
  for (const char* key : {"memo_companions", "index_companions"})
    if (const Json* list = exp.Find(key))
      for (const auto& n : list->A) names.push_back(n.S);
  const std::string cpg = base.substr(0, base.size() - 4) + ".cpg";
  if (fs::exists(from / cpg)) names.push_back(cpg);
  for (const auto& n : names) {
    fs::copy_file(from / n, db / n, fs::copy_options::overwrite_existing);
    fs::permissions(db / n, fs::perms::owner_write, fs::perm_options::add);
  }
  const std::string table = base.substr(0, base.size() - 4);
  // The folder lists only ".dbf" files as tables; a database container (".dbc")
  // is no table of it, so a session naming one fails as an item.
  const bool listed = qv::SameText(base.substr(base.size() - 4), ".dbf");
  const std::string copy = (db / base).string();

  // Reading options as the logon sets them, the sidecar's code page and the
  // format the DBF comparison reads a misdetected table with.
  qv::TDBFOptions options;
  options.IgnoreDataErrors = true;
  options.IgnoreMetadataErrors = true;
  const int sidecar = SidecarCodePage(copy);
  qv::SetSystemAnsiCodePage(sidecar == 65001 ? 65001 : savedAnsi);
  if (sidecar != 0 && sidecar != 65001) qv::TryDBFCodePageFromCodePage(sidecar, options.CodePage);
  const KnownDifference* whole = FindKnown(file, "*");
  const qv::TDBFFormat format = whole ? whole->RetryFormat : qv::dfAuto;

  // Our table reader's view: the fields and whether it opens at all.
  std::unique_ptr<qv::TDBFDBase> dbf;
  std::string openError;
  try {
    dbf = qv::OpenDBFTable(copy, options, format);
  } catch (const qv::Exception& e) {
    openError = e.Message();
  }
  std::vector<qv::TDBFFieldDesc> descs;
  std::vector<int> exported;  // field number of each exported column
  int live = 0;
  if (dbf) {
    int idx = 1;
    try {
      for (int i = 0; i < dbf->GetFieldCount(); ++i) {
        qv::TDBFFieldDesc d;
        dbf->DescribeField(i, idx, d);
        descs.push_back(d);
        if (!d.Hidden) exported.push_back(i);
      }
      for (dbf->First(); !dbf->Eof(); dbf->Next())
        if (dbf->ReadRecord() && !dbf->RecordDeleted()) ++live;
    } catch (const qv::Exception& e) {
      openError = "reading: " + e.Message();
      dbf.reset();
    }
  }

  if (knownFault("skip")) {
    totals.Skipped.push_back(file + ": " + FindFault(file, "skip")->Reason);
    return;
  }

  // A table of the right layout next to it, so that a set session has an
  // item that succeeds beside the one that fails.
  qvtest::WriteDBase3((db / "qv_ok.dbf").string(), {{"K", 'C', 3, 0}}, {{"ok"}});

  // The session's logon.
  qv::TDBObjectFactory dbFactory("Dbf");
  if (sidecar != 0 && sidecar != 65001) dbFactory.Connection().SetOption("CodePage", std::to_string(sidecar));
  std::vector<std::string> logon = {"dbf_database=" + db.string()};
  if (format != qv::dfAuto) logon.push_back("dbf_format=" + qv::DBFFormatName(format));
  if (!dbFactory.DBLogon().LogonFromStrings(logon)) {
    problem("logon failed");
    return;
  }
  qv::TDBConvertObjectFactory convertFactory(&dbFactory.Connection());
  qv::TMarrowbySessionObjectFactory factory;
  qv::GSourceDBFactory = &dbFactory;
  qv::GSourceConvertFactory = &convertFactory;
  qv::GSessionObjectFactory = &factory;

  const ExportRefusal* refusal = FindRefusal(file);
  const bool refused = !dbf || !listed || refusal;
  const std::string why = !listed ? "not a table of the folder" : !dbf ? openError : refusal ? refusal->Reason : "";
  const bool part = live > kRowsCompared;
  const int expectedRows = std::min(live, part ? kRowsCompared : live);
  const bool referenceFailed = exp.Find("dbfread_error") != nullptr;
  const Json* fields = exp.Find("fields");
  const bool referenceRows = !referenceFailed && fields && dbf && int(fields->A.size()) == int(descs.size());
  const Json* told = exp.Find("dbfread_options") ? exp.Find("dbfread_options")->Find("encoding") : nullptr;
  const bool latin1 = told && told->S == "latin-1";

  if (refused) {
    // In a set of tables it is the executor's failed item; the other table is written.
    const std::string folder = (dir.Path() / "set").string();
    std::vector<std::string> failed;
    RunResult run;
    try {
      run = RunSession(factory, dir,
                       "[Unload]\nConvertType=TableSetToExcelSet\nSelectedItems=qv_ok," + table + "\nDestFolder=" +
                           folder + "\nFileType=Xlsx (Excel 2007)\nStoreType=1 Table 1 File\n",
                       &failed);
    } catch (const std::exception& e) {
      problem(std::string("set session threw: ") + e.what() + "\n" + qvtest::ReadAll(dir.File("run.log")).substr(0, 1500));
      return;
    }
    const bool named = !failed.empty() && qv::LowerCase(failed[0]).find(qv::LowerCase(table)) != std::string::npos;
    if (run.NoException && run.OneOfTwo && named && fs::exists(folder + "/qv_ok.xlsx") &&
        !fs::exists(folder + "/" + table + ".xlsx"))
      ++totals.FailedItems;
    else
      problem("refused table (" + why + ") not reported as the set's failed item, log:\n" + run.Log.substr(0, 600));
    // Loading a one-table session reads a sample of its source, so the
    // engine's refusal arrives as the loading's exception, with its message.
    try {
      const std::string out = (dir.Path() / "out" / (table + ".xlsx")).string();
      RunSession(factory, dir,
                 "[Unload]\nConvertType=TableToExcel\nSourceTable=" + table + "\nDestFile=" + out +
                     "\nSheetName=Data\nSaveType=Replace\nRecordLimit=0\nReplaceExistFile=-1\n");
      problem("a refused table (" + why + ") loaded as a session");
    } catch (const qv::Exception& e) {
      if (e.Message().empty()) problem("refused without a message");
    }
    ++totals.FailedAsExpected;
    return;
  }

  // A value our reader cannot read (a memo block past the end of its file, a
  // field type without a reading rule) among the rows the export reads: the
  // reader's exception stops the sample read of the loading, or fails the item.
  std::string readError;
  int seen = 0;
  for (dbf->First(); !dbf->Eof() && readError.empty() && (!part || seen < kRowsCompared); dbf->Next()) {
    if (!dbf->ReadRecord() || dbf->RecordDeleted()) continue;
    ++seen;
    for (int i : exported) {
      try {
        ExportOurs(*dbf, i, descs[std::size_t(i)]);
      } catch (const qv::Exception& e) {
        readError = e.Message();
        break;
      }
    }
  }
  if (!readError.empty()) {
    const std::string out = (dir.Path() / "out" / (table + ".xlsx")).string();
    std::string message;
    RunResult run;
    try {
      run = RunSession(factory, dir,
                       "[Unload]\nConvertType=TableToExcel\nSourceTable=" + table + "\nDestFile=" + out +
                           "\nSheetName=Data\nSaveType=Replace\nRecordLimit=0\nReplaceExistFile=-1\n");
    } catch (const qv::Exception& e) {
      message = e.Message();
    }
    if (message.empty() && !run.Failed) problem("a value read error (" + readError + ") did not fail the export");
    if (!message.empty() && message != readError) problem("read error '" + readError + "' arrived as '" + message + "'");
    ++totals.ReadErrors;
    return;
  }

  for (const char* ext : {".xlsx", ".xls"}) {
    const std::string out = (dir.Path() / "out" / (table + ext)).string();
    std::string session = "[Unload]\nConvertType=TableToExcel\nSourceTable=" + table + "\nDestFile=" + out +
                          "\nSheetName=Data\nSaveType=Replace\nRecordLimit=0\nReplaceExistFile=-1\n";
    if (part) session += "LoadRowsType=Part\nSkipRows=0\nLoadRows=" + std::to_string(kRowsCompared) + "\n";
    RunResult run;
    try {
      run = RunSession(factory, dir, session);
    } catch (const std::exception& e) {
      problem(std::string(ext) + " session threw: " + e.what());
      continue;
    }
    if (!run.NoException) problem(std::string(ext) + " an exception escaped the executor");
    if (std::string(ext) == ".xls" && exported.size() > 255) {
      // Too wide for the format: the item fails with the writer's message.
      if (!run.Failed || fs::exists(out) ||
          run.Log.find("Field count is more then Xls file max column count 255") == std::string::npos)
        problem(".xls a table of " + std::to_string(exported.size()) + " columns did not fail as too wide");
      continue;
    }
    if (!run.Succeeded || !fs::exists(out)) {
      problem(std::string(ext) + " export did not succeed, log:\n" + run.Log.substr(0, 800));
      continue;
    }
    ++totals.Exported;
    Sheet sheet;
    try {
      sheet = ReadOurs(out, totals.EscapesDecoded);
    } catch (const std::exception& e) {
      if (!knownFault(ext)) problem(std::string(ext) + " cannot be read back: " + e.what());
      continue;
    }
    if (withOracle && OracleAvailable()) {
      ++totals.OracleChecked;
      for (const auto& p : CompareWithOracle(out, sheet, dir.Path().string())) problem(std::string(ext) + " " + p);
    }

    // Header row: the visible fields in order.
    std::vector<std::string> header, want;
    if (!sheet.Rows.empty())
      for (const auto& c : sheet.Rows[0]) header.push_back(c.S);
    while (!header.empty() && header.back().empty()) header.pop_back();  // a sheet without columns
    for (int i : exported) want.push_back(descs[std::size_t(i)].Name);
    if (header != want && knownFault(ext)) continue;
    if (header != want) {
      std::string h;
      for (const auto& x : header) h += "[" + x + "]";
      problem(std::string(ext) + " header differs: " + h);
      continue;
    }
    if (int(sheet.Rows.size()) - 1 != expectedRows)
      problem(std::string(ext) + " data rows " + std::to_string(int(sheet.Rows.size()) - 1) + ", expected " +
              std::to_string(expectedRows));
    ++totals.Compared;

    // Values, row by row, against the reference and our table reader.
    const int tableCodePage = dbf->TableCodePage() ? dbf->TableCodePage() : qv::SystemAnsiCodePage();
    auto text = [&](const std::string& s) {
      return latin1 ? qv::TDBFEncoding::Get(tableCodePage).Decode(Latin1Bytes(s)) : s;
    };
    const Json* firstRows = exp.Find("first_rows");
    std::set<std::string> reported;
    int r = 0;
    for (dbf->First(); !dbf->Eof() && r < expectedRows; dbf->Next()) {
      if (!dbf->ReadRecord() || dbf->RecordDeleted()) continue;
      const std::size_t row = std::size_t(r++);
      for (std::size_t c = 0; c < exported.size(); ++c) {
        const int i = exported[c];
        const auto& desc = descs[std::size_t(i)];
        const Cell got = row + 1 < sheet.Rows.size() && c < sheet.Rows[row + 1].size() ? sheet.Rows[row + 1][c] : Cell();
        std::string ours;
        try {
          ours = ExportOurs(*dbf, i, desc);
        } catch (const qv::Exception& e) {
          ours = "error:" + e.Message();
        }
        Cell fromOurs;
        const bool oursForm = ExportedForm(ours, desc, fromOurs);
        bool pipelineOk = oursForm && SameCell(got, fromOurs);
        ++totals.Values;
        std::string ref = "?", narrowed = "?";
        if (referenceRows && firstRows && row < firstRows->A.size() && std::size_t(i) < firstRows->A[row].A.size()) {
          ref = Expected(firstRows->A[row].A[std::size_t(i)], text);
          if (ref != "?") ref = AsDocumented(*dbf, i, ref);
          // The DBF comparison reads memo text through the system ANSI code
          // page; the export decodes it with the table's, as the reference does.
          narrowed = ref;
          if (ref != "?" && desc.DataType == qv::dtMemo && ref.rfind("s:", 0) == 0 && dbf->Encoding())
            narrowed = "s:" + qv::TDBFEncoding::Get(qv::SystemAnsiCodePage())
                                  .Decode(qv::Utf8ToCodePage(ref.substr(2), qv::SystemAnsiCodePage()));
        }
        // N fields without decimals are integer columns of the SQL engine: a
        // fraction the bytes hold anyway arrives rounded.
        const bool integerColumn = desc.DataType == qv::dtLargeInt || desc.DataType == qv::dtInteger;
        if (!pipelineOk && oursForm && integerColumn && got.K == Cell::Number && fromOurs.K == Cell::Number &&
            got.N == std::round(fromOurs.N)) {
          pipelineOk = true;
          if (totals.Rounded.insert(file + " [" + desc.Name + "]").second)
            std::cout << "[corpus export] rounded in an integer column: " << file << " [" << desc.Name << "] "
                      << Num(fromOurs.N) << "\n";
        }
        bool ok;
        if (ref == "?") {
          ok = pipelineOk;  // no reference value: the cell must be our reader's value
        } else {
          Cell fromRef;
          const bool refOk = ref.rfind("L:", 0) == 0 ? SameLongText(got, ref)
                                                     : ExportedForm(ref, desc, fromRef) && SameCell(got, fromRef);
          std::string dbfValue = ours;
          try {
            dbfValue = Ours(*dbf, i, desc);
          } catch (const qv::Exception&) {
          }
          const bool explained = Same(dbfValue, narrowed) || DocumentedRule(*dbf, i, dbfValue, narrowed) ||
                                 IsKnown(file, desc.Name);
          ok = refOk || (explained && pipelineOk);
          if (!refOk && ok) {
            ++totals.ExplainedAtDbfLevel;
            const char* why = ours == "null" && dbfValue != "null"          ? "unassigned value as NULL (export only)"
                              : IsKnown(file, desc.Name)                      ? "listed difference"
                              : DocumentedRule(*dbf, i, dbfValue, narrowed)   ? "documented reading rule"
                                                                              : "same value, other form";
            ++totals.Reasons[why];
          }
        }
        if (!ok && reported.insert(std::string(ext) + desc.Name).second) {
          std::string where;
          if (got.K == Cell::Text && fromOurs.K == Cell::Text) {
            std::size_t k = 0;
            while (k < got.S.size() && k < fromOurs.S.size() && got.S[k] == fromOurs.S[k]) ++k;
            where = " (first difference at byte " + std::to_string(k) + ": cell '" + got.S.substr(k, 20) +
                    "' reader '" + fromOurs.S.substr(k, 20) + "')";
          }
          problem(std::string(ext) + " [" + desc.Name + "] row " + std::to_string(row) + ": cell " + Show(got) +
                  " | reader " + ours.substr(0, 60) + " | ref " + ref.substr(0, 60) + where);
        }
      }
    }
  }
}

TEST_F(CorpusExport, EveryTableExportsToBothFormatsAsTheReaderSeesIt) {
  const std::string expectedDir = kCorpus + "/expected";
  if (!fs::is_directory(expectedDir)) GTEST_SKIP() << "no corpus at " << kCorpus;
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(expectedDir))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 200u);
  Totals totals;
  // QUORVANE_CORPUS_ONLY=<part of a path> runs the matching tables alone.
  const char* only = std::getenv("QUORVANE_CORPUS_ONLY");
  for (std::size_t n = 0; n < files.size(); ++n) {
    if (only && files[n].find(only) == std::string::npos) continue;
    const Json exp = qvtest::JsonParser(ReadText(files[n])).Parse();
    try {
      ExportTable(exp, n % 10 == 0, totals);
    } catch (const std::exception& e) {
      totals.Problems.push_back(files[n] + ": " + e.what());
    }
  }
  std::cout << "[corpus export] tables " << totals.Tables << ", exported " << totals.Exported << ", compared "
            << totals.Compared << ", failed as expected " << totals.FailedAsExpected << ", oracle-checked "
            << totals.OracleChecked << ", values " << totals.Values << ", explained at DBF level "
            << totals.ExplainedAtDbfLevel << ", set failed items " << totals.FailedItems << ", xlsx escapes decoded "
            << totals.EscapesDecoded << ", value read errors " << totals.ReadErrors << ", listed faults seen "
            << totals.FaultsSeen.size() << "\n";
  for (const auto& r : totals.Reasons) std::cout << "[corpus export] explained: " << r.first << " x" << r.second << "\n";
  for (const auto& s : totals.Skipped) std::cout << "[corpus export] skipped " << s << "\n";
  for (const auto& f : kPipelineFaults)
    if (!totals.FaultsSeen.count(&f) && !only)
      totals.Problems.push_back(std::string("listed fault no longer seen: ") + f.File + " (" + f.Format + ")");
  std::string all;
  for (const auto& p : totals.Problems) all += p + "\n";
  EXPECT_TRUE(totals.Problems.empty()) << totals.Problems.size() << " unexplained differences:\n" << all;
  if (!only) {
    EXPECT_GT(totals.Values, 5000);
  }
}

}  // namespace
