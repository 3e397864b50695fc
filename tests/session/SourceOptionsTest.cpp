// Table and query source models over a DBF folder written in the test.
#include <gtest/gtest.h>

#include "../support/ErrorOf.h"
#include "S1Fixture.h"
#include "dbaccess/DBReader.h"
#include "session/QuerySourceOptions.h"
#include "session/TableSourceOptions.h"

using namespace qv;
using Rows = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

namespace {

struct SourceOptions : qvtest::SourceDatabase {};

// The reference dynamic_cast throws std::bad_cast if the reader is not a TDBReader, and
// dereferencing needs a built reader, so call this only after ReadSample, PrepareReader or
// PrepareConvert.
std::string ReaderSql(TSourceOptions& s) { return dynamic_cast<TDBReader&>(*s.Reader).Sql; }

// The reader runs an unrestricted select *, so the ten-row cap on twelve rows comes from reading
// and not from the SQL. Pointing the same model at customers afterwards must replace both names
// and rows rather than keep twelve's sample.
TEST_F(SourceOptions, ReadSampleTakesNamesAndAtMostTenRows) {
  TTableSourceOptions s;
  s.SetItemName("twelve");
  s.ReadSample();
  EXPECT_EQ(s.OriginColumnNames, (Names{"N", "T"}));
  ASSERT_EQ(s.SampleRows.size(), 10u);
  EXPECT_EQ(s.SampleRows[0], (Names{"1", "r1"}));
  EXPECT_EQ(s.SampleRows[9], (Names{"10", "r10"}));
  EXPECT_EQ(ReaderSql(s), "select * from [twelve]");

  s.SetItemName("customers");
  s.ReadSample();
  EXPECT_EQ(s.OriginColumnNames, (Names{"ID", "NAME", "CITY"}));
  EXPECT_EQ(s.SampleRows.size(), 3u);
  EXPECT_EQ(s.OriginCount(), 3);
}

// Columns stores 1-based indexes, so "2|1" loads as 0-based {"1","0"}, NAME then ID. The SQL lists
// columns in that order, which is why DataReader can return the plain reader and the table struct
// follows the selection order.
TEST_F(SourceOptions, ColumnsTwoThenOneSelectSecondAndFirst) {
  const auto f = Session("[Unload]\r\nColumns=2|1\r\nSelectedColumnNames=NAME|ID\r\nMapColumns=1\r\nSourceTable=customers\r\n");
  TTableSourceOptions s;
  s.LoadFromFile(f, "Unload");
  EXPECT_EQ(s.SelectedColumns, (Names{"1", "0"}));
  EXPECT_TRUE(s.MapColumns);
  EXPECT_EQ(s.ItemName, "customers");
  s.PrepareConvert();
  EXPECT_EQ(ReaderSql(s), "select [NAME],[ID] from [customers]");
  EXPECT_EQ(s.DataReader(), s.Reader.get());
  EXPECT_EQ(qvtest::ReadRows(*s.DataReader()), (Rows{{"Ann", "1"}, {"Bob", "2"}, {"Cid", "3"}}));
  EXPECT_EQ(s.TableStruct->Fields, (Names{"NAME", "ID"}));
}

// The selection is stored in add order, CITY then ID, as 1-based "3|1", and the keys come out in a
// fixed order. Renaming the loaded table breaks SameAs, so the table name takes part in the
// comparison.
TEST_F(SourceOptions, SavesItsKeysInOrderAndReadsThemBack) {
  TTableSourceOptions s;
  s.SetItemName("customers");
  s.AddSelection(2, "CITY");
  s.AddSelection(0, "ID");
  const std::string f = dir.File("out.uld");
  s.SaveToFile(f, "Unload");
  EXPECT_EQ(qvtest::ReadAll(f),
            "[Unload]\r\nColumns=3|1\r\nSelectedColumnNames=CITY|ID\r\nMapColumns=0\r\nSourceSchema=\r\n"
            "ShowViews=0\r\nSourceTable=customers\r\n");
  TTableSourceOptions back;
  back.LoadFromFile(f, "Unload");
  EXPECT_TRUE(back.SameAs(s));
  back.Table->TableName = "orders";
  EXPECT_FALSE(back.SameAs(s));
}

// Index 9 is past the three columns, so PrepareConvert throws the whole selection away and selects
// every column in source order instead of keeping only the valid index 1.
TEST_F(SourceOptions, SelectionBeyondTheSourceBecomesAllColumns) {
  const auto f = Session("[Unload]\r\nColumns=1|9\r\nSourceTable=customers\r\n");
  TTableSourceOptions s;
  s.LoadFromFile(f, "Unload");
  s.PrepareConvert();
  EXPECT_EQ(s.SelectedColumns, (Names{"0", "1", "2"}));
  EXPECT_EQ(s.SelectedColumnNames, (Names{"ID", "NAME", "CITY"}));
  EXPECT_EQ(ReaderSql(s), "select [ID],[NAME],[CITY] from [customers]");
}

// In the first case the legacy Table and UnloadFields keys select CITY then NAME, in stored order,
// with quoted and bare names alike, and UseNamesAsSelection is set. When SelectedFields is present
// it gives NAME alone, and UnloadFields does not add CITY.
TEST_F(SourceOptions, LegacyColumnKeysOfAnUnloadSection) {
  struct Case {
    const char* text;
    const char* section;
    Rows rows;
    bool namesAsSelection;
  } cases[] = {
      // An older session: named columns, in the stored order, and no indexes.
      {"[Unload]\r\nTable=customers\r\nUnloadFields=\"CITY\",NAME\r\n", "Unload", {{"Oslo", "Ann"}, {"Rome", "Bob"}, {"Lima", "Cid"}}, true},
      {"[Unload]\r\nSourceTable=customers\r\nSelectedFields=NAME\r\nUnloadFields=CITY\r\n", "Unload", {{"Ann"}, {"Bob"}, {"Cid"}}, false},
      // Other sections never read the legacy keys.
      {"[Convert]\r\nSourceTable=customers\r\nUnloadFields=CITY\r\n", "Convert", {{"1", "Ann", "Oslo"}, {"2", "Bob", "Rome"}, {"3", "Cid", "Lima"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTableSourceOptions s;
    s.LoadFromFile(Session(c.text), c.section);
    EXPECT_EQ(s.UseNamesAsSelection, c.namesAsSelection);
    s.PrepareConvert();
    EXPECT_EQ(qvtest::ReadRows(*s.DataReader()), c.rows);
  }
  // A quoted empty name stays as an empty entry rather than being dropped; table x need not exist
  // because the model is only loaded, never read.
  const std::pair<const char*, Names> names[] = {
      {"\"\",A", {"", "A"}},
      // Quotes around every name, so around the whole value too.
      {"\"ID\",\"NAME\"", {"ID", "NAME"}},
      {"\"\",\"A\"", {"", "A"}},
  };
  for (const auto& [value, expected] : names) {
    SCOPED_TRACE(value);
    TTableSourceOptions s;
    s.LoadFromFile(Session(std::string("[Unload]\r\nSourceTable=x\r\nUnloadFields=") + value + "\r\n"), "Unload");
    EXPECT_EQ(s.SelectedColumnNames, expected);
  }
}

// The legacy Schema and Table keys fill both objects, and the table takes the schema's name as
// well.
TEST_F(SourceOptions, LegacySchemaAndTableKeys) {
  TTableSourceOptions s;
  s.LoadFromFile(Session("[Unload]\r\nSchema=old\r\nTable=customers\r\n"), "Unload");
  EXPECT_EQ(s.Schema->SchemaName, "old");
  EXPECT_EQ(s.Table->TableName, "customers");
  EXPECT_EQ(s.Table->SchemaName, "old");
  // SourceSchema and SourceTable win over the legacy keys even when empty, so orders replaces
  // customers; reloading the same model replaces its earlier values.
  s.LoadFromFile(Session("[Unload]\r\nSourceSchema=\r\nSchema=\r\nSourceTable=orders\r\nTable=customers\r\n"), "Unload");
  EXPECT_EQ(s.Table->TableName, "orders");
  EXPECT_EQ(s.Schema->TableNames.size(), 3u);  // refilled from the catalogue
  std::string d;
  s.Description(d);
  EXPECT_EQ(d, "DB: " + dir.Path().string() + ", Table: orders");
}

// The text is trimmed first, then at most one trailing semicolon goes. So "  ... orders ;  " keeps
// the space that stood before its semicolon, and ";;" keeps one.
TEST_F(SourceOptions, QueryTextLosesOneTrailingSemicolon) {
  const std::pair<const char*, const char*> cases[] = {
      {"select * from orders;", "select * from orders"},
      {"select * from orders;;", "select * from orders;"},
      {"  select * from orders ;  ", "select * from orders "},
      {"select * from orders", "select * from orders"},
  };
  for (const auto& [sql, run] : cases) {
    SCOPED_TRACE(sql);
    TQuerySourceOptions q;
    q.Query->Sql = sql;
    q.PrepareReader();
    EXPECT_EQ(ReaderSql(q), run);
    // Every query reader reports the kind "Query", whatever the SQL.
    EXPECT_EQ(dynamic_cast<TDBReader&>(*q.Reader).Kind, "Query");
  }
  // Runs a real query to show that the stripped text executes.
  TQuerySourceOptions q;
  q.Query->Sql = "select NO from orders;";
  q.PrepareConvert();
  EXPECT_EQ(qvtest::ReadRows(*q.DataReader()), (Rows{{"10"}, {"11"}}));
}

// Selection names match case-insensitively, so "id" picks ID, yet the field keeps the spelling
// "id". Because the query's own column order differs from the selection, a separate filtering
// reader sits over Reader.
TEST_F(SourceOptions, QuerySelectionFiltersColumnsByName) {
  TQuerySourceOptions q;
  q.Query->Sql = "select ID, NAME, CITY from customers\r\nwhere ID < 3";
  q.AddSelection(2, "CITY");
  q.AddSelection(0, "id");
  q.PrepareConvert();
  TDataReader* r = q.DataReader();
  EXPECT_NE(r, q.Reader.get());
  EXPECT_EQ(qvtest::ReadRows(*r), (Rows{{"Oslo", "1"}, {"Rome", "2"}}));
  EXPECT_EQ(q.TableStruct->Fields, (Names{"CITY", "id"}));

  // The whole source in its own order reads through the reader itself.
  TQuerySourceOptions all;
  all.Query->Sql = "select ID, NAME from customers";
  all.PrepareConvert();
  EXPECT_EQ(all.DataReader(), all.Reader.get());
  // A query has no table name, so its item name falls back to "Data".
  EXPECT_EQ(all.ItemName, "Data");
}

// Line breaks are saved as {<br>} so the query fits on one ini line, and loading turns them back
// into CRLF. SameAs compares trimmed texts.
TEST_F(SourceOptions, QueryStoredAsMultiLineTextAndDescribed) {
  TQuerySourceOptions q;
  q.Query->Sql = "select *\r\nfrom orders";
  const std::string f = dir.File("q.ulq");
  q.SaveToFile(f, "Unload");
  EXPECT_NE(qvtest::ReadAll(f).find("Sql=select *{<br>}from orders\r\n"), std::string::npos);
  TQuerySourceOptions back;
  back.LoadFromFile(f, "Unload");
  EXPECT_EQ(back.Query->Sql, "select *\r\nfrom orders");
  back.Query->Sql = "  " + back.Query->Sql + "\r\n";
  EXPECT_TRUE(back.SameAs(q));  // trimmed texts compare

  std::string d;
  q.Description(d);
  EXPECT_EQ(d, "select *\r\nfrom orders");
  // Up to 84 characters the description is the whole text. At 85 it is cut to the first 80
  // followed by " ...".
  q.Query->Sql = std::string(84, 'x');
  q.Description(d);
  EXPECT_EQ(d, std::string(84, 'x'));
  q.Query->Sql = std::string(85, 'x');
  q.Description(d);
  EXPECT_EQ(d, std::string(80, 'x') + " ...");
}

// Describe writes the class name, then Source: with the Description, then the Field Types block
// before the DB Field Types block. A query model writes no DB Field Types block.
TEST_F(SourceOptions, DescribeNamesTheSourceAndItsColumnTypes) {
  TTableSourceOptions s;
  s.SetItemName("orders");
  s.PrepareConvert();
  std::string text;
  s.Describe(text);
  const std::string head = "DataConvertModel class TTableSourceOptions\r\nSource:DB: " + dir.Path().string() + ", Table: orders";
  EXPECT_EQ(text.substr(0, head.size()), head);
  const auto types = text.find("\r\nField Types:\r\nNO=");
  const auto dbTypes = text.find("\r\nDB Field Types:\r\nNO=bigint\r\nAMOUNT=numeric(8,2)");
  EXPECT_NE(types, std::string::npos) << text;
  EXPECT_NE(dbTypes, std::string::npos) << text;
  EXPECT_LT(types, dbTypes);

  TQuerySourceOptions q;
  q.Query->Sql = "select NO from orders";
  q.PrepareConvert();
  q.Describe(text);
  EXPECT_EQ(text.rfind("DataConvertModel class TQuerySourceOptions\r\nSource:select NO from orders\r\nField Types:\r\nNO=", 0), 0u)
      << text;
  EXPECT_EQ(text.find("DB Field Types"), std::string::npos);
}

// A table that does not exist makes ReadSample throw instead of leaving an empty sample.
TEST_F(SourceOptions, ReaderErrorsReachTheCaller) {
  TTableSourceOptions s;
  s.SetItemName("missing");
  EXPECT_THROW(s.ReadSample(), std::exception);
}

TEST_F(SourceOptions, SelectionEditing) {
  TTableSourceOptions s;
  s.AddSelection(2, "CITY");
  s.AddSelection(0, "ID");
  EXPECT_EQ(s.SelectedCount(), 2);
  EXPECT_TRUE(s.IsSelected(0));
  EXPECT_FALSE(s.IsSelected(1));
  // ID was added second, so its place in the selection is 1; the selection keeps add order, not
  // column order.
  EXPECT_EQ(s.IndexOfSelected(0), 1);
  s.ClearSelection();
  EXPECT_EQ(s.SelectedCount(), 0);
  EXPECT_TRUE(s.SelectedColumnNames.empty());
}

}  // namespace

namespace {

// Models built before the application object wait for its factories; one
// still missing when the rows are needed is named in the error.
TEST(SourceOptionsWithoutFactories, ReadingNamesTheMissingFactory) {
  qvtest::SavedFactories saved;
  qv::GSourceDBFactory = nullptr;
  qv::GSourceConvertFactory = nullptr;
  std::vector<std::unique_ptr<TSourceOptions>> sources;
  sources.push_back(std::make_unique<TTableSourceOptions>());
  sources.push_back(std::make_unique<TQuerySourceOptions>());
  // Both models name GSourceConvertFactory when asked for rows, even though the DB factory is also
  // null. The check is a prefix match, since rfind at 0 returns 0 only when the error starts with
  // that text.
  for (auto& s : sources) {
    s->SetItemName("customers");
    const std::string error = qvtest::ErrorOf([&] { s->DataReader(); });
    EXPECT_EQ(error.rfind("GSourceConvertFactory is not set", 0), 0u) << error;
  }
  TQuerySourceOptions query;
  // Filling the table struct needs the DB factory instead, so a query model names that one.
  const std::string error = qvtest::ErrorOf([&] { query.FillTableStruct(); });
  EXPECT_EQ(error.rfind("GSourceDBFactory is not set", 0), 0u) << error;
}

}  // namespace
