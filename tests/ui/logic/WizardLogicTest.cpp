// The wizards' rules without a window: steps per shape, the save dialog's
// completion of a typed name, the sample grid's sizes and the table list's
// chosen names.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../TestHome.h"
#include "session/ConvertTypeOptions.h"
#include "ui/logic/WizardLogic.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(WizardLogicTest, ShapeAndStepsOfTheFourExports) {
  struct Case {
    const char* kind;
    TWizardShape shape;
    std::vector<std::string> captions;
  };
  // The two single-source kinds are OneToOne, and the two set kinds are NToOne and NToN; only NToN
  // adds a Map step.
  const Case cases[] = {
      {"TableToExcel", TWizardShape::OneToOne, {"Source", "Target", "Summary", "Convert"}},
      {"QueryToExcel", TWizardShape::OneToOne, {"Source", "Target", "Summary", "Convert"}},
      {"TableSetToExcel", TWizardShape::NToOne, {"Open Source", "Target", "Summary", "Convert"}},
      {"TableSetToExcelSet", TWizardShape::NToN, {"Open Source", "Target", "Map", "Summary", "Convert"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TConvertTypeOptions type(c.kind);
    EXPECT_EQ(WizardShapeOf(type), c.shape);
    std::vector<std::string> captions;
    // Each step is a caption and a longer title, and only the captions are compared here.
    for (const auto& s : WizardSteps(c.shape)) captions.push_back(s.first);
    EXPECT_EQ(captions, c.captions);
  }
  EXPECT_EQ(WizardSteps(TWizardShape::NToN)[1].second, "Set Target Set");
  EXPECT_EQ(WizardSteps(TWizardShape::OneToOne)[0].second, "Open Source");
  // PageBefore gives the previous index, or -1 before the first page.
  EXPECT_EQ(PageBefore(0), -1);
  EXPECT_EQ(PageBefore(3), 2);
}

TEST(WizardLogicTest, TypedSessionNamesAreCompleted) {
  qvtest::TempDir docs, other;
  const std::string quorvane = (fs::path(docs.Path()) / "Quorvane").string();
  struct Case {
    std::string typed;
    bool ok;
    std::string file;  // expected completed name
  };
  const std::string abs = (other.Path() / "kept.name.uld").string();
  // Typed names are trimmed. A bare name goes into Quorvane under the documents folder, with
  // blanks turned into underscores and the extension added when none is given. A full path keeps
  // its blanks and any extension already there. A folder that does not exist fails but still
  // reports the completed name.
  const Case cases[] = {
      {"   ", false, ""},
      {"my table export", true, quorvane + "/my_table_export.uld"},
      {"  spaced.ulq  ", true, quorvane + "/spaced.ulq"},
      {(other.Path() / "with blank").string(), true, (other.Path() / "with blank.uld").string()},
      {abs, true, abs},
      {(other.Path() / "no-such-dir" / "x").string(), false, (other.Path() / "no-such-dir" / "x.uld").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The ok cases must leave no file behind, so any trial creation done by the check is undone.
    const auto r = CheckSessionFileName(c.typed, "uld", docs.Path().string());
    EXPECT_EQ(r.Ok, c.ok);
    EXPECT_EQ(r.FileName, c.file);
    if (c.ok) {
      EXPECT_FALSE(fs::exists(r.FileName)) << "the test create leaves nothing behind";
    }
  }
  EXPECT_EQ(CheckSessionFileName("", "uld", docs.Path().string()).Message, "Please choose/enter Sessoin file.");
  const auto bad = CheckSessionFileName((other.Path() / "no-such-dir" / "x").string(), "uld", docs.Path().string());
  // The message starts with the completed name in quotes and ends by asking for another file. The
  // reason between them is not compared.
  EXPECT_EQ(bad.Message.rfind("Can not create Session file \"" + bad.FileName + "\": ", 0), 0u) << bad.Message;
  EXPECT_NE(bad.Message.find(", please select another file."), std::string::npos);
  // An existing file is accepted as it is (the save keeps a ".bak").
  qvtest::WriteAll(abs, "[Unload]\n");
  // An existing file is accepted and left in place.
  EXPECT_TRUE(CheckSessionFileName(abs, "uld", docs.Path().string()).Ok);
  EXPECT_TRUE(fs::exists(abs));
}

TEST(WizardLogicTest, Messages) {
  // The CRLF in the summary becomes two blanks in the caption.
  EXPECT_EQ(SaveSessionCaption("From : a\r\nTo : b"), "Save Session (From : a  To : b)");
  EXPECT_EQ(TableMissingText("gone"), "Source DB Table: \"gone\" not exists.");
  EXPECT_EQ(SchemaMissingText("s"), "Source DB Schema: \"s\" not exists.");
}

TEST(WizardLogicTest, SampleGridSizes) {
  // The grid always has one more column than names and one more row than data rows, so empty input
  // gives 2 by 2.
  const auto empty = SampleGridLayout({}, {}, 8, 64);
  EXPECT_EQ(empty.ColCount, 2);
  EXPECT_EQ(empty.RowCount, 2);
  // Names give the first widths; a longer value widens up to past 200 once,
  // and a column already past 200 is set to exactly 200.
  const auto g = SampleGridLayout({"ID", "NAME"}, {{"1", std::string(30, 'x')}, {"22", std::string(40, 'y')}}, 8, 64);
  EXPECT_EQ(g.ColCount, 3);
  EXPECT_EQ(g.RowCount, 3);
  EXPECT_EQ(g.Widths[1], 16);
  EXPECT_EQ(g.Widths[2], 200);
}

TEST(WizardLogicTest, ChosenTablesIgnoreCaseAndKeepGridOrder) {
  const std::vector<std::string> names = {"CUSTOMER", "ORDERS", "STOCK"};
  // Matching ignores case, and the result follows the grid's order, not the order of the chosen
  // list; an unknown name gives -1.
  EXPECT_EQ(IncludedRows(names, {"stock", "customer"}), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(ChosenNames(names, {true, false, true}), (std::vector<std::string>{"CUSTOMER", "STOCK"}));
  EXPECT_EQ(IndexOfName(names, "orders"), 1);
  EXPECT_EQ(IndexOfName(names, "gone"), -1);
}

}  // namespace
}  // namespace qv
