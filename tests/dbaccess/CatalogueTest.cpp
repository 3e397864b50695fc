// The DBF catalogue and the table structures over a folder written in the test.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/Files.h"
#include "DbfFixture.h"
#include "formats/ConvertFormatClasses.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/TableStruct.h"
#include "dbf/DBFConnProvider.h"

using qvtest::TempDir;
using qvtest::WriteDBase3;

namespace {

// Each test gets a fresh temporary folder holding three dBase III files. "orders" has five typed
// columns and two rows. "Customers.DBF" has a mixed-case name and an upper-case extension, and
// "items" has no rows. A Dbf factory is then logged onto that folder through a "dbf_database="
// setting.
struct Catalogue : ::testing::Test {
  void SetUp() override {
    qv::RegisterDBAccessClasses();
    qv::RegisterConvertFormatClasses();
    WriteDBase3(dir.File("orders.dbf"),
                {{"NAME", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0}, {"SHIPPED", 'D', 8, 0},
                 {"PAID", 'L', 1, 0}},
                {{"a", "1.50", "2", "20200101", "T"}, {"b", "2.00", "3", "20200102", "F"}});
    WriteDBase3(dir.File("Customers.DBF"), {{"ID", 'N', 3, 0}}, {{"1"}});
    WriteDBase3(dir.File("items.dbf"), {{"ID", 'N', 3, 0}}, {});
    factory = std::make_unique<qv::TDBObjectFactory>("Dbf");
    factory->DBLogon().LogonFromStrings({"dbf_database=" + dir.Path().string()});
  }
  qv::TDBDictionary& Dict() { return factory->Dictionary(); }
  TempDir dir;
  std::unique_ptr<qv::TDBObjectFactory> factory;
};

}  // namespace

TEST_F(Catalogue, ListsTablesAndNothingElseForDBF) {
  // Table names come back upper-case and without extension whatever the file's case. They are
  // sorted because their order is not part of the check.
  auto tables = Dict().GetTables("");
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"CUSTOMERS", "ITEMS", "ORDERS"}));
  EXPECT_TRUE(Dict().GetViews("").empty());
  EXPECT_TRUE(Dict().GetSchemas().empty());
  EXPECT_EQ(Dict().DefaultSchema(), "");
  EXPECT_FALSE(Dict().SupportsSchemas());
  // DBF has no views or schemas, and the database name and description are both the folder path.
  // NormalizeName leaves the letter case as given.
  EXPECT_TRUE(Dict().CanCountRecords("select * from orders"));
  EXPECT_EQ(Dict().DatabaseName(), dir.Path().string());
  EXPECT_EQ(Dict().Description(), dir.Path().string());
  EXPECT_EQ(Dict().NormalizeName("Orders"), "Orders");
}

TEST_F(Catalogue, SqlTextsForATable) {
  // The select and qualified names bracket each part, while the drop statement for this dictionary
  // uses the bare name.
  EXPECT_EQ(Dict().SelectSQL("", "orders"), "select * from [orders]");
  EXPECT_EQ(Dict().QualifiedName("s", "orders"), "[s].[orders]");
  EXPECT_EQ(Dict().DropTableSQL("", "orders"), "drop table orders");
}

TEST_F(Catalogue, ColumnTypesTableDescriptionAndKeys) {
  // dBase columns map as follows: C of width 10 gives varchar(10), N with 2 decimals gives
  // numeric(10,2), N with 0 decimals gives bigint, D gives date and L gives boolean.
  EXPECT_EQ(Dict().GetDBFieldTypes("", "orders"),
            (std::vector<std::string>{"NAME=varchar(10)", "AMOUNT=numeric(10,2)", "QTY=bigint", "SHIPPED=date",
                                      "PAID=boolean"}));
  const auto info = Dict().GetTableInfo("", "orders");
  EXPECT_EQ(info->TableName, "orders");
  EXPECT_EQ(info->Columns, (std::vector<std::string>{"NAME", "AMOUNT", "QTY", "SHIPPED", "PAID"}));
  EXPECT_EQ(info->DataTypes.Value("NAME"), "varchar(10)");
  EXPECT_EQ(info->DataTypes.Value("AMOUNT"), "numeric(10,2)");
  // The table info keeps the width on the integer column ("bigint(5)"), while the type list above
  // does not.
  EXPECT_EQ(info->DataTypes.Value("QTY"), "bigint(5)");
  EXPECT_EQ(info->DataTypes.Value("SHIPPED"), "date");
  EXPECT_EQ(info->NotNull.Value("NAME"), "False");
  EXPECT_EQ(info->IndexTypes.Value("PAID"), "No");
  // DefaultValues has one entry for each of the five columns even though no defaults are set.
  EXPECT_EQ(info->DefaultValues.Count(), 5u);
  EXPECT_TRUE(Dict().GetKeyFields("", "orders").empty());
}

TEST_F(Catalogue, FillStructGivesFieldTypesWithoutReadingARecord) {
  // The reference cast throws std::bad_cast if the factory's provider is not the DBF one.
  auto& provider = dynamic_cast<qv::TDBFConnProvider&>(factory->Connection().Provider());
  qv::TDBTableStruct s;
  s.SetDBFactory(factory.get());
  EXPECT_EQ(s.DBType, "Dbf");
  EXPECT_EQ(s.DateFormatParser->ClassName(), "TDBFDateFormatParser");
  s.TableName = "orders";
  s.FillStruct();
  EXPECT_EQ(s.FieldNames, (std::vector<std::string>{"NAME", "AMOUNT", "QTY", "SHIPPED", "PAID"}));
  EXPECT_EQ(s.Fields, s.FieldNames);
  EXPECT_EQ(s.FieldTypesAsText(), (std::vector<std::string>{"NAME=ftString", "AMOUNT=ftFloat", "QTY=ftLargeint",
                                                            "SHIPPED=ftDate", "PAID=ftBoolean"}));
  EXPECT_EQ(s.DBFieldTypes.Value("AMOUNT"), "numeric(10,2)");
  // The table's data exists in the SQL engine, yet no record has been read. So FillStruct took the
  // types from the file header alone.
  auto* data = provider.SQLEngine()->FindData(provider.Catalogue()->SchemaName(), "ORDERS");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->RecordsRead(), 0);

  s.DateFormats.SetValue("SHIPPED", "auto detect");
  // Clear drops fields, types and date formats, resets WriteMode to "Replace" and empties
  // TableName.
  s.Clear();
  EXPECT_TRUE(s.Fields.empty());
  EXPECT_TRUE(s.FieldTypes.empty());
  EXPECT_EQ(s.DateFormats.Count(), 0u);
  EXPECT_EQ(s.WriteMode, "Replace");
  EXPECT_EQ(s.TableName, "");
}

// The same struct is reused, so each DetectFieldTypes call replaces the previous type. "N/A",
// "n/a" and empty samples do not stop a column from being an integer. "99999999999" turns the
// column into ftFloat, and 300 characters make it ftMemo. Only empty samples, or a non-numeric
// value such as "abc" or "inf", leave it as ftString.
TEST(TableStruct, DetectsFieldTypesFromSamples) {
  qv::TTableStruct s;
  s.SetFields({"A"});
  struct Case { std::vector<std::string> samples; qv::TFieldType type; };
  const Case cases[] = {
      {{"1", "N/A", ""}, qv::TFieldType::ftInteger},
      {{"1", "2.5"}, qv::TFieldType::ftFloat},
      {{"1", "99999999999"}, qv::TFieldType::ftFloat},
      {{"-3", "+4", "n/a"}, qv::TFieldType::ftInteger},
      {{std::string(300, 'x')}, qv::TFieldType::ftMemo},
      {{"", ""}, qv::TFieldType::ftString},
      {{"1", "abc"}, qv::TFieldType::ftString},
      {{"1.5", "inf"}, qv::TFieldType::ftString},
      {{"2020-02-29 13:45:06"}, qv::TFieldType::ftDateTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples.front());
    qv::TSampleRows rows;
    for (const auto& v : c.samples) rows.push_back({v});
    s.DetectFieldTypes(rows);
    EXPECT_EQ(s.FieldType("A"), c.type);
  }
  // An empty sample set also gives ftString.
  s.DetectFieldTypes({});
  EXPECT_EQ(s.FieldType("A"), qv::TFieldType::ftString);
}

TEST(TableStruct, SampleSizeErrorsAndDateFormatDetection) {
  qv::TTableStruct s;
  s.SetFields({"A", "B"});
  try {
    // A sample row with fewer values than fields throws. The message names the first missing
    // field, B at index 1, and the source column count.
    s.DetectFieldTypes({{"1"}});
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: B FieldIndex: 1 >  Source Column "
                           "Count: 1 - 1");
  }
  // Only an "Auto Detect" entry counts as a format still to detect; an explicit format does not.
  EXPECT_FALSE(s.HasDateFormatsToDetect());
  s.DateFormats.SetValue("A", "yyyy-mm-dd");
  EXPECT_FALSE(s.HasDateFormatsToDetect());
  s.DateFormats.SetValue("B", "Auto Detect");
  EXPECT_TRUE(s.HasDateFormatsToDetect());
  try {
    s.DetectDateFormats({{"2020-01-01"}});
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "TTableStruct.ReadSourceSample, FieldName: B FieldIndex: 1 >  Source Column Count: 1 - 1");
  }
  // Only the auto-detect entry is replaced, and the explicit format on A is kept. The result
  // equals the parser's detection over the single value "2020-01-31", so the "N/A" sample does not
  // change it.
  s.DetectDateFormats({{"x", "2020-01-31"}, {"y", "N/A"}});
  EXPECT_EQ(s.DateFormats.Value("A"), "yyyy-mm-dd");
  EXPECT_EQ(s.DateFormats.Value("B"), s.DateFormatParser->DetectColumn({{"2020-01-31"}}, 0));
  EXPECT_NE(s.DateFormats.Value("B"), "Auto Detect");
  EXPECT_FALSE(s.HasDateFormatsToDetect());
}

namespace {

// Index metadata as a provider with index files reports it; the name makes it a
// DBF-kind provider. Requests for the table "fails" fail unless bracketed.
class TIndexProvider : public qv::TDAProvider {
 public:
  void Connect(const qv::TDAConnectParams&) override { Open_ = true; }
  void Disconnect() override { Open_ = false; }
  bool Connected() const override { return Open_; }
  std::string Database() const override { return "idx"; }
  std::string ServerVersion() const override { return ""; }
  std::unique_ptr<qv::TDARecordSet> Execute(const std::string&, std::int64_t&) override { return nullptr; }
  std::vector<std::string> SplitStatements(const std::string& s) const override { return {s}; }
  // The "Indexes" kind returns one row per index with a unique flag. Any other kind returns
  // index-to-column pairs, where PAIR spans A and B and DEL covers DELETED.
  std::unique_ptr<qv::TDARecordSet> GetMetaData(const std::string& kind, const qv::TDAOptions& r) override {
    // Only the exact text "fails" throws, so the bracketed "[fails]" request succeeds.
    if (r.at("TABLE_NAME") == "fails") throw qv::Exception("no such table: fails");
    auto col = [](const char* n) { qv::TDAFieldDef d; d.Name = n; d.DataType = qv::TFieldType::ftString; return d; };
    auto text = [](const char* s) { return qv::TDAValue::Text(s); };
    if (kind == "Indexes") {
      auto rs = std::make_unique<qv::TDAMemoryRecordSet>(std::vector<qv::TDAFieldDef>{col("INDEX_NAME"), col("UNIQUE")});
      rs->AddRow({text("BYNAME"), qv::TDAValue::Int(1)});
      rs->AddRow({text("BYCITY"), qv::TDAValue::Int(0)});
      rs->AddRow({text("PAIR"), qv::TDAValue::Int(1)});
      return rs;
    }
    auto rs = std::make_unique<qv::TDAMemoryRecordSet>(std::vector<qv::TDAFieldDef>{col("INDEX_NAME"), col("COLUMN_NAME")});
    for (const auto& [index, column] : std::vector<std::pair<const char*, const char*>>{
             {"BYNAME", "NAME"}, {"DEL", "DELETED"}, {"BYCITY", "CITY"}, {"PAIR", "A"}, {"PAIR", "B"}})
      rs->AddRow({text(index), text(column)});
    return rs;
  }

 private:
  bool Open_ = false;
};

}  // namespace

// The DBF dictionary's key fields are the columns of every index in index-column order, the
// non-unique BYCITY included. The DELETED column is left out.
TEST(CatalogueIndexes, KeyColumnsFromIndexMetadata) {
  qv::RegisterDBAccessClasses();
  qv::RegisterDAProvider("IdxDbf", [] { return std::make_unique<TIndexProvider>(); });
  qv::TDAConnection c;
  c.ProviderName = "IdxDbf";
  c.Connect();

  qv::TDBFDBDictionary dbf;
  dbf.SetConnection(&c);
  EXPECT_EQ(dbf.GetKeyFields("", "t"), (std::vector<std::string>{"NAME", "CITY", "A", "B"}));
  // The bracketed name is tried when the plain one fails.
  EXPECT_EQ(dbf.GetKeyFields("", "fails"), (std::vector<std::string>{"NAME", "CITY", "A", "B"}));
  // The DBF dictionary keys IndexTypes and IndexColumns by column name.
  qv::TTableInfo info("", "t");
  dbf.GetIndexInfo("", "t", info);
  EXPECT_EQ(info.IndexTypes.Value("CITY"), "NON_UNIQUE");
  EXPECT_EQ(info.IndexColumns.Value("CITY"), "CITY");
  EXPECT_FALSE(info.IndexColumns.Contains("DELETED"));

  // The generic dictionary keys the same metadata by index name. It joins multi-column indexes
  // with commas, as in "A,B", and reports only NAME as the key field. Its drop statement brackets
  // the table name.
  qv::TConnDBDictionary generic;
  generic.SetConnection(&c);
  qv::TTableInfo g("", "t");
  generic.GetIndexInfo("", "t", g);
  EXPECT_EQ(g.IndexTypes.Value("BYNAME"), "UNIQUE");
  EXPECT_EQ(g.IndexTypes.Value("BYCITY"), "NON_UNIQUE");
  EXPECT_EQ(g.IndexColumns.Value("PAIR"), "A,B");
  EXPECT_EQ(generic.GetKeyFields("", "t"), std::vector<std::string>{"NAME"});
  EXPECT_EQ(generic.DropTableSQL("", "t"), "drop table [t]");
}
