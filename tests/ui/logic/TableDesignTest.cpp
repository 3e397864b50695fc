// The create-table dialog's rules without a window: filling the grids, the
// unique-name rule, field-type modes, row positions, the checks of "OK" and
// the table description handed to the creator.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbaccess/DBFTableCreator.h"
#include "ui/logic/TableDesign.h"

namespace qv {
namespace {

// The DBF creator without a connection: 10-character column names.
struct DesignTest : ::testing::Test {
  // Binds the DBF creator, whose 10-character column-name limit the cases below rely on.
  DesignTest() { design.BindCreator(&creator); }
  TColumnRow Column(const std::string& name, const std::string& type, bool key = false) {
    TColumnRow r;
    r.FieldName = name;
    r.DataType = type;
    r.PrimaryKey = key;
    return r;
  }
  TDBFTableCreator creator;
  TTableDesign design;
};

TEST(TableDesignNames, UniqueNameRule) {
  struct Case {
    std::string name;
    std::vector<std::string> used;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", {}, "abc"},
      {"abc", {"abc"}, "abc_001"},
      {"abcdefghij", {"abcdefghij"}, "abcdef_001"},
      {"abcdefghij", {"abcdefghij", "abcdef_001"}, "abcdef_002"},
      {"abcdef_009", {"abcdef_009"}, "abcdef_010"},
      {"abcdef_xyz", {"abcdef_xyz"}, "abcdef_001"},
      {"my_name", {"my_name"}, "my_nam_001"},
      // Case matters: the grid compares names exactly.
      {"ABC", {"abc"}, "ABC"},
  };
  for (const Case& c : cases) {
    const auto used = [&c](const std::string& s) { return std::find(c.used.begin(), c.used.end(), s) != c.used.end(); };
    // With a limit of 10, an unused name stays. Otherwise it is cut so that "_NNN" fits, for
    // example "abcdefghij" becomes "abcdef_001". A numeric suffix counts on, "_009" becoming
    // "_010", while a non-numeric one is replaced starting from 001.
    EXPECT_EQ(TTableDesign::UniqueName(c.name, 10, used), c.expected) << c.name;
  }
}

TEST_F(DesignTest, FillFromColumnsNormalisesAndRemembersTypes) {
  // The pushed index row shows that filling from columns empties the index grid.
  design.Indexes.push_back(TIndexRow());
  // Entries read "name=type". A blank or a '-' becomes '_', so both of the first two names become
  // "my_name" and the second is renamed "my_nam_001". A prefix up to the '.' is dropped, and an
  // empty type becomes Varchar(254).
  design.FillFromColumns({"my name=Numeric(10,2)", "my-name=", "customers.customer=Memo", "Amount=Date"});
  ASSERT_EQ(design.Columns.size(), 4u);
  EXPECT_EQ(design.Columns[0].FieldName, "my_name");
  EXPECT_EQ(design.Columns[1].FieldName, "my_nam_001");
  EXPECT_EQ(design.Columns[2].FieldName, "customer");
  EXPECT_EQ(design.Columns[3].FieldName, "Amount");
  EXPECT_EQ(design.Columns[0].DataType, "Numeric(10,2)");
  EXPECT_EQ(design.Columns[1].DataType, "Varchar(254)");
  EXPECT_TRUE(design.Indexes.empty());
  EXPECT_EQ(design.FieldTypeModes(), (std::vector<std::string>{"Auto Detect", "varchar(254)", "memo"}));

  // A mode overwrites every type; "Auto Detect" brings the filled-in ones back,
  // a hand-made row's type only when the user chose one.
  design.InsertColumn(3);
  // InsertColumn places the new row after the given one, at 4 and then at 5, so row 5 is the
  // second new row and Amount stays at 3.
  design.InsertColumn(4);
  design.Columns[5].FieldName = "typed";
  design.Columns[5].DataType = "Logical";
  // RememberType records Logical as the user's choice for row 5, which Auto Detect restores later.
  // Row 4 never got a choice and comes back empty.
  design.RememberType(5);
  design.ApplyFieldTypeMode("memo");
  for (const auto& row : design.Columns) EXPECT_EQ(row.DataType, "memo");
  design.ApplyFieldTypeMode("Auto Detect");
  std::vector<std::string> types;
  for (const auto& row : design.Columns) types.push_back(row.DataType);
  EXPECT_EQ(types, (std::vector<std::string>{"Numeric(10,2)", "Varchar(254)", "Memo", "Date", "", "Logical"}));
}

TEST_F(DesignTest, FillFromTableInfoShowsTheTableAsStored) {
  // The stored values test the readings: "True" and "-1" count as set, "garbage" does not, and an
  // index type of "No" matches no item. The 17-character name is kept as stored despite the
  // 10-character limit.
  TTableInfo info("", "Orders");
  info.Columns = {"ORDER_NUMBER_LONG", "INV#", "NOTE"};
  info.DataTypes.SetValue("ORDER_NUMBER_LONG", "integer(4)");
  info.DataTypes.SetValue("INV#", "varchar(10)");
  info.NotNull.SetValue("ORDER_NUMBER_LONG", "True");
  info.PrimaryKey.SetValue("INV#", "-1");
  info.AutoIncrement.SetValue("NOTE", "garbage");
  info.IndexColumns.SetValue("INV#", "INV#");
  info.IndexTypes.SetValue("INV#", "NON_UNIQUE");
  info.IndexColumns.SetValue("BOTH", "NOTE,INV#");
  info.IndexTypes.SetValue("BOTH", "No");
  design.FillFromTableInfo(info);
  ASSERT_EQ(design.Columns.size(), 3u);
  EXPECT_EQ(design.Columns[0].FieldName, "ORDER_NUMBER_LONG");
  EXPECT_EQ(design.Columns[1].FieldName, "INV#");
  EXPECT_EQ(design.Columns[2].DataType, "Varchar(254)");  // no type: the default
  EXPECT_TRUE(design.Columns[0].NotNull);
  EXPECT_TRUE(design.Columns[1].PrimaryKey);
  EXPECT_FALSE(design.Columns[2].AutoIncrement);
  ASSERT_EQ(design.Indexes.size(), 2u);
  EXPECT_EQ(design.Indexes[0].IndexType, "NON_UNIQUE");
  EXPECT_EQ(design.Indexes[1].Columns, "NOTE,INV#");
  EXPECT_EQ(design.Indexes[1].IndexType, "");  // neither item: none selected
}

TEST_F(DesignTest, RowRules) {
  struct Case {
    int selected, count, insertAt, deleteAt;
  };
  // InsertPosition is the selected row plus one, capped at the count, or 0 when nothing is
  // selected. DeletePosition is the selected row capped at count - 1, or -1 when nothing is
  // selected. For example, selected 7 of 3 gives 3 and 2.
  const Case cases[] = {{-1, 0, 0, -1}, {-1, 3, 0, -1}, {0, 3, 1, 0}, {2, 3, 3, 2}, {7, 3, 3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(TTableDesign::InsertPosition(c.selected, c.count), c.insertAt) << c.selected << "/" << c.count;
    EXPECT_EQ(TTableDesign::DeletePosition(c.selected, c.count), c.deleteAt) << c.selected << "/" << c.count;
  }
  design.Columns = {Column("a", "Integer", true)};
  design.Columns[0].AutoIncrement = true;
  // Setting not null keeps the key. Clearing it also clears the primary key and the
  // auto-increment.
  design.SetNotNull(0, true);
  EXPECT_TRUE(design.Columns[0].PrimaryKey);
  design.SetNotNull(0, false);
  EXPECT_FALSE(design.Columns[0].PrimaryKey);
  EXPECT_FALSE(design.Columns[0].AutoIncrement);
}

// Validate reports only the first problem, in this order: table name, then columns, then indexes.
// Row is 0-based while the messages count from 1, and names are trimmed first, so " id" and "id "
// are duplicates.
TEST_F(DesignTest, ChecksStopAtTheFirstFailure) {
  using W = TDesignProblem;
  struct Case {
    const char* what;
    std::string table;
    std::vector<TColumnRow> columns;
    std::vector<TIndexRow> indexes;
    W::TWhere where;
    int row, cell;
    std::string message;
  };
  const std::vector<TColumnRow> one{Column("id", "Integer")};
  const TIndexRow byId{"by_id", "id", "NON_UNIQUE"};
  const Case cases[] = {
      {"blank table name", "  ", one, {}, W::TableName, -1, -1, "Please input Table Name"},
      {"a path", "data/orders", one, {}, W::TableName, -1, -1, "Table Name can not contain char \" /  \"."},
      {"a Windows path", "..\\orders", one, {}, W::TableName, -1, -1, "Table Name can not contain char \" \\ .  \"."},
      {"too long", std::string(256, 't'), one, {}, W::TableName, -1, -1, "Table Name length can not > 255."},
      {"no columns", "t", {}, {}, W::ColumnsTab, -1, -1, "No Field, Please add"},
      {"blank field", "t", {Column("id", "Integer"), Column(" ", "Date")}, {}, W::ColumnCell, 1, TColumnCell::FieldName,
       "Please input Field Name, Row: 2"},
      {"field too long", "t", {Column("abcdefghijk", "Date")}, {}, W::ColumnCell, 0, TColumnCell::FieldName,
       "Field Name length can not > 10. Row: 1"},
      {"no type", "t", {Column("id", " ")}, {}, W::ColumnCell, 0, TColumnCell::DataType,
       "Please select Data Type, Row: 1"},
      {"memo key", "t", {Column("id", "Integer"), Column("note", "Memo", true)}, {}, W::ColumnCell, 1,
       TColumnCell::PrimaryKey, "can not set primary key to data type Memo"},
      {"general key", "t", {Column("pic", "general", true)}, {}, W::ColumnCell, 0, TColumnCell::PrimaryKey,
       "can not set primary key to data type general"},
      {"duplicate", "t", {Column(" id", "Integer"), Column("id ", "Date")}, {}, W::ColumnCell, 1,
       TColumnCell::FieldName, "Duplicate column name \"id\" at row 1 and row 2"},
      {"blank index", "t", one, {byId, {" ", "id", "UNIQUE"}}, W::IndexCell, 1, TIndexCell::IndexName,
       "Please input Index Name, Row: 2"},
      {"index name with a blank", "t", one, {{"by id", "id", ""}}, W::IndexCell, 0, TIndexCell::IndexName,
       "Index Name can not contain char \"    \". Row: 1"},
      {"index without columns", "t", one, {{"by_id", " ", ""}}, W::IndexCell, 0, TIndexCell::Columns,
       "Please input Columns, Row: 1"},
      {"duplicate index", "t", one, {byId, byId}, W::IndexCell, 1, TIndexCell::IndexName,
       "Duplicate index name \"by_id\" at row 1 and row 2"},
      // Names differing only in letter case are two columns.
      {"case differs", "t", {Column("Id", "Integer"), Column("id", "Integer")}, {byId}, W::None, -1, -1, ""},
  };
  for (const Case& c : cases) {
    design.Columns = c.columns;
    design.Indexes = c.indexes;
    const TDesignProblem p = design.Validate(c.table);
    EXPECT_EQ(p.Where, c.where) << c.what;
    EXPECT_EQ(p.Row, c.row) << c.what;
    EXPECT_EQ(p.Cell, c.cell) << c.what;
    EXPECT_EQ(p.Message, c.message) << c.what;
    // MessageFirst is expected only for primary-key cell problems in the column grid.
    EXPECT_EQ(p.MessageFirst, c.cell == TColumnCell::PrimaryKey && c.where == W::ColumnCell) << c.what;
  }
}

TEST_F(DesignTest, TableDescriptionForTheCreator) {
  // Table name, field names, types, index names and index columns all carry blanks that the
  // description is expected to trim.
  design.Columns = {Column(" id ", " Integer ", true), Column("note", "Memo")};
  design.Columns[1].NotNull = true;
  design.Indexes = {{" by_note ", " note ", "UNIQUE"}, {"other", "id", ""}};
  const auto info = design.ReadTableInfo("", "  orders ");
  EXPECT_EQ(info->TableName, "orders");
  EXPECT_EQ(info->Columns, (std::vector<std::string>{"id", "note"}));
  EXPECT_EQ(info->DataTypes.Value("id"), "Integer");
  EXPECT_EQ(info->PrimaryKey.Value("id"), "-1");
  EXPECT_EQ(info->PrimaryKey.Value("note"), "0");
  EXPECT_EQ(info->NotNull.Value("note"), "-1");
  EXPECT_EQ(info->IndexColumns.Value("by_note"), "note");
  EXPECT_EQ(info->IndexTypes.Value("by_note"), "UNIQUE");
  // PrimaryKey and NotNull are written as "-1" or "0", and an empty index type becomes NON_UNIQUE.
  EXPECT_EQ(info->IndexTypes.Value("other"), "NON_UNIQUE");
  // What the creator makes of it: key columns and the single column of a
  // unique index not null, no statement for the index over the key.
  creator.SetTableInfo(info.get());
  creator.BuildSQL();
  // Every clause and statement ends in CRLF. The "other" index over the key column produces no
  // create-index statement.
  EXPECT_EQ(creator.SQLText(), "create table orders (\r\n[id] Integer not null ,\r\n[note] Memo not null ,\r\n"
                               "CONSTRAINT pk_orders PRIMARY KEY([id])\r\n)\r\n"
                               "create unique index by_note on orders ([note])\r\n");
}

}  // namespace
}  // namespace qv
