// The one-line export run as a script runs it: a table or a query straight
// into a workbook gives the cells its session file gives, the saved session
// runs on its own, bad parameters stop the run before anything is written, and
// the progress line appears on a terminal only.
#include <regex>

#include "CmdLineSupport.h"
#include "app/TerminalProgress.h"

namespace {

// The fixture reuses the command-line helpers: the temporary folder with the examples, Run,
// RunCapture and the log.
struct OneLineExport : CmdLine {};

// Every sheet's name and rows as repr texts, by openpyxl or xlrd.
std::string DumpCells(const std::string& file, const TempDir& dir) {
  // Sheet titles and rows are printed, with (type, value) pairs for XLS, so two dumps are equal
  // only when cell types match too.
  const std::string script = dir.File("dump_cells.py");
  WriteAll(script, R"PY(
import sys
name = sys.argv[1]
if name.endswith('.xls'):
    import xlrd
    for s in xlrd.open_workbook(name).sheets():
        print(s.name)
        for r in range(s.nrows):
            print([(c.ctype, c.value) for c in s.row(r)])
else:
    import openpyxl
    for s in openpyxl.load_workbook(name).worksheets:
        print(s.title)
        for row in s.iter_rows(values_only=True):
            print(repr(row))
)PY");
  const std::string out = dir.File("dump_cells.txt");
  // Python's own output and errors go to one file, which is shown when the script fails.
  EXPECT_EQ(std::system((std::string(kPython) + " '" + script + "' '" + file + "' > '" + out + "' 2>&1").c_str()), 0)
      << ReadAll(out);
  return ReadAll(out);
}

// A one-line export, a hand-written session with the same keys and the session it saved must give
// identical workbooks.
TEST_F(OneLineExport, GivesTheCellsOfItsSessionFile) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  struct Case {
    const char* Source;   // the one-line source parameter
    const char* Keys;     // the same source as session keys
    const char* Kind;     // ConvertType
    const char* Ext;      // workbook and session extensions
    const char* SessionExt;
    const char* Extra;    // further parameters and their keys
    const char* ExtraKeys;
  };
  // The table is named CUSTOMERS while its session key says customers. The equal dumps show table
  // names match regardless of case, and that the default sheet is named Data.
  const Case cases[] = {
      {"source_table=CUSTOMERS", "SourceTable=customers", "TableToExcel", "xlsx", "uld", "", "SheetName=Data\n"},
      {"source_query=\"select o.ORDER_NO, o.ORDERED, c.NAME, o.AMOUNT from orders_2025 o join customers c "
       "on c.ID = o.CUST_ID where o.AMOUNT > 500 order by o.AMOUNT desc;\"",
       "Sql=select o.ORDER_NO, o.ORDERED, c.NAME, o.AMOUNT from orders_2025 o join customers c on c.ID = o.CUST_ID "
       "where o.AMOUNT > 500 order by o.AMOUNT desc;",
       "QueryToExcel", "xls", "ulq", "sheet=Big record_limit=5", "SheetName=Big\nRecordLimit=5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    const std::string ext = c.Ext, one = "one." + ext, bySession = "session." + ext, saved = "saved." + ext;
    const std::string savedSession = std::string("saved.") + c.SessionExt;
    std::string out, err;
    // The one-line run also saves its session, which is run again below.
    ASSERT_EQ(RunCapture(std::string("dbf_database=examples/data ") + c.Source + " dest_file=" + one + " " + c.Extra +
                             " save_session=" + savedSession,
                         out, err),
              0)
        << err;
    // No terminal here: the log lines only, no progress line.
    EXPECT_EQ(err.find('\r'), std::string::npos) << err;
    EXPECT_NE(err.find("Session saved to " + savedSession), std::string::npos) << err;
    // The hand-written session has no logon section, so its run gives dbf_database.
    WriteAll(dir.File(std::string("hand.") + c.SessionExt),
             std::string("[Unload]\nConvertType=") + c.Kind + "\n" + c.Keys + "\nDestFile=" + bySession + "\n" +
                 c.ExtraKeys + "SaveType=Replace\n");
    ASSERT_EQ(Run(std::string("session=hand.") + c.SessionExt + " dbf_database=examples/data logfile=" + log), 0)
        << ReadAll(log);
    // The saved session names its own destination; it runs with its logon alone.
    std::string text = ReadAll(dir.File(savedSession));
    // 9 is the length of "DestFile=", so the whole old key and value are replaced and the saved
    // session writes its own workbook.
    text.replace(text.find("DestFile=" + one), 9 + one.size(), "DestFile=" + saved);
    WriteAll(dir.File(savedSession), text);
    // No logon parameters are given, so this run succeeds only if the saved session carries its
    // logon.
    ASSERT_EQ(Run("session=" + savedSession + " logfile=" + log), 0) << ReadAll(log);

    const std::string cells = DumpCells(dir.File(one), dir);
    // A minimum length keeps two empty or failed dumps from passing as equal.
    EXPECT_GT(cells.size(), 200u) << cells;
    EXPECT_EQ(cells, DumpCells(dir.File(bySession), dir));
    EXPECT_EQ(cells, DumpCells(dir.File(saved), dir));
  }
  // The record limit spread the query's rows over Big, Big_2, ...
  EXPECT_NE(DumpCells(dir.File("one.xls"), dir).find("\nBig_2\n"), std::string::npos);
}

TEST_F(OneLineExport, RefusesBadParametersBeforeWritingAnything) {
  // A regular file given as the database must be reported as a missing folder.
  WriteAll(dir.File("a-file"), "not a folder");
  struct Case {
    const char* Args;
    const char* StdErr;
  };
  // Both the missing column and the delete statement are refused as source_query errors; neither
  // statement is executed.
  const Case cases[] = {
      {"dbf_database=examples/data source_table=no_such dest_file=out.xlsx",
       "source_table: there is no table \"no_such\" in examples/data."},
      {"dbf_database=examples/data source_table=customers dest_file=out.csv",
       "dest_file: unknown extension \".csv\" of out.csv; use .xlsx, .xlsm or .xls in lower case."},
      {"dbf_database=examples/data source_table=customers dest_file=out.XLSX", "dest_file: unknown extension \".XLSX\""},
      {"dbf_database=no/such/folder source_table=customers dest_file=out.xlsx",
       "dbf_database: the folder \"no/such/folder\" does not exist."},
      {"dbf_database=a-file source_table=customers dest_file=out.xlsx", "dbf_database: the folder \"a-file\" does not exist."},
      {"dbf_database=examples/data source_table=customers source_query=\"select 1\" dest_file=out.xlsx",
       "Give source_table= or source_query=, not both."},
      {"source_table=customers dest_file=out.xlsx", "dbf_database= must name the folder"},
      {"dbf_database=examples/data dest_file=out.xlsx", "Give source_table=NAME or source_query="},
      {"dbf_database=examples/data source_table=customers", "dest_file= must name the workbook"},
      {"dbf_database=examples/data source_query=\"select NO_SUCH from customers\" dest_file=out.xlsx",
       "source_query: "},
      {"dbf_database=examples/data source_query=\"delete from customers\" dest_file=out.xlsx", "source_query: "},
      {"dbf_database=examples/data source_table=customers dest_file=out.xlsx cell_types=numbers",
       "cell_types: \"numbers\" is neither typed nor text."},
      {"dbf_database=examples/data source_table=customers dest_file=out.xlsx record_limit=1",
       "record_limit: \"1\" is no number of records per sheet"},
      {"dbf_database=examples/data source_table=customers dest_file=out.xls record_limit=70000",
       "xls file sheet max records 65536."},
      {"dbf_database=examples/data source_table=customers dest_file=out.xlsx sheet=a/b", "sheet: \"a/b\" is no sheet name"},
      {"dbf_database=examples/data source_table=customers dest_file=out.xlsx save_session=out.ulq",
       "save_session: the session of a table is saved as a .uld file."},
      {"dbf_database=examples/data source_table=customers dest_file=out.xlsx session=examples/customers.uld",
       "A one-line export (source_table=, source_query=, dest_file=) runs alone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    std::string out, err;
    // Every refusal is exit code 2, even with a log file named.
    EXPECT_EQ(RunCapture(std::string(c.Args) + " logfile=run.log", out, err), 2) << err;
    EXPECT_NE(err.find(std::string("[error]\t") + c.StdErr), std::string::npos) << err;
    // None of the possible outputs may exist, not even a temporary .tmp beside the workbook.
    for (const char* name : {"out.xlsx", "out.XLSX", "out.csv", "out.xls", "out.ulq", "out.xlsx.tmp"})
      EXPECT_FALSE(fs::exists(dir.File(name))) << name;
  }
  // The customers table is still there: the refused statement did not run.
  EXPECT_EQ(Run("dbf_database=examples/data source_table=customers dest_file=out.xlsx"), 0);
}

TEST_F(OneLineExport, ProgressLineOnATerminalOnly) {
  // Without Python's pty module no terminal can be faked, so the test skips.
  if (std::system((std::string(kPython) + " -c 'import pty' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no pty";
  // Standard error on a pseudo-terminal, as a person at a terminal has it.
  const std::string script = dir.File("on_tty.py");
  // The child runs the program with the pseudo-terminal as its terminal. The parent reads until
  // end of file or an OSError and prints the bytes as repr text.
  WriteAll(script, R"PY(
import os, pty, sys
out = bytearray()
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
while True:
    try:
        data = os.read(fd, 4096)
    except OSError:
        break
    if not data:
        break
    out += data
os.waitpid(pid, 0)
sys.stdout.write(repr(bytes(out)))
)PY");
  const std::string shown = dir.File("tty.txt");
  // Only the Python script's standard output is redirected, while the program itself writes to the
  // pseudo-terminal.
  const std::string cmd = "cd '" + dir.Path().string() + "' && " + kPython + " '" + script + "' '" +
                          QUORVANE_BINARY_DIR + "/quorvane' dbf_database=examples/data source_table=customers " +
                          "dest_file=tty.xlsx > '" + shown + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string text = ReadAll(shown);
  // The text is a repr, so a carriage return appears as a backslash and r, and the pattern matches
  // those two characters.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(\\r\d+ of 40 rows)"))) << text;
  // ESC [K, also written out by repr, erases the progress text to the end of the line.
  EXPECT_NE(text.find("\\x1b[K"), std::string::npos) << text;  // the line is wiped before the next log line
  EXPECT_TRUE(fs::exists(dir.File("tty.xlsx")));
}

TEST(TerminalProgress, TextTellsRowsSpeedAndTimeLeft) {
  struct Case {
    std::int64_t Done, Total;
    double ElapsedMs;
    const char* Text;
  };
  // 250,000 rows in 5 s is 50,000 rows/s, and 750,000 rows remain, so 15 s are left. A total of -1
  // drops "of" and the time left. At 0 ms no speed is shown. When done, no time is left. 3,600,000
  // remaining rows at 7,200 rows/s take 500 s, which is 00:08:20.
  const Case cases[] = {
      {0, 1000, 0, "0 of 1,000 rows"},
      {250000, 1000000, 5000, "250,000 of 1,000,000 rows, 50,000 rows/s, 00:00:15 left"},
      {1234, -1, 2000, "1,234 rows, 617 rows/s"},
      {40, 40, 100, "40 of 40 rows, 400 rows/s"},
      {7200, 3607200, 1000, "7,200 of 3,607,200 rows, 7,200 rows/s, 00:08:20 left"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qv::TTerminalProgress::Text(c.Done, c.Total, c.ElapsedMs), c.Text) << c.Done;
}

}  // namespace
