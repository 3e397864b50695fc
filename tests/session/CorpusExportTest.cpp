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
#include <set>
#include <sstream>

#include "../support/Corpus.h"
#include "CorpusExportSupport.h"
#include "SavedFactories.h"
#include "SessionTestSupport.h"
#include "convert/Outputer.h"
#include "dbaccess/DAConnection.h"
#include "dbf/IndexFile.h"
#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"
#include "session/ConvertSessionExecutor.h"
#include "workbook/model/XLSBook.h"

namespace {

namespace fs = std::filesystem;
using namespace qvtest::corpus;
using qvtest::Json;

const std::string kCorpus = qvtest::CorpusPath();
// Tables our table reader reads but a session cannot export, with the reason.
struct ExportRefusal {
  const char* File;
  const char* Reason;
};
const std::vector<ExportRefusal> kExportRefusals = {
    {"infused_dbf/spec/fixtures/polygon.dbf",
     "a table without fields (a shapefile without attributes): there is no column to select, and the export "
     "ends with the SQL engine's error instead of writing an empty sheet"},
    {"mbostock_shapefile/test/empty.dbf", "as polygon.dbf, without records"},
};

const ExportRefusal* FindRefusal(const std::string& file) {
  for (const auto& r : kExportRefusals)
    if (file == r.File) return &r;
  return nullptr;
}

// The value as the SQL layer hands it on: an unassigned value (a data error
// such as a logical byte "X") is NULL except in memo and blob columns, where
// it is an empty text or blob.
// Memo text is decoded with the table's code page.
std::string ExportOurs(qv::TDBFDBase& table, int i, const qv::TDBFFieldDesc& desc) {
  if (!table.GetFieldNull(i)) {
    qv::TDBFValue v;
    table.GetFieldValue(i, v);
    if (v.Kind == qv::vkUnassigned && desc.DataType != qv::dtMemo && desc.DataType != qv::dtBlob) return "null";
    if (v.Kind == qv::vkBlob && desc.DataType == qv::dtMemo) return "s:" + table.MemoText(v.Text);
  }
  return Ours(table, i, desc);
}

struct Totals {
  int Tables = 0, Exported = 0, Compared = 0, FailedAsExpected = 0, OracleChecked = 0, FailedItems = 0;
  long Values = 0, ExplainedAtDbfLevel = 0;
  int EscapesDecoded = 0;
  std::vector<std::string> Problems;
  void Problem(const std::string& file, const std::string& text) { Problems.push_back(file + ": " + text); }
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
    savedAnsi = qv::SystemAnsiCodePage();
    savedIgnoreIndex = qv::IgnoreIndexErrors();
    qv::ResetRegionalSettings();
    // The corpus copied tables without all their index files, and the
    // reference readers ignore indexes: read them as the switch IgnoreIndexErrors does.
    qv::SetIgnoreIndexErrors(true);
  }
  void TearDown() override {
    qv::SetSystemAnsiCodePage(savedAnsi);
    qv::SetIgnoreIndexErrors(savedIgnoreIndex);
  }

  struct TableCopy;
  void ExportTable(const Json& exp, bool withOracle, Totals& totals);
  // Copies the table and its companions into a folder of its own and reads it with our table reader.
  void CopyAndRead(const Json& exp, TableCopy& t);
  // A table the folder does not list, our reader cannot open or a session
  // cannot export: the failed item of a set, and a one-table session refused.
  void CheckRefused(TableCopy& t, qv::TMarrowbySessionObjectFactory& factory, Totals& totals);
  // A value our reader cannot read among the exported rows fails the export with
  // the reader's message; false when every value reads.
  bool CheckReadError(TableCopy& t, qv::TMarrowbySessionObjectFactory& factory, Totals& totals);
  // One export to `ext`, read back, its header and row count checked, then its values.
  void CheckExport(const Json& exp, TableCopy& t, qv::TMarrowbySessionObjectFactory& factory, const std::string& ext,
                   bool withOracle, Totals& totals);
  // Every exported cell against the reference's value and our reader's.
  void CompareValues(const Json& exp, TableCopy& t, const Sheet& sheet, const std::string& ext, Totals& totals);

  qvtest::SavedFactories saved;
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

// One corpus table in a folder of its own, as our table reader sees it.
struct CorpusExport::TableCopy {
  std::string File;   // under the corpus
  std::string Table;  // the name a session gives
  qvtest::TempDir Dir;
  fs::path Db;
  bool Listed = false;  // the folder lists ".dbf" files only
  qv::TDBFFormat Format = qv::dfAuto;
  std::unique_ptr<qv::TDBFDBase> Dbf;
  std::string OpenError;
  std::vector<qv::TDBFFieldDesc> Descs;
  std::vector<int> Exported;  // field number of each exported column
  int Live = 0;
  bool Part() const { return Live > kRowsCompared; }
  int ExpectedRows() const { return std::min(Live, kRowsCompared); }
  std::string SessionText(const std::string& out) const {
    return "[Unload]\nConvertType=TableToExcel\nSourceTable=" + Table + "\nDestFile=" + out +
           "\nSheetName=Data\nSaveType=Replace\nRecordLimit=0\nReplaceExistFile=-1\n";
  }
};

void CorpusExport::CopyAndRead(const Json& exp, TableCopy& t) {
  t.File = exp.Find("file")->S;
  const std::string source = kCorpus + "/" + t.File;
  t.Db = t.Dir.Path() / "db";
  fs::create_directories(t.Db);
  const fs::path from = fs::path(source).parent_path();
  const std::string base = fs::path(source).filename().string();
  std::vector<std::string> names = {base};
  for (const char* key : {"memo_companions", "index_companions"})
    if (const Json* list = exp.Find(key))
      for (const auto& n : list->A) names.push_back(n.S);
  const std::string cpg = base.substr(0, base.size() - 4) + ".cpg";
  if (fs::exists(from / cpg)) names.push_back(cpg);
  for (const auto& n : names) {
    fs::copy_file(from / n, t.Db / n, fs::copy_options::overwrite_existing);
    fs::permissions(t.Db / n, fs::perms::owner_write, fs::perm_options::add);
  }
  t.Table = base.substr(0, base.size() - 4);
  // The folder lists only ".dbf" files as tables; a database container (".dbc")
  // is no table of it, so a session naming one fails as an item.
  t.Listed = qv::SameText(base.substr(base.size() - 4), ".dbf");
  const std::string copy = (t.Db / base).string();

  // Reading options as the logon sets them and the
  // format the DBF comparison reads a misdetected table with.
  qv::TDBFOptions options;
  options.IgnoreDataErrors = true;
  options.IgnoreMetadataErrors = true;
  // A ".cpg" sidecar copied beside the table names its code page; the engine reads it.
  const KnownDifference* whole = FindKnown(t.File, "*");
  t.Format = whole ? whole->RetryFormat : qv::dfAuto;

  try {
    t.Dbf = qv::OpenDBFTable(copy, options, t.Format);
  } catch (const qv::Exception& e) {
    t.OpenError = e.Message();
  }
  if (!t.Dbf) return;
  int idx = 1;
  try {
    for (int i = 0; i < t.Dbf->GetFieldCount(); ++i) {
      qv::TDBFFieldDesc d;
      t.Dbf->DescribeField(i, idx, d);
      t.Descs.push_back(d);
      if (!d.Hidden) t.Exported.push_back(i);
    }
    for (t.Dbf->First(); !t.Dbf->Eof(); t.Dbf->Next())
      if (t.Dbf->ReadRecord() && !t.Dbf->RecordDeleted()) ++t.Live;
  } catch (const qv::Exception& e) {
    t.OpenError = "reading: " + e.Message();
    t.Dbf.reset();
  }
}

void CorpusExport::ExportTable(const Json& exp, bool withOracle, Totals& totals) {
  ++totals.Tables;
  TableCopy t;
  CopyAndRead(exp, t);

  // A table of the right layout next to it, so that a set session has an
  // item that succeeds beside the one that fails.
  qvtest::WriteDBase3((t.Db / "qv_ok.dbf").string(), {{"K", 'C', 3, 0}}, {{"ok"}});

  // The session's logon.
  qv::TDBObjectFactory dbFactory("Dbf");
  std::vector<std::string> logon = {"dbf_database=" + t.Db.string()};
  if (t.Format != qv::dfAuto) logon.push_back("dbf_format=" + qv::DBFFormatName(t.Format));
  if (!dbFactory.DBLogon().LogonFromStrings(logon)) {
    totals.Problem(t.File, "logon failed");
    return;
  }
  qv::TDBConvertObjectFactory convertFactory(&dbFactory.Connection());
  qv::TMarrowbySessionObjectFactory factory;
  qv::GSourceDBFactory = &dbFactory;
  qv::GSourceConvertFactory = &convertFactory;
  qv::GSessionObjectFactory = &factory;

  if (!t.Dbf || !t.Listed || FindRefusal(t.File)) {
    CheckRefused(t, factory, totals);
    return;
  }
  if (CheckReadError(t, factory, totals)) return;
  for (const char* ext : {".xlsx", ".xls"}) CheckExport(exp, t, factory, ext, withOracle, totals);
}

void CorpusExport::CheckRefused(TableCopy& t, qv::TMarrowbySessionObjectFactory& factory, Totals& totals) {
  const ExportRefusal* refusal = FindRefusal(t.File);
  const std::string why = !t.Listed ? "not a table of the folder" : !t.Dbf ? t.OpenError : refusal->Reason;
  std::cout << "[corpus export] refused: " << t.File << ": " << why.substr(0, 120) << "\n";
  // In a set of tables it is the executor's failed item; the other table is written.
  const std::string folder = (t.Dir.Path() / "set").string();
  std::vector<std::string> failed;
  RunResult run;
  try {
    run = RunSession(factory, t.Dir,
                     "[Unload]\nConvertType=TableSetToExcelSet\nSelectedItems=qv_ok," + t.Table + "\nDestFolder=" +
                         folder + "\nFileType=Xlsx (Excel 2007)\nStoreType=1 Table 1 File\n",
                     &failed);
  } catch (const std::exception& e) {
    totals.Problem(t.File, std::string("set session threw: ") + e.what() + "\n" +
                               qvtest::ReadAll(t.Dir.File("run.log")).substr(0, 1500));
    return;
  }
  const bool named = !failed.empty() && qv::LowerCase(failed[0]).find(qv::LowerCase(t.Table)) != std::string::npos;
  if (run.NoException && run.OneOfTwo && named && fs::exists(folder + "/qv_ok.xlsx") &&
      !fs::exists(folder + "/" + t.Table + ".xlsx"))
    ++totals.FailedItems;
  else
    totals.Problem(t.File, "refused table (" + why + ") not reported as the set's failed item, log:\n" +
                               run.Log.substr(0, 600));
  // Loading a one-table session reads a sample of its source, so the
  // engine's refusal arrives as the loading's exception, with its message.
  try {
    RunSession(factory, t.Dir, t.SessionText((t.Dir.Path() / "out" / (t.Table + ".xlsx")).string()));
    totals.Problem(t.File, "a refused table (" + why + ") loaded as a session");
  } catch (const qv::Exception& e) {
    if (e.Message().empty()) totals.Problem(t.File, "refused without a message");
  }
  ++totals.FailedAsExpected;
}

bool CorpusExport::CheckReadError(TableCopy& t, qv::TMarrowbySessionObjectFactory& factory, Totals& totals) {
  // A memo block past the end of its file or a field type without a reading
  // rule: the reader's exception stops the sample read of the loading, or fails the item.
  auto& dbf = *t.Dbf;
  std::string readError;
  int seen = 0;
  for (dbf.First(); !dbf.Eof() && readError.empty() && (!t.Part() || seen < kRowsCompared); dbf.Next()) {
    if (!dbf.ReadRecord() || dbf.RecordDeleted()) continue;
    ++seen;
    for (int i : t.Exported) {
      try {
        ExportOurs(dbf, i, t.Descs[std::size_t(i)]);
      } catch (const qv::Exception& e) {
        readError = e.Message();
        break;
      }
    }
  }
  if (readError.empty()) return false;
  std::string message;
  RunResult run;
  try {
    run = RunSession(factory, t.Dir, t.SessionText((t.Dir.Path() / "out" / (t.Table + ".xlsx")).string()));
  } catch (const qv::Exception& e) {
    message = e.Message();
  }
  if (message.empty() && !run.Failed) totals.Problem(t.File, "a value read error (" + readError + ") did not fail the export");
  if (!message.empty() && message != readError)
    totals.Problem(t.File, "read error '" + readError + "' arrived as '" + message + "'");
  std::cout << "[corpus export] value read error: " << t.File << ": " << readError << "\n";
  ++totals.ReadErrors;
  return true;
}

void CorpusExport::CheckExport(const Json& exp, TableCopy& t, qv::TMarrowbySessionObjectFactory& factory,
                               const std::string& ext, bool withOracle, Totals& totals) {
  const std::string out = (t.Dir.Path() / "out" / (t.Table + ext)).string();
  std::string session = t.SessionText(out);
  if (t.Part()) session += "LoadRowsType=Part\nSkipRows=0\nLoadRows=" + std::to_string(kRowsCompared) + "\n";
  RunResult run;
  try {
    run = RunSession(factory, t.Dir, session);
  } catch (const std::exception& e) {
    totals.Problem(t.File, ext + " session threw: " + e.what());
    return;
  }
  if (!run.NoException) totals.Problem(t.File, ext + " an exception escaped the executor");
  if (ext == ".xls" && t.Exported.size() > 255) {
    // Too wide for the format: the item fails with the writer's message.
    if (!run.Failed || fs::exists(out) ||
        run.Log.find("Field count is more then Xls file max column count 255") == std::string::npos)
      totals.Problem(t.File, ".xls a table of " + std::to_string(t.Exported.size()) + " columns did not fail as too wide");
    return;
  }
  if (!run.Succeeded || !fs::exists(out)) {
    totals.Problem(t.File, ext + " export did not succeed, log:\n" + run.Log.substr(0, 800));
    return;
  }
  ++totals.Exported;
  Sheet sheet;
  try {
    sheet = ReadOurs(out, totals.EscapesDecoded);
  } catch (const std::exception& e) {
    totals.Problem(t.File, ext + " cannot be read back: " + e.what());
    return;
  }
  if (withOracle && OracleAvailable()) {
    ++totals.OracleChecked;
    for (const auto& p : CompareWithOracle(out, sheet, t.Dir.Path().string())) totals.Problem(t.File, ext + " " + p);
  }

  // Header row: the visible fields in order.
  std::vector<std::string> header, want;
  if (!sheet.Rows.empty())
    for (const auto& c : sheet.Rows[0]) header.push_back(c.S);
  while (!header.empty() && header.back().empty()) header.pop_back();  // a sheet without columns
  // A repeated field name is numbered, as the table declares it to the SQL engine.
  std::set<std::string> used;
  for (int i : t.Exported) {
    const std::string& base = t.Descs[std::size_t(i)].Name;
    std::string name = base;
    for (int n = 2; !used.insert(qv::LowerCase(name)).second; ++n) name = base + "_" + std::to_string(n);
    want.push_back(name);
  }
  if (header != want) {
    std::string h;
    for (const auto& x : header) h += "[" + x + "]";
    totals.Problem(t.File, ext + " header differs: " + h);
    return;
  }
  if (int(sheet.Rows.size()) - 1 != t.ExpectedRows())
    totals.Problem(t.File, ext + " data rows " + std::to_string(int(sheet.Rows.size()) - 1) + ", expected " +
                               std::to_string(t.ExpectedRows()));
  ++totals.Compared;
  CompareValues(exp, t, sheet, ext, totals);
}

void CorpusExport::CompareValues(const Json& exp, TableCopy& t, const Sheet& sheet, const std::string& ext,
                                 Totals& totals) {
  auto& dbf = *t.Dbf;
  const bool referenceFailed = exp.Find("dbfread_error") != nullptr;
  const Json* fields = exp.Find("fields");
  const bool referenceRows = !referenceFailed && fields && int(fields->A.size()) == int(t.Descs.size());
  const Json* told = exp.Find("dbfread_options") ? exp.Find("dbfread_options")->Find("encoding") : nullptr;
  const bool latin1 = told && told->S == "latin-1";
  const int tableCodePage = dbf.TableCodePage() ? dbf.TableCodePage() : qv::SystemAnsiCodePage();
  auto text = [&](const std::string& s) {
    return latin1 ? qv::TDBFEncoding::Get(tableCodePage).Decode(Latin1Bytes(s)) : s;
  };
  const Json* firstRows = exp.Find("first_rows");
  std::set<std::string> reported;
  int r = 0;
  for (dbf.First(); !dbf.Eof() && r < t.ExpectedRows(); dbf.Next()) {
    if (!dbf.ReadRecord() || dbf.RecordDeleted()) continue;
    const std::size_t row = std::size_t(r++);
    for (std::size_t c = 0; c < t.Exported.size(); ++c) {
      const int i = t.Exported[c];
      const auto& desc = t.Descs[std::size_t(i)];
      const Cell got = row + 1 < sheet.Rows.size() && c < sheet.Rows[row + 1].size() ? sheet.Rows[row + 1][c] : Cell();
      std::string ours;
      try {
        ours = ExportOurs(dbf, i, desc);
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
        if (ref != "?") ref = AsDocumented(dbf, i, ref);
        // The DBF comparison reads memo text through the system ANSI code
        // page; the export decodes it with the table's, as the reference does.
        narrowed = ref;
        if (ref != "?" && desc.DataType == qv::dtMemo && ref.rfind("s:", 0) == 0 && dbf.Encoding())
          narrowed = "s:" + qv::TDBFEncoding::Get(qv::SystemAnsiCodePage())
                                .Decode(qv::Utf8ToCodePage(ref.substr(2), qv::SystemAnsiCodePage()));
      }
      // N fields without decimals are integer columns of the SQL engine: a
      // fraction the bytes hold anyway arrives rounded.
      const bool integerColumn = desc.DataType == qv::dtLargeInt || desc.DataType == qv::dtInteger;
      if (!pipelineOk && oursForm && integerColumn && got.K == Cell::Number && fromOurs.K == Cell::Number &&
          got.N == std::round(fromOurs.N)) {
        pipelineOk = true;
        if (totals.Rounded.insert(t.File + " [" + desc.Name + "]").second)
          std::cout << "[corpus export] rounded in an integer column: " << t.File << " [" << desc.Name << "] "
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
          dbfValue = Ours(dbf, i, desc);
        } catch (const qv::Exception&) {
        }
        const bool explained = Same(dbfValue, narrowed) || DocumentedRule(dbf, i, dbfValue, narrowed) ||
                               IsKnown(t.File, desc.Name);
        ok = refOk || (explained && pipelineOk);
        if (!refOk && ok) {
          ++totals.ExplainedAtDbfLevel;
          const char* why = ours == "null" && dbfValue != "null"          ? "unassigned value as NULL (export only)"
                            : IsKnown(t.File, desc.Name)                      ? "listed difference"
                            : DocumentedRule(dbf, i, dbfValue, narrowed)   ? "reading rule"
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
        totals.Problem(t.File, ext + " [" + desc.Name + "] row " + std::to_string(row) + ": cell " + Show(got) +
                " | reader " + ours.substr(0, 60) + " | ref " + ref.substr(0, 60) + where);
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
            << totals.EscapesDecoded << ", value read errors " << totals.ReadErrors << "\n";
  for (const auto& r : totals.Reasons) std::cout << "[corpus export] explained: " << r.first << " x" << r.second << "\n";
  std::string all;
  for (const auto& p : totals.Problems) all += p + "\n";
  EXPECT_TRUE(totals.Problems.empty()) << totals.Problems.size() << " unexplained differences:\n" << all;
  if (!only) {
    EXPECT_GT(totals.Values, 5000);
  }
}

}  // namespace
