// The program run as a user or a scheduled task runs it: parameters, log file,
// the example sessions of every kind, logon failures, workspaces, SQL scripts
// and batch files. Workbooks are read back with openpyxl and xlrd.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../dbf/DBFTestUtil.h"
#include "../support/Files.h"
#include "app/BatchFile.h"
#include "base/ProgramVersion.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "platform/IniFile.h"

#include "CmdLineSupport.h"

namespace {

// Exit code, cell values and log lines are checked for one run that is given both a session and a
// workspace. The expected text begins with the sheet name and two counts. Here 41 matches the 40
// records logged below plus one header row.
TEST_F(CmdLine, ExampleSessionsOfEveryKindWriteTheirWorkbooks) {
  // The workbooks are read back by Python, so the test is skipped rather than failed when those
  // readers are absent.
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  // This is an ASSERT because every later check reads files this run writes; with a failed run
  // they would only add noise.
  ASSERT_EQ(Run("session=examples/customers.uld workspace=examples/sessions.txt logfile=" + log), 0);
  // Ids are numbers (numeric source columns), dates the reader's text, memos whole with their CR LF.
  EXPECT_EQ(Inspect(Out("customers.xlsx"), "Customers!A1 Customers!A2 Customers!B2 Customers!G6 Customers!F4", dir),
            "Customers:41:7 Customers!A1='ID' Customers!A2=1 Customers!B2='Bruno B' "
            "Customers!G6='Prefers e-mail.\\r\\nCalls on Mondays, customer since 2015.' Customers!F4='False'");
  // Only the first 22 characters are compared, so this checks the sheet title (with its space),
  // the two counts and the start of the cell list, not the cell values.
  EXPECT_EQ(Inspect(Out("big_orders.xls"), "Big_orders!A1 Big_orders!E1 Big_orders!C2", dir).substr(0, 22),
            "Big orders:20:5 Big_or");
  // Rows 2 to 61 hold 2024001 to 2024060 and rows 62 to 121 hold 2025001 to 2025060, so the 60
  // orders of each year follow a single header row, the earlier year first.
  EXPECT_EQ(Inspect(Out("orders_all_years.xlsx"), "Orders!A2 Orders!A61 Orders!A62 Orders!A121", dir),
            "Orders:121:5 Orders!A2=2024001 Orders!A61=2024060 Orders!A62=2025001 Orders!A121=2025060");
  // Each table of the whole-folder session gets its own workbook under tables/, named after the
  // table.
  for (const char* table : {"customers", "orders_2024", "orders_2025", "products"})
    EXPECT_TRUE(fs::exists(Out(std::string("tables/") + table + ".xlsx"))) << table;
  // This memo column is checked on a table other than customers, so memo export is not tied to one
  // table.
  EXPECT_EQ(Inspect(Out("tables/products.xlsx"), "products!F2", dir),
            "products:26:6 products!F2='Product 1, stocked in Porto.'");
  // The run's own lines: each session named, totals, no error.
  EXPECT_TRUE(Logged("[info]\texamples/sessions.txt"));
  EXPECT_TRUE(Logged("[info]\texamples/customers.uld"));
  // The elapsed time is expected as zero, so this line assumes the 40 records convert in under a
  // second.
  EXPECT_TRUE(Logged("40 records    Elapsed: 00:00:00"));
  EXPECT_TRUE(Logged("Total Convert Records: 120"));
  EXPECT_TRUE(Logged("Succeeded 4 tables"));
  // The run reached exit code 0, and no line of the whole log may be at error level either.
  for (const auto& l : LogLines()) EXPECT_EQ(l.find("[error]"), std::string::npos) << l;
}

// A session file without logon keys fails unless the command line supplies the database; a logon
// that names a bad folder fails too.
TEST_F(CmdLine, LogonComesFromParametersOrFailsWithItsMessage) {
  const std::string bare = dir.File("bare.uld");
  // The file has no SourceDB section, so the only logon can come from parameters.
  WriteAll(bare, "[Unload]\nConvertType=TableToExcel\nSourceTable=customers\nDestFile=" + Out("bare.xlsx") + "\n");
  // Exit code 2 means the run was refused, and the destination workbook is never created.
  EXPECT_EQ(Run("session=" + bare + " logfile=" + log), 2);
  EXPECT_TRUE(Logged("[error]\tCan not logon Source DB, no cmd params, no ini values."));
  EXPECT_FALSE(fs::exists(Out("bare.xlsx")));

  // The same session succeeds once dbf_database and dbf_format give the logon.
  EXPECT_EQ(Run("session=" + bare + " dbf_database=examples/data dbf_format=dfAuto logfile=" + log), 0);
  EXPECT_TRUE(fs::exists(Out("bare.xlsx")));

  // The folder does not exist, so the logon from parameters fails and the run is refused again
  // with code 2.
  EXPECT_EQ(Run("session=" + bare + " dbf_database=" + dir.File("no-such-folder") + " logfile=" + log), 2);
  bool failed = false;
  // rfind with position 0 is a starts-with test; the message goes on with details that are not
  // pinned here.
  for (const auto& l : LogLines()) failed |= l.rfind("[error]\tCan not via cmd login database ", 0) == 0;
  EXPECT_TRUE(failed) << ReadAll(log);
}

TEST_F(CmdLine, WorkspaceGoesOnAfterMissingAndInvalidSessions) {
  // The copy differs only in the case of its name and extension, and the log reports it as
  // invalid, so the session extension is matched case-sensitively.
  fs::copy_file(dir.File("examples/customers.uld"), dir.File("examples/CUSTOMERS.ULD"));
  // The list has a missing file, an empty line, the upper-case copy and a valid session, with CR
  // LF line ends. The empty line yields the message with an empty name checked below.
  WriteAll(dir.File("list.txt"), "examples/nothing.uld\r\n\r\nexamples/CUSTOMERS.ULD\r\nexamples/customers.uld\r\n");
  // Code 1 means some items failed but the run went on. The valid session still writes its
  // workbook.
  EXPECT_EQ(Run("workspace=list.txt session=examples/customers.uld logfile=" + log), 1);
  EXPECT_TRUE(Logged("[error]\tsession file: examples/nothing.uld not exists."));
  EXPECT_TRUE(Logged("[error]\tsession file:  not exists."));
  EXPECT_TRUE(Logged("[error]\tinvalid session file: examples/CUSTOMERS.ULD"));
  EXPECT_TRUE(fs::exists(Out("customers.xlsx")));

  // A missing workspace file refuses the whole run with code 2, even though a valid session is
  // also given.
  EXPECT_EQ(Run("workspace=missing.txt session=examples/customers.uld logfile=" + log), 2);
  EXPECT_TRUE(Logged("[error]\tworkspace file: missing.txt not exists."));
}

TEST_F(CmdLine, SqlScriptRunsOnTheSourceDatabase) {
  WriteAll(dir.File("drop.sql"), "DROP TABLE orders_2024;\n");
  // The script runs against the database named by dbf_database, and a DROP really removes the
  // table's file.
  EXPECT_EQ(Run("sql=drop.sql dbf_database=examples/data logfile=" + log), 0);
  EXPECT_TRUE(Logged("[info]\tstart execute sql."));
  // The statement is logged with its trailing newline, as read from the script.
  EXPECT_TRUE(Logged("[info]\tDROP TABLE orders_2024;\n"));
  EXPECT_TRUE(Logged("[info]\tend execute sql."));
  EXPECT_FALSE(fs::exists(dir.File("examples/data/orders_2024.dbf")));

  WriteAll(dir.File("bad.sql"), "select * from no_such_table;\n");
  // A statement that fails gives code 1, not 2: the script was found and run, and the failure is
  // logged as an exception.
  EXPECT_EQ(Run("sql=bad.sql dbf_database=examples/data logfile=" + log), 1);
  bool logged = false;
  for (const auto& l : LogLines()) logged |= l.rfind("[error]\texception: ", 0) == 0;
  EXPECT_TRUE(logged) << ReadAll(log);
}

// How a run ended, told by the exit code, the lines on standard error and the
// log file; each case runs the program as a person or a scheduler would.
TEST_F(CmdLine, ExitCodesAndStandardErrorTellHowTheRunEnded) {
  // These fixtures are shared by the cases below: a session without logon, a workspace with one
  // missing entry, and a failing script.
  WriteAll(dir.File("bare.uld"), "[Unload]\nConvertType=TableToExcel\nSourceTable=customers\nDestFile=x.xlsx\n");
  WriteAll(dir.File("list.txt"), "examples/nothing.uld\nexamples/customers.uld\n");
  WriteAll(dir.File("bad.sql"), "select * from no_such_table;\n");
  // A regular file where a folder is expected makes it impossible to create a log file below it.
  WriteAll(dir.File("a-file"), "not a folder");
  // A query that fails: the reason reaches the log file at error level.
  WriteAll(dir.File("bad_query.ulq"),
           "[Unload]\nConvertType=QueryToExcel\nSourceType=Query\nDestType=Excel\n"
           "Sql=select NO_SUCH_COLUMN from customers;\nDestFile=bad.xls\n"
           "[SourceDB]\nDBType=DBF\nDatabase=examples/data\nDBFFormat=dfAuto\n");
  // [SourceDB] without DBFFormat logs on as dBase 7; customers.dbf is dBase III.
  std::string noFormat = ReadAll(dir.File("examples/customers.uld"));
  // A single-argument erase cuts the text at that key, so the key and everything after it are
  // dropped. If the key were absent, find would give npos and erase would throw.
  noFormat.erase(noFormat.find("DBFFormat=dfAuto"));
  WriteAll(dir.File("no_format.uld"), noFormat);
  // Each case pairs the arguments with the exit code and the text expected on standard error and
  // in the log.
  struct Case {
    const char* Args;
    int Code;
    const char* StdErr;  // a line (or part of one) standard error shows
    const char* Logged;  // a line the log file holds, "" for none
  };
  // Without logfile= the lines still reach standard error, with nothing checked in a log. A log
  // path under missing folders is created, and one below a regular file refuses the run with code
  // 2.
  const Case cases[] = {
      {"session=examples/customers.uld logfile=run.log", 0, "[info]\texamples/customers.uld", "[info]\texamples/customers.uld"},
      {"session=examples/customers.uld", 0, "40 records    Elapsed: ", ""},
      {"session=missing.uld", 2, "[error]\tsession file: missing.uld not exists.", ""},
      {"session=missing.uld logfile=run.log", 2, "session file: missing.uld not exists.", "[error]\tsession file: missing.uld not exists."},
      {"unknown", 2, "[error]\tInvalid parameter \"unknown\": parameters are name=value (see --help).", ""},
      {"logfile=run.log", 2, "Nothing to run: give session=, workspace= or sql= (see --help).", ""},
      {"session=bare.uld logfile=run.log", 2, "Can not logon Source DB, no cmd params, no ini values.", "[error]\tCan not logon Source DB, no cmd params, no ini values."},
      {"session=examples/customers.uld workspace=missing.txt", 2, "workspace file: missing.txt not exists.", ""},
      {"session=examples/customers.uld workspace=list.txt", 1, "session file: examples/nothing.uld not exists.", ""},
      {"sql=bad.sql dbf_database=examples/data", 1, "[error]\texception: ", ""},
      {"sql=none.sql dbf_database=examples/data", 2, "[error]\tsql file: none.sql not exists.", ""},
      {"session=bad_query.ulq logfile=run.log", 1, "Run sql error: ", "[error]\tRun sql error: "},
      {"session=examples/customers.uld logfile=new/sub/run.log", 0, "[info]\texamples/customers.uld", ""},
      {"session=examples/customers.uld logfile=a-file/sub/run.log", 2, "Cannot create the folder of the log file a-file/sub/run.log: ", ""},
      {"session=no_format.uld logfile=run.log", 1,
       "The table \"customers.dbf\" cannot be read as dfdBaseVII, the DBF format chosen for the database: its header says "
       "dfdBaseIII. Set \"DBFFormat=dfAuto\" to read each table in the format its header says.",
       "[error]\tThe table \"customers.dbf\" cannot be read as dfdBaseVII"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    // The log is removed before each case so lines left by an earlier case cannot satisfy this
    // one's check.
    fs::remove(log);
    std::string out, err;
    EXPECT_EQ(RunCapture(c.Args, out, err), c.Code) << err;
    // The standard error text only has to contain the expected line somewhere, not start with it.
    EXPECT_NE(err.find(c.StdErr), std::string::npos) << err;
    // An empty Logged string skips the log check. Cases without logfile= write no log to look at.
    if (*c.Logged) {
      bool found = false;
      for (const auto& l : LogLines()) found |= l.rfind(c.Logged, 0) == 0;
      EXPECT_TRUE(found) << ReadAll(log);
    }
  }
  // After the loop, the log below new/sub shows that the folders of a log path are created as
  // needed.
  EXPECT_TRUE(fs::exists(dir.File("new/sub/run.log")));
}

TEST_F(CmdLine, HelpAndVersion) {
  for (const char* arg : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(arg);
    std::string out, err;
    // The argument is single-quoted for the shell so that /? is passed literally rather than
    // expanded as a file pattern.
    EXPECT_EQ(RunCapture(std::string("'") + arg + "'", out, err), 0);
    // Every parameter line and each usage example must appear in the help text on standard output.
    for (const char* line : {"  session=FILE ", "  workspace=FILE ", "  logfile=FILE ", "  sql=FILE ", "  source_sql=FILE ",
                             "  dest_sql=FILE ", "  dbf_database=DIR ", "  dbf_username=TEXT ", "  dbf_password=TEXT ",
                             "  dbf_format=MEMBER ", "  dbf_unicode=BOOL ", "  source_table=NAME ",
                             "  source_query=SQL ", "  dest_file=FILE ", "  sheet=NAME ", "  record_limit=N ",
                             "  cell_types=MODE ", "  save_session=FILE ", "session=examples/customers.uld logfile=run.log",
                             "session=S.uld workspace=list.txt logfile=run.log",
                             "sql=script.sql dbf_database=examples/data logfile=run.log", "Exit codes: 0 "})
      EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Help is not an error: standard error stays empty.
    EXPECT_EQ(err, "");
  }
  std::string out, err;
  // The version line is the program name, a space and the program's version text, ending in a
  // newline.
  EXPECT_EQ(RunCapture("--version", out, err), 0);
  // The project's three numbers, then the build (the commit, or a number without git).
  EXPECT_EQ(out, "quorvane " + qv::ProgramVersionText() + "\n");
  // The string literals are joined at compile time, so the output must start with the project's
  // version numbers followed by a dot.
  EXPECT_EQ(out.rfind("quorvane " QUORVANE_VERSION_TEXT ".", 0), 0u) << out;
  const qv::TVersionParts parts = qv::SplitVersion(qv::ProgramVersionText());
  // The build part after those numbers must not be the text x and must be one field with no dot of
  // its own.
  EXPECT_NE(parts.Build, "x");
  EXPECT_EQ(parts.Build.find('.'), std::string::npos) << out;
}

// A UTF-8 table as GIS tools and spreadsheet programs write it (language
// driver 0, a ".cpg" file beside it) exported to XLSX and XLS: openpyxl and
// xlrd read the same texts as dbfread told the encoding.
TEST_F(CmdLine, Utf8TableWithSidecarExportsItsTexts) {
  // The reference texts come from dbfread, so the test also skips when that module is missing.
  if (!HaveReaders() || std::system((std::string(kPython) + " -c 'import dbfread' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "openpyxl/xlrd/dbfread not installed";
  // The texts span several scripts and emoji, whose characters take four bytes in UTF-8.
  const std::vector<std::string> texts = {"Привет, мир", "Καλημέρα κόσμε", "你好，世界", "こんにちは", "🙂 emoji 🎉",
                                          "plain ASCII"};
  qvtest::DbfBuilder b;
  b.Fields = {{"ID", 'N', 3}, {"TEXT", 'C', 40}};
  // Record ids run from 1 to 6, in the order of the texts.
  for (std::size_t i = 0; i < texts.size(); ++i) b.Records.push_back(b.Record({std::to_string(i + 1), texts[i]}));
  fs::create_directories(dir.File("utf8"));
  WriteAll(dir.File("utf8/places.dbf"), b.Build());
  // The sidecar names the encoding of the table beside it, ending with CR LF.
  WriteAll(dir.File("utf8/places.cpg"), "UTF-8\r\n");
  fs::create_directories(dir.File("plain"));
  // The same bytes without a sidecar make the second export depend on dbf_codepage alone.
  WriteAll(dir.File("plain/places.dbf"), b.Build());  // no sidecar: the logon names the code page
  for (const char* ext : {"xlsx", "xls"}) {
    WriteAll(dir.File(std::string("places_") + ext + ".uld"),
             std::string("[Unload]\nConvertType=TableToExcel\nSourceType=Table\nDestType=Excel\nSourceTable=places\n") +
                 "DestFile=places." + ext + "\nSheetName=Places\nSaveType=Replace\nReplaceExistFile=-1\n"
                 "[SourceDB]\nDBType=DBF\nDatabase=utf8\nDBFFormat=dfAuto\n");
    ASSERT_EQ(Run(std::string("session=places_") + ext + ".uld logfile=" + log), 0) << ReadAll(log);
  }
  // The first XLSX is renamed so the next export, which uses the same session and destination,
  // does not replace it.
  fs::rename(dir.File("places.xlsx"), dir.File("sidecar.xlsx"));
  // dbf_database on the command line points this run at the folder without a sidecar, and
  // dbf_codepage gives the encoding there.
  ASSERT_EQ(Run("session=places_xlsx.uld dbf_database=plain dbf_format=dfAuto dbf_codepage=65001 logfile=" + log), 0)
      << ReadAll(log);
  // dbfread decodes the table strictly as UTF-8 to give the reference. The script prints one truth
  // value per workbook, then the reference texts themselves.
  const std::string script = dir.File("compare.py");
  WriteAll(script, R"PY(
import sys, dbfread, openpyxl, xlrd
ref = [r['TEXT'] for r in dbfread.DBF(sys.argv[1], encoding='utf-8', char_decode_errors='strict')]
def xlsx(name):
    return [r[1] for r in openpyxl.load_workbook(name).active.iter_rows(min_row=2, values_only=True)]
xls_sheet = xlrd.open_workbook(sys.argv[3]).sheet_by_index(0)
xls = [xls_sheet.cell_value(r, 1) for r in range(1, xls_sheet.nrows)]
print(ref == xlsx(sys.argv[2]), ref == xls, ref == xlsx(sys.argv[4]))
print('\n'.join(ref))
)PY");
  const std::string out = dir.File("compare.txt");
  // The argument order matches the script: the table, then the sidecar XLSX, the sidecar XLS, and
  // the XLSX exported with dbf_codepage.
  ASSERT_EQ(std::system((std::string(kPython) + " '" + script + "' '" + dir.File("utf8/places.dbf") + "' '" +
                         dir.File("sidecar.xlsx") + "' '" + dir.File("places.xls") + "' '" + dir.File("places.xlsx") +
                         "' > '" + out + "' 2>&1")
                            .c_str()),
            0)
      << ReadAll(out);
  // All three comparisons must hold, and printing the reference shows that dbfread decoded the
  // same texts the test wrote.
  std::string expected = "True True True\n";
  for (const auto& t : texts) expected += t + "\n";
  EXPECT_EQ(ReadAll(out), expected);
}

TEST(BatchFile, OneLineAndTheLogonInTheSessionFile) {
  TempDir dir;
  // A space, a dollar sign and double quotes in the session name exercise the quoting of both
  // batch file forms.
  const std::string session = dir.File("my $HOME \"x\".uld");
  WriteAll(session, "[Unload]\nConvertType=TableToExcel\n");
  qv::TDBFDBLogonOption logon;
  fs::create_directories(dir.File("data"));
  logon.Database = dir.File("data");
  logon.DBFFormat = "dfAuto";
  qv::TLogonBatchOptions options;
  qv::TLogonBatchFileCreator creator;
  creator.SourceLogon = &logon;
  // The log and batch names are derived from the session name by swapping its extension, giving
  // .log and .sh here.
  creator.PrepareOptions(options, session);
  EXPECT_EQ(options.LogFile, dir.File("my $HOME \"x\".log"));
  EXPECT_EQ(options.BatchFile, dir.File("my $HOME \"x\".sh"));
  // A .bat name gives the Windows form: a @REM line and CR LF line ends.
  options.BatchFile = dir.File("run.bat");
  ASSERT_TRUE(options.Validate()) << options.ErrorMessage;
  options.CreateBatchFile();
  const std::string bat = ReadAll(dir.File("run.bat"));
  // A comment telling the exit codes, then the one command line.
  const std::string remark = bat.substr(0, bat.find("\r\n") + 2);
  EXPECT_EQ(remark.rfind("@REM Exit code: 0 every item succeeded, 1 ", 0), 0u) << bat;
  const std::string line = bat.substr(remark.size());
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  // Both paths appear in double quotes, exactly as given, after the logon parameters.
  EXPECT_NE(line.find("\"  session=\"" + session + "\" logfile=\"" + options.LogFile + "\"\r\n"), std::string::npos)
      << line;
  // The command takes exactly one line: its only newline is the last character.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  // After these calls the session file holds the logon's folder under SourceDB and keeps its own
  // ConvertType.
  qv::TIniFile ini(session);
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), dir.File("data"));
  EXPECT_EQ(ini.ReadString("Unload", "ConvertType", ""), "TableToExcel");

  // As a shell script the characters a shell expands stay literal.
  options.BatchFile = dir.File("run.sh");
  // The .sh name switches to the shell form: a # remark and LF-only line ends.
  options.CreateBatchFile();
  const std::string sh = ReadAll(dir.File("run.sh"));
  EXPECT_EQ(sh.rfind("# Exit code: 0 every item succeeded, 1 ", 0), 0u) << sh;
  // Inside the double quotes the dollar sign and the quotes are backslash-escaped, so the shell
  // keeps them literal.
  EXPECT_NE(sh.find("session=\"" + dir.File("my \\$HOME \\\"x\\\".uld") + "\""), std::string::npos) << sh;
  EXPECT_EQ(sh.back(), '\n');
  EXPECT_NE(sh[sh.size() - 2], '\r');

  // Each case leaves one name empty, and Validate reports the message of that name.
  struct Case { const char* session; const char* log; const char* batch; const char* error; };
  const Case cases[] = {{"", "l", "b", "Please enter sessoin file name."},
                        {"s", "", "b", "Please enter log file name."},
                        {"s", "l", "", "Please enter batch file name."}};
  for (const auto& c : cases) {
    qv::TBatchOptions o;
    o.SessionFile = c.session;
    o.LogFile = c.log;
    o.BatchFile = c.batch;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, c.error);
  }
  // Only the password's value becomes six asterisks; the other quoted values and spaces stay
  // unchanged.
  EXPECT_EQ(qv::MaskPassword(" dbf_username=\"u\" dbf_password=\"secret\" dbf_database=\"d\""),
            " dbf_username=\"u\" dbf_password=\"******\" dbf_database=\"d\"");
}

}  // namespace
