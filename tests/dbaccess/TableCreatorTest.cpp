// The table creator of DBF folders: name normalisation and checks, the SQL
// texts it builds, and running them on a folder (with the format switch of
// auto-detecting folders).
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Files.h"
#include "DbfFixture.h"
#include "formats/ConvertFormatClasses.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBFTableCreator.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/SqlExecutor.h"
#include "platform/Exception.h"

using qvtest::TempDir;

namespace {

// The creator ends every line of its statements with CR LF, so each expected SQL text is built
// with this separator.
const std::string kCrLf = "\r\n";

// Every test first registers the class factories so the "Dbf" factory and its creator can be made
// by name. Tests that use the fixture then call LogOn before touching factory or creator. Members
// are destroyed in reverse order, so creator goes before the factory that owns its executor, and
// the folder outlives both.
struct CreatorFolder : ::testing::Test {
  void SetUp() override {
    qv::RegisterDBAccessClasses();
    qv::RegisterConvertFormatClasses();
  }
  // A logged-on folder with the format given; the creator bound to its executor.
  void LogOn(const std::string& format) {
    // Each call builds a new factory and creator, so OffersTheTypesOfTheFolderDialect can log on
    // once per format in one test.
    factory = std::make_unique<qv::TDBObjectFactory>("Dbf");
    factory->DBLogon().LogonFromStrings({"dbf_database=" + dir.Path().string(), "dbf_format=" + format});
    creator = factory->CreateTableCreator();
    // If the factory's executor is not a TConnSqlExecutor, dynamic_cast gives nullptr and the
    // creator runs without an executor, like the viewing-mode creator at 172.
    creator->SetExecutor(dynamic_cast<qv::TConnSqlExecutor*>(&factory->SqlExecutor()));
  }
  // Reference dynamic_cast throws std::bad_cast if the factory made some other creator class.
  qv::TDBFTableCreator& Dbf() { return dynamic_cast<qv::TDBFTableCreator&>(*creator); }
  TempDir dir;
  std::unique_ptr<qv::TDBObjectFactory> factory;
  std::unique_ptr<qv::TTableCreator> creator;
};

// "id" is an Integer primary key and "name" has no type, so BuildSQL gives it DefaultDataType.
// BuildsTheStatementsOfTheExample expects "[name] Varchar(254)".
qv::TTableInfo Orders() {
  qv::TTableInfo info("", "orders");
  info.Columns = {"id", "name"};
  info.DataTypes.SetValue("id", "Integer");
  info.PrimaryKey.SetValue("id", "True");
  return info;
}

// A Visual FoxPro folder allows 64-character column names and indexes, but no NOT NULL or default
// values in the design.
TEST_F(CreatorFolder, FactoryCreatesTheDbfCreatorByName) {
  LogOn("dfVisualFoxPro");
  EXPECT_EQ(creator->ClassName(), "TDBFTableCreator");
  EXPECT_EQ(Dbf().DBFFormat, "dfVisualFoxPro");
  EXPECT_EQ(creator->MaxColumnNameLength(), 64);
  EXPECT_EQ(creator->DefaultDataType, "Varchar(254)");
  EXPECT_EQ(creator->FieldTypeModes, (std::vector<std::string>{"varchar(254)", "memo"}));
  EXPECT_EQ(creator->NonKeyDataTypes, (std::vector<std::string>{"General", "Memo"}));
  EXPECT_FALSE(creator->SupportsNotNull());
  EXPECT_FALSE(creator->SupportsDefaultValues());
  EXPECT_TRUE(creator->SupportsIndexes());
}

// Each dialect offers the types its tables can hold, so a design never fails
// on a type only after it is done; without a connection all twelve.
TEST_F(CreatorFolder, OffersTheTypesOfTheFolderDialect) {
  // The five types shared by the dBase III-like dialects. The twelve in `all` are the Visual
  // FoxPro set, which dfAuto also offers.
  const std::vector<std::string> base{"Char(254)", "Memo", "Numeric", "Date", "Logical"};
  const std::vector<std::string> all{"Varchar(254)", "Memo",     "Blob", "Numeric",  "Integer", "Double",
                                     "Float",        "DateTime", "Date", "Currency", "Logical", "General"};
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"dfdBaseIII", base},
      {"dfdBaseIV", {"Char(254)", "Memo", "Numeric", "Float", "Date", "Logical", "General"}},
      {"dfdBaseV", {"Char(254)", "Memo", "Numeric", "Float", "Date", "Logical", "General"}},
      {"dfdBaseVII", {"Char(254)", "Memo", "Numeric", "Integer", "Double", "Float", "Date", "Logical", "General"}},
      {"dfFoxPro2", base},
      {"dfVisualFoxPro", all},
      {"dfHiPerSix", base},
      {"dfCodebase", base},
      {"dfClipper", base},
      {"dfAuto", all},
  };
  // The format name goes into the failure message so a wrong list points to its dialect.
  for (const auto& [format, offered] : cases) {
    LogOn(format);
    EXPECT_EQ(creator->DataTypeNames, offered) << format;
  }
  EXPECT_EQ(qv::TDBFTableCreator().DataTypeNames, all);
}

TEST(TableCreatorNames, NormalisedAndCheckedAsTheDialogShowsThem) {
  qv::TDBFTableCreator creator;  // viewing mode: no executor, 10-character columns
  EXPECT_EQ(creator.DBFFormat, "");
  EXPECT_EQ(creator.MaxColumnNameLength(), 10);
  struct Case { std::string in, table, column; };
  // Table names keep every part and only replace characters; column names are also cut to 10
  // characters. "my_table1_dbf" becomes "my_table1_", and the two dotted inputs show that dots are
  // handled differently for columns.
  const Case cases[] = {
      {" my table(1).dbf ", "my_table1_dbf", "my_table1_"},
      {"[quoted]\"name\"", "quotedname", "quotedname"},
      {"a#b$c'd", "abcd", "abcd"},
      {"customers.customer", "customers_customer", "customer"},
      {"orders-cust.customer", "orders_cust_customer", "orders_cus"},
      {"x\xEF\xBC\x88y\xEF\xBC\x89", "x_y_", "x_y_"},
      {"a<br>b", "a_b", "a_b"},
      {"a<br/>b", "a<br_>b", "a<br_>b"},  // "/" is replaced before "<br/>" is looked for
  };
  // Each input goes through both normalisers, so one table of cases covers both name kinds.
  for (const Case& c : cases) {
    EXPECT_EQ(creator.NormalizeTableName(c.in), c.table) << c.in;
    EXPECT_EQ(creator.NormalizeColumnName(c.in), c.column) << c.in;
  }
  // The expected texts are the exact messages, spacing included. An empty string means the name is
  // accepted.
  EXPECT_EQ(creator.CheckTableName("a b"), "Table Name can not contain char \"    \".");
  EXPECT_EQ(creator.CheckTableName("ok_name"), "");
  EXPECT_EQ(creator.CheckColumnName("abcdefghijk"), "Field Name length can not > 10.");
  EXPECT_EQ(creator.CheckIndexName("x(1).y"), "Index Name can not contain char \" ( ) .  \".");
  // Brackets and quotes are not rejected, matching the second case above, where normalisation
  // drops them.
  EXPECT_EQ(creator.CheckTableName("[dropped]\"quietly\""), "");
  // 256 characters is one past the limit in the message.
  EXPECT_EQ(creator.CheckTableName(std::string(256, 'a')), "Table Name length can not > 255.");
}

TEST_F(CreatorFolder, BuildsTheStatementsOfTheExample) {
  LogOn("dfVisualFoxPro");
  qv::TTableInfo info = Orders();
  creator->SetTableInfo(&info);
  creator->BuildSQL();
  // The key column gets "not null" although SupportsNotNull() is false. The constraint is named
  // "pk_" plus the table name.
  EXPECT_EQ(creator->CreateSQL, "create table orders (" + kCrLf + "[id] Integer not null ," + kCrLf +
                                    "[name] Varchar(254)," + kCrLf + "CONSTRAINT pk_orders PRIMARY KEY([id])" +
                                    kCrLf + ")");
  EXPECT_TRUE(creator->IndexSQL.empty());
}

TEST_F(CreatorFolder, DuplicateNamesKeysAndIndexes) {
  // dBase IV allows only 10-character column names, so the suffix for duplicates has to fit inside
  // them.
  LogOn("dfdBaseIV");
  qv::TTableInfo info("", "my-orders x");
  info.Columns = {"Amount", "amount", "ABCDEFGHIJ", "abcdefghij", "k1", "k2"};
  info.DataTypes.SetValue("Amount", "Numeric(10,2)");
  info.DataTypes.SetValue("amount", "varchar(255)");
  info.PrimaryKey.SetValue("k1", "True");
  info.PrimaryKey.SetValue("k2", "1");
  info.NotNull.SetValue("Amount", "True");  // the user's flag is not kept
  info.IndexColumns.SetValue("by amount", "Amount");
  info.IndexTypes.SetValue("by amount", "NON_UNIQUE");
  info.IndexColumns.SetValue("on key", "k1");  // over a key column: no statement
  info.IndexColumns.SetValue("pair", "Amount,ABCDEFGHIJ");
  creator->SetTableInfo(&info);
  creator->BuildSQL();
  // Duplicates are found without regard to case. "amount" becomes "amount_2". "abcdefghij" is cut
  // to "abcdefgh" so that "_2" still fits in 10 characters.
  EXPECT_EQ(creator->ColumnNames,
            (std::vector<std::string>{"Amount", "amount_2", "ABCDEFGHIJ", "abcdefgh_2", "k1", "k2"}));
  // The raw table name is used in the statements, but the constraint name "pk_my_orde" is
  // normalised and cut to 10. varchar(255) is capped to 254, and untyped columns get char(254).
  // Both "True" and "1" mark key columns.
  EXPECT_EQ(creator->CreateSQL,
            "create table my-orders x (" + kCrLf + "[Amount] Numeric(10,2)," + kCrLf + "[amount_2] varchar(254)," +
                kCrLf + "[ABCDEFGHIJ] char(254)," + kCrLf + "[abcdefgh_2] char(254)," + kCrLf +
                "[k1] char(254) not null ," + kCrLf + "[k2] char(254) not null ," + kCrLf +
                "CONSTRAINT pk_my_orde PRIMARY KEY([k1],[k2])" + kCrLf + ")");
  // Spaces are removed from index names ("by amount" becomes "byamount"). NON_UNIQUE gives a plain
  // create index, and "on key" is missing because its only column is a key.
  EXPECT_EQ(creator->IndexSQL, (std::vector<std::string>{"create index byamount on my-orders x ([Amount])",
                                                         "create index pair on my-orders x ([Amount],[ABCDEFGHIJ])"}));
  // SQLText puts CR LF after the create statement and after every index statement.
  EXPECT_EQ(creator->SQLText(), creator->CreateSQL + kCrLf + creator->IndexSQL[0] + kCrLf + creator->IndexSQL[1] + kCrLf);
  // BuildSQL clears the NotNull flag in the caller's own TTableInfo, not in a copy.
  EXPECT_EQ(info.NotNull.Value("Amount"), "");
}

TEST_F(CreatorFolder, DBaseIVFolderRunsWithoutSwitchingTheFormat) {
  LogOn("dfdBaseIV");
  EXPECT_EQ(creator->DefaultDataType, "char(254)");
  EXPECT_EQ(creator->FieldTypeModes, (std::vector<std::string>{"char(254)", "memo"}));
  EXPECT_EQ(creator->MaxColumnNameLength(), 10);
  qv::TTableInfo info("", "plain");
  info.Columns = {"name", "amount", "note"};
  info.DataTypes.SetValue("amount", "Numeric");
  info.DataTypes.SetValue("note", "Memo");
  info.IndexColumns.SetValue("byname", "name");
  creator->SetTableInfo(&info);
  // The index statement makes the production index beside the table.
  EXPECT_TRUE(creator->BuildAndRun());
  // The index statement left an MDX file beside the table, and the connection's format option is
  // unchanged.
  EXPECT_TRUE(std::filesystem::exists(dir.File("plain.MDX")));
  EXPECT_FALSE(Dbf().FormatSwitched);
  EXPECT_EQ(factory->Connection().Option("DBFFormat"), "dfdBaseIV");
  const std::string bytes = qvtest::ReadAll(dir.File("plain.DBF"));
  ASSERT_GE(bytes.size(), 32u);
  // Header byte 0 and the low bit of byte 28 are pinned to fixed values. The Memo column must also
  // leave a DBT file.
  EXPECT_EQ(std::uint8_t(bytes[0]), 0x8B);
  EXPECT_EQ(std::uint8_t(bytes[28]) & 1, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("plain.DBT")));
}

TEST_F(CreatorFolder, AutoFolderCreatesVisualFoxProTablesAndSwitchesBack) {
  LogOn("dfAuto");
  // On an auto-detecting folder the creator designs for Visual FoxPro.
  EXPECT_EQ(Dbf().DBFFormat, "dfVisualFoxPro");
  qv::TTableInfo info = Orders();
  creator->SetTableInfo(&info);
  EXPECT_TRUE(creator->BuildAndRun());
  // After running, the option is back to dfAuto and the connection is still open for further use.
  EXPECT_EQ(factory->Connection().Option("DBFFormat"), "dfAuto");
  EXPECT_TRUE(factory->Connection().Connected());
  const std::string bytes = qvtest::ReadAll(dir.File("orders.DBF"));
  ASSERT_GE(bytes.size(), 32u);
  // This first header byte differs from the dBase IV table's, so the table was written in the
  // switched format.
  EXPECT_EQ(std::uint8_t(bytes[0]), 0x30);
  const auto tables = factory->Dictionary().GetTables("");
  // The dictionary reports table names in upper case.
  EXPECT_NE(std::find(tables.begin(), tables.end(), "ORDERS"), tables.end());
  // A failing CREATE TABLE (the table exists) still ends with the folder's own format.
  EXPECT_THROW(creator->BuildAndRun(), qv::Exception);
  EXPECT_EQ(factory->Connection().Option("DBFFormat"), "dfAuto");
  EXPECT_FALSE(Dbf().FormatSwitched);
}

TEST_F(CreatorFolder, EveryOfferedTypeMakesAVisualFoxProColumn) {
  LogOn("dfVisualFoxPro");
  qv::TTableInfo info("", "alltypes");
  // Column c<i> gets the i-th offered type. In the twelve-type list, c0 is Varchar(254), c3
  // Numeric, c4 Integer and c8 Date, which is what the insert at 292 fills.
  for (std::size_t i = 0; i < creator->DataTypeNames.size(); ++i) {
    const std::string column = "c" + std::to_string(i);
    info.Columns.push_back(column);
    info.DataTypes.SetValue(column, creator->DataTypeNames[i]);
  }
  creator->SetTableInfo(&info);
  ASSERT_TRUE(creator->BuildAndRun());
  const auto types = factory->Dictionary().GetDBFieldTypes("", "ALLTYPES");
  // One reported field type for each offered type means no type was dropped or merged.
  EXPECT_EQ(types.size(), creator->DataTypeNames.size());
  qv::TConnSqlExecutor& exec = dynamic_cast<qv::TConnSqlExecutor&>(factory->SqlExecutor());
  EXPECT_TRUE(exec.Execute("insert into alltypes (c0, c3, c4, c8) values ('text', 12.5, 7, '2024-02-29')"));
}

}  // namespace
