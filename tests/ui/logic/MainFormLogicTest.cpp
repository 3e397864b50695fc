// The main window's rules without a window: enabled states, captions, the tab
// closed and renamed, the tree's selection, the session kinds, the small
// dialogs' texts.
#include <gtest/gtest.h>

#include "../../TestHome.h"
#include "../../dbaccess/DbfFixture.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBAccessClassInit.h"
#include "ui/logic/DialogLogic.h"
#include "platform/Exception.h"
#include "ui/logic/MainFormLogic.h"

namespace qv {
namespace {

// Each action is checked logged off (false) and logged on (true). actLogon is the reverse of the
// export actions, actViewTableData is disabled both ways, and the help and information items stay
// enabled.
TEST(MainFormLogicTest, EnabledStatesBeforeAndAfterLogon) {
  struct Case {
    const char* name;
    bool before, after;
  };
  const Case cases[] = {
      {"actLogon", true, false},
      {"actLogoff", false, true},
      {"actTableToExcel", false, true},
      {"actQueryToExcel", false, true},
      {"actTablesToExcel", false, true},
      {"actSimilarTablesToExcel", false, true},
      {"actTableToExcelSession", false, true},
      {"actQueryToExcelSession", false, true},
      {"actTablesToExcelSession", false, true},
      {"actSimilarTablesToExcelSession", false, true},
      {"actQuery", false, true},
      {"actOpenSql", false, true},
      {"actCreateBatchFile", false, true},
      {"actExit", true, true},
      {"actViewTableData", false, false},
      {"actDatabaseInformation", true, true},
      {"actScheduledTasks", true, true},
      {"actContent", true, true},
      {"actShowLog", true, true},
      {"actOpenExceptionFile", true, true},
      {"actCheckUpdate", true, true},
      {"actAbout", true, true},
      {"btnExport", false, true},
      {"btnSessions", false, true},
      {"btnTaskList", false, true},
      {"mnuOpenSession", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MainActionEnabled(c.name, false), c.before) << c.name;
    EXPECT_EQ(MainActionEnabled(c.name, true), c.after) << c.name;
  }
  // A name the function does not know throws Exception rather than falling back to some state.
  EXPECT_THROW(MainActionEnabled("actNothing", true), Exception);
}

TEST(MainFormLogicTest, CaptionsOfBothStates) {
  // When logged off, the description argument has no effect on the caption.
  EXPECT_EQ(MainFormCaption(false, "ignored"), "Quorvane -- Not Logged On");
  EXPECT_EQ(MainFormCaption(true, "DBF: /data/sales"), "Quorvane -- DBF: /data/sales");
}

// Arguments are the removed tab's index and the count of tabs left after it; -1 means no tab is
// left to activate.
TEST(MainFormLogicTest, TabActivatedAfterClose) {
  struct Case {
    int removed, remaining, expected;
  };
  const Case cases[] = {
      {0, 2, 1},   // first of three: the new last tab
      {1, 2, 0},   // middle: the one before it
      {2, 2, 1},   // last: the one before it
      {0, 0, -1},  // the only tab: none
  };
  for (const auto& c : cases)
    EXPECT_EQ(PagerIndexAfterClose(c.removed, c.remaining), c.expected) << c.removed << "/" << c.remaining;
}

// Text that is only spaces is refused, while surrounding spaces around real text do not refuse a
// name.
TEST(MainFormLogicTest, RenameTakesOnlyTextThatIsNotBlank) {
  EXPECT_FALSE(TabRenameAccepted(""));
  EXPECT_FALSE(TabRenameAccepted("   "));
  EXPECT_TRUE(TabRenameAccepted("  Sales  "));
}

// Arguments are the node's level, its parent's text and its own text. A level-2 node under
// "Tables" fills both Table and Object; one under "Views" fills only Object; levels 0 and 1 fill
// neither.
TEST(MainFormLogicTest, TreeSelectionRules) {
  struct Case {
    int level;
    const char* parent;
    const char* text;
    const char* table;
    const char* object;
  };
  const Case cases[] = {
      {0, "", "sales", "", ""},
      {1, "sales", "Tables", "", ""},
      {2, "Tables", "CUSTOMER", "CUSTOMER", "CUSTOMER"},
      {2, "Views", "OPEN_ORDERS", "", "OPEN_ORDERS"},
  };
  for (const auto& c : cases) {
    const auto s = TreeSelection(c.level, c.parent, c.text);
    EXPECT_EQ(s.Table, c.table) << c.text;
    EXPECT_EQ(s.Object, c.object) << c.text;
  }
}

// Exactly four kinds, in this order. The last two share the source kind "TableSet" but differ in
// destination, "ExcelSet" versus "Excel".
TEST(MainFormLogicTest, SessionKindsSplitTheirTypeNames) {
  const std::pair<std::string, std::string> expected[] = {
      {"Table", "Excel"}, {"Query", "Excel"}, {"TableSet", "ExcelSet"}, {"TableSet", "Excel"}};
  const auto& kinds = SessionKinds();
  ASSERT_EQ(kinds.size(), 4u);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(ConvertKindsOf(kinds[i].TypeName), expected[i]) << kinds[i].TypeName;
    // The description is the filter part without any '|', and each filter must list "*." plus the
    // kind's DefaultExt.
    EXPECT_EQ(FilterDescription(kinds[i].Filter).find('|'), std::string::npos);
    EXPECT_NE(kinds[i].Filter.find("*." + kinds[i].DefaultExt), std::string::npos);
  }
  EXPECT_EQ(FilterDescription(kinds[0].Filter), "Export Table Session File (*.uld)");
}

TEST(MainFormLogicTest, DatabaseInformationNamesConnectedDatabasesOnly) {
  RegisterDBAccessClasses();
  qvtest::TempDir dir;
  // Gives the folder one table, A.DBF, with a 10-character NAME field and one row "x".
  qvtest::WriteDBase3(dir.File("A.DBF"), {{"NAME", 'C', 10, 0}}, {{"x"}});
  TDAConnection source;
  source.ProviderName = "DBF";
  source.Database = dir.Path().string();
  // Before Connect the text is empty. With a null target only the "[Source DB]" section appears,
  // and the text ends with an empty CRLF line.
  EXPECT_EQ(DBInfoText(&source, nullptr), "");
  source.Connect();
  const std::string text = DBInfoText(&source, nullptr);
  EXPECT_EQ(text.rfind("[Source DB]\r\nDB Type: DBF\r\nVersion: ", 0), 0u) << text;
  EXPECT_EQ(text.find("[Target DB]"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

TEST(MainFormLogicTest, HelpLinksComeFromConfig) {
  qvtest::TempDir dir;
  // A missing config file yields empty links rather than an error.
  EXPECT_EQ(ReadHelpLinks(dir.File("missing.ini")).Homepage, "");
  qvtest::WriteAll(dir.File("config.ini"), "[Help]\nHomepage=https://example.org/q\nSupportEmail=help@example.org\n");
  const auto links = ReadHelpLinks(dir.File("config.ini"));
  EXPECT_EQ(links.Homepage, "https://example.org/q");
  EXPECT_EQ(links.SupportEmail, "help@example.org");
  EXPECT_EQ(FormCreateErrorText(links.SupportEmail), "Form create error, please send mail to help@example.org!");
  // With no support address the text drops the mail request.
  EXPECT_EQ(FormCreateErrorText(""), "Form create error!");
}

TEST(MainFormLogicTest, ReportTextCarriesHeadlineMessageAndLog) {
  // Arguments are the exception message, the system info and the log. The report opens with the
  // "Memory Error" headline and leaves out the "Log:" section when the log is empty.
  const std::string text = ExceptionReportText("Access violation at 0", "Linux", "line 1\r\n");
  EXPECT_EQ(text.rfind("Memory Error\r\n", 0), 0u);
  EXPECT_NE(text.find("Exception: Access violation at 0"), std::string::npos);
  EXPECT_NE(text.find("System Info: Linux"), std::string::npos);
  EXPECT_NE(text.find("line 1"), std::string::npos);
  EXPECT_EQ(ExceptionReportText("m", "s", "").find("Log:"), std::string::npos);
}

}  // namespace
}  // namespace qv
