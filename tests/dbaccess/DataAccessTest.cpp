// The data-access layer over the real SQL engine, with plain SQLite tables
// behind a small provider (the DBF provider is tested with the DBF engine).
#include <gtest/gtest.h>

#include "dbaccess/DAConnection.h"
#include "dbaccess/DAMetaData.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DAScript.h"
#include "dbf/SQLEngineConnection.h"
#include "dbf/SQLiteRecordSet.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

namespace {

// Adapts a TSQLEngineConnection to the TDAProvider interface, so TDAConnection can run its queries
// and scripts against plain SQLite tables; Connect keeps the database name for Database() but
// opens the engine without passing it that name.
class TPlainSQLProvider : public qv::TDAProvider {
 public:
  void Connect(const qv::TDAConnectParams& p) override {
    Db_ = p.Database;
    Engine_.Open();
  }
  void Disconnect() override { Engine_.Close(); }
  bool Connected() const override { return Engine_.IsOpen(); }
  std::string Database() const override { return Db_; }
  std::string ServerVersion() const override { return Engine_.ServerVersion(); }
  // Each statement is prepared and then run; the rows argument goes to Run unchanged, so the
  // provider adds nothing of its own to the count.
  std::unique_ptr<qv::TDARecordSet> Execute(const std::string& sql, std::int64_t& rows) override {
    return Engine_.Run(Engine_.Prepare(sql), rows);
  }
  // Only the "Tables" kind is answered, by a query over sqlite_master whose column is aliased to
  // TABLE_NAME; any other kind throws, and the options are never read.
  std::unique_ptr<qv::TDARecordSet> GetMetaData(const std::string& kind, const qv::TDAOptions&) override {
    std::int64_t rows = 0;
    if (kind == "Tables") return Execute("select name as TABLE_NAME from sqlite_master where type='table'", rows);
    throw qv::Exception("Unknown metadata kind " + kind);
  }
  std::vector<std::string> SplitStatements(const std::string& s) const override {
    return qv::TSQLEngineConnection::SplitStatements(s);
  }

 private:
  std::string Db_;
  qv::TSQLEngineConnection Engine_;
};

// Before each test this registers the provider under "PlainSQL", connects, and builds table t with
// two rows: row 1 fills every column, and row 2 leaves amount, born and seen null and has an empty
// note.
struct Connected : ::testing::Test {
  void SetUp() override {
    qv::RegisterDAProvider("PlainSQL", [] { return std::make_unique<TPlainSQLProvider>(); });
    conn.ProviderName = "PlainSQL";
    conn.Database = "mem";
    conn.Connect();
    qv::TDAScript script(&conn);
    // The script is split into statements by the provider, so the ';' inside 'memo; text' must
    // stay part of the first insert rather than end it.
    script.SQL =
        "create table t (id integer primary key, name varchar(10) not null, amount numeric(12, 2), "
        "born date, seen datetime, ok boolean, note text);"
        "insert into t values (1, 'Ann  ', 12.5, '2020-02-29', '2020-02-29 13:45:06.250', 1, 'memo; text');"
        "insert into t values (2, 'Bob', null, null, null, 0, '');";
    script.Execute();
  }
  qv::TDAConnection conn;
};

}  // namespace

// Types come from the declared column types: varchar(10) gives ftString of size 10, numeric(12, 2)
// gives ftFloat with size 12 and scale 2, and text gives ftMemo.
TEST_F(Connected, QueryTypesColumnsFromDeclaredTypes) {
  qv::TDAQuery q(&conn);
  q.SQL = "select * from t order by id";
  q.Open();
  ASSERT_EQ(q.FieldCount(), 7);
  struct Expect { const char* name; qv::TFieldType type; int size; int scale; };
  const Expect expect[] = {
      {"id", qv::TFieldType::ftInteger, 0, 0},   {"name", qv::TFieldType::ftString, 10, 0},
      {"amount", qv::TFieldType::ftFloat, 12, 2}, {"born", qv::TFieldType::ftDate, 0, 0},
      {"seen", qv::TFieldType::ftDateTime, 0, 0}, {"ok", qv::TFieldType::ftBoolean, 0, 0},
      {"note", qv::TFieldType::ftMemo, 0, 0}};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(expect[i].name);
    EXPECT_EQ(q.Field(i).FieldName(), expect[i].name);
    EXPECT_EQ(q.Field(i).DataType(), expect[i].type);
    EXPECT_EQ(q.Field(i).Def().Size, expect[i].size);
    EXPECT_EQ(q.Field(i).Def().Scale, expect[i].scale);
  }
  EXPECT_TRUE(q.Field(0).Def().Key);
  EXPECT_TRUE(q.Field(0).Def().AutoIncrement);
  EXPECT_TRUE(q.Field(1).Def().Required);

  // With the default settings AsString uses M/d/yyyy and a 12-hour clock, so 13:45:06.250 shows as
  // 1:45:06 PM and the milliseconds are dropped.
  qv::ResetRegionalSettings();
  EXPECT_EQ(q.Field(1).AsString(), "Ann  ");  // trailing blanks kept
  EXPECT_EQ(q.Field(2).AsString(), "12.5");
  EXPECT_EQ(q.Field(3).AsString(), "2/29/2020");
  EXPECT_EQ(q.Field(4).AsString(), "2/29/2020 1:45:06 PM");
  EXPECT_EQ(q.Field(5).AsString(), "True");
  EXPECT_EQ(q.Field(6).AsString(), "memo; text");
  q.Next();
  // A null numeric reads back as empty text, not "0".
  EXPECT_TRUE(q.Field(2).IsNull());
  EXPECT_EQ(q.Field(2).AsString(), "");
  EXPECT_EQ(q.Field(5).AsString(), "False");
  q.Next();
  EXPECT_TRUE(q.Eof());
}

// Computed columns have no declared type, so the type follows the first row's value: count gives
// an integer, upper() text and so a memo, sum() a float, and a bare null ftUnknown.
TEST_F(Connected, ComputedColumnsFollowTheFirstRowsValue) {
  qv::TDAQuery q(&conn);
  q.SQL = "select count(*), upper(name), sum(amount), null from t";
  q.Open();
  EXPECT_EQ(q.Field(0).DataType(), qv::TFieldType::ftInteger);
  EXPECT_EQ(q.Field(1).DataType(), qv::TFieldType::ftMemo);
  EXPECT_EQ(q.Field(2).DataType(), qv::TFieldType::ftFloat);
  EXPECT_EQ(q.Field(3).DataType(), qv::TFieldType::ftUnknown);
  EXPECT_EQ(q.Field(0).AsInteger(), 2);
}

// The recursive CTE fills n with 1 to 10; fetch sizes smaller than, equal to and larger than the
// row count must all report RecordCount 10, with RecNo counting from 1 and the trailing -- comment
// causing no error.
TEST_F(Connected, RowsArriveInFetchBatchesWithRecordCount) {
  qv::TDAScript script(&conn);
  script.SQL = "create table n (v integer); with recursive c(x) as (select 1 union all select x + 1 from c "
               "where x < 10) insert into n select x from c;";
  script.Execute();
  for (int fetch : {1, 3, 10, 50}) {
    SCOPED_TRACE(fetch);
    qv::TDAQuery q(&conn);
    q.SetFetchRows(fetch);
    q.SQL = "select v from n order by v -- a trailing comment";
    q.Open();
    EXPECT_EQ(q.RecordCount(), 10);
    int expected = 1;
    for (; !q.Eof(); q.Next(), ++expected) {
      EXPECT_EQ(q.RecNo(), expected);
      EXPECT_EQ(q.Field(0).AsInteger(), expected);
    }
    EXPECT_EQ(expected, 11);
  }
}

// A worker reads batches ahead of the cursor; 2000 rows are read with batches of 1, of sizes that
// do not divide 2000, and of one batch larger than the table.
TEST_F(Connected, ReadingAheadDeliversEveryRowInOrderAndFailuresAfterTheRowsBeforeThem) {
  qv::TDAScript script(&conn);
  script.SQL = "create table big (v integer, s text); with recursive c(x) as (select 1 union all select x + 1 "
               "from c where x < 2000) insert into big select x, 'row ' || x from c;";
  script.Execute();
  for (int fetch : {1, 50, 300, 5000}) {
    SCOPED_TRACE(fetch);
    qv::TDAQuery q(&conn);
    q.SetFetchRows(fetch);
    q.SetReadAhead(true);
    q.SQL = "select v, s from big order by v";
    q.Open();
    int expected = 1;
    for (; !q.Eof(); q.Next(), ++expected) {
      ASSERT_EQ(q.RecNo(), expected);
      ASSERT_EQ(q.Field(0).AsInteger(), expected);
      ASSERT_EQ(q.Field(1).AsString(), "row " + std::to_string(expected));
      // At row 700 a small batch size has not yet read the whole table, so RecordCount must still
      // report all 2000 rows.
      if (expected == 700) {
        EXPECT_EQ(q.RecordCount(), 2000);  // counting waits for the worker
      }
    }
    EXPECT_EQ(expected, 2001);
  }
  // abs() of the smallest integer fails inside the engine at row 900: the 899
  // rows before it still arrive, then the failure, whatever the batch size.
  for (int fetch : {10, 256, 500}) {
    SCOPED_TRACE(fetch);
    qv::TDAQuery q(&conn);
    q.SetFetchRows(fetch);
    q.SetReadAhead(true);
    q.SQL = "select case when v = 900 then abs(-9223372036854775807 - 1) else v end from big";
    q.Open();
    // rows counts the values read before the throw; the assert inside the loop also checks that
    // they arrive in order.
    int rows = 0;
    bool failed = false;
    try {
      for (; !q.Eof(); q.Next()) ASSERT_EQ(q.Field(0).AsInteger(), ++rows);
    } catch (const std::exception&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(rows, 899);
  }
  // Closing, or dropping the query, while a batch is read stops the worker cleanly.
  qv::TDAQuery q(&conn);
  q.SetReadAhead(true);
  q.SQL = "select v from big";
  q.Open();
  q.Next();
  q.Close();
  // Reopening after Close starts again from the first row, so the single Next lands on value 2.
  q.Open();
  q.Next();
  EXPECT_EQ(q.Field(0).AsInteger(), 2);
  // Switching reading ahead off and on mid-way keeps the batch being read.
  qv::TDAQuery r(&conn);
  r.SetReadAhead(true);
  r.SQL = "select v from big";
  r.Open();
  int n = 1;
  for (; !r.Eof(); r.Next(), ++n) {
    ASSERT_EQ(r.Field(0).AsInteger(), n);
    // Reading ahead is turned off at row 100 and back on at row 600; the assert checks that no
    // value is lost or repeated across either switch.
    if (n == 100) r.SetReadAhead(false);
    if (n == 600) r.SetReadAhead(true);
  }
  EXPECT_EQ(n, 2001);
}

// Of three statements the second names a column that does not exist: OnError gets the engine
// message and the failing statement text, then Execute throws; the ';' inside 'a;b' must not split
// the first insert.
TEST_F(Connected, ScriptStopsAtTheFirstErrorAndTheConnectionStaysUsable) {
  std::vector<std::string> errors;
  qv::TDAQuery result(&conn);
  qv::TDAScript script(&conn);
  // A select inside the script opens its result into this query.
  script.DataSet = &result;
  script.OnError = [&](const std::string& m, const std::string& s) { errors.push_back(m + " | " + s); };
  script.SQL = "insert into t (id, name) values (3, 'a;b'); select nam from t; insert into t (id, name) values (4, 'x')";
  EXPECT_THROW(script.Execute(), qv::ESQLEngineError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "no such column: nam | select nam from t");

  script.SQL = "select count(*) from t";
  script.Execute();
  // count(*) is 3: the fixture's two rows plus id 3 from the insert that ran before the failing
  // statement.
  ASSERT_TRUE(result.Active());
  EXPECT_EQ(result.Field(0).AsInteger(), 3);  // the statement after the error never ran
}

// The metadata request opens its result into a query that has no connection of its own; FindField
// finds "table_name" through the TABLE_NAME alias, so the name lookup ignores case.
TEST_F(Connected, MetaDataRequestsOpenAsQueries) {
  qv::TDAMetaData md(&conn);
  md.MetaDataKind = "Tables";
  qv::TDAQuery q;
  md.Open(q);
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FindField("table_name")->AsString(), "t");
}

// Each function is checked by its text form: TRUNCATE cuts 2.789 to 2.78 where ROUND would not,
// and SQRT(NULL) gives a null that reads as empty text.
TEST_F(Connected, MathFunctions) {
  struct Case { const char* expr; const char* text; };
  const Case cases[] = {
      {"TRUNCATE(2.789, 2)", "2.78"}, {"ROUND(2.785, 1)", "2.8"}, {"MOD(7, 3)", "1"},
      {"POWER(2, 10)", "1024"},       {"SQRT(NULL)", ""},         {"SIGN(-4)", "-1"},
      {"LOG10(1000)", "3"},           {"CEILING(1.2)", "2"},      {"DEGREES(0)", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    qv::TDAQuery q(&conn);
    q.SQL = std::string("select ") + c.expr;
    q.Open();
    EXPECT_EQ(q.Field(0).AsString(), c.text);
  }
  // RAND is checked only for its range; the boolean result of the two comparisons reads as 1.
  qv::TDAQuery q(&conn);
  q.SQL = "select RAND() >= 0 and RAND() < 1";
  q.Open();
  EXPECT_EQ(q.Field(0).AsInteger(), 1);
}

TEST(SQLEngine, SplitsStatementsOutsideQuotesAndComments) {
  const auto parts = qv::TSQLEngineConnection::SplitStatements(
      "select 'a;b'; -- c;d\nselect \"x;\" from t;\n/* ; */ select 3");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "select 'a;b'");
  EXPECT_EQ(parts[1], "-- c;d\nselect \"x;\" from t");
  EXPECT_EQ(parts[2], "/* ; */ select 3");
}

// FloatToStr keeps at most 15 significant digits (1/3 gives fifteen threes): 123456789012345 stays
// plain while 1e15 switches to "1E15", and 0.00001 stays plain while 1.5e-6 uses an exponent.
TEST(DAField, FloatTextForms) {
  qv::ResetRegionalSettings();
  const std::pair<double, const char*> cases[] = {
      {0, "0"},           {12.5, "12.5"},         {-3, "-3"},           {0.1, "0.1"},
      {1e15, "1E15"},     {123456789012345.0, "123456789012345"}, {0.00001, "0.00001"},
      {1.5e-6, "1.5E-6"}, {1.0 / 3, "0.333333333333333"},  {2.675, "2.675"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::FloatToStr(c.first), c.second) << c.second;
  qv::TFormatSettings de;
  de.DecimalSeparator = ',';
  // The decimal separator comes from the regional settings; the reset after it keeps later tests
  // on the defaults.
  qv::SetRegionalSettings(de);
  EXPECT_EQ(qv::FloatToStr(12.5), "12,5");
  qv::ResetRegionalSettings();
}

// A date-time is a double with days as the whole part and the time as a fraction of 86400 seconds,
// so morning adds 32703/86400 and midnightAfterNoon adds 45000/86400, which is 12:30.
TEST(DAField, DateTimeTextFormsFollowTheRegionalPatterns) {
  double day = 0;
  ASSERT_TRUE(qv::TryEncodeDate(2024, 3, 7, day));
  const double morning = day + (9 * 3600 + 5 * 60 + 3) / 86400.0;
  const double midnightAfterNoon = day + (12 * 3600 + 30 * 60) / 86400.0;
  qv::ResetRegionalSettings();  // M/d/yyyy, h:mm:ss AMPM
  EXPECT_EQ(qv::DateTimeToStr(day), "3/7/2024");
  EXPECT_EQ(qv::DateTimeToStr(morning), "3/7/2024 9:05:03 AM");
  EXPECT_EQ(qv::DateTimeToStr(midnightAfterNoon), "3/7/2024 12:30:00 PM");
  qv::TFormatSettings de;
  de.DateSeparator = '.';
  // The '/' in "dd/MM/yy" is written as the DateSeparator, giving 07.03.24; HH gives a zero-padded
  // 24-hour clock with no AM/PM.
  de.ShortDateFormat = "dd/MM/yy";
  de.LongTimeFormat = "HH:mm:ss";
  qv::SetRegionalSettings(de);
  EXPECT_EQ(qv::DateToStr(morning), "07.03.24");
  EXPECT_EQ(qv::TimeToStr(morning), "09:05:03");
  EXPECT_EQ(qv::DateTimeToStr(midnightAfterNoon), "07.03.24 12:30:00");
  qv::ResetRegionalSettings();
  EXPECT_EQ(qv::DateToStr(day), "3/7/2024");  // a changed pattern is not served from the last one
}

// Connecting with an unregistered provider name throws and leaves the connection inactive, and
// Provider() on an inactive connection throws with this exact message.
TEST(DAConnection, UnknownProviderAndInactiveConnection) {
  qv::TDAConnection c;
  c.ProviderName = "NoSuch";
  EXPECT_THROW(c.Connect(), qv::Exception);
  EXPECT_FALSE(c.Connected());
  try {
    c.Provider();
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Connection is not active");
  }
}

// ParseSQLDateTime accepts a date, a date and time joined by a space or 'T', two or three fraction
// digits, and a time alone; it rejects an impossible day, an unpadded month, hour 24, missing
// seconds, trailing text and empty input.
TEST(SQLEngine, DateTimeTextsTheEngineReturns) {
  double date = 0;
  ASSERT_TRUE(qv::TryEncodeDate(2020, 2, 29, date));
  // late is 49506.25 seconds after midnight, that is 13:45:06.250.
  const double noon = 0.5, late = (13 * 3600 + 45 * 60 + 6.25) / 86400.0;
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"2020-02-29", true, date},
      {"2020-02-29 12:00:00", true, date + noon},
      {"2020-02-29T13:45:06.250", true, date + late},
      {"2020-02-29 13:45:06.25", true, date + late},
      {"12:00:00", true, noon},
      {"2020-02-30", false, 0},
      {"2020-2-29", false, 0},
      {"2020-02-29 24:00:00", false, 0},
      {"2020-02-29 13:45", false, 0},
      {"2020-02-29x", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // v starts at -1, so a success that never writes v fails the EXPECT_NEAR check.
    double v = -1;
    EXPECT_EQ(qv::ParseSQLDateTime(c.text, v), c.ok);
    if (c.ok) {
      EXPECT_NEAR(v, c.value, 1e-9);
    }
  }
}
