#pragma once
// The main window: menus, toolbar and actions, the database tree on the left,
// the tab strip over the MDI area on the right. Logon and logoff switch the
// actions and the caption; child windows live only while logged on.
#include <QMainWindow>
#include <memory>
#include <string>

class QAction;
class QMdiArea;
class QMenu;
class QTabBar;
class QToolButton;

namespace qv {

class TDBFacade;
class TDBObjectFactory;
class TDBObjectView;
class TDialogFactory;
class TMDIPager;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(TDBObjectFactory* factory, QWidget* parent = nullptr);
  ~TMainForm() override;

  TMDIPager& Pager() const { return *Pager_; }
  TDBObjectView& ObjectView() const { return *ObjectView_; }
  TDialogFactory& DialogFactory() const { return *DialogFactory_; }
  QMdiArea* MdiArea() const { return Mdi_; }
  bool LoggedOn() const;

  // A SQL window for a SELECT, captioned a blank and the text, run at once.
  QWidget* ViewData(const std::string& selectText);
  // An empty SQL window (" Query"); one with a file's text, not run.
  QWidget* NewSqlWindow();
  QWidget* OpenSqlFile(const std::string& fileName);

  void actLogonExecute();
  void actLogoffExecute();
  void actViewTableDataExecute();
  // The export and session handlers the start dialog calls; kind is the index
  // of SessionKinds().
  void NewExport(int kind);
  void OpenSessionDialog(int kind);
  void OpenSession(int kind, const std::string& fileName);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QAction* AddAction(const char* name, const char* caption);
  QAction* Act(const char* name) const;
  void BuildActions();
  void BuildMenus();
  void BuildToolbar();
  void BuildClient();
  void SetLoggedOnState(bool loggedOn);
  void UpdateWindowMenu();
  void TileChildren(bool horizontally);
  void CloseChildQueries();
  void FirstShow();
  void FitTreePanel();
  QWidget* AddSqlWindow(const std::string& caption, const std::string& text, const std::string& fileName);

  TDBObjectFactory* Factory_;
  std::unique_ptr<TDBFacade> DBFacade_;
  std::unique_ptr<TDialogFactory> DialogFactory_;
  std::string SupportEmail_;
  std::string Homepage_;
  QMdiArea* Mdi_ = nullptr;
  QTabBar* pgcChild_ = nullptr;
  TMDIPager* Pager_ = nullptr;
  TDBObjectView* ObjectView_ = nullptr;
  QMenu* pmTree_ = nullptr;
  QMenu* pmExport_ = nullptr;
  QMenu* pmSession_ = nullptr;
  QMenu* mnuOpenSession_ = nullptr;
  QMenu* mnuWindow_ = nullptr;
  bool FirstShown_ = false;
};

}  // namespace qv
