/*
 * Tests how a session's item map turns an item index into a configured conversion. ConfigOne(i)
 * picks the i-th included item, points the source at its table, and sets the destination's
 * columns, sheet, target and first/last flags. All three map shapes are covered: one-to-one with a
 * single item, N-to-1 where many tables share one destination, and N-to-N where each table has its
 * own item that can be excluded, renamed or refused. The file also checks map comparison, the
 * older keys for the item list, the logging of every model, and what happens when a destination
 * name cannot be made.
 */
#include <gtest/gtest.h>

#include "../support/ErrorOf.h"
#include "SessionTestSupport.h"
#include "base/Log.h"
#include "session/DestSetContainOptions.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/ItemMapColumnOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"

using namespace qv;
using qvtest::ErrorOf;
using qvtest::SessionFolder;
using Names = std::vector<std::string>;

namespace {

// Reaches the chosen item list through the N-item source set, so it only works on sessions built
// with that set.
TSchemaChoiceOptions& ChoiceOf(TConvertSession& s) {
  return dynamic_cast<TSchemaChoiceOptions&>(*dynamic_cast<TNItemSourceSetOptions&>(*s.SourceSet).Choice);
}

std::string TableOf(TConvertSession& s) {
  return dynamic_cast<TTableSourceOptions&>(*s.SourceSet->SourceOptions).Table->TableName;
}

// "(first)", "(none)" or "(last)" for the destination's flags.
std::string Flags(const TDestOptions& d) {
  // Appending is checked first, so a destination that is not appending reports that whatever its
  // flags say. Otherwise, both flags set give "(first, last)".
  if (!d.Appending) return "(not appending)";
  if (d.FirstItem && d.LastItem) return "(first, last)";
  return d.FirstItem ? "(first)" : d.LastItem ? "(last)" : "(none)";
}

}  // namespace

TEST_F(SessionFolder, OneToOneHasOneItemAndFillsTheSessionItem) {
  auto s = NewSession("TableToExcel");
  dynamic_cast<TTableSourceOptions&>(*s->SourceSet->SourceOptions).Table->TableName = "customers";
  EXPECT_EQ(s->ItemCount(), 1);
  // ConfigOne fills Item with the sets' own models, as the pointer checks show.
  s->ConfigOne(0);
  EXPECT_FALSE(s->Item->MultiItem);
  EXPECT_EQ(s->Item->SourceOptions, s->SourceSet->SourceOptions.get());
  EXPECT_EQ(s->Item->DestOptions, s->DestSet->DestOptions.get());
  EXPECT_EQ(s->Item->RowsSelect, s->RowsSelect);
  EXPECT_EQ(s->Item->Misc, s->Misc);
  EXPECT_NE(s->Item->BadFileCreator, nullptr);
  EXPECT_TRUE(s->ShouldConvert());
  std::string name;
  s->SourceItemName(name);
  EXPECT_EQ(name, "customers");
}

TEST_F(SessionFolder, ConfigOneLogsEveryModel) {
  auto s = NewSession("TableToExcel");
  TMemoryLogAppender log;
  TLog::Global().AddAppender(&log);
  s->ConfigOne(0);
  TLog::Global().RemoveAppender(&log);
  std::vector<std::string> expected;
  // Gathers each model's Describe text in the order Models() returns them.
  for (const auto& model : s->Models()) {
    std::string text;
    model->Describe(text);
    expected.push_back(text);
  }
  const std::string all = log.Text();
  std::size_t at = 0;
  for (const auto& text : expected) {
    // Each search starts from the last match, so texts logged out of model order make the test
    // fail.
    at = all.find(text, at);
    EXPECT_NE(at, std::string::npos) << text;  // in model order
  }
  // The map itself is logged at debug level with its class name.
  EXPECT_NE(all.find("[debug]\tDataConvertModel class T1To1ItemMapOptions"), std::string::npos);
}

TEST_F(SessionFolder, NTo1MarksTheFirstAndTheLastTable) {
  auto s = NewSession("TableSetToExcel");
  ChoiceOf(*s).ItemsModel->SelectedItems = {"customers", "orders", "notes"};
  ASSERT_EQ(s->ItemCount(), 3);
  // With three tables, the first is marked first, the last is marked last, and the middle one
  // neither.
  const char* expected[] = {"(first)", "(none)", "(last)"};
  const char* tables[] = {"customers", "orders", "notes"};
  for (int i = 0; i < 3; ++i) {
    s->ConfigOne(i);
    EXPECT_EQ(Flags(*s->DestSet->DestOptions), expected[i]) << i;
    EXPECT_EQ(TableOf(*s), tables[i]);
    EXPECT_TRUE(s->Item->MultiItem);
  }
  // One table alone is both.
  ChoiceOf(*s).ItemsModel->SelectedItems = {"orders"};
  // With a single table, the one item is both first and last, and MultiItem turns false.
  s->ConfigOne(0);
  EXPECT_EQ(Flags(*s->DestSet->DestOptions), "(first, last)");
  EXPECT_FALSE(s->Item->MultiItem);
}

TEST_F(SessionFolder, NToNGivesEachTableItsOwnSheetAndColumns) {
  const std::string file = File("all.ula",
                                "[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\n"
                                "DestType=ExcelSet\r\nSelectedItems=customers,orders,notes\r\n"
                                "DestFolder=" + dir.Path().string() + "\r\nFileType=Xlsx (Excel 2007)\r\n");
  auto s = Load(file);
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMap);
  ASSERT_EQ(map.Items.size(), 3u);
  // Excluding orders leaves two items, so indexes 0 and 1 now mean customers and notes.
  map.Items[1]->Include = false;  // orders stays out
  ASSERT_EQ(s->ItemCount(), 2);

  struct Case { const char* table; Names columns; };
  const Case cases[] = {{"customers", {"ID", "NAME", "CITY"}}, {"notes", {"TXT"}}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].table);
    s->ConfigOne(i);
    EXPECT_EQ(TableOf(*s), cases[i].table);
    // Each table gets its own columns, a sheet named after it, and a workbook path ending in its
    // name plus .xlsx.
    auto& dest = dynamic_cast<TFileDestOptions&>(*s->DestSet->DestOptions);
    EXPECT_EQ(dest.DestColumnNames, cases[i].columns);
    EXPECT_EQ(dynamic_cast<TExcelExportOptions&>(*dest.Export).SheetName, cases[i].table);
    const std::string& target = dest.DestFile->DestFile;
    const std::string tail = std::string(cases[i].table) + ".xlsx";
    ASSERT_GE(target.size(), tail.size());
    EXPECT_EQ(target.substr(target.size() - tail.size()), tail);
  }
  // Index 2 has no included item, so ConfigOne throws. GetOriginIndex(1) maps the second included
  // item back to position 2 in Items, past the excluded one.
  EXPECT_EQ(ErrorOf([&] { s->ConfigOne(2); }), "TNToNItemMapOptions.GetOriginIndex(2)");
  EXPECT_EQ(map.GetOriginIndex(1), 2);

  // An item that is no longer among the chosen tables is refused, not
  // converted from whatever table the source pointed at.
  map.Items[0]->SourceName = "gone";
  // The message names the source that could not be found.
  EXPECT_EQ(ErrorOf([&] { s->ConfigOne(0); }), "TNToNItemMapOptions.ConfigOne item not found: gone");
}

TEST_F(SessionFolder, NToNMapsCompareTheirItems) {
  auto a = NewSession("TableSetToExcelSet");
  auto b = NewSession("TableSetToExcelSet");
  auto& ma = dynamic_cast<TNToNItemMapOptions&>(*a->ItemMap);
  auto& mb = dynamic_cast<TNToNItemMapOptions&>(*b->ItemMap);
  // Two fresh maps compare equal, and still do after the same item names are set on both.
  EXPECT_TRUE(ma.SameAs(mb));
  ma.SourceColumns().SetItemNames({"customers", "orders"});
  mb.SourceColumns().SetItemNames({"customers", "orders"});
  EXPECT_TRUE(ma.SameAs(mb));
  EXPECT_EQ(ma.SourceColumns().SourceNames(), (Names{"customers", "orders"}));
  // Changing either Include or DestName on one item is enough to make the maps differ.
  mb.Items[1]->Include = false;
  EXPECT_FALSE(ma.SameAs(mb));
  mb.Items[1]->Include = true;
  mb.Items[1]->DestName = "other";
  EXPECT_FALSE(ma.SameAs(mb));
  // The other two shapes store nothing and compare equal within their class.
  EXPECT_TRUE(T1To1ItemMapOptions().SameAs(T1To1ItemMapOptions()));
  EXPECT_TRUE(TNTo1ItemMapOptions().SameAs(TNTo1ItemMapOptions()));
  // An N-to-1 map and a one-to-one map do not compare equal.
  EXPECT_FALSE(TNTo1ItemMapOptions().SameAs(T1To1ItemMapOptions()));
}

TEST_F(SessionFolder, ItemListFallsBackToOlderKeys) {
  struct Case { const char* text; Names items; };
  // SelectedItems wins over SelectedTables, which wins over Tables. Quoted names lose their
  // quotes, and with none of the three keys the list is empty.
  const Case cases[] = {
      {"SelectedItems=orders,notes\r\nSelectedTables=customers\r\nTables=x", {"orders", "notes"}},
      {"SelectedTables=customers,\"my table\"\r\nTables=x", {"customers", "my table"}},
      {"Tables=notes", {"notes"}},
      {"Other=1", {}},
  };
  for (const auto& c : cases) {
    const std::string file = File("items.ula", std::string("[Unload]\r\n") + c.text + "\r\n");
    TTableItemMapSourceColumnOptions source;
    TItemMapItems items;
    // SetItems hands the source columns a list to load into before LoadFromFile runs.
    source.SetItems(&items);
    source.LoadFromFile(file, "Unload");
    EXPECT_EQ(source.SourceNames(), c.items) << c.text;
  }
}

namespace {
// Names every item "To Be Created" and fails to rename, as a database
// destination could; records what it was asked.
class TProbeDestColumns : public TItemMapDestColumnOptions {
 public:
  // Returns "to be created" for every item, which the map replaces with the source name before
  // asking DestName.
  void DestItemName(int, std::string& text) override { text = "to be created"; }
  // Records the name it was asked for, then throws, as a destination that cannot name an item
  // would.
  void DestName(const std::string& name, std::string&) override {
    Asked.push_back(name);
    throw Exception("cannot name " + name);
  }
  // Records each source name that was prepared.
  void PrepareItem(const std::string& sourceName) override { Prepared.push_back(sourceName); }
  Names Asked;
  Names Prepared;
};
}  // namespace

TEST_F(SessionFolder, NToNItemGoesOnWhenItsDestinationCannotBeNamed) {
  auto s = NewSession("TableSetToExcelSet");
  ChoiceOf(*s).ItemsModel->SelectedItems = {"customers", "orders"};
  auto probe = std::make_unique<TProbeDestColumns>();
  TProbeDestColumns& dest = *probe;
  // The map is built by hand around the probe and tied to the session's source and destination
  // sets, so ConfigOne acts on them.
  TNToNItemMapOptions map(std::make_unique<TTableItemMapSourceColumnOptions>(), std::move(probe));
  map.SetSourceSet(s->SourceSet);
  map.SetDestSet(s->DestSet);
  map.SourceColumns().SetItemNames({"customers", "orders"});
  TMemoryLogAppender log;
  TLog::Global().AddAppender(&log);
  // ConfigOne(1) picks orders. The naming error is logged at error level, and the item is still
  // configured.
  map.ConfigOne(1);
  TLog::Global().RemoveAppender(&log);
  EXPECT_EQ(dest.Asked, (Names{"orders"}));  // "To Be Created" became the table's own name
  EXPECT_EQ(dest.Prepared, (Names{"orders"}));
  EXPECT_NE(log.Text().find("[error]\tTNToNItemMapOptions.ConfigOne cannot name orders"), std::string::npos);
  auto& fileDest = dynamic_cast<TFileDestOptions&>(*s->DestSet->DestOptions);
  // Both the sheet and the source table end up with the table's own name.
  EXPECT_EQ(dynamic_cast<TExcelExportOptions&>(*fileDest.Export).SheetName, "orders");
  EXPECT_EQ(TableOf(*s), "orders");
}

TEST_F(SessionFolder, NToNWithTheColumnMapOnKeepsTheStoredColumns) {
  auto s = NewSession("TableSetToExcelSet");
  ChoiceOf(*s).ItemsModel->SelectedItems = {"customers", "notes"};
  auto& map = dynamic_cast<TNToNItemMapOptions&>(*s->ItemMap);
  map.SourceColumns().SetItemNames({"customers", "notes"});
  // With MapColumns on, ConfigOne leaves the destination's stored columns as they are. With it
  // off, they are replaced by the source table's columns, and notes has only TXT.
  s->SourceSet->SourceOptions->MapColumns = true;
  s->DestSet->DestOptions->AddColumn("First", "", "", false);
  s->ConfigOne(1);
  EXPECT_EQ(s->DestSet->DestOptions->DestColumnNames, (Names{"First"}));
  s->SourceSet->SourceOptions->MapColumns = false;
  s->ConfigOne(1);
  EXPECT_EQ(s->DestSet->DestOptions->DestColumnNames, (Names{"TXT"}));
}
