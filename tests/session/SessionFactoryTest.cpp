/*
 * Tests the session object factory: which file names count as session files, which kind each
 * extension maps to, and the recent-list key, filter and default extension of the four kinds. It
 * also checks the class names it looks up for source, destination, window, dialog and column-map
 * roles, with the exact error text when a lookup fails or the class is not registered. A subclass
 * adds one text-file source class to show that Csv and Tsv use the Txt row. The last test builds a
 * new session of each kind and checks its six models and how they are linked.
 */
#include <gtest/gtest.h>

#include "../support/ErrorOf.h"
#include "SessionTestSupport.h"
#include "session/ColumnMapController.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapColumnOptions.h"
#include "session/ItemMapOptions.h"
#include "session/LobConvertOptions.h"
#include "session/SourceSetOptions.h"

using namespace qv;
using qvtest::ErrorOf;
using qvtest::SessionFolder;

// IsSessionFile needs an exact lowercase extension on a non-empty name in the last path part. So
// ".uld", "uld", "E.ULD" and an extension on a directory ("dir.uld\file") are all rejected, while
// "dir.x/b.ulq" is accepted.
TEST(SessionFactory, SessionFilesAreKnownByExactExtension) {
  TMarrowbySessionObjectFactory factory;
  struct Case { const char* name; bool session; const char* kind; };
  const Case cases[] = {
      {"a.uld", true, "TableToExcel"},
      {"dir.x/b.ulq", true, "QueryToExcel"},
      {"c.uls", true, "TableSetToExcel"},
      {"d.ula", true, "TableSetToExcelSet"},
      {"E.ULD", false, "TableToExcel"},  // the kind lookup ignores case, the file test does not
      {"f.Ula", false, "TableSetToExcelSet"},
      {"g.txt", false, ""},
      {"uld", false, ""},
      {".uld", false, ""},
      {"C:\\dir.uld\\file", false, ""},
      {"C:\\dir\\file.uls", true, "TableSetToExcel"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(factory.IsSessionFile(c.name), c.session) << c.name;
    // The kind lookup ignores case, so "E.ULD" still maps to TableToExcel even though it is not
    // accepted as a session file.
    EXPECT_EQ(factory.KindOfExtension(SessionFileExtension(c.name)), c.kind) << c.name;
  }
}

// Each kind has its own recent-list key, file filter and default extension, but all four use the
// section "Unload".
TEST(SessionFactory, FileSettingsOfTheFourKinds) {
  TMarrowbySessionObjectFactory factory;
  struct Case { const char* kind; const char* mru; const char* filter; const char* ext; };
  const Case cases[] = {
      {"TableToExcel", "TableSessions", "Export From Table Session(*.uld)|*.uld", "uld"},
      {"QueryToExcel", "QuerySessions", "Export From Query Session(*.ulq)|*.ulq", "ulq"},
      {"TableSetToExcel", "SimilarTablesSessions", "Export Similar Tables Session(*.uls)|*.uls", "uls"},
      {"TableSetToExcelSet", "AllSessions", "Batch Unload Session(*.ula)|*.ula", "ula"},
  };
  for (const auto& c : cases) {
    TSessionFileSetting s;
    ASSERT_TRUE(factory.FindFileSetting(c.kind, s)) << c.kind;
    EXPECT_EQ(s.MruKey, c.mru);
    EXPECT_EQ(s.Filter, c.filter);
    EXPECT_EQ(s.DefaultExt, c.ext);
    EXPECT_EQ(s.Section, "Unload");
  }
  // A fresh factory has no forms registered.
  EXPECT_TRUE(factory.Forms().Empty());
}

TEST(SessionFactory, ClassLookupErrors) {
  TMarrowbySessionObjectFactory factory;
  // Role names are looked up per source type. "Query_Origin" resolves as Query, and the choice
  // role of Table maps to SchemaChoiceOptions.
  EXPECT_EQ(factory.SourceTypeClassName("Table", "SourceOptions"), "TableSourceOptions");
  EXPECT_EQ(factory.SourceTypeClassName("Query_Origin", "SourceController"), "QuerySourceController");
  EXPECT_EQ(factory.SourceTypeClassName("Table", "SourceSetChoiceOptions"), "SchemaChoiceOptions");
  EXPECT_EQ(factory.DestTypeClassName("Excel", "DestSetContainOptions"), "ExcelDestSetContainOptions");
  // There are two failure texts. "TryGetValue False" is for a role that is not known at all.
  // "Result Empty" is for a known role with no class for that type, such as Query's choice options
  // or Csv's destination options.
  EXPECT_EQ(ErrorOf([&] { factory.GetSourceTypeClass("Table", "NoSuchRole"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: "
            "Table/NoSuchRole");
  EXPECT_EQ(ErrorOf([&] { factory.GetSourceTypeClass("Query", "SourceSetChoiceOptions"); }),
            "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: "
            "Query/SourceSetChoiceOptions");
  EXPECT_EQ(ErrorOf([&] { factory.GetDestTypeClass("Excel", "NoSuchRole"); }),
            "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: "
            "Excel/NoSuchRole");
  EXPECT_EQ(ErrorOf([&] { factory.GetDestTypeClass("Csv", "DestOptions"); }),
            "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Csv/DestOptions");
}

namespace {
// A product with a text-file type, to see "Csv" and "Tsv" use the "Txt" row.
class TTxtSessionObjectFactory : public TMarrowbySessionObjectFactory {
 public:
  // The override is called from this constructor, because a virtual call made while the base
  // constructor runs could not reach it.
  TTxtSessionObjectFactory() { RegisterClasses(); }
  void RegisterClasses() override {
    TMarrowbySessionObjectFactory::RegisterClasses();
    // Only one row is added, under "Txt".
    AddSourceClass("SourceOptions", "Txt", "TxtSourceOptions");
  }
};
}  // namespace

// Csv, Tsv and Txt all resolve to TxtSourceOptions by name. Getting the class then fails, because
// the registry has no class under the qualified name "U<name>.T<name>".
TEST(SessionFactory, CsvAndTsvUseTheTxtClasses) {
  TTxtSessionObjectFactory factory;
  for (const char* type : {"Csv", "Tsv", "Txt"})
    EXPECT_EQ(factory.SourceTypeClassName(type, "SourceOptions"), "TxtSourceOptions") << type;
  // Created by name through the registry, which does not know it.
  EXPECT_EQ(ErrorOf([&] { factory.GetSourceTypeClass("Csv", "SourceOptions"); }),
            "Can not find class type: UTxtSourceOptions.TTxtSourceOptions");
}

// Window class names are chosen by role and shape: 1To1 for a single table, NTo1 for similar
// tables, NToN for a table set with a destination set.
TEST(SessionFactory, WindowClassesAreLookedUpByName) {
  TMarrowbySessionObjectFactory factory;
  const TConvertTypeOptions table("TableToExcel"), similar("TableSetToExcel"), all("TableSetToExcelSet");
  EXPECT_EQ(factory.WindowClassName("NewWizard", table), "T1To1Wizard");
  EXPECT_EQ(factory.WindowClassName("NewWizard", similar), "TNTo1Wizard");
  EXPECT_EQ(factory.WindowClassName("NewWizard", all), "TNToNWizard");
  EXPECT_EQ(factory.WindowClassName("NewSourceAreaUIPackage", table), "TShowDataSourceUIPackage");
  EXPECT_EQ(factory.WindowClassName("NewDestAreaUIPackage", similar), "TFileDestUIPackage");
  EXPECT_EQ(factory.WindowClassName("NewItemMapController", all), "TNToNItemMapController");
  EXPECT_EQ(factory.WindowClassName("NewUIPackage", all), "TBatchConvertUIPackage");
  // Creating a wizard or the executor goes through the class registry, which has none of these
  // classes here, so both throw with the qualified name.
  EXPECT_EQ(ErrorOf([&] { factory.NewWizard(table); }), "Can not find class type: U1To1Wizard.T1To1Wizard");
  EXPECT_EQ(ErrorOf([&] { factory.NewExecutor(); }),
            "Can not find class type: UConvertSessionExecutor.TConvertSessionExecutor");

  // Only a destination set: none of the three shapes.
  const TConvertTypeOptions odd("TableToExcelSet");
  // For "TableToExcelSet" the source area package and the source set options throw, with the
  // options' ToText in the message. The item map controller returns null instead of throwing.
  EXPECT_EQ(ErrorOf([&] { factory.NewSourceAreaUIPackage(odd); }),
            "TConvertSessionObjectFactory.NewSourceAreaUIPackage Error ConvertTypeOptions: " + odd.ToText());
  EXPECT_EQ(ErrorOf([&] { factory.NewSourceSetOptions(odd); }),
            "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + odd.ToText());
  EXPECT_EQ(factory.NewItemMapController(odd), nullptr);
}

// Dialog names depend on both item type and page type. Table and Query get different summary
// dialogs, and Table and TableSet different output dialogs.
TEST(SessionFactory, DialogFormsByItemAndPageType) {
  TMarrowbySessionObjectFactory factory;
  struct Case { const char* item; const char* page; const char* form; };
  const Case cases[] = {
      {"Table", "Source", "TOpenTableDlg"},       {"Query", "Source", "TOpenQueryDlg"},
      {"TableSet", "SourceSet", "TSelectSourceDBSchemaDlg"}, {"Excel", "Dest", "TSaveExcelDlg"},
      {"ExcelSet", "DestSet", "TSaveExcelSetEnhanceDlg"},    {"Table", "Summary", "TPreviewSummaryDlg"},
      {"Query", "Summary", "TSimpleSummaryDlg"},             {"TableSet", "Convert", "TOutputAllDlg"},
      {"Table", "Convert", "TOutputDlg"},
  };
  for (const auto& c : cases) EXPECT_EQ(factory.DialogClassName(c.item, c.page), c.form);
  // Query has no SourceSet dialog, so NewDialog throws naming both types.
  EXPECT_EQ(ErrorOf([&] { factory.NewDialog("Query", "SourceSet"); }), "Error ItemType/DlgType: Query/SourceSet");
}

// Column models exist only for the TableSet source and the ExcelSet destination. Other types throw
// with the product factory's class name in the message.
TEST(SessionFactory, ItemMapColumnModelsOnlyForTableAndExcelSets) {
  TMarrowbySessionObjectFactory factory;
  EXPECT_NE(dynamic_cast<TTableItemMapSourceColumnOptions*>(factory.NewItemMapSourceColumnOptions("TableSet").get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TFileItemMapDestColumnOptions*>(factory.NewItemMapDestColumnOptions("ExcelSet").get()),
            nullptr);
  EXPECT_EQ(ErrorOf([&] { factory.NewItemMapSourceColumnOptions("Table"); }),
            "TMarrowbySessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: Table");
  EXPECT_EQ(ErrorOf([&] { factory.NewItemMapDestColumnOptions("Excel"); }),
            "TMarrowbySessionObjectFactory.NewItemMapDestColumnOptions Error DestType: Excel");
  EXPECT_EQ(ErrorOf([&] { factory.NewItemMapSourceColumnController("Query"); }),
            "TMarrowbySessionObjectFactory.NewItemMapSourceColumnController Error SourceType: Query");
  // The field map controller for a single table-to-workbook session is a file column map
  // controller.
  EXPECT_NE(dynamic_cast<TFileColumnMapController*>(factory.NewFieldMapController(TConvertTypeOptions("TableToExcel")).get()),
            nullptr);
  EXPECT_NE(factory.NewLobConvertOptions(), nullptr);
  EXPECT_TRUE(factory.Capability());
}

// Every kind gets six models in a fixed order: type, source set, destination set, item map, row
// selection, misc.
TEST_F(SessionFolder, NewSessionBuildsTheModelsOfItsShape) {
  struct Case { const char* kind; const char* source; const char* dest; const char* map; const char* ext; };
  const Case cases[] = {
      {"TableToExcel", "T1ItemSourceSetOptions", "T1ItemDestSetOptions", "T1To1ItemMapOptions", "uld"},
      {"QueryToExcel", "T1ItemSourceSetOptions", "T1ItemDestSetOptions", "T1To1ItemMapOptions", "ulq"},
      {"TableSetToExcel", "TNItemSourceSetOptions", "T1ItemDestSetOptions", "TNTo1ItemMapOptions", "uls"},
      {"TableSetToExcelSet", "TNItemSourceSetOptions", "TNItemDestSetOptions", "TNToNItemMapOptions", "ula"},
  };
  for (const auto& c : cases) {
    auto session = NewSession(c.kind);
    ASSERT_EQ(session->Models().size(), 6u);
    const std::vector<std::string> classes = {"TConvertTypeOptions", c.source, c.dest, c.map,
                                              "TConvertRowsSelectOptions", "TConvertMiscOptions"};
    for (std::size_t i = 0; i < classes.size(); ++i) EXPECT_EQ(session->Models()[i]->ClassName(), classes[i]);
    EXPECT_EQ(session->ConvertType->ConvertType, c.kind);
    EXPECT_EQ(session->DefaultExt, c.ext);
    EXPECT_EQ(session->Section, "Unload");
    // The item map holds the same source set and destination set objects as the session, compared
    // by pointer.
    EXPECT_EQ(session->ItemMap->SourceSet, session->SourceSet);
    EXPECT_EQ(session->ItemMap->DestSet, session->DestSet);
    EXPECT_EQ(session->DestSet->DestOptions->ClassName(), "TFileDestOptions");
    // A new wizard session has no destination yet: nothing to ask about on close.
    EXPECT_TRUE(session->IsEmpty()) << c.kind;
    // A new session is already reported as changed, although it is empty.
    EXPECT_TRUE(session->IsChanged());
    EXPECT_EQ(session->Clone()->ClassName(), "TConvertSession");
  }
}
