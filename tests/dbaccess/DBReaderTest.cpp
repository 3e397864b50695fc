// The table and query reader and the SQL executor over DBF folders written in
// the test, plus a small in-memory provider for the column types DBF files do
// not produce.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/Files.h"
#include "DbfFixture.h"
#include "base/GlobalStore.h"
#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "dbaccess/DBReader.h"
#include "dbaccess/SqlExecutor.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

using qvtest::TempDir;
using qvtest::WriteDBase3;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads from the current row to the end, giving one vector of texts per row, and leaves the reader
// past its last row.
Rows ReadAllRows(qv::TDataReader& r) {
  Rows out;
  for (; r.HasNext(); r.Next()) {
    std::vector<std::string> row(std::size_t(r.FieldCount()));
    for (int i = 0; i < r.FieldCount(); ++i) r.FieldValue(i, row[std::size_t(i)]);
    out.push_back(row);
  }
  return out;
}

// Returns the text of one field in the current row.
std::string Value(qv::TDataReader& r, int i) {
  std::string s;
  r.FieldValue(i, s);
  return s;
}

struct ReaderFolder : ::testing::Test {
  // Before each test, resets the regional settings, writes four tables into a temp folder and
  // connects the reader to that folder.
  void SetUp() override {
    qv::RegisterDBAccessClasses();
    qv::ResetRegionalSettings();
    // Bob has an empty date and Cid a '?' logical, and both read back as empty text. The fourth
    // record, Dee, is marked deleted.
    WriteDBase3(dir.File("customers.dbf"),
                {{"ID", 'N', 5, 0}, {"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0},
                 {"ACTIVE", 'L', 1, 0}},
                {{"1", "Ann", "12.50", "19800229", "T"},
                 {"2", "Bob", "3.00", "", "F"},
                 {"3", "Cid", "-1.25", "20211231", "?"},
                 {"4", "Dee", "7.00", "20200101", "T"}},
                {false, false, false, true});
    std::vector<std::vector<std::string>> numbers;
    for (int i = 1; i <= 7; ++i) numbers.push_back({std::to_string(i)});
    WriteDBase3(dir.File("seven.dbf"), {{"N", 'N', 3, 0}}, numbers);
    WriteDBase3(dir.File("empty.dbf"), {{"X", 'C', 3, 0}}, {});
    // The memo file is written first, and the block references it returns go into the records'
    // memo fields. Row 3 gets none, so its memo is empty.
    const auto blocks = qvtest::WriteDBase3Memo(dir.File("notes.dbt"), {"first memo\r\nline two", "second"});
    WriteDBase3(dir.File("notes.dbf"), {{"ID", 'N', 3, 0}, {"NOTE", 'M', 10, 0}},
                {{"1", blocks[0]}, {"2", blocks[1]}, {"3", ""}});
    // The table is marked as having a memo file after its records are written.
    qvtest::MarkWithMemo(dir.File("notes.dbf"));
    qv::TDBFDBLogonOption logon;
    logon.Database = dir.Path().string();
    conn.ProviderName = "DBF";
    logon.ApplyToConnection(conn);
    conn.Connect();
    reader.SetConnection(&conn);
  }
  // Sets kind, SQL and table together, so no table name is left over from an earlier call.
  void Use(const std::string& kind, const std::string& sql, const std::string& table = "") {
    reader.Kind = kind;
    reader.Sql = sql;
    reader.Table = table;
  }
  TempDir dir;
  qv::TDAConnection conn;
  qv::TConnDBReader reader;
};

}  // namespace

TEST_F(ReaderFolder, TableReaderDeliversTextsInTheFieldsStandardForms) {
  Use("Table", "select * from [customers]", "customers");
  reader.Open();
  // The deleted record is not counted, and the reader stands on row 1 right after Open.
  EXPECT_EQ(reader.RecordCount(), 3);
  EXPECT_EQ(reader.RowIndex(), 1);
  EXPECT_EQ(reader.FieldNames, (std::vector<std::string>{"ID", "NAME", "AMOUNT", "BORN", "ACTIVE"}));
  ASSERT_EQ(reader.FieldCount(), 5);
  std::string name;
  reader.FieldName(3, name);
  EXPECT_EQ(name, "BORN");
  EXPECT_EQ(ReadAllRows(reader), (Rows{{"1", "Ann", "12.5", "2/29/1980", "True"},
                                       {"2", "Bob", "3", "", "False"},
                                       {"3", "Cid", "-1.25", "12/31/2021", ""}}));
  // After the last row, RowIndex is one past it.
  EXPECT_EQ(reader.RowIndex(), 4);
  std::string text;
  reader.Description(text);
  EXPECT_EQ(text, "From Table: customers");
  // With a schema set, the schema goes before the table name in the description.
  reader.Schema = "main";
  reader.Description(text);
  EXPECT_EQ(text, "From Table: main.customers");
  reader.Close();
  // Close clears both the count and the field names.
  EXPECT_EQ(reader.RecordCount(), 0);
  EXPECT_TRUE(reader.FieldNames.empty());
}

TEST_F(ReaderFolder, FetchSizeIsKeptAcrossOpensAndEveryRowArrives) {
  // The fetch sizes fall below, at and above the row count. Each new query must take the reader's
  // fetch size and still deliver all seven rows.
  for (int fetch : {1, 2, 3, 7, 50}) {
    SCOPED_TRACE(fetch);
    reader.SetFetchRows(fetch);
    Use("Table", "select * from [seven]", "seven");
    reader.Open();
    EXPECT_EQ(reader.Query()->FetchRows(), fetch);
    EXPECT_EQ(reader.FetchRows(), fetch);
    EXPECT_EQ(reader.RecordCount(), 7);
    EXPECT_EQ(ReadAllRows(reader), (Rows{{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}}));
    reader.Close();
  }
}

TEST_F(ReaderFolder, EmptyTableOpensWithNoRows) {
  Use("Table", "select * from [empty]", "empty");
  reader.Open();
  EXPECT_EQ(reader.RecordCount(), 0);
  EXPECT_FALSE(reader.HasNext());
  EXPECT_EQ(reader.FieldNames, std::vector<std::string>{"X"});
}

TEST_F(ReaderFolder, GotoIndexStepsForwardAndRefusesToGoBackFromTheEnd) {
  Use("Table", "select * from [seven]", "seven");
  reader.Open();
  // GotoIndex steps forward, and afterwards RowIndex and the field values match the target row.
  reader.GotoIndex(5);
  EXPECT_EQ(reader.RowIndex(), 5);
  EXPECT_EQ(Value(reader, 0), "5");
  // Going back on a running result starts it again rather than staying on row 5.
  reader.GotoIndex(2);
  EXPECT_EQ(Value(reader, 0), "2");
  while (reader.HasNext()) reader.Next();
  // With the result run to its end, going back gives "Query is end", and any move on a closed
  // reader gives "Query is not active".
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { reader.GotoIndex(1); }, "Query is end"},
      {[&] { reader.Close(); reader.GotoIndex(1); }, "Query is not active"},
  };
  for (const auto& [act, message] : cases) {
    try {
      act();
      ADD_FAILURE() << message;
    } catch (const qv::Exception& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST_F(ReaderFolder, QueryReaderCountsOrGivesMinusOneAndStillReadsEveryRow) {
  // The count still succeeds even with a trailing line comment in the statement.
  Use("Query", "select name from customers order by name desc -- newest first");
  reader.Open();
  EXPECT_EQ(reader.RecordCount(), 3);
  EXPECT_EQ(ReadAllRows(reader), (Rows{{"Cid"}, {"Bob"}, {"Ann"}}));

  qv::TMemoryLogAppender log;
  // A count failure is only logged, so a memory appender captures it. The catch removes the
  // appender if Open throws, so it is never left attached to the global logger.
  qv::TLog::Global().AddAppender(&log);
  // A statement that returns rows but cannot be counted.
  Use("Query", "pragma table_info('x')");
  try {
    reader.Open();
  } catch (...) {
    qv::TLog::Global().RemoveAppender(&log);
    throw;
  }
  qv::TLog::Global().RemoveAppender(&log);
  // A statement that cannot be counted gives -1 instead of an error.
  EXPECT_EQ(reader.RecordCount(), -1);
  // The log shows the count statement the reader built, select count(1) from (<sql>) a, after
  // "count query error: ".
  EXPECT_NE(log.Text().find("count query error: select count(1) from (pragma table_info('x')) a\r\n"),
            std::string::npos)
      << log.Text();
}

TEST_F(ReaderFolder, SqlErrorsReachTheCallerAfterTheScriptLogLines) {
  // An SQL error is logged to both the global and the "cmdline" logger, each entry with the
  // message and the statement on the next line, and the same message reaches the caller.
  qv::TMemoryLogAppender global, cmdline;
  qv::TLog::Global().AddAppender(&global);
  qv::TLog::GetLogger("cmdline").AddAppender(&cmdline);
  Use("Query", "select nope from customers");
  std::string message;
  try {
    reader.Open();
  } catch (const qv::Exception& e) {
    message = e.what();
  }
  qv::TLog::Global().RemoveAppender(&global);
  qv::TLog::GetLogger("cmdline").RemoveAppender(&cmdline);
  EXPECT_EQ(message, "no such column: nope");
  EXPECT_NE(global.Text().find("Script Error: no such column: nope\r\nselect nope from customers"), std::string::npos);
  EXPECT_NE(cmdline.Text().find("Run sql error: no such column: nope\r\nselect nope from customers"),
            std::string::npos);
}

TEST_F(ReaderFolder, OpenFirstOnATableOpensTheQueryDirectly) {
  Use("Table", "select * from [seven]", "seven");
  // OpenFirst opens the query at once. For a table, the count is still the full seven rows, not
  // the 3 passed in.
  reader.OpenFirst(3);
  EXPECT_EQ(reader.RecordCount(), 7);
  EXPECT_EQ(Value(reader, 0), "1");
  Use("Query", "select n from seven where n > 5");
  // The reader is closed first, so OpenFirst runs the newly set query.
  reader.Close();
  reader.OpenFirst(3);
  EXPECT_EQ(ReadAllRows(reader), (Rows{{"6"}, {"7"}}));
}

namespace {
// This target saves memo values to files while On is true, and builds each row's base file name
// with BlobRowFileBase under Root.
class TRowFiles : public qv::TLobFileTarget {
 public:
  explicit TRowFiles(std::string root) : Root(std::move(root)) {}
  bool SavesToFiles() const override { return On; }
  std::string RowFileBase(std::int64_t row) const override { return qv::BlobRowFileBase(Root, 2, row); }
  std::string Root;
  bool On = true;
};
}  // namespace

TEST_F(ReaderFolder, MemoValuesAsTextOrSavedToFiles) {
  Use("Table", "select * from [notes]", "notes");
  // The reader keeps a pointer to files, which must outlive every read below.
  TRowFiles files(dir.File("blobs"));
  reader.LobOptions = &files;
  files.On = false;
  reader.Open();
  // With saving off, memo values arrive as their text, CRLF included.
  EXPECT_EQ(ReadAllRows(reader), (Rows{{"1", "first memo\r\nline two"}, {"2", "second"}, {"3", ""}}));
  files.On = true;
  reader.Open();
  std::vector<std::string> names;
  for (; reader.HasNext(); reader.Next()) {
    std::string v;
    // With saving on, the memo field's filtered value is the path of the file written for that
    // row, while other fields keep their text.
    reader.FilteredValue(1, v);
    names.push_back(v);
    reader.FilteredValue(0, v);
    EXPECT_EQ(v, std::to_string(reader.RowIndex()));
  }
  const std::string sep = "/";
  // Row 1's file goes in folder 00000000 and row 2's in 00000001, each named with the row number
  // and the column name.
  EXPECT_EQ(names, (std::vector<std::string>{dir.File("blobs") + sep + "00000000" + sep + "00000001.NOTE.blob",
                                             dir.File("blobs") + sep + "00000001" + sep + "00000002.NOTE.blob",
                                             ""}));  // no memo, no file
  EXPECT_EQ(qvtest::ReadAll(names[0]), "first memo\r\nline two");
  EXPECT_EQ(qvtest::ReadAll(names[1]), "second");

  // A column name cannot take the file out of the row's folder.
  Use("Query", "select note as [../../evil] from notes");
  reader.Close();
  reader.Open();
  std::string v;
  reader.FilteredValue(0, v);
  // The alias "../../evil" comes out as ".._.._evil" after the row number and its separating dot.
  EXPECT_EQ(v, dir.File("blobs") + sep + "00000000" + sep + "00000001..._.._evil.blob");
  EXPECT_EQ(qvtest::ReadAll(v), "first memo\r\nline two");
}

TEST_F(ReaderFolder, LongQueryDescriptionAndBadFileNames) {
  // Points the home folder into the temp folder, so the folder for bad files is created there.
  setenv("QUORVANE_HOME", dir.File("home").c_str(), 1);
  std::string sql = "select name from customers where name in (";
  while (sql.size() < 300) sql += "'x', ";
  sql += "'end')";
  Use("Query", sql);
  std::string text;
  reader.Description(text);
  // A long statement is shortened to its first 40 and last 20 characters, with "   ......   "
  // between them.
  EXPECT_EQ(text, "From Query: " + sql.substr(0, 40) + "   ......   " + sql.substr(sql.size() - 20));
  Use("Query", "select 1");
  reader.Description(text);
  EXPECT_EQ(text, "From Query: select 1");
  // A query gives "_bad.csv", while a table puts its name, lower-cased, before "_bad.csv". The
  // folder is created along the way.
  reader.BadFileName(text);
  EXPECT_EQ(text, dir.File("home") + "/documents/Quorvane/_bad.csv");
  Use("Table", "select * from [Orders]", "Orders");
  reader.BadFileName(text);
  EXPECT_EQ(text, dir.File("home") + "/documents/Quorvane/orders_bad.csv");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("home") + "/documents/Quorvane"));
  reader.PositionText(text);
  // The reader was never opened, so the position is row 0.
  EXPECT_EQ(text, " Row 0");
  reader.Describe(text);
  EXPECT_EQ(text, "DataReader class TConnDBReader\r\n Desc: From Table: Orders");
}

TEST_F(ReaderFolder, ExecutorRunsScriptsStopsAtTheFirstErrorAndRescansTheFolder) {
  // The executor and the catalogue share the one connection.
  qv::TConnSqlExecutor exec;
  exec.SetConnection(&conn);
  qv::TDBFDBDictionary catalogue;
  catalogue.SetConnection(&conn);
  const auto before = catalogue.GetTables("");
  // This table is written after connecting, and after the script runs the catalogue lists it as
  // LATE.
  WriteDBase3(dir.File("late.dbf"), {{"X", 'C', 2, 0}}, {{"ab"}});
  EXPECT_TRUE(exec.Execute("select count(*) from customers; select 1"));
  EXPECT_TRUE(exec.Succeeded());
  EXPECT_TRUE(conn.Connected());
  auto after = catalogue.GetTables("");
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_NE(std::find(after.begin(), after.end(), "LATE"), after.end());

  try {
    // The error in the second statement ends the script, and the exception carries the engine's
    // message.
    exec.Execute("select 1; select nope from customers; select 2");
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "no such column: nope");
  }
  EXPECT_FALSE(exec.Succeeded());
  EXPECT_TRUE(conn.Connected());
}

TEST_F(ReaderFolder, DropTableThroughTheExecutorLeavesTheCatalogue) {
  qv::TConnSqlExecutor exec;
  exec.SetConnection(&conn);
  qv::TDBFDBDictionary catalogue;
  catalogue.SetConnection(&conn);
  // The catalogue builds the DROP statement. Once it runs, SEVEN is gone from the catalogue and
  // the connection stays open.
  EXPECT_TRUE(exec.Execute(catalogue.DropTableSQL("", "seven")));
  EXPECT_TRUE(exec.Succeeded());
  EXPECT_TRUE(conn.Connected());
  const auto tables = catalogue.GetTables("");
  EXPECT_EQ(std::find(tables.begin(), tables.end(), "SEVEN"), tables.end());
}

namespace {

// Answers every statement with one row of the column types DBF tables do not
// give: bytes, times and timestamps. Its name makes it a DBF-kind provider.
class TTypesProvider : public qv::TDAProvider {
 public:
  // Connect only sets the flag and ignores its parameters.
  void Connect(const qv::TDAConnectParams&) override { Open_ = true; }
  void Disconnect() override { Open_ = false; }
  bool Connected() const override { return Open_; }
  std::string Database() const override { return "types"; }
  std::string ServerVersion() const override { return ""; }
  // A statement starting with "select count" gets a one-row count of 1, and every other statement
  // gets the same single row of typed values.
  std::unique_ptr<qv::TDARecordSet> Execute(const std::string& sql, std::int64_t&) override {
    auto def = [](const char* name, qv::TFieldType t) {
      qv::TDAFieldDef d;
      d.Name = name;
      d.DataType = t;
      return d;
    };
    if (sql.rfind("select count", 0) == 0) {
      auto rs = std::make_unique<qv::TDAMemoryRecordSet>(std::vector<qv::TDAFieldDef>{def("C", qv::TFieldType::ftLargeint)});
      rs->AddRow({qv::TDAValue::Int(1)});
      return rs;
    }
    auto rs = std::make_unique<qv::TDAMemoryRecordSet>(std::vector<qv::TDAFieldDef>{
        def("B", qv::TFieldType::ftBytes), def("VB", qv::TFieldType::ftVarBytes), def("D", qv::TFieldType::ftDate),
        def("T", qv::TFieldType::ftTime), def("DT", qv::TFieldType::ftDateTime),
        def("TS", qv::TFieldType::ftTimeStamp), def("N", qv::TFieldType::ftInteger)});
    // The instant 2020-02-29 13:45:06.250 feeds both the date-time and the time-stamp columns.
    const double when = qv::EncodeDateTime(2020, 2, 29, 13, 45, 6, 250);
    // The byte column holds 0x00 0x1F 0xAB, the var-bytes value is empty, and the last column is
    // NULL.
    rs->AddRow({qv::TDAValue::Blob(std::string("\x00\x1f\xab", 3)), qv::TDAValue::Blob(""),
                qv::TDAValue::DateTime(qv::EncodeDate(2020, 2, 29)), qv::TDAValue::DateTime(when - 43889),
                qv::TDAValue::DateTime(when), qv::TDAValue::DateTime(when), qv::TDAValue::Null()});
    return rs;
  }
  std::unique_ptr<qv::TDARecordSet> GetMetaData(const std::string&, const qv::TDAOptions&) override { return nullptr; }
  std::vector<std::string> SplitStatements(const std::string& s) const override { return {s}; }

 private:
  bool Open_ = false;
};

}  // namespace

TEST(ReaderTypes, BytesAsHexAndDatesAsIsoTextWhenSwitchedOn) {
  qv::RegisterDBAccessClasses();
  qv::ResetRegionalSettings();
  // The provider is registered under the name the connection asks for below.
  qv::RegisterDAProvider("TypesDbf", [] { return std::make_unique<TTypesProvider>(); });
  qv::TDAConnection c;
  c.ProviderName = "TypesDbf";
  c.Connect();
  qv::TConnDBReader r;
  r.SetConnection(&c);
  r.Kind = "Query";
  r.Sql = "select everything";
  r.Open();
  EXPECT_EQ(r.RecordCount(), 1);
  // By default, bytes appear as hex, empty bytes and NULL as empty text, and the date and times in
  // regional forms without milliseconds.
  EXPECT_EQ(ReadAllRows(r).at(0),
            (std::vector<std::string>{"001FAB", "", "2/29/2020", "1:45:06 PM", "2/29/2020 1:45:06 PM",
                                      "2/29/2020 1:45:06 PM", ""}));
  // The global switch takes effect at the next Open and is turned off again at once. In ISO form,
  // only the time-stamp keeps its milliseconds.
  qv::GDateTimeAsText = true;
  r.Open();
  const auto iso = ReadAllRows(r).at(0);
  qv::GDateTimeAsText = false;
  EXPECT_EQ(iso, (std::vector<std::string>{"001FAB", "", "2020-02-29", "13:45:06", "2020-02-29 13:45:06",
                                           "2020-02-29 13:45:06.250", ""}));
}
