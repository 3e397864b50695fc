// Typed cells as a script gets them: tables of each dialect with every field
// type it knows, exported with cell_types=typed to XLSX and XLS and read back
// with openpyxl and xlrd; the text mode stays what it always was.
#include "CmdLineSupport.h"

namespace {

// Adds nothing to CmdLine; the tests below use its dir, log, Run, RunCapture, Out and HaveReaders.
struct TypedCells : CmdLine {};

// One dialect: the CREATE TABLE columns, the rows, and what each column reads
// back as, in the checker's words (see the script below).
struct Dialect {
  // Passed as dbf_format; it also names the table's folder db_<Format> and labels the failure
  // trace.
  const char* Format;
  // Pasted as it stands between the parentheses of CREATE TABLE t.
  const char* Columns;
  // One INSERT per entry; each entry is the raw SQL text of a VALUES list, so strings need their
  // SQL quotes.
  std::vector<const char*> Rows;
  // The exact string Cells must return for both the XLSX and the XLS export: rows joined by '|',
  // cells by spaces, each cell written as kind:value:format.
  const char* Expected;
};

// Prints the first sheet's data rows, skipping the header row, as kind:value:format tokens; the
// format part is filled only for dates and numbers. For XLS it maps xlrd's cell types to kinds and
// looks up the format through the cell's XF record. For XLSX, bool is tested before int because a
// Python bool is an int. A bare time is pinned to 1899-12-30, and every number goes through float
// so 12 prints as 12.0 in both readers. Text is printed with repr, hence the quotes in 'Ann'.
const char* const kChecker = R"PY(
import sys, datetime
name = sys.argv[1]
out = []
if name.endswith('.xls'):
    import xlrd
    book = xlrd.open_workbook(name, formatting_info=True)
    s = book.sheet_by_index(0)
    kinds = {0: 'empty', 1: 'text', 2: 'number', 3: 'date', 4: 'bool'}
    for r in range(1, s.nrows):
        row = []
        for c in range(s.ncols):
            cell = s.cell(r, c)
            k = kinds.get(cell.ctype, '?')
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            if k == 'date':
                if cell.value < 61:  # before 1900-03-01, which xlrd will not read
                    d = datetime.datetime(1899, 12, 31) + datetime.timedelta(days=cell.value)
                    d += datetime.timedelta(microseconds=500000 - (d.microsecond + 500000) % 1000000)
                    v = d.strftime('%Y-%m-%d %H:%M:%S')
                else:
                    v = '%04d-%02d-%02d %02d:%02d:%02d' % xlrd.xldate_as_tuple(cell.value, book.datemode)
            elif k == 'bool':
                v = str(bool(cell.value))
            elif k == 'empty':
                v = ''
            else:
                v = repr(cell.value)
            row.append('%s:%s:%s' % (k, v, fmt if k in ('date', 'number') else ''))
        out.append(' '.join(row))
else:
    import openpyxl
    s = openpyxl.load_workbook(name).worksheets[0]
    for r in s.iter_rows(min_row=2):
        row = []
        for cell in r:
            v = cell.value
            if v is None:
                row.append('empty::')
            elif isinstance(v, bool):
                row.append('bool:%s:' % v)
            elif isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                if isinstance(v, datetime.time):
                    v = datetime.datetime.combine(datetime.date(1899, 12, 30), v)
                row.append('date:%s:%s' % (v.strftime('%Y-%m-%d %H:%M:%S'), cell.number_format))
            elif isinstance(v, (int, float)):
                row.append('number:%r:%s' % (float(v), cell.number_format))
            else:
                row.append('text:%r:' % v)
        out.append(' '.join(row))
print('|'.join(out))
)PY";

// The checker's view of the first sheet's data rows, rows joined by "|".
std::string Cells(const std::string& file, const TempDir& dir) {
  // Both files are rewritten on every call, so an earlier call's result cannot leak in.
  const std::string script = dir.File("check.py"), result = dir.File("check.txt");
  WriteAll(script, kChecker);
  // Stdout and stderr go to one file, so a reader's traceback shows up both here and in the
  // returned text. EXPECT rather than ASSERT lets that text still come back and fail the
  // comparison too.
  EXPECT_EQ(std::system((std::string(kPython) + " '" + script + "' '" + file + "' > '" + result + "' 2>&1").c_str()), 0)
      << ReadAll(result);
  std::string got = ReadAll(result);
  while (!got.empty() && got.back() == '\n') got.pop_back();
  // print ends with a newline; stripping it lets the expected strings carry none.
  return got;
}

// A folder holding table t, made by the program's own SQL in the given format.
void MakeTable(TypedCells& t, const std::string& folder, const std::string& format, const std::string& columns,
               const std::vector<const char*>& rows) {
  // The folder must exist before the run, which writes table t into it.
  fs::create_directories(t.dir.File(folder));
  // For example, columns "NAME CHAR(10)" and row "'Ann'" give CREATE TABLE t (NAME CHAR(10));
  // followed by INSERT INTO t VALUES ('Ann');.
  std::string script = "CREATE TABLE t (" + columns + ");\n";
  for (const char* row : rows) script += std::string("INSERT INTO t VALUES (") + row + ");\n";
  WriteAll(t.dir.File("make.sql"), script);
  ASSERT_EQ(t.Run("sql=make.sql dbf_database=" + folder + " dbf_format=" + format + " logfile=" + t.log), 0)
      << ReadAll(t.log);
}

// Each dialect gets its own table and is exported once per workbook format, and both exports must
// read back alike.
TEST_F(TypedCells, ReadBackAsTheirKindInBothFormats) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  // Worked example for dBaseIII: QTY NUMERIC(5,0) holding 12 reads back as number 12.0 in General,
  // and PRICE NUMERIC(8,2) holding 3.5 reads back as 3.5 in 0.00. So a column's decimals set its
  // format, and FLOAT(10,3) likewise gives 0.000. A NULL FLOAT in dBaseIV comes back as 0.0, while
  // Visual FoxPro NULLs become empty cells.
  const Dialect dialects[] = {
      {"dfdBaseIII", "NAME CHAR(10), QTY NUMERIC(5,0), PRICE NUMERIC(8,2), BORN DATE, OK LOGICAL",
       {"'Ann', 12, 3.5, '2024-12-30', 1", "'Bob', -7, 1234.25, '1900-02-28', 0", "'Old', 0, 0, '1899-12-31', 1"},
       // 1900-02-28 is day 59 in a workbook; the day before 1900 stays the reader's text.
       "text:'Ann': number:12.0:General number:3.5:0.00 date:2024-12-30 00:00:00:yyyy-mm-dd bool:True:|"
       "text:'Bob': number:-7.0:General number:1234.25:0.00 date:1900-02-28 00:00:00:yyyy-mm-dd bool:False:|"
       "text:'Old': number:0.0:General number:0.0:0.00 text:'12/31/1899': bool:True:"},
      {"dfdBaseIV", "NAME CHAR(10), RATE FLOAT(10,3), BORN DATE, OK LOGICAL",
       {"'Ann', 2.125, '1900-03-01', 1", "'Bob', NULL, '1900-01-01', 0"},
       "text:'Ann': number:2.125:0.000 date:1900-03-01 00:00:00:yyyy-mm-dd bool:True:|"
       "text:'Bob': number:0.0:0.000 date:1900-01-01 00:00:00:yyyy-mm-dd bool:False:"},
      {"dfVisualFoxPro", "NAME CHAR(10), N INTEGER, PAY CURRENCY, X DOUBLE, SEEN DATETIME, BORN DATE, OK LOGICAL",
       {"'Ann', 42, 12.5, 0.25, '2024-12-30 13:45:10', '2024-02-29', 1", "'Bob', NULL, NULL, NULL, NULL, NULL, NULL"},
       // NULLs are empty cells, not empty texts.
       "text:'Ann': number:42.0:General number:12.5:General number:0.25:General "
       "date:2024-12-30 13:45:10:yyyy-mm-dd hh:mm:ss date:2024-02-29 00:00:00:yyyy-mm-dd bool:True:|"
       "text:'Bob': empty:: empty:: empty:: empty:: empty:: empty::"},
      {"dfdBaseVII", "NAME CHAR(10), N INTEGER, X DOUBLE, AT TIMESTAMP, BORN DATE, OK LOGICAL",
       {"'Ann', 42, 0.5, '2024-12-30 23:59:59', '1999-12-31', 1"},
       "text:'Ann': number:42.0:General number:0.5:General date:2024-12-30 23:59:59:yyyy-mm-dd hh:mm:ss "
       "date:1999-12-31 00:00:00:yyyy-mm-dd bool:True:"},
  };
  for (const auto& d : dialects) {
    SCOPED_TRACE(d.Format);
    // A folder per dialect keeps their tables t apart.
    const std::string folder = std::string("db_") + d.Format;
    MakeTable(*this, folder, d.Format, d.Columns, d.Rows);
    // One Expected string serves both formats, so XLSX and XLS must agree cell for cell.
    for (const char* ext : {"xlsx", "xls"}) {
      SCOPED_TRACE(ext);
      const std::string out = folder + "." + ext;
      std::string o, e;
      ASSERT_EQ(RunCapture("dbf_database=" + folder + " source_table=t cell_types=typed dest_file=" + out, o, e), 0)
          << e;
      // out is relative to the temp folder, so the checker is given its full path.
      EXPECT_EQ(Cells(dir.File(out), dir), d.Expected);
    }
  }
}

// A column-map date format decides its column: a text column read with it
// becomes dates shown in that format, "Not A Date" keeps a date column text.
TEST_F(TypedCells, ColumnMapDateFormatWins) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  // D8 and AT are text columns holding dates; 'soon' cannot be read as a date, and the second AT
  // is empty.
  MakeTable(*this, "db", "dfdBaseIII", "NAME CHAR(10), D8 CHAR(8), BORN DATE, AT CHAR(20)",
            {"'Ann', '20241230', '2024-12-30', '30.12.2024 13:45:10'", "'Bob', 'soon', '1999-01-02', ''"});
  for (const char* ext : {"xlsx", "xls"}) {
    SCOPED_TRACE(ext);
    // In each Fields entry the third '#'-separated part is the column's date format: none for
    // NAME, yyyymmdd for D8, Not A Date for BORN.
    WriteAll(dir.File("map.uld"), std::string("[Unload]\nConvertType=TableToExcel\nSourceTable=t\nDestFile=map.") + ext +
                                      "\nSheetName=Data\nSaveType=Replace\nCellTypes=Typed\n"
                                      "Fields=NAME###|D8##yyyymmdd#|BORN##Not A Date#|AT##dd.mm.yyyy hh24:mi:ss#\n");
    ASSERT_EQ(Run("session=map.uld dbf_database=db logfile=" + log), 0) << ReadAll(log);
    // D8 '20241230' read with yyyymmdd becomes a date shown as yyyymmdd, and AT's hh24:mi:ss is
    // written as hh:mm:ss. BORN stays text in the reader's m/d/yyyy form, 'soon' stays text, and
    // the empty AT becomes an empty cell.
    EXPECT_EQ(Cells(dir.File(std::string("map.") + ext), dir),
              "text:'Ann': date:2024-12-30 00:00:00:yyyymmdd text:'12/30/2024': "
              "date:2024-12-30 13:45:10:dd.mm.yyyy hh:mm:ss|"
              "text:'Bob': text:'soon': text:'1/2/1999': empty::");
  }
}

// Without the key, or with "Text", a session writes what it always wrote.
TEST_F(TypedCells, TextModeIsTodaysOutput) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  // Hashes three parts of the XLSX package, so equal output means the sheet, styles and shared
  // strings are the same bytes.
  const std::string parts = dir.File("parts.py");
  WriteAll(parts, R"PY(
import sys, zipfile, hashlib
z = zipfile.ZipFile(sys.argv[1])
for n in ('xl/worksheets/sheet1.xml', 'xl/styles.xml', 'xl/sharedStrings.xml'):
    print(n, hashlib.sha256(z.read(n)).hexdigest())
)PY");
  std::string seen[3];
  const char* const keys[] = {"", "CellTypes=Text\n", "CellTypes=Typed\n"};
  for (int i = 0; i < 3; ++i) {
    // The example session is read again each time so that only one key is ever added.
    std::string text = ReadAll(dir.File("examples/customers.uld"));
    // Adding 9, the length of "[Unload]\n", puts the key just after that header line.
    text.replace(text.find("[Unload]\n") + 9, 0, keys[i]);
    WriteAll(dir.File("c.uld"), text);
    ASSERT_EQ(Run("session=c.uld logfile=" + log), 0) << ReadAll(log);
    const std::string out = dir.File("parts.txt");
    ASSERT_EQ(std::system((std::string(kPython) + " '" + parts + "' '" + Out("customers.xlsx") + "' > '" + out + "'").c_str()), 0);
    seen[i] = ReadAll(out);
  }
  // No key and Text must give the same bytes; Typed must change at least one part.
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_NE(seen[0], seen[2]);
}

// Another spreadsheet program shows the date cells in their ISO number formats
// when it writes the workbook out as CSV.
TEST_F(TypedCells, LibreOfficeWritesTheDatesInIsoForm) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice not installed";
  MakeTable(*this, "db", "dfVisualFoxPro", "NAME CHAR(10), SEEN DATETIME, BORN DATE, N INTEGER",
            {"'Ann', '2024-12-30 13:45:10', '2024-02-29', 42", "'Bob', NULL, '1999-12-31', 7"});
  for (const char* ext : {"xlsx", "xls"}) {
    SCOPED_TRACE(ext);
    const std::string book = std::string("lo.") + ext;
    ASSERT_EQ(Run("dbf_database=db source_table=t cell_types=typed dest_file=" + book), 0);
    // A profile inside the temp folder keeps the conversion away from the user's own, and timeout
    // bounds a hung soffice. Both extensions convert to csv/lo.csv, so the second pass replaces
    // the first pass's CSV.
    const std::string cmd = "cd '" + dir.Path().string() + "' && timeout 300 soffice --headless " +
                            "-env:UserInstallation=file://" + dir.File("lo-profile") +
                            " --convert-to csv --outdir csv " + book + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string csv = ReadAll(dir.File("csv/lo.csv"));
    // The CSV carries the cells as shown, so ISO dates here prove the number formats were applied;
    // Bob's NULL datetime becomes an empty field.
    EXPECT_NE(csv.find("Ann,2024-12-30 13:45:10,2024-02-29,42"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Bob,,1999-12-31,7"), std::string::npos) << csv;
  }
}

// A many-tables session hands its "CellTypes" to every table's workbook.
TEST_F(TypedCells, ManyTablesSessionTypesEveryWorkbook) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  std::string text = ReadAll(dir.File("examples/all_tables.ula"));
  text.replace(text.find("[Unload]\n") + 9, 0, "CellTypes=Typed\n");
  WriteAll(dir.File("typed.ula"), text);
  ASSERT_EQ(Run("session=typed.ula logfile=" + log), 0) << ReadAll(log);
  // Only the customers workbook is checked; finding a date and a False bool there shows its cells
  // were typed.
  const std::string cells = Cells(Out("tables/customers.xlsx"), dir);
  EXPECT_NE(cells.find("date:"), std::string::npos) << cells;
  EXPECT_NE(cells.find("bool:False:"), std::string::npos) << cells;
}

}  // namespace
