#pragma once
// What the main window decides without drawing: which actions work before and
// after logon, the window caption, the tab that becomes active after a close,
// the tab-rename rule, the tree's selection rules, and the four session kinds
// with their file dialogs and recent-file lists.
#include <string>
#include <utility>
#include <vector>

namespace qv {

struct TMainActionInfo {
  std::string Name;     // objectName of the action, button or menu
  std::string Caption;  // empty for the toolbar's drop-down buttons and the submenu
  bool NeedsLogon;      // enabled exactly while logged on
  bool NeverEnabled;    // stays disabled (its handler serves the tree)
};

// Every action and control the logon switches or leaves alone, in menu order.
const std::vector<TMainActionInfo>& MainFormActions();
// The enabled state of a name of MainFormActions; throws for an unknown name.
bool MainActionEnabled(const std::string& name, bool loggedOn);

// "Quorvane -- Not Logged On", or "Quorvane -- " + the catalogue's description.
std::string MainFormCaption(bool loggedOn, const std::string& description);

// The tab to activate after removing tab removedIndex, with remaining tabs left:
// the one before it, or the last when the first went; -1 when none remain.
int PagerIndexAfterClose(int removedIndex, int remaining);
// A new tab name is taken only when it is not blank; it is taken untrimmed.
bool TabRenameAccepted(const std::string& text);

// The tree's selection: the table (level 2 under "Tables") and the object
// (level 2 under either folder); both empty otherwise.
struct TTreeSelection {
  std::string Table;
  std::string Object;
};
TTreeSelection TreeSelection(int level, const std::string& parentText, const std::string& text);

// The export kinds, in the order Table, Query, Tables, Similar.
struct TSessionKind {
  std::string TypeName;    // "TableToExcel", ...
  std::string ActionName;  // the new-export action
  std::string SessionActionName;
  std::string DefaultExt;  // "uld", ...
  std::string Filter;      // "Export Table Session File (*.uld)|*.uld"
  std::string MruKey;      // registry key of its recent session files
  std::string StartCaption;  // the start dialog's link
};
const std::vector<TSessionKind>& SessionKinds();
// The source and destination kinds of a type name: the parts before and after "To".
std::pair<std::string, std::string> ConvertKindsOf(const std::string& typeName);
// The name part of a "Description (*.ext)|*.ext" filter, as file dialogs show it.
std::string FilterDescription(const std::string& filter);

}  // namespace qv
