/*
 * Holds the main window's fixed tables of actions and session kinds, and the small rules around
 * them. MainActionEnabled looks a name up in MainFormActions, so that table alone decides the
 * enabled state. The other functions compute the caption, the tab after a close, the rename check,
 * the tree selection and the session filters.
 */
#include "ui/logic/MainFormLogic.h"

#include "base/AppSettings.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

const std::vector<TMainActionInfo>& MainFormActions() {
  // Built once, on the first call. Each entry holds the name, the caption, NeedsLogon and
  // NeverEnabled, kept in menu order.
  static const std::vector<TMainActionInfo> actions = {
      {"actLogon", "Logon", false, false},
      {"actLogoff", "Logoff", true, false},
      {"actTableToExcel", "Export Table To Excel", true, false},
      {"actQueryToExcel", "Export Query To Excel", true, false},
      {"actTablesToExcel", "Export Tables To Excel", true, false},
      {"actSimilarTablesToExcel", "Export Similar Tables To 1 Sheet", true, false},
      {"actTableToExcelSession", "Export Table To Excel Session", true, false},
      {"actQueryToExcelSession", "Export Query To Excel Session", true, false},
      {"actTablesToExcelSession", "Export Tables To Excel Session", true, false},
      {"actSimilarTablesToExcelSession", "Export Similar Tables To 1 Sheet Session", true, false},
      {"actQuery", "Sql Query", true, false},
      {"actOpenSql", "Open Sql File", true, false},
      {"actCreateBatchFile", "Create Batch File", true, false},
      {"actExit", "Exit", false, false},
      {"actViewTableData", "View Table Data", false, true},
      {"actDatabaseInformation", "Database Information", false, false},
      {"actScheduledTasks", "Scheduled Tasks", false, false},
      {"actContent", "Content", false, false},
      {"actShowLog", "Show Log", false, false},
      {"actOpenExceptionFile", "Open Exception File", false, false},
      {"actHomepage", "Homepage", false, false},
      {"actSupportEmail", "Support Email", false, false},
      {"actCheckUpdate", "Check Update", false, false},
      {"actAbout", "About Quorvane", false, false},
      {"btnExport", "", true, false},
      {"btnSessions", "", true, false},
      {"btnTaskList", "", true, false},
      {"mnuOpenSession", "Open Session", true, false},
  };
  return actions;
}

bool MainActionEnabled(const std::string& name, bool loggedOn) {
  for (const auto& a : MainFormActions())
    if (a.Name == name) return !a.NeverEnabled && (!a.NeedsLogon || loggedOn) && !(name == "actLogon" && loggedOn);
  // A name not in the table throws, so a renamed control must be renamed in MainFormActions too.
  throw Exception("Unknown action: " + name);
}

std::string MainFormCaption(bool loggedOn, const std::string& description) {
  return std::string(ProductWord) + (loggedOn ? " -- " + description : " -- Not Logged On");
}

int PagerIndexAfterClose(int removedIndex, int remaining) {
  // Examples: removing tab 3 with 5 left gives 2; removing tab 0 with 4 left gives 3, the last;
  // removing tab 6 with 2 left is clamped to 1.
  if (remaining <= 0) return -1;
  if (removedIndex <= 0) return remaining - 1;
  return removedIndex - 1 < remaining ? removedIndex - 1 : remaining - 1;
}

// The trimmed text is used only for the test.
bool TabRenameAccepted(const std::string& text) { return !Trim(text).empty(); }

TTreeSelection TreeSelection(int level, const std::string& parentText, const std::string& text) {
  TTreeSelection s;
  // Any level other than 2 leaves both fields empty. A parent other than "Tables" fills Object
  // only.
  if (level != 2) return s;
  s.Object = text;
  if (parentText == "Tables") s.Table = text;
  return s;
}

const std::vector<TSessionKind>& SessionKinds() {
  // Each kind lists its type name, new-export action, session action, extension, filter,
  // recent-file key and start caption.
  static const std::vector<TSessionKind> kinds = {
      {"TableToExcel", "actTableToExcel", "actTableToExcelSession", "uld",
       "Export Table Session File (*.uld)|*.uld", "Software\\Halvick\\Quorvane\\TableSessions", "Export From Table"},
      {"QueryToExcel", "actQueryToExcel", "actQueryToExcelSession", "ulq",
       "Export Qeury Session File (*.ulq)|*.ulq", "Software\\Halvick\\Quorvane\\QuerySessions", "Export From Query"},
      {"TableSetToExcelSet", "actTablesToExcel", "actTablesToExcelSession", "ula",
       "Export All Tables Session File (*.ula)|*.ula", "Software\\Halvick\\Quorvane\\AllSessions",
       "Export All Tables"},
      {"TableSetToExcel", "actSimilarTablesToExcel", "actSimilarTablesToExcelSession", "uls",
       "Export Similar Tables Session File (*.uls)|*.uls", "Software\\Halvick\\Quorvane\\SimilarTablesSessions",
       "Export Similar Tables"},
  };
  return kinds;
}

std::pair<std::string, std::string> ConvertKindsOf(const std::string& typeName) {
  // The name is split at the first "To", so "TableSetToExcelSet" gives "TableSet" and "ExcelSet".
  // A name without "To" gives itself and an empty destination.
  const auto at = typeName.find("To");
  if (at == std::string::npos) return {typeName, ""};
  return {typeName.substr(0, at), typeName.substr(at + 2)};
}

// Without a '|', find gives npos and substr keeps the whole filter. For example, "Export Table
// Session File (*.uld)|*.uld" gives "Export Table Session File (*.uld)".
std::string FilterDescription(const std::string& filter) { return filter.substr(0, filter.find('|')); }

}  // namespace qv
