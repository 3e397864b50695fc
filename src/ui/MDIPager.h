#pragma once
// The tab strip over the MDI area: one tab per child window, tied to it by a
// tag; closing, activating and renaming children through their tabs.
#include <QObject>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QWidget;

namespace qv {

class TTabRenameDlg;

class TMDIPager : public QObject {
  Q_OBJECT
 public:
  TMDIPager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs, const std::string& supportEmail);
  ~TMDIPager() override;

  // Creates a child window with a tab. When creating it throws, shows
  // "System Error" and returns null, leaving no tab.
  QWidget* AddForm(const std::function<QWidget*()>& create, const QString& caption);
  void ShowPage(int index);
  int PageCount() const;
  // Closes every child, from the last to the first.
  void CloseAll();
  // Closes the child of a tab.
  void ClosePage(int index);
  // The rename dialog for a tab; renames tab and child after OK with a text
  // that is not blank.
  void RenamePage(int index);
  QString PageCaption(int index) const;
  QWidget* PageForm(int index) const;
  int ActiveIndex() const;
  QMenu* Popup() const { return Popup_; }

 private:
  QMdiSubWindow* SubWindowOf(int index) const;
  void ChildClosed(int tag);
  void TabChanged(int index);
  void TabContextMenu(const QPoint& pos);

  QWidget* MainForm_;
  QMdiArea* Area_;
  QTabBar* Tabs_;
  std::string SupportEmail_;
  QMenu* Popup_;
  TTabRenameDlg* RenameDlg_;
  int RightClicked_ = -1;
  int NextTag_ = 1;
};

}  // namespace qv
