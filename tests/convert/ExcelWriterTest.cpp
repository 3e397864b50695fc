// The spreadsheet writer: format by name, sheets replaced, added and spilled
// over, header rows, numbers by source type, ".bak" copies, and a workbook
// left alone when the export stops early. Written files are read back with
// openpyxl or xlrd.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "../workbook/WorkbookTestUtil.h"
#include "convert/ExcelObject.h"
#include "convert/ExcelWriter.h"
#include "platform/RegionalSettings.h"
#include "workbook/model/XLSBook.h"

namespace {

using qv::test::kPython;
using qv::test::RunCommand;
using qv::test::TTempDir;
namespace fs = std::filesystem;

// Evaluated once through the static. Every read-back test skips when either Python library is
// missing.
bool HaveReaders() {
  static const bool ok = RunCommand(std::string(kPython) + " -c 'import openpyxl, xlrd'").Status == 0;
  return ok;
}

// Per sheet "S<TAB>name<TAB>rows", then for the first, second and last row one
// line "R<TAB>row<TAB>value|value|..." with numbers as "n:" + repr and texts as
// "s:" + text (empty cells as "-"). openpyxl for XLSX, xlrd for XLS.
std::string Summary(const std::string& file, const TTempDir& dir) {
  // The files are read back with independent libraries, so the check covers the bytes on disk and
  // not the writer's own model.
  const std::string script = dir.File("summary.py");
  qvtest::WriteAll(script, R"PY(
import sys
name = sys.argv[1]
out = open(sys.argv[2], 'w', encoding='utf-8')
def cell(v):
    if v is None or v == '':
        return '-' if v is None else 's:'
    if isinstance(v, float) or isinstance(v, int):
        return 'n:%r' % float(v)
    return 's:%s' % v
def emit(title, rows):
    out.write('S\t%s\t%d\n' % (title, len(rows)))
    for i in sorted(set([0, 1, len(rows) - 1])):
        if 0 <= i < len(rows):
            r = rows[i]
            while r and r[-1] is None:
                r = r[:-1]
            out.write('R\t%d\t%s\n' % (i, '|'.join(cell(v) for v in r)))
if name.endswith('.xls'):
    import xlrd
    book = xlrd.open_workbook(name)
    for sh in book.sheets():
        rows = []
        for r in range(sh.nrows):
            vals = []
            for c in range(sh.ncols):
                x = sh.cell(r, c)
                vals.append(None if x.ctype in (0, 6) else x.value)
            rows.append(vals)
        emit(sh.name, rows)
else:
    import openpyxl
    book = openpyxl.load_workbook(name, read_only=True)
    for ws in book.worksheets:
        emit(ws.title, [list(r) for r in ws.iter_rows(values_only=True)])
)PY");
  // Both paths are single-quoted for the shell, and the summary comes back through a file rather
  // than the output.
  const auto r = RunCommand(std::string(kPython) + " " + script + " '" + file + "' '" + dir.File("summary.txt") + "'");
  EXPECT_EQ(r.Status, 0) << r.Output;
  return qvtest::ReadAll(dir.File("summary.txt"));
}

// A writer for fileName with the sheet "Data", text source columns unless types are given.
struct TRun {
  qv::TDirectExcelWriter W;
  TRun(const std::string& fileName, std::vector<std::string> columns, int recordsPerSheet = 0,
       const std::string& saveType = "Replace") {
    W.SetFileName(fileName);
    W.FieldNames = columns;
    W.SourceFieldNames = columns;
    W.SetSheetName("Data");
    W.SetRecordsPerSheet(recordsPerSheet);
    W.SetSaveType(saveType);
  }
  void Rows(int count, int firstNumber = 1) {
    for (int r = 0; r < count; ++r) {
      // Each value names its row and column, so firstNumber 3 gives "r3c0" first and the summaries
      // can show where rows landed.
      for (int c = 0; c < W.FieldCount(); ++c) W.SetValue(c, "r" + std::to_string(firstNumber + r) + "c" + std::to_string(c));
      W.Write();
    }
  }
};

// A workbook with the given sheets, each holding one text cell with its name.
void MakeBook(const std::string& file, const std::vector<std::string>& sheets) {
  qv::TXLSBook book;
  // The book uses the same extension rule as the writer, so an .xls gets the Excel 97 format.
  book.SetVersion(qv::IsXlsxFile(file) ? qv::xvExcel2007 : qv::xvExcel97);
  // Clear(n) starts the book with n sheets, which are then named and given one cell each.
  book.Clear(int(sheets.size()));
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    book.Items(int(i))->SetName(sheets[i]);
    book.Items(int(i))->SetAsString(0, 0, sheets[i]);
  }
  book.SetFilename(file);
  book.Write();
}

// Reads the file back through the project's own book, so it works without the Python readers.
std::vector<std::string> SheetsOf(const std::string& file) {
  qv::TXLSBook book;
  book.SetFilename(file);
  book.Read();
  std::vector<std::string> names;
  for (int i = 0; i < book.Count(); ++i) names.push_back(book.Items(i)->Name());
  return names;
}

TEST(ExcelWriterFormat, ExtensionDecidesFormatAndDefaultRowsPerSheet) {
  struct Case { const char* name; bool xlsx; int rows; };
  // Only lower-case .xlsx, .xlsb and .xlsm count as XLSX. .XLSX, other extensions and no extension
  // get 65536 rows. In the last case the dot is in a folder name.
  const Case cases[] = {{"out.xlsx", true, 1048576}, {"out.xlsb", true, 1048576}, {"out.xlsm", true, 1048576},
                        {"out.xls", false, 65536},   {"out.XLSX", false, 65536},  {"out.csv", false, 65536},
                        {"noext", false, 65536},     {"a.b/out.xls", false, 65536}};
  TTempDir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(qv::IsXlsxFile(c.name), c.xlsx) << c.name;
    // Each case writes a file named after the case's file name in the temp folder, so no a.b
    // folder is needed.
    TRun run(dir.File(std::string("f_") + fs::path(c.name).filename().string()), {"A"});
    run.W.BeforeWork();
    EXPECT_EQ(run.W.RecordsPerSheet, c.rows) << c.name;
    EXPECT_EQ(run.W.Workbook->Version(), c.xlsx ? qv::xvExcel2007 : qv::xvExcel97) << c.name;
  }
}

TEST(ExcelWriterFormat, XlsmFileIsAnXlsxPackageUnderItsOwnName) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  TTempDir dir;
  TRun run(dir.File("book.xlsm"), {"A", "B", "C"});
  run.W.BeforeWork();
  run.Rows(2);
  run.W.AfterWork();
  // PK is the zip signature, so the .xlsm is a zip package. It is copied under an .xlsx name for
  // reading back.
  EXPECT_EQ(qvtest::ReadAll(dir.File("book.xlsm")).substr(0, 2), "PK");
  fs::copy_file(dir.File("book.xlsm"), dir.File("copy.xlsx"));
  // Three rows: the header from FieldNames plus the two data rows.
  EXPECT_EQ(Summary(dir.File("copy.xlsx"), dir),
            "S\tData\t3\nR\t0\ts:A|s:B|s:C\nR\t1\ts:r1c0|s:r1c1|s:r1c2\nR\t2\ts:r2c0|s:r2c1|s:r2c2\n");
}

TEST(ExcelWriterFormat, MoreThan255ColumnsRefusedForXlsOnly) {
  TTempDir dir;
  std::vector<std::string> cols;
  // 256 columns, one more than the 255 an XLS sheet allows.
  for (int i = 0; i < 256; ++i) cols.push_back("C" + std::to_string(i));
  TRun xls(dir.File("wide.xls"), cols);
  try {
    xls.W.BeforeWork();
    FAIL() << "no error";
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
  }
  TRun xlsx(dir.File("wide.xlsx"), cols);
  EXPECT_NO_THROW(xlsx.W.BeforeWork());
}

TEST(ExcelWriterSheets, SpillOverKeepsEveryRowWithAHeaderOnEachSheet) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  TTempDir dir;
  struct Case { const char* file; int perSheet; int rows; const char* expected; };
  const Case cases[] = {
      // 65536 per sheet: the header and 65535 rows, then the remaining 4465.
      {"big.xls", 65536, 70000,
       "S\tData\t65536\nR\t0\ts:A|s:B\nR\t1\ts:r1c0|s:r1c1\nR\t65535\ts:r65535c0|s:r65535c1\n"
       "S\tData_2\t4466\nR\t0\ts:A|s:B\nR\t1\ts:r65536c0|s:r65536c1\nR\t4465\ts:r70000c0|s:r70000c1\n"},
      // An XLS sheet never takes more than 65536 rows, whatever was asked.
      {"capped.xls", 200000, 70000,
       "S\tData\t65536\nR\t0\ts:A|s:B\nR\t1\ts:r1c0|s:r1c1\nR\t65535\ts:r65535c0|s:r65535c1\n"
       "S\tData_2\t4466\nR\t0\ts:A|s:B\nR\t1\ts:r65536c0|s:r65536c1\nR\t4465\ts:r70000c0|s:r70000c1\n"},
      // Exactly full sheets: no empty extra sheet.
      {"four.xlsx", 3, 4,
       "S\tData\t3\nR\t0\ts:A|s:B\nR\t1\ts:r1c0|s:r1c1\nR\t2\ts:r2c0|s:r2c1\n"
       "S\tData_2\t3\nR\t0\ts:A|s:B\nR\t1\ts:r3c0|s:r3c1\nR\t2\ts:r4c0|s:r4c1\n"},
      {"zero.xlsx", 0, 0, "S\tData\t1\nR\t0\ts:A|s:B\n"},
  };
  // The header counts toward perSheet, so each sheet holds perSheet - 1 data rows. With zero rows,
  // one sheet with only the header is still written.
  for (const auto& c : cases) {
    TRun run(dir.File(c.file), {"A", "B"}, c.perSheet);
    run.W.BeforeWork();
    run.Rows(c.rows);
    run.W.AfterWork();
    EXPECT_EQ(Summary(dir.File(c.file), dir), c.expected) << c.file;
  }
}

TEST(ExcelWriterSheets, FinishedXlsSheetsLeaveMemoryAndStillReachTheFile) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  TTempDir dir;
  const std::string file = dir.File("spill.xls");
  // A and B already exist, so the new Data sheets must go between them and leave both untouched.
  MakeBook(file, {"A", "B"});
  TRun run(file, {"P", "Q"}, 3);
  run.W.BackupFile(false);
  run.W.BeforeWork();
  run.Rows(7);
  run.W.SetValue(0, "r8c0");  // the fourth sheet begins
  // Only the sheet being filled holds cells; the finished ones wait on disk.
  auto& book = *run.W.Workbook;
  // Seven rows at two data rows per sheet reach Data_4, so the book holds A, B and four Data
  // sheets.
  ASSERT_EQ(book.Count(), 6);
  for (int i = 0; i < book.Count(); ++i) {
    const std::string name = book.Items(i)->Name();
    const std::size_t cells = book.Items(i)->Data().Cells.CellCount();
    // A and B are left out of the check, since they came from the existing file.
    if (name == "Data_4") {
      EXPECT_GT(cells, 0u);
    } else if (name != "A" && name != "B") {
      EXPECT_EQ(cells, 0u) << name;
    }
  }
  run.W.SetValue(1, "r8c1");
  run.W.Write();
  run.W.AfterWork();
  // The new sheets stand together before B, the file's last sheet, matching the placement rule
  // tested further down.
  EXPECT_EQ(SheetsOf(file), (std::vector<std::string>{"A", "Data", "Data_2", "Data_3", "Data_4", "B"}));
  EXPECT_EQ(Summary(file, dir),
            "S\tA\t1\nR\t0\ts:A\n"
            "S\tData\t3\nR\t0\ts:P|s:Q\nR\t1\ts:r1c0|s:r1c1\nR\t2\ts:r2c0|s:r2c1\n"
            "S\tData_2\t3\nR\t0\ts:P|s:Q\nR\t1\ts:r3c0|s:r3c1\nR\t2\ts:r4c0|s:r4c1\n"
            "S\tData_3\t3\nR\t0\ts:P|s:Q\nR\t1\ts:r5c0|s:r5c1\nR\t2\ts:r6c0|s:r6c1\n"
            "S\tData_4\t3\nR\t0\ts:P|s:Q\nR\t1\ts:r7c0|s:r7c1\nR\t2\ts:r8c0|s:r8c1\n"
            "S\tB\t1\nR\t0\ts:B\n");
}

TEST(ExcelWriterSheets, LongSheetNamesAreCutAndNumbered) {
  TTempDir dir;
  const std::string forty(40, 'x');
  TRun run(dir.File("names.xlsx"), {"A"}, 2);
  run.W.SetSheetName(forty);
  // The 40-character name is cut to 28 characters, and the numbering suffixes are added after the
  // cut.
  EXPECT_EQ(run.W.SheetName, std::string(28, 'x'));
  run.W.BeforeWork();
  // One data row per sheet after the header, so 25 rows make 25 sheets, up to the _25 suffix.
  run.Rows(25);
  run.W.AfterWork();
  const auto sheets = SheetsOf(dir.File("names.xlsx"));
  ASSERT_EQ(sheets.size(), 25u);
  EXPECT_EQ(sheets[0], std::string(28, 'x'));
  EXPECT_EQ(sheets[1], std::string(28, 'x') + "_2");
  EXPECT_EQ(sheets[24], std::string(28, 'x') + "_25");
}

TEST(ExcelWriterSheets, ReplacedSheetStandsBeforeTheLastOne) {
  TTempDir dir;
  struct Case { std::vector<std::string> before; std::vector<std::string> after; };
  // A missing Data is inserted before the last sheet. An existing "data" is matched without regard
  // to case and replaced under the new spelling.
  const Case cases[] = {
      {{"A", "Data", "B"}, {"A", "Data", "B"}},
      {{"A", "B"}, {"A", "Data", "B"}},
      {{"data"}, {"Data"}},
  };
  for (const char* ext : {".xlsx", ".xls"}) {
    for (const auto& c : cases) {
      const std::string file = dir.File(std::string("book") + ext);
      // Removes the previous case's file so MakeBook starts from nothing.
      fs::remove(file);
      MakeBook(file, c.before);
      TRun run(file, {"X"});
      run.W.BackupFile(false);
      run.W.BeforeWork();
      run.Rows(1);
      run.W.AfterWork();
      EXPECT_EQ(SheetsOf(file), c.after) << ext;
      // The other sheets keep their content.
      qv::TXLSBook book;
      book.SetFilename(file);
      book.Read();
      for (int i = 0; i < book.Count(); ++i) {
        const auto* s = book.Items(i);
        // GetAsString takes column, then row. Kept sheets still show their own name in A1, while
        // Data shows the header X.
        EXPECT_EQ(s->GetAsString(0, 0), s->Name() == "Data" ? "X" : s->Name()) << ext;
      }
    }
  }
}

TEST(ExcelWriterSheets, AppendContinuesAfterTheLastRowAndStartsAMissingSheet) {
  TTempDir dir;
  const std::string file = dir.File("append.xlsx");
  {
    TRun first(file, {"A"});
    first.W.BeforeWork();
    first.Rows(2);
    first.W.AfterWork();
  }
  TRun second(file, {"A"}, 0, "Append");
  second.W.BeforeWork();
  second.Rows(2, 3);
  second.W.AfterWork();
  TRun other(file, {"A"}, 0, "Append");
  other.W.SetSheetName("Other");
  other.W.BeforeWork();
  other.Rows(1);
  other.W.AfterWork();
  qv::TXLSBook book;
  book.SetFilename(file);
  book.Read();
  const auto* data = book.SheetByName("Data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetAsString(0, 0), "A");
  // Row 2 held the first run's last row, and the append continues at row 3 without a second
  // header.
  EXPECT_EQ(data->GetAsString(0, 2), "r2c0");
  EXPECT_EQ(data->GetAsString(0, 3), "r3c0");
  EXPECT_EQ(data->GetAsString(0, 4), "r4c0");
  const auto* o = book.SheetByName("Other");
  ASSERT_NE(o, nullptr);
  // On append, a sheet that doesn't exist yet is started with its own header.
  EXPECT_EQ(o->GetAsString(0, 0), "A");
  EXPECT_EQ(o->GetAsString(0, 1), "r1c0");
}

TEST(ExcelWriterCells, NumericSourceColumnsBecomeNumbersOrStayEmpty) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  TTempDir dir;
  for (const char* ext : {".xlsx", ".xls"}) {
    for (const char sep : {'.', ','}) {
      qv::TFormatSettings fs;
      fs.DecimalSeparator = sep;
      fs.ThousandSeparator = sep == '.' ? ',' : '.';
      // Both separator pairs are tried, so number reading must follow the regional settings and
      // not a fixed ".".
      qv::SetRegionalSettings(fs);
      const std::string file = dir.File(std::string("num_") + (sep == '.' ? "dot" : "comma") + ext);
      TRun run(file, {"N", "T"});
      run.W.SourceFieldTypes = {{"N", qv::TFieldType::ftFloat}, {"T", qv::TFieldType::ftString}};
      run.W.BeforeWork();
      const std::string twelve = sep == '.' ? "12.5" : "12,5";
      // A regional-form number, an empty text, a non-number and an exponent form are written to
      // both the numeric and the string column.
      for (const std::string& v : {twelve, std::string(), std::string("abc"), std::string("-3E2")}) {
        run.W.SetValue(0, v);
        run.W.SetValue(1, v);
        run.W.Write();
      }
      run.W.AfterWork();
      qv::ResetRegionalSettings();
      std::ostringstream want;
      // Five rows are a header plus four. The float column shows 12.5 and -300.0 as numbers, while
      // the string column keeps the raw texts.
      want << "S\tData\t5\nR\t0\ts:N|s:T\nR\t1\tn:12.5|s:" << twelve << "\nR\t4\tn:-300.0|s:-3E2\n";
      EXPECT_EQ(Summary(file, dir), want.str()) << file;
      // The empty and unreadable numbers are empty cells; the texts are kept.
      qv::TXLSBook book;
      book.SetFilename(file);
      book.Read();
      const auto* s = book.Items(0);
      // Cells at (0,2) and (0,3) are the empty and "abc" rows of the float column, and both are
      // left without a value.
      EXPECT_EQ(s->CellType(0, 2), qv::TXLSCellType::xctNone) << file;
      EXPECT_EQ(s->CellType(0, 3), qv::TXLSCellType::xctNone) << file;
      EXPECT_EQ(s->GetAsString(1, 3), "abc") << file;
    }
  }
}

// The number reader's own rules, without a workbook.
struct TNumberProbe : qv::TExcelWriter {
  using qv::TExcelWriter::ReadNumber;
};

TEST(ExcelWriterCells, NumberTextsReadAsStrtodWouldWithTheRegionalSeparator) {
  qv::TFormatSettings fs;
  fs.DecimalSeparator = ',';
  qv::SetRegionalSettings(fs);
  // With "," as separator, "12.5" fails. Surrounding spaces, one sign, a missing integer or
  // fraction part and exponents pass. Hex, inf, a double sign, a space inside, overflow and
  // results below 1e-300 such as 1e-310 fail.
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"12,5", true, 12.5}, {" -3E2 ", true, -300}, {"+7", true, 7},   {",5", true, 0.5},
      {"5,", true, 5},      {"1e-300", true, 1e-300}, {"12.5", false, 0}, {"+-7", false, 0},
      {"1e400", false, 0},  {"1e-310", false, 0},     {"1e-400", false, 0}, {"0x10", false, 0},
      {"inf", false, 0},    {"1 000", false, 0},      {"", false, 0},       {"-", false, 0},
  };
  for (const auto& c : cases) {
    double v = -1;
    EXPECT_EQ(TNumberProbe::ReadNumber(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  qv::ResetRegionalSettings();
}

TEST(ExcelWriterCells, LongTextsAreCutTo32767Characters) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  TTempDir dir;
  std::string text;
  while (text.size() < 40000) text += "\xC3\xA9" "abcdefghi";  // é: one UTF-16 unit, two bytes
  for (const char* ext : {".xlsx", ".xls"}) {
    const std::string file = dir.File(std::string("long") + ext);
    TRun run(file, {"M"});
    run.W.BeforeWork();
    run.W.SetValue(0, text);
    run.W.Write();
    run.W.AfterWork();
    const std::string script = dir.File("len.py");
    qvtest::WriteAll(script, std::string("import sys\n") +
                           (std::string(ext) == ".xls"
                                ? "import xlrd\nv = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).cell_value(1, 0)\n"
                                : "import openpyxl\nv = openpyxl.load_workbook(sys.argv[1]).worksheets[0]['A2'].value\n") +
                           "print(len(v), v[:10] == '\\u00e9abcdefghi')\n");
    const auto r = RunCommand(std::string(kPython) + " " + script + " '" + file + "'");
    // Python counts characters, so 32767 is the cut in characters, not bytes. The first ten
    // characters confirm é came through as one character.
    EXPECT_EQ(r.Output, "32767 True\n") << file;
  }
}

TEST(ExcelWriterBackup, ReplaceAndAddKeepTheOldWorkbookAsBak) {
  TTempDir dir;
  const std::string file = dir.File("book.xls");
  MakeBook(file, {"Old"});
  const std::string original = qvtest::ReadAll(file);
  // A stale .bak that the backup must overwrite.
  qvtest::WriteAll(file + ".bak", "stale");
  {
    TRun run(file, {"A"});
    run.W.BackupFile(true);
    // The workbook stays under its name until the new one replaces it.
    EXPECT_EQ(qvtest::ReadAll(file), original);
    EXPECT_EQ(qvtest::ReadAll(file + ".bak"), original);
    run.W.BeforeWork();
    run.Rows(1);
    run.W.AfterWork();
    // After this run the file holds only Data, so the Old sheet is gone.
    EXPECT_EQ(SheetsOf(file), std::vector<std::string>{"Data"});
  }
  const std::string second = qvtest::ReadAll(file);
  {
    TRun run(file, {"A"});
    run.W.SetSheetName("More");
    run.W.BackupFile(false);
    // With false the .bak is still refreshed from the current file, and this run adds More ahead
    // of Data, the last sheet.
    EXPECT_EQ(qvtest::ReadAll(file + ".bak"), second);
    run.W.BeforeWork();
    run.Rows(1);
    run.W.AfterWork();
    EXPECT_EQ(SheetsOf(file), (std::vector<std::string>{"More", "Data"}));
  }
  // Nothing to back up: no ".bak" is made.
  TRun fresh(dir.File("new.xlsx"), {"A"});
  fresh.W.BackupFile(true);
  // With no existing workbook there is nothing to copy.
  EXPECT_FALSE(fs::exists(dir.File("new.xlsx.bak")));
}

TEST(ExcelWriterBackup, StoppedExportLeavesTheWorkbookAsItWas) {
  TTempDir dir;
  for (const char* ext : {".xlsx", ".xls"}) {
    const std::string file = dir.File(std::string("kept") + ext);
    MakeBook(file, {"A", "Data"});
    const std::string before = qvtest::ReadAll(file);
    {
      TRun run(file, {"A"});
      run.W.BackupFile(false);
      run.W.BeforeWork();
      // More rows than a sheet holds at a time: some are written out already.
      run.Rows(600);
      // The converter stops here: no AfterWork.
    }
    // Without AfterWork, neither the rows already spilled to disk nor the new sheets reach the
    // workbook.
    EXPECT_EQ(qvtest::ReadAll(file), before) << ext;
    EXPECT_EQ(qvtest::ReadAll(file + ".bak"), before) << ext;
    // No temporary or lock file outlives the export.
    for (const auto& e : fs::directory_iterator(dir.Path)) {
      const std::string name = e.path().filename().string(), book = "kept" + std::string(ext);
      // Any leftover whose name starts with the workbook's name plus "." fails, except the .bak.
      EXPECT_TRUE(name.rfind(book + ".", 0) != 0 || name == book + ".bak") << name;
    }
  }
}

TEST(ExcelWriterBackup, UnreadableWorkbookFailsAtBeforeWorkAndIsNotChanged) {
  TTempDir dir;
  const std::string file = dir.File("broken.xlsx");
  // The file starts with the zip signature but isn't a zip, so reading fails at BeforeWork before
  // anything is written.
  qvtest::WriteAll(file, "PK\x03\x04 not really a zip");
  const std::string before = qvtest::ReadAll(file);
  TRun run(file, {"A"});
  EXPECT_THROW(run.W.BeforeWork(), std::exception);
  EXPECT_EQ(qvtest::ReadAll(file), before);
}

TEST(ExcelObject, ListsNonEmptySheetsWithRowsAndHeaders) {
  TTempDir dir;
  const std::string file = dir.File("inspect.xlsx");
  {
    qv::TXLSBook book;
    book.SetVersion(qv::xvExcel2007);
    book.Clear(3);
    book.Items(0)->SetName("People");
    book.Items(0)->SetAsString(0, 0, "Name");
    book.Items(0)->SetAsString(1, 0, "Age");
    book.Items(0)->SetAsString(0, 1, "Ann");
    book.Items(0)->SetAsFloat(1, 1, 41);
    book.Items(1)->SetName("Empty");
    book.Items(2)->SetName("Three");
    for (int r = 0; r < 3; ++r) book.Items(2)->SetAsString(0, r, "v" + std::to_string(r));
    book.SetFilename(file);
    book.Write();
  }
  qv::TNativeExcelObject x;
  x.Load(file);
  // The empty sheet is left out of SheetNames but still has a RowCounts entry of 0. TotalRows is 2
  // + 3.
  EXPECT_EQ(x.SheetNames, (std::vector<std::string>{"People", "Three"}));
  EXPECT_EQ(x.RowCounts["People"], 2);
  EXPECT_EQ(x.RowCounts["Empty"], 0);
  EXPECT_EQ(x.TotalRows, 5);
  EXPECT_EQ(x.Headers["People"], (std::vector<std::string>{"Name", "Age"}));
  EXPECT_TRUE(x.Headers["Empty"].empty());
  x.SetSheetIndex(0);
  // CellText and CellVariant take a 1-based row, then column, so (2,1) is the "Ann" cell and (2,2)
  // is the number 41.
  EXPECT_EQ(x.CellText(2, 1), "Ann");
  EXPECT_EQ(std::get<double>(x.CellVariant(2, 2)), 41.0);

  const std::string bad = dir.File("bad.xls");
  qvtest::WriteAll(bad, "hello");
  qv::TNativeExcelObject y;
  try {
    y.Load(bad);
    FAIL() << "no error";
  } catch (const qv::Exception& e) {
    // Only the message prefix is fixed, since the reason after it comes from the reader.
    EXPECT_EQ(std::string(e.what()).rfind("Can not read file \"" + bad + "\" as Excel file: ", 0), 0u) << e.what();
  }
}

}  // namespace

namespace {

// A workbook with sheets around "Data", a chart on one of them and a defined name.
const char* const kMakeRichBook = R"PY(
import sys
from openpyxl import Workbook
from openpyxl.chart import BarChart, Reference
from openpyxl.workbook.defined_name import DefinedName
wb = Workbook()
a = wb.active; a.title = 'First'
for i in range(1, 6): a.append([i, i * i])
d = wb.create_sheet('Data'); d.append(['old', 1])
o = wb.create_sheet('Other'); o.append(['kept'])
ch = BarChart(); ch.add_data(Reference(a, min_col=2, min_row=1, max_row=5)); a.add_chart(ch, 'D2')
wb.defined_names.append(DefinedName('Squares', attr_text='First!$B$1:$B$5'))
wb.save(sys.argv[1])
)PY";

}  // namespace

TEST(ExcelWriterXlsx, ReplacedSheetKeepsItsPlaceChartAndNames) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  TTempDir dir;
  const std::string file = dir.File("rich.xlsx");
  qvtest::WriteAll(dir.File("make.py"), kMakeRichBook);
  // The book is made by openpyxl so that it carries chart, drawing and defined-name parts for the
  // writer to keep.
  ASSERT_EQ(RunCommand(std::string(kPython) + " " + dir.File("make.py") + " '" + file + "'").Status, 0);
  const auto before = qv::test::ReadParts(file);
  {
    TRun run(file, {"A", "B"});
    run.W.BackupFile(false);
    run.W.BeforeWork();
    run.Rows(700);  // more than a sheet holds at a time
    run.W.AfterWork();
  }
  const auto after = qv::test::ReadParts(file);
  int kept = 0;
  for (const auto& n : before.Names) {
    // Only chart and drawing parts are compared, and they must be byte-for-byte unchanged.
    if (n.rfind("xl/charts/", 0) != 0 && n.rfind("xl/drawings/", 0) != 0) continue;
    ASSERT_TRUE(after.Bytes.count(n)) << "part lost: " << n;
    EXPECT_TRUE(after.Bytes.at(n) == before.Bytes.at(n)) << "part changed: " << n;
    ++kept;
  }
  // The single chart gives at least a chart part and a drawing part.
  EXPECT_GE(kept, 2);
  const std::string summary = Summary(file, dir);
  // The old "old" cell of Data must be gone, replaced by the new rows.
  EXPECT_EQ(summary.find("old"), std::string::npos) << summary;
  const auto r = RunCommand(std::string(kPython) +
                            " -c \"import openpyxl, sys; b = openpyxl.load_workbook(sys.argv[1]); "
                            "print(b.sheetnames, b['Data'].max_row, b['Data']['A701'].value, len(b['First']._charts), "
                            "list(b.defined_names.keys()) if hasattr(b.defined_names, 'keys') else "
                            "[n.name for n in b.defined_names.definedName])\" '" + file + "'");
  // Data keeps its place between First and Other. 701 rows are the header plus 700, so the last
  // value sits at A701.
  EXPECT_EQ(r.Output, "['First', 'Data', 'Other'] 701 r700c0 1 ['Squares']\n") << r.Output;
  // The soffice conversion runs only when that binary is present, as a further check that the file
  // opens.
  if (qv::test::fs::exists(qv::test::kSoffice)) {
    const auto lo = qv::test::SofficeConvert(file, dir.Path.string());
    EXPECT_EQ(lo.Status, 0) << lo.Output;
  }
}
