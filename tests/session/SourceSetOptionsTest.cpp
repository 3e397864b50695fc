// Source sets and the schema choice over a DBF folder written in the test.
#include <gtest/gtest.h>

#include "S1Fixture.h"
#include "dbaccess/DBReader.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"

using namespace qv;
using Names = std::vector<std::string>;

namespace {

// Builds an N-item set called Table with a fresh schema choice and a table-source template.
// setType decides whether it acts as N-to-N or N-to-1.
struct SourceSets : qvtest::SourceDatabase {
  std::unique_ptr<TNItemSourceSetOptions> NewSet(const std::string& setType) {
    return std::make_unique<TNItemSourceSetOptions>("Table", setType, std::make_unique<TSchemaChoiceOptions>(),
                                                    std::make_unique<TTableSourceOptions>());
  }
  // Throws std::bad_cast if the set's template is not a table source.
  TTableSourceOptions& Source(TSourceSetOptions& set) { return dynamic_cast<TTableSourceOptions&>(*set.SourceOptions); }
};

// A one-item set writes only its source's keys, with no schema choice and no SelectedItems.
// Loading samples the table, so column names are there without a separate ReadSample call.
TEST_F(SourceSets, OneItemSetStoresOnlyItsSourceAndSamplesAfterLoading) {
  T1ItemSourceSetOptions set("Table", std::make_unique<TTableSourceOptions>());
  Source(set).SetItemName("orders");
  const std::string f = dir.File("one.uld");
  set.SaveToFile(f, "Unload");
  EXPECT_EQ(qvtest::ReadAll(f),
            "[Unload]\r\nColumns=\r\nSelectedColumnNames=\r\nMapColumns=0\r\nSourceSchema=\r\nShowViews=0\r\nSourceTable=orders\r\n");
  T1ItemSourceSetOptions back("Table", std::make_unique<TTableSourceOptions>());
  back.LoadFromFile(f, "Unload");
  EXPECT_EQ(back.SourceOptions->OriginColumnNames, (Names{"NO", "AMOUNT"}));
  EXPECT_TRUE(back.SameAs(set));
  EXPECT_EQ(back.ItemCount(), 1);
  std::string d;
  back.Description(d);
  EXPECT_EQ(d, "DB: " + dir.Path().string() + ", Table: orders");
}

// The set passes its type down to the template. With no schema and no items, the description falls
// back to the database path.
TEST_F(SourceSets, SetTypeIsCopiedIntoTheSource) {
  auto set = NewSet("SetTypeNTo1");
  EXPECT_EQ(set->SourceOptions->SetType, "SetTypeNTo1");
  EXPECT_FALSE(set->IsNToN());
  EXPECT_EQ(set->ItemCount(), 0);
  std::string d;
  set->Description(d);
  EXPECT_EQ(d, dir.Path().string());  // no schema: the database name
}

// For N-to-N, Columns and SelectedColumnNames count only when MapColumns is in the file. Without
// it the template keeps an empty selection and false; with MapColumns=1, Columns=2 loads as {"1"}.
TEST_F(SourceSets, NToNWithoutMapColumnsKeyKeepsTheTemplateDefaults) {
  struct Case {
    const char* text;
    Names columns;
    bool mapColumns;
  } cases[] = {
      {"[Unload]\r\nSelectedItems=customers,orders\r\nColumns=2\r\nSelectedColumnNames=NAME\r\n", {}, false},
      {"[Unload]\r\nSelectedItems=customers,orders\r\nColumns=2\r\nSelectedColumnNames=NAME\r\nMapColumns=1\r\n", {"1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto set = NewSet("SetTypeNToN");
    set->LoadFromFile(Session(c.text), "Unload");
    EXPECT_EQ(set->ItemCount(), 2);
    EXPECT_EQ(set->SourceOptions->SelectedColumns, c.columns);
    EXPECT_EQ(set->SourceOptions->MapColumns, c.mapColumns);
    // Pointed at the first item and sampled.
    EXPECT_EQ(Source(*set).Table->TableName, "customers");
    EXPECT_EQ(set->SourceOptions->OriginColumnNames, (Names{"ID", "NAME", "CITY"}));
  }
  // N-to-1 always loads the template.
  auto set = NewSet("SetTypeNTo1");
  // N-to-1 reads Columns with no MapColumns key, so "2" becomes {"1"}.
  set->LoadFromFile(Session("[Unload]\r\nSelectedItems=customers\r\nColumns=2\r\n"), "Unload");
  EXPECT_EQ(set->SourceOptions->SelectedColumns, (Names{"1"}));
}

// With no items chosen there is nothing to sample, but the column keys still load: Columns=1
// becomes {"0"}.
TEST_F(SourceSets, NothingChosenLoadsWithoutSampling) {
  auto set = NewSet("SetTypeNTo1");
  set->LoadFromFile(Session("[Unload]\r\nSelectedItems=\r\nColumns=1\r\n"), "Unload");
  EXPECT_EQ(set->ItemCount(), 0);
  EXPECT_TRUE(set->SourceOptions->OriginColumnNames.empty());
  EXPECT_EQ(set->SourceOptions->SelectedColumns, (Names{"0"}));
}

// ConfigOne(i) points the template at the i-th chosen item, sets both source and destination item
// names, and samples it.
TEST_F(SourceSets, ConfigOnePointsAtEachTable) {
  auto set = NewSet("SetTypeNToN");
  auto& choice = dynamic_cast<TSchemaChoiceOptions&>(*set->Choice);
  choice.ItemsModel->SelectedItems = {"customers", "orders"};
  set->SourceOptions->AddSelection(0, "ID");
  set->ConfigOne(1);
  // N-to-N without MapColumns: the table converts all of its own columns.
  EXPECT_TRUE(set->SourceOptions->SelectedColumns.empty());
  EXPECT_EQ(set->SourceOptions->ItemName, "orders");
  EXPECT_EQ(set->SourceOptions->DestItemName, "orders");
  EXPECT_EQ(set->SourceOptions->OriginColumnNames, (Names{"NO", "AMOUNT"}));
  // The cleared selection still yields an explicit column list built from the sampled names.
  set->SourceOptions->PrepareConvert();
  EXPECT_EQ(dynamic_cast<TDBReader&>(*set->SourceOptions->Reader).Sql, "select [NO],[AMOUNT] from [orders]");

  // With MapColumns the selection carries over by name to each table. An index past the two chosen
  // items throws.
  set->SourceOptions->MapColumns = true;
  set->SourceOptions->ClearSelection();
  set->SourceOptions->AddSelection(1, "NAME");
  set->ConfigOne(0);
  EXPECT_EQ(set->SourceOptions->SelectedColumnNames, (Names{"NAME"}));
  EXPECT_EQ(set->SourceOptions->ItemName, "customers");
  EXPECT_THROW(set->ConfigOne(2), Exception);
}

// Names holding a space or comma are quoted when saved. The choice's keys come before the
// template's keys.
TEST_F(SourceSets, SavesChoiceThenTemplateAndCompares) {
  auto set = NewSet("SetTypeNTo1");
  auto& choice = dynamic_cast<TSchemaChoiceOptions&>(*set->Choice);
  choice.ItemsModel->SelectedItems = {"customers", "my table", "a,b"};
  const std::string f = dir.File("n.uls");
  set->SaveToFile(f, "Unload");
  EXPECT_EQ(qvtest::ReadAll(f),
            "[Unload]\r\nSourceSchema=\r\nShowViews=0\r\nSelectedItems=customers,\"my table\",\"a,b\"\r\nColumns=\r\n"
            "SelectedColumnNames=\r\nMapColumns=0\r\nSourceTable=\r\n");  // a key written twice keeps one line
  auto back = NewSet("SetTypeNTo1");
  back->LoadFromFile(f, "Unload");
  // The list reads back with quotes removed and embedded commas kept.
  EXPECT_EQ(dynamic_cast<TSchemaChoiceOptions&>(*back->Choice).Items(), (Names{"customers", "my table", "a,b"}));
  // Loading points the template at the first table, so a loaded set equals another loaded copy.
  EXPECT_FALSE(back->SameAs(*set));
  auto again = NewSet("SetTypeNTo1");
  again->LoadFromFile(f, "Unload");
  EXPECT_TRUE(back->SameAs(*again));
  dynamic_cast<TSchemaChoiceOptions&>(*again->Choice).ItemsModel->SelectedItems.pop_back();
  EXPECT_FALSE(back->SameAs(*again));
  // Item lookup ignores case and returns -1 for an absent name.
  EXPECT_EQ(back->Choice->IndexOfItem("MY TABLE"), 1);
  EXPECT_EQ(back->Choice->IndexOfItem("nothing"), -1);
}

// SelectedItems wins over Tables; blanks around items are trimmed and a doubled quote inside
// quotes becomes one quote. Tables splits on commas and spaces and wins over Collections. In
// TableMaps each |-separated entry is flag#name and is kept only for True or 1, so x, with no #,
// is dropped.
TEST(SourceItemsOptions, SelectedItemsAndLegacyKeys) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.ula");
  struct Case {
    const char* text;
    Names items;
  } cases[] = {
      {"[Unload]\r\nSelectedItems=a, \"b c\" ,\"q\"\"x\",d\r\nTables=z\r\n", {"a", "b c", "q\"x", "d"}},
      {"[Unload]\r\nTables=t1,t2 t3\r\nCollections=c\r\n", {"t1", "t2", "t3"}},
      {"[Unload]\r\nCollections=c1,c2\r\n", {"c1", "c2"}},
      {"[Unload]\r\nTableMaps=True#a|False#b|1#c d|x\r\n", {"a", "c d"}},
      {"[Unload]\r\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    qvtest::WriteAll(f, c.text);
    TSourceItemsOptions items;
    items.LoadFromFile(f, "Unload");
    EXPECT_EQ(items.SelectedItems, c.items);
  }
}

// Covers an empty list, empty names and names holding spaces, commas or quotes, each of which must
// survive writing and parsing.
TEST(SourceItemsOptions, DelimitedTextRoundTrips) {
  const Names cases[] = {{}, {"a"}, {"a b", "c,d", "e\"f", ""}, {"x", "", "y"}};
  for (const auto& items : cases) {
    SCOPED_TRACE(CommaDelimitedText(items));
    EXPECT_EQ(ParseCommaDelimitedText(CommaDelimitedText(items)), items);
  }
}

}  // namespace
