// The rejected-row file: its name and place, encoding, quoting, the ".bak" of
// an earlier file, deletion after a clean run, and failures that only log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../support/Files.h"
#include "../dbaccess/DbfFixture.h"
#include "MemoryReader.h"
#include "base/Log.h"
#include "convert/BadFileCreator.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "dbaccess/DBReader.h"
#include "platform/RegionalSettings.h"

using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::TMemoryReader;
using qvtest::WriteAll;

namespace {

// The UTF-8 byte order mark that every expected bad-file content below begins with.
const std::string kBom = "\xEF\xBB\xBF";

// Collects the Global logger's lines while it lives.
struct LogCapture {
  // Attached only for the object's lifetime, so the Global logger never keeps a pointer to an
  // appender that is gone.
  LogCapture() { qv::TLog::Global().AddAppender(&appender); }
  ~LogCapture() { qv::TLog::Global().RemoveAppender(&appender); }
  bool Has(const std::string& text) const { return appender.Text().find(text) != std::string::npos; }
  qv::TMemoryLogAppender appender;
};

struct HomeDir {
  // Redirects the fallback documents folder into the test's temp directory, and unsets the
  // variable again on destruction.
  explicit HomeDir(const TempDir& dir) : home(dir.File("home")) { setenv("QUORVANE_HOME", home.c_str(), 1); }
  ~HomeDir() { unsetenv("QUORVANE_HOME"); }
  std::string BadFolder() const { return home + "/documents/Quorvane"; }
  std::string home;
};

}  // namespace

TEST(BadFile, TableRowsGoToTheLowerCasedTableFileQuotedAndFlattened) {
  TempDir dir;
  HomeDir home(dir);
  qv::RegisterDBAccessClasses();
  qv::ResetRegionalSettings();
  // Row 2's note holds quotes and CR LF, and row 3's holds a comma and a lone LF, to check quoting
  // and line-break flattening.
  qvtest::WriteDBase3(dir.File("orders.dbf"), {{"ID", 'N', 3, 0}, {"NOTE", 'C', 30, 0}},
                      {{"1", "plain"}, {"2", "say \"hi\"\r\nbye"}, {"3", "a,b\nc"}});
  qv::TDAConnection conn;
  qv::TDBFDBLogonOption logon;
  logon.Database = dir.Path().string();
  conn.ProviderName = "DBF";
  logon.ApplyToConnection(conn);
  conn.Connect();
  qv::TConnDBReader reader;
  reader.SetConnection(&conn);
  reader.Kind = "Table";
  reader.Table = "Orders";
  reader.Sql = "select ID, NOTE from orders";
  reader.Open();

  qv::TBadFileCreator bad;
  bad.Init(&reader);
  // With a table reader, the name comes from the lower-cased table name plus _bad.csv, placed in
  // the documents folder under QUORVANE_HOME.
  EXPECT_EQ(bad.FileName, home.BadFolder() + "/orders_bad.csv");
  EXPECT_EQ(bad.ColumnCount, 2);
  EXPECT_EQ(bad.Writer().FieldNames, (std::vector<std::string>{"ID", "NOTE"}));
  bad.StartCreate();
  EXPECT_FALSE(std::filesystem::exists(bad.FileName));  // created on the first rejected row only
  for (; reader.HasNext(); reader.Next())
    if (reader.RowIndex() != 1) bad.AddReaderRow();
  EXPECT_TRUE(bad.HasRows());
  bad.Finish();
  reader.Close();
  EXPECT_FALSE(bad.IsOpen());
  const std::string file = home.BadFolder() + "/orders_bad.csv";
  // Every value is double-quoted and inner quotes are doubled. CR LF becomes one space and a lone
  // LF is dropped, so a,b\nc turns into a,bc.
  EXPECT_EQ(ReadAll(file), kBom + "\"2\",\"say \"\"hi\"\" bye\"\r\n\"3\",\"a,bc\"\r\n");

  // An independent CSV reader sees the same rows.
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const std::string out = dir.File("rows.txt");
  // Python's csv module reads with utf-8-sig, which drops the BOM, and writes the parsed rows as
  // repr text for comparison.
  const std::string cmd = "/usr/bin/python3 -c \"import csv,sys; f=open(sys.argv[1], encoding='utf-8-sig', newline='');"
                          " open(sys.argv[2],'w').write(repr(list(csv.reader(f))))\" '" + file + "' '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(ReadAll(out), "[['2', 'say \"hi\" bye'], ['3', 'a,bc']]");
}

TEST(BadFile, HeaderWhenTheReaderHasOneAndOldFileKeptAsBak) {
  TempDir dir;
  TMemoryReader reader({"A", "B"}, {{"1", "x"}, {"2", "y"}});
  reader.SetHasHeader(true);
  reader.BadFile = dir.File("out/t_bad.csv");
  std::filesystem::create_directories(dir.File("out"));
  WriteAll(reader.BadFile, "earlier run");
  WriteAll(reader.BadFile + ".bak", "much earlier");
  reader.Open();
  qv::TBadFileCreator bad;
  bad.Init(&reader);
  bad.StartCreate();
  // Moving to the second row means only 2,y is rejected, written after the header line taken from
  // the reader.
  reader.Next();
  bad.AddReaderRow();
  bad.Finish();
  EXPECT_EQ(ReadAll(reader.BadFile), kBom + "\"A\",\"B\"\r\n\"2\",\"y\"\r\n");
  // The earlier file replaced the older .bak rather than being kept alongside it.
  EXPECT_EQ(ReadAll(reader.BadFile + ".bak"), "earlier run");
}

TEST(BadFile, CleanRunLeavesNoBadFileAndTheCreatorIsReusedPerItem) {
  TempDir dir;
  TMemoryReader first({"A"}, {{"1"}});
  first.BadFile = dir.File("first_bad.csv");
  TMemoryReader second({"B"}, {{"2"}});
  second.BadFile = dir.File("second_bad.csv");
  WriteAll(first.BadFile, "from an earlier run");

  qv::TBadFileCreator bad;
  first.Open();
  bad.Init(&first);
  bad.StartCreate();
  // Finishing with no rejected row removes even the file left by an earlier run.
  bad.Finish();
  EXPECT_FALSE(bad.HasRows());
  EXPECT_FALSE(std::filesystem::exists(first.BadFile));

  second.Open();
  bad.Init(&second);
  bad.StartCreate();
  bad.AddReaderRow();
  bad.Finish();
  EXPECT_EQ(ReadAll(second.BadFile), kBom + "\"2\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(first.BadFile));

  // The next item starts clean: no row, so its file is removed again.
  bad.Init(&second);
  bad.StartCreate();
  bad.Finish();
  EXPECT_FALSE(std::filesystem::exists(second.BadFile));
}

TEST(BadFile, RawLinesAreAppendedAsGiven) {
  TempDir dir;
  TMemoryReader reader({"A"}, {});
  reader.BadFile = dir.File("raw_bad.csv");
  qv::TBadFileCreator bad;
  bad.Init(&reader);
  bad.StartCreate();
  // Raw lines are written without quoting, each ending in CR LF after the BOM.
  bad.AddRawLine("x;y");
  bad.AddRawLine("z");
  bad.Finish();
  EXPECT_EQ(ReadAll(reader.BadFile), kBom + "x;y\r\nz\r\n");
}

TEST(BadFile, UnwritablePlaceFallsBackToTheDocumentsFolder) {
  TempDir dir;
  HomeDir home(dir);
  WriteAll(dir.File("blocker"), "a file, not a folder");
  TMemoryReader reader({"A"}, {{"1"}});
  // The path's parent is a file, so the folder can't be made and the creator keeps the file name
  // but moves it to the documents folder.
  reader.BadFile = dir.File("blocker/sub/t_bad.csv");
  reader.Open();
  qv::TBadFileCreator bad;
  bad.Init(&reader);
  bad.StartCreate();
  bad.AddReaderRow();
  bad.Finish();
  EXPECT_EQ(bad.FileName, home.BadFolder() + "/t_bad.csv");
  EXPECT_EQ(ReadAll(bad.FileName), kBom + "\"1\"\r\n");
}

TEST(BadFile, FailuresAreLoggedAndNeverThrown) {
  TempDir dir;
  WriteAll(dir.File("blocker"), "a file, not a folder");
  setenv("QUORVANE_HOME", dir.File("blocker/home").c_str(), 1);  // the fallback fails too
  TMemoryReader reader({"A"}, {{"1"}});
  reader.BadFile = dir.File("blocker/t_bad.csv");
  reader.Open();
  LogCapture log;
  qv::TBadFileCreator bad;
  bad.Init(&reader);
  bad.StartCreate();
  // Both the failed creation and the failed write are only logged, so neither call may throw.
  EXPECT_NO_THROW(bad.AddReaderRow());
  EXPECT_NO_THROW(bad.Finish());
  unsetenv("QUORVANE_HOME");
  EXPECT_FALSE(bad.HasRows());
  EXPECT_TRUE(log.Has("Create bad file error: ")) << log.appender.Text();
  EXPECT_TRUE(log.Has("Write bad file error: ")) << log.appender.Text();

  // A reader that fails on a value: the row is logged as not written.
  TMemoryReader ended({"A"}, {{"1"}});
  ended.BadFile = dir.File("ended_bad.csv");
  bad.Init(&ended);
  bad.StartCreate();
  bad.AddReaderRow();  // not positioned: FieldValue throws
  bad.Finish();
  // The row that failed counts as unwritten, so HasRows stays false and no file is left behind.
  EXPECT_FALSE(bad.HasRows());
  EXPECT_FALSE(std::filesystem::exists(ended.BadFile));
}
