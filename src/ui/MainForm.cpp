/*
 * Builds the main window and carries out its commands. The constructor creates the actions first,
 * then the client area (tree, tab bar, MDI area and pager), then the menus and toolbar, which find
 * actions by object name through Act. Logon and logoff go through DBFacade_. After each,
 * SetLoggedOnState switches the actions and the caption changes. SQL windows are created through
 * the pager. Before the connection is closed or reopened, CloseChildQueries closes the query of
 * every data or SQL child. Most handlers run inside Guarded. The first show triggers logon from a
 * zero timer.
 */
#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "ui/BatchFileDlg.h"
#include "ui/DBInfoDlg.h"
#include "ui/ConvertWizard.h"
#include "ui/DBObjectView.h"
#include "ui/LogViewerForm.h"
#include "ui/MDIPager.h"
#include "ui/Shell.h"
#include "ui/SqlForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/TaskListForm.h"
#include "ui/UiUtil.h"
#include "ui/ViewDataChild.h"
#include "ui/logic/DBFacade.h"
#include "ui/logic/DialogLogic.h"
#include "ui/logic/MainFormLogic.h"

namespace qv {

// The build order matters. Menus and toolbar look actions up by name, so BuildActions comes first.
// BuildMenus connects to Mdi_ and fills pmTree_, both created in BuildClient. SetLoggedOnState
// needs mnuOpenSession_ from BuildMenus.
TMainForm::TMainForm(TDBObjectFactory* factory, QWidget* parent)
    : QMainWindow(parent),
      Factory_(factory),
      DBFacade_(std::make_unique<TDBFacade>(factory)) {
  setObjectName("MainForm");
  const THelpLinks links = DefaultHelpLinks();
  SupportEmail_ = links.SupportEmail;
  Homepage_ = links.Homepage;
  DialogFactory_ = std::make_unique<TDialogFactory>(this);
  BuildActions();
  BuildClient();
  BuildMenus();
  BuildToolbar();
  SetLoggedOnState(false);
  setWindowTitle(Q(MainFormCaption(false, "")));
  // resize comes before centring, because rect().center() must use the new size. Take a 1920×1080
  // available area at the origin: its centre (959,539) minus (475,329) puts the top-left at
  // (484,210).
  resize(952, 660);
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm() {
  // Queries of open tabs must go before the connection they read.
  CloseChildQueries();
  // The pager goes before the widgets: children closing now need no tab work.
  delete Pager_;
  Pager_ = nullptr;
  // The MDI area outlives this object's own part; its activation signals must
  // not reach a half-destroyed window.
  if (Mdi_) Mdi_->disconnect(this);
}

// The action is parented to this window, so Act's findChild can find it by object name. The
// caption also serves as tooltip and status tip.
QAction* TMainForm::AddAction(const char* name, const char* caption) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  action->setToolTip(caption);
  action->setStatusTip(caption);
  return action;
}

// Returns null when no child action has that name. Lines that call methods straight on the result
// rely on BuildActions having created that name.
QAction* TMainForm::Act(const char* name) const { return findChild<QAction*>(name); }

void TMainForm::BuildActions() {
  for (const auto& info : MainFormActions()) {
    // rfind(..., 0) == 0 is a prefix test: only names starting with "act" become actions.
    // SetLoggedOnState looks the other names up as tool buttons instead.
    if (info.Name.rfind("act", 0) != 0) continue;
    AddAction(info.Name.c_str(), info.Caption.c_str());
  }
  QStyle* st = style();
  Act("actLogon")->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
  Act("actLogoff")->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
  Act("actQuery")->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
  // Connects an action's triggered signal to fn, run inside Guarded. fn is copied into the
  // connection, so the lambdas below may capture this and k by value only.
  const auto guard = [this](const char* name, auto fn) {
    connect(Act(name), &QAction::triggered, this, [fn] { Guarded(fn); });
  };
  guard("actLogon", [this] { actLogonExecute(); });
  guard("actLogoff", [this] { actLogoffExecute(); });
  guard("actViewTableData", [this] { actViewTableDataExecute(); });
  const auto& kinds = SessionKinds();
  // k indexes SessionKinds(). Each kind owns an export action and a session action, and k is
  // passed on to NewExport or OpenSessionDialog.
  for (int k = 0; k < int(kinds.size()); ++k) {
    // The wizard runs its own loop: started after the action returns, so
    // whatever triggered it (a menu, automation) is answered first.
    connect(Act(kinds[std::size_t(k)].ActionName.c_str()), &QAction::triggered, this,
            [this, k] { QTimer::singleShot(0, this, [this, k] { Guarded([this, k] { NewExport(k); }); }); });
    guard(kinds[std::size_t(k)].SessionActionName.c_str(), [this, k] { OpenSessionDialog(k); });
  }
  guard("actQuery", [this] { NewSqlWindow(); });
  guard("actOpenSql", [this] {
    QFileDialog dialog(this, "Open Sql File");
    dialog.setObjectName("dlgOpenForm");
    dialog.setDefaultSuffix("sql");
    dialog.setNameFilter("Sql File (*.sql)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Accepted with no selected file does nothing.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      OpenSqlFile(S(dialog.selectedFiles().first()));
  });
  guard("actCreateBatchFile", [this] { ShowBatchFileDialog(this, ""); });
  guard("actScheduledTasks", [this] { ShowTaskList(this); });
  guard("actCheckUpdate", [this] { DialogFactory_->CheckUpdate(); });
  guard("actExit", [this] { close(); });
  guard("actDatabaseInformation", [this] {
    TDBInfoDlg dialog(this);
    dialog.exec();
  });
  guard("actShowLog", [this] {
    TLogViewerForm viewer(this);
    viewer.exec();
  });
  guard("actOpenExceptionFile", [this] { OpenFile(ExceptionFilePath(), this); });
  guard("actContent", [this] { OpenGuide("", this); });
  guard("actHomepage", [this] { OpenUrl(Homepage_); });
  guard("actSupportEmail", [this] { OpenMail(SupportEmail_); });
  guard("actAbout", [this] { DialogFactory_->ShowAbout(); });
  // A link with an empty address is hidden, not removed. BuildMenus also hides its separator when
  // both links are empty.
  Act("actHomepage")->setVisible(!Homepage_.empty());
  Act("actSupportEmail")->setVisible(!SupportEmail_.empty());
}

// Needs Mdi_ and pmTree_ from BuildClient, and all named actions from BuildActions.
void TMainForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("mmMain");
  const auto& kinds = SessionKinds();
  QMenu* file = bar->addMenu("File");
  file->setObjectName("mnuFile");
  for (const auto& k : kinds) file->addAction(Act(k.ActionName.c_str()));
  file->addAction(Act("actQuery"));
  file->addAction(Act("actOpenSql"));
  mnuOpenSession_ = file->addMenu("Open Session");
  mnuOpenSession_->setObjectName("mnuOpenSession");
  // Table, Tables, Query, Similar.
  for (int k : {0, 2, 1, 3}) mnuOpenSession_->addAction(Act(kinds[std::size_t(k)].SessionActionName.c_str()));
  file->addSeparator();
  file->addAction(Act("actExit"));

  QMenu* database = bar->addMenu("Database");
  database->setObjectName("mnuDatabase");
  database->addAction(Act("actLogon"));
  database->addAction(Act("actLogoff"));
  database->addAction(Act("actDatabaseInformation"));

  QMenu* tools = bar->addMenu("Tools");
  tools->setObjectName("mnuTools");
  tools->addAction(Act("actCreateBatchFile"));
  tools->addAction(Act("actScheduledTasks"));

  mnuWindow_ = bar->addMenu("Window");
  mnuWindow_->setObjectName("mnuWindow");
  // These actions are made here rather than in BuildActions. UpdateWindowMenu switches them on and
  // off together, by whether any child window exists.
  const auto windowAction = [this](const char* name, const char* caption, auto fn) {
    QAction* a = AddAction(name, caption);
    connect(a, &QAction::triggered, this, fn);
    mnuWindow_->addAction(a);
  };
  windowAction("actWindowArrange", "&Arrange", [this] { Mdi_->tileSubWindows(); });
  windowAction("actWindowCascade", "&Cascade", [this] { Mdi_->cascadeSubWindows(); });
  windowAction("actWindowClose", "C&lose", [this] { Mdi_->closeActiveSubWindow(); });
  windowAction("actWindowMinimizeAll", "&Minimize All", [this] {
    for (QMdiSubWindow* sub : Mdi_->subWindowList()) sub->showMinimized();
  });
  windowAction("actWindowTileHorizontal", "Tile &Horizontally", [this] { TileChildren(true); });
  windowAction("actWindowTileVertical", "&Tile Vertically", [this] { TileChildren(false); });
  // The menu is refreshed both when a child is activated and just before the menu opens. The call
  // below also disables it at start, when there are no children.
  connect(Mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateWindowMenu(); });
  connect(mnuWindow_, &QMenu::aboutToShow, this, [this] { UpdateWindowMenu(); });
  UpdateWindowMenu();

  QMenu* help = bar->addMenu("Help");
  help->setObjectName("mnuHelp");
  help->addAction(Act("actContent"));
  help->addSeparator();
  help->addAction(Act("actShowLog"));
  help->addAction(Act("actOpenExceptionFile"));
  QAction* linksSeparator = help->addSeparator();
  help->addAction(Act("actHomepage"));
  help->addAction(Act("actSupportEmail"));
  // The separator shows only when at least one of the two links is visible.
  linksSeparator->setVisible(!Homepage_.empty() || !SupportEmail_.empty());
  help->addSeparator();
  help->addAction(Act("actCheckUpdate"));
  help->addAction(Act("actAbout"));

  // The tree popup ends with the four export actions.
  for (const auto& k : kinds) pmTree_->addAction(Act(k.ActionName.c_str()));
}

// Toolbar buttons either share an action through setDefaultAction, so they follow its enabled
// state, or open a drop-down menu of actions.
void TMainForm::BuildToolbar() {
  QToolBar* bar = addToolBar("Main");
  bar->setObjectName("tlbMain");
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  const auto button = [bar](const char* name, QAction* action) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(b);
    return b;
  };
  button("btnLogon", Act("actLogon"));
  button("btnLogoff", Act("actLogoff"));
  const auto& kinds = SessionKinds();
  // InstantPopup makes a click anywhere on the button open the menu. The button itself triggers no
  // action.
  const auto dropDown = [this, bar](const char* name, const char* menuName, const char* hint, QStyle::StandardPixmap icon,
                                    const std::vector<std::string>& actions) {
    auto* menu = new QMenu(this);
    menu->setObjectName(menuName);
    for (const auto& a : actions) menu->addAction(Act(a.c_str()));
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(hint);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(b);
    return menu;
  };
  std::vector<std::string> exports, sessions;
  for (const auto& k : kinds) {
    exports.push_back(k.ActionName);
    sessions.push_back(k.SessionActionName);
  }
  // Both drop-downs list every kind in SessionKinds() order, unlike the Open Session menu, which
  // uses its own fixed order.
  pmExport_ = dropDown("btnExport", "pmExport", "Export", QStyle::SP_ArrowRight, exports);
  pmSession_ = dropDown("btnSessions", "pmSession", "Open Session", QStyle::SP_DirOpenIcon, sessions);
  button("btnQuery", Act("actQuery"));
  auto* tasks = new QToolButton(bar);
  tasks->setObjectName("btnTaskList");
  tasks->setText("Select Task");
  tasks->setToolTip("Select Task");
  tasks->setAccessibleName("Select Task");
  tasks->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  tasks->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The task button is not an action. Its click opens the start-task dialog inside Guarded.
  connect(tasks, &QToolButton::clicked, this, [this] { Guarded([this] { DialogFactory_->ShowStartTask(); }); });
  bar->addWidget(tasks);
}

// Left panel: schema label and combo above the object tree. Right panel: the tab bar above the MDI
// area, which takes all spare height.
void TMainForm::BuildClient() {
  auto* splitter = new QSplitter(this);
  splitter->setObjectName("splMain");
  auto* left = new QWidget(splitter);
  left->setObjectName("pnlBg");
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(2, 2, 2, 2);
  auto* lblSchema = new QLabel("Schema", left);
  lblSchema->setObjectName("lblSchema");
  auto* cbbSchema = new QComboBox(left);
  cbbSchema->setObjectName("cbbSchema");
  cbbSchema->setAccessibleName("Schema");
  lblSchema->setBuddy(cbbSchema);
  auto* tree = new QTreeWidget(left);
  tree->setObjectName("tvDB");
  tree->setAccessibleName("Database objects");
  leftLayout->addWidget(lblSchema);
  leftLayout->addWidget(cbbSchema);
  leftLayout->addWidget(tree);

  auto* right = new QWidget(splitter);
  right->setObjectName("pnlClient");
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  pgcChild_ = new QTabBar(right);
  pgcChild_->setObjectName("pgcChild");
  pgcChild_->setAccessibleName("Open windows");
  pgcChild_->setExpanding(false);
  pgcChild_->setElideMode(Qt::ElideRight);
  pgcChild_->setDocumentMode(true);
  Mdi_ = new QMdiArea(right);
  Mdi_->setObjectName("mdiClient");
  Mdi_->setAccessibleName("Child windows");
  rightLayout->addWidget(pgcChild_);
  rightLayout->addWidget(Mdi_, 1);
  splitter->addWidget(left);
  splitter->addWidget(right);
  // Only the right panel grows on resize. The initial sizes 240 + 712 add up to the 952-pixel
  // window width.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({240, 712});
  setCentralWidget(splitter);

  pmTree_ = new QMenu(this);
  pmTree_->setObjectName("pmTree");
  ObjectView_ = new TDBObjectView(tree, lblSchema, cbbSchema, pmTree_, this);
  connect(ObjectView_, &TDBObjectView::ViewData, this, [this] { Guarded([this] { actViewTableDataExecute(); }); });
  // The tree closes every child's query before it reopens the connection.
  connect(ObjectView_, &TDBObjectView::ConnectionReopening, this, [this] { CloseChildQueries(); });
  // Created after Mdi_ and pgcChild_, which it drives. The destructor deletes it before the
  // widgets go.
  Pager_ = new TMDIPager(this, Mdi_, pgcChild_, SupportEmail_);
  statusBar()->setObjectName("stbMain");
}

// For each entry of MainFormActions, MainActionEnabled decides the state. It is applied to the
// action of that name, or else to a tool button of that name. The Open Session submenu is set
// separately.
void TMainForm::SetLoggedOnState(bool loggedOn) {
  for (const auto& info : MainFormActions()) {
    const bool enabled = MainActionEnabled(info.Name, loggedOn);
    if (QAction* a = Act(info.Name.c_str())) a->setEnabled(enabled);
    else if (auto* b = findChild<QToolButton*>(Q(info.Name))) b->setEnabled(enabled);
  }
  mnuOpenSession_->setEnabled(MainActionEnabled("mnuOpenSession", loggedOn));
}

// showNormal comes first so a minimised or maximised child takes the geometry. Integer division: a
// 700-pixel-high viewport with 3 children, tiled horizontally, gives tops 0, 233 and 466, each 233
// high.
void TMainForm::TileChildren(bool horizontally) {
  // Horizontally: one above the other, each the full width; vertically: side by side.
  const QList<QMdiSubWindow*> children = Mdi_->subWindowList();
  if (children.isEmpty()) return;
  const QRect area = Mdi_->viewport()->rect();
  const int n = int(children.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = children[i];
    sub->showNormal();
    if (horizontally)
      sub->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
    else
      sub->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
  }
}

// Enables or disables every Window menu action at once.
void TMainForm::UpdateWindowMenu() {
  const bool children = !Mdi_->subWindowList().isEmpty();
  for (QAction* a : mnuWindow_->actions()) a->setEnabled(children);
}

bool TMainForm::LoggedOn() const { return DBFacade_->Connected(); }

// A failed or cancelled logon leaves every state unchanged.
void TMainForm::actLogonExecute() {
  if (!DBFacade_->Logon()) return;
  SetLoggedOnState(true);
  ObjectView_->Bind(Factory_);
  FitTreePanel();
  setWindowTitle(Q(MainFormCaption(true, DBFacade_->Description())));
}

// The width needed is the tree's first column, plus both frame edges, plus 24. The panel only ever
// grows. With splitter sizes 240+712 the cap is 380: a need of 300 gives 300/652, and a need of
// 500 gives 380/572.
void TMainForm::FitTreePanel() {
  // A long folder name widens the tree panel, up to two fifths of the window.
  auto* splitter = findChild<QSplitter*>("splMain");
  auto* tree = findChild<QTreeWidget*>("tvDB");
  QList<int> sizes = splitter->sizes();
  const int need = tree->header()->sectionSize(0) + 2 * tree->frameWidth() + 24;
  const int total = sizes.value(0) + sizes.value(1);
  const int left = std::min(need, total * 2 / 5);
  // Checked after the arithmetic because value() yields 0 for missing entries. Nothing changes
  // unless there are exactly two panes and the tree would widen.
  if (sizes.size() != 2 || left <= sizes[0]) return;
  splitter->setSizes({left, total - left});
}

// Queries are closed before Logoff, while the connection is still open. If Logoff fails, the
// windows stay open with their queries closed.
void TMainForm::actLogoffExecute() {
  CloseChildQueries();
  if (!DBFacade_->Logoff()) return;
  SetLoggedOnState(false);
  ObjectView_->Clear();
  setWindowTitle(Q(MainFormCaption(false, "")));
  Pager_->CloseAll();
}

// The Mdi_ test covers calls before BuildClient has run. Only TViewDataChild and TSqlForm children
// have queries closed; other children are left alone.
void TMainForm::CloseChildQueries() {
  if (!Mdi_) return;
  for (QMdiSubWindow* sub : Mdi_->subWindowList())
    if (auto* viewer = qobject_cast<TViewDataChild*>(sub->widget())) viewer->CloseQuery();
    else if (auto* sql = qobject_cast<TSqlForm*>(sub->widget())) sql->CloseQuery();
}

// With nothing selected, shows a hint and opens no window.
void TMainForm::actViewTableDataExecute() {
  const std::string object = ObjectView_->SelectedObject();
  if (object.empty()) {
    ShowInfo(this, "Please select a table or view.");
    return;
  }
  ViewData(Factory_->Dictionary().SelectSQL(ObjectView_->CurrentSchema(), object));
}

QWidget* TMainForm::ViewData(const std::string& selectText) { return AddSqlWindow(" " + selectText, selectText, ""); }

QWidget* TMainForm::NewSqlWindow() { return AddSqlWindow(" Query", "", ""); }

// The caption is a blank plus the file name without its directory, e.g. " report.sql" for
// /tmp/report.sql.
QWidget* TMainForm::OpenSqlFile(const std::string& fileName) {
  return AddSqlWindow(" " + S(QFileInfo(Q(fileName)).fileName()), "", fileName);
}

// AddForm returns the widget it created, so the lambda runs before AddForm returns and its
// by-reference capture of fileName is still valid. If LoadFile throws, AddForm reports it and
// returns null. qobject_cast also yields null if the widget is not a TSqlForm.
QWidget* TMainForm::AddSqlWindow(const std::string& caption, const std::string& text, const std::string& fileName) {
  auto* form = qobject_cast<TSqlForm*>(Pager_->AddForm(
      [&] {
        // Freed here when the file cannot be read.
        auto sql = std::make_unique<TSqlForm>(Factory_);
        if (!fileName.empty()) sql->LoadFile(Q(fileName));
        return sql.release();
      },
      Q(caption)));
  // Runs on failure too, so the Window menu matches the children left.
  UpdateWindowMenu();
  if (!form) return nullptr;
  // A failed script reopens the connection: every open result goes first.
  connect(form, &TSqlForm::ConnectionReopening, this, [this] { CloseChildQueries(); });
  // Only ViewData passes text; it is put in the form and run at once. A file's text is loaded but
  // not run.
  if (!text.empty()) {
    form->SetText(Q(text));
    form->actRunSqlExecute();
  }
  return form;
}

// at() throws for a kind outside SessionKinds(). raise() brings the main window back to the front
// once the export has run.
void TMainForm::NewExport(int kind) {
  TLog::Global().Debug("TMainForm.NewExport " + SessionKinds().at(std::size_t(kind)).TypeName);
  RunNewExport(SessionKinds().at(std::size_t(kind)).TypeName);
  raise();
}

// The file dialog's suffix and filter come from the chosen kind. Cancelling, or accepting with no
// file, opens nothing.
void TMainForm::OpenSessionDialog(int kind) {
  const TSessionKind& k = SessionKinds().at(std::size_t(kind));
  QFileDialog dialog(this);
  dialog.setObjectName("dlgOpenForm");
  dialog.setWindowTitle("Open Session");
  dialog.setDefaultSuffix(Q(k.DefaultExt));
  dialog.setNameFilter(Q(FilterDescription(k.Filter)));
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenSession(kind, S(dialog.selectedFiles().first()));
}

void TMainForm::OpenSession(int kind, const std::string& fileName) {
  TLog::Global().Debug("TMainForm.OpenSession " + SessionKinds().at(std::size_t(kind)).TypeName + " " + fileName);
  RunSessionFile(fileName);
  raise();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FirstShown_ limits the logon to the first show; later shows, such as restoring from minimised,
  // skip it.
  if (FirstShown_) return;
  FirstShown_ = true;
  // After the window is on screen, so the logon dialog opens over it.
  QTimer::singleShot(0, this, [this] { Guarded([this] { FirstShow(); }); });
}

// Connected() is read again because the logon just triggered may have connected. The start-task
// dialog opens only with a live connection.
void TMainForm::FirstShow() {
  if (!DBFacade_->Connected()) Act("actLogon")->trigger();
  if (DBFacade_->Connected()) DialogFactory_->ShowStartTaskOnce();
}

}  // namespace qv
