// SQL over a folder of DBF files through the data-access connection, with small
// dBase III tables written byte by byte in the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Files.h"
#include "DbfFixture.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAMetaData.h"
#include "dbaccess/DAQuery.h"
#include "dbf/DBFConnProvider.h"
#include "dbf/SQLEngineConnection.h"

using qvtest::FieldSpec;
using qvtest::TempDir;
using qvtest::WriteDBase3;

namespace {

// Six columns cover numbers with and without decimals, character, date and logical fields.
const std::vector<FieldSpec> kCustomerFields = {
    {"ID", 'N', 5, 0}, {"NAME", 'C', 10, 0}, {"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8, 0},
    {"ACTIVE", 'L', 1, 0}};

struct DBFFolder : ::testing::Test {
  void SetUp() override {
    qv::RegisterDBFClasses();
    // The last argument marks deleted records, so only Dee is deleted and queries see three
    // customers. Dee also holds an empty date and a '?' logical.
    WriteDBase3(dir.File("customers.dbf"), kCustomerFields,
                {{"1", "Ann", "Paris", "12.50", "19800229", "T"},
                 {"2", "Bob", "Lyon", "3.00", "20200101", "F"},
                 {"3", "Cid", "Paris", "-1.25", "20211231", "T"},
                 {"4", "Dee", "Paris", "7.00", "", "?"}},
                {false, false, false, true});
    // The file name is upper case, so the catalogue must find DBF files whatever their case.
    WriteDBase3(dir.File("ORDERS.DBF"), {{"CUST", 'N', 5, 0}, {"QTY", 'N', 4, 0}},
                {{"1", "2"}, {"1", "3"}, {"3", "10"}, {"2", "1"}});
    // A non-DBF file in the same folder must not show up as a table.
    qvtest::WriteAll(dir.File("notes.txt"), "not a table");
    conn.ProviderName = "DBF";
    // The path ends with a delimiter, while ActiveDatabase must report the folder without it.
    conn.Database = dir.Path().string() + "/";
    conn.SetOption("Direct", "True");
    conn.SetOption("IgnoreDataErrors", "True");
    conn.SetOption("IgnoreMetadataErrors", "True");
    conn.Connect();
  }
  // Runs the query and returns every row as texts, with NULL shown as "<null>" so that it differs
  // from an empty text.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    qv::TDAQuery q(&conn);
    q.SQL = sql;
    q.Open();
    std::vector<std::vector<std::string>> out;
    for (; !q.Eof(); q.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.Field(i).IsNull() ? "<null>" : q.Field(i).AsString());
      out.push_back(row);
    }
    return out;
  }
  // Casts the connection's provider to the DBF provider to reach its engine and catalogue. The
  // dynamic_cast on a reference throws std::bad_cast for any other provider.
  qv::TDBFConnProvider& Provider() { return dynamic_cast<qv::TDBFConnProvider&>(conn.Provider()); }
  TempDir dir;
  qv::TDAConnection conn;
};

using Rows_t = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(DBFFolder, CataloguesDbfFilesOfAnyCaseAndReportsTheFolderWithoutDelimiter) {
  EXPECT_EQ(conn.ActiveDatabase(), dir.Path().string());
  qv::TDAMetaData md(&conn);
  md.MetaDataKind = "Tables";
  qv::TDAQuery q;
  md.Open(q);
  std::vector<std::string> names;
  for (; !q.Eof(); q.Next()) {
    names.push_back(q.FindField("TABLE_NAME")->AsString());
    EXPECT_EQ(q.FindField("TABLE_TYPE")->AsString(), "TABLE");
  }
  // Names come back upper case, and the expected order is not alphabetical.
  EXPECT_EQ(names, (std::vector<std::string>{"ORDERS", "CUSTOMERS"}));
}

TEST_F(DBFFolder, SelectReturnsLiveRecordsInFileOrderWithTypes) {
  qv::TDAQuery q(&conn);
  q.SQL = "SELECT * FROM customers";
  q.Open();
  ASSERT_EQ(q.FieldCount(), 6);
  // An N field with no decimals maps to ftLargeint, and one with decimals (AMOUNT) maps to
  // ftFloat.
  EXPECT_EQ(q.Field(0).DataType(), qv::TFieldType::ftLargeint);
  EXPECT_EQ(q.Field(1).DataType(), qv::TFieldType::ftString);
  EXPECT_EQ(q.Field(1).Def().Size, 10);
  EXPECT_EQ(q.Field(3).DataType(), qv::TFieldType::ftFloat);
  EXPECT_EQ(q.Field(4).DataType(), qv::TFieldType::ftDate);
  EXPECT_EQ(q.Field(5).DataType(), qv::TFieldType::ftBoolean);
  // The deleted Dee is absent. 12.50 and 3.00 read back as 12.5 and 3, and dates appear in
  // month/day/year form.
  EXPECT_EQ(Rows("SELECT id, name, city, amount, born, active FROM customers"),
            (Rows_t{{"1", "Ann", "Paris", "12.5", "2/29/1980", "True"},
                    {"2", "Bob", "Lyon", "3", "1/1/2020", "False"},
                    {"3", "Cid", "Paris", "-1.25", "12/31/2021", "True"}}));
}

TEST_F(DBFFolder, ComparisonsArePushedIntoTheScan) {
  EXPECT_EQ(Rows("SELECT name FROM customers WHERE city = 'Paris'"), (Rows_t{{"Ann"}, {"Cid"}}));
  EXPECT_EQ(Rows("SELECT name FROM customers WHERE born >= '2020-01-01' ORDER BY name DESC"), (Rows_t{{"Cid"}, {"Bob"}}));
  EXPECT_EQ(Rows("SELECT name FROM customers WHERE amount < 5 AND amount > -2"), (Rows_t{{"Bob"}, {"Cid"}}));
  EXPECT_EQ(Rows("SELECT count(*) FROM customers WHERE id = 3"), (Rows_t{{"1"}}));

  // The scan counters belong to the engine's data object for CUSTOMERS in the catalogue's schema.
  auto* data = Provider().SQLEngine()->FindData(Provider().Catalogue()->SchemaName(), "CUSTOMERS");
  ASSERT_NE(data, nullptr);
  // The counters are cumulative, so the checks below use the difference from these values.
  const auto read = data->RecordsRead();
  const auto delivered = data->RecordsDelivered();
  EXPECT_EQ(Rows("SELECT name FROM customers WHERE city = 'Lyon'"), (Rows_t{{"Bob"}}));
  EXPECT_EQ(data->RecordsRead() - read, 4);          // every record is read once
  EXPECT_EQ(data->RecordsDelivered() - delivered, 1);  // only the match reaches the engine
}

TEST_F(DBFFolder, JoinsGroupingAndOrdering) {
  // Ann has two orders (2+3=5), Cid one of 10 and Bob one of 1, so ordering by total gives Cid,
  // Ann, Bob.
  EXPECT_EQ(Rows("SELECT c.name, sum(o.qty) AS total, count(*) FROM customers c JOIN orders o ON o.cust = c.id "
                 "GROUP BY c.name ORDER BY total DESC"),
            (Rows_t{{"Cid", "10", "1"}, {"Ann", "5", "2"}, {"Bob", "1", "1"}}));
}

TEST_F(DBFFolder, ATableCopiedInAfterConnectingAndAKeywordName) {
  // The file is written after Connect and is still found. ORDER is an SQL keyword, so its name is
  // quoted.
  WriteDBase3(dir.File("Order.dbf"), {{"NO", 'N', 3, 0}}, {{"7"}});
  EXPECT_EQ(Rows("SELECT no FROM \"ORDER\""), (Rows_t{{"7"}}));
  WriteDBase3(dir.File("late.dbf"), {{"X", 'C', 2, 0}}, {{"ab"}});
  EXPECT_EQ(Rows("select x from late"), (Rows_t{{"ab"}}));
}

TEST_F(DBFFolder, ErrorsGiveTheEngineMessageAndTheConnectionStaysUsable) {
  qv::TDAQuery q(&conn);
  // Each statement must throw, and the message must be exactly the engine's text.
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT * FROM nowhere", "no such table: nowhere"},
      {"SELEC 1", "near \"SELEC\": syntax error"},
      {"SELECT nope FROM customers", "no such column: nope"},
  };
  for (const auto& c : cases) {
    q.SQL = c.first;
    try {
      q.Open();
      ADD_FAILURE() << c.first;
    } catch (const qv::Exception& e) {
      EXPECT_STREQ(e.what(), c.second);
    }
  }
  // The connection still answers after three failed statements.
  EXPECT_EQ(Rows("SELECT count(*) FROM customers"), (Rows_t{{"3"}}));
}

TEST_F(DBFFolder, ColumnsMetadataWithIdentifierCase) {
  conn.Disconnect();
  // The connection is reopened with icLower, so the catalogue reports table and column names in
  // lower case.
  conn.SetOption("IdentifierCase", "icLower");
  conn.Connect();
  qv::TDAMetaData md(&conn);
  md.MetaDataKind = "Columns";
  md.Restrictions["TABLE_NAME"] = "customers";
  qv::TDAQuery q;
  md.Open(q);
  std::vector<std::string> got;
  for (; !q.Eof(); q.Next())
    got.push_back(q.FindField("TABLE_NAME")->AsString() + "." + q.FindField("COLUMN_NAME")->AsString() + " " +
                  q.FindField("DATA_TYPE")->AsString() + " " + q.FindField("POSITION")->AsString() + " " +
                  q.FindField("DATA_LENGTH")->AsString() + "/" + q.FindField("DATA_PRECISION")->AsString() + "," +
                  q.FindField("DATA_SCALE")->AsString());
  // Character and integer columns report their width in DATA_LENGTH. The numeric column with
  // decimals reports precision and scale (8,2) instead, and the date and logical columns report
  // neither.
  EXPECT_EQ(got, (std::vector<std::string>{"customers.id bigint 1 5/,", "customers.name varchar 2 10/,",
                                           "customers.city varchar 3 8/,", "customers.amount numeric 4 /8,2",
                                           "customers.born date 5 /,", "customers.active boolean 6 /,"}));
}

TEST_F(DBFFolder, TableStatementsAreRecognisedBeforeTheEngine) {
  qv::TDAQuery q(&conn);
  // The engine would refuse the word PACK; the table action runs instead (no memo: nothing to do).
  q.SQL = "PACK MEMO customers";
  EXPECT_NO_THROW(q.ExecSQL());
  // Only id is given, so NAME of the new row reads as NULL rather than as empty text.
  q.SQL = "INSERT INTO customers (id) VALUES (9)";
  q.ExecSQL();
  EXPECT_EQ(Rows("SELECT id, name FROM customers WHERE id = 9"), (std::vector<std::vector<std::string>>{{"9", "<null>"}}));
}

TEST(DBFProvider, MissingFolderIsNotAValidPath) {
  qv::RegisterDBFClasses();
  qv::TDAConnection c;
  c.ProviderName = "DBF";
  c.Database = "/no/such/folder";
  try {
    c.Connect();
    FAIL();
  } catch (const qv::Exception& e) {
    // The message quotes the folder exactly as it was given, and the connection stays closed.
    EXPECT_STREQ(e.what(), "\"/no/such/folder\" is not a valid path");
  }
  EXPECT_FALSE(c.Connected());
}
