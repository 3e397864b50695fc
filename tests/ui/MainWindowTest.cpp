// The window's flows, driving the real widgets offscreen: logon through the
// dialog, the tree, tabs opened, closed and renamed, logoff, the enabled
// states, and the failure cases.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "../TestHome.h"
#include "../dbaccess/DbfFixture.h"
#include "ModalHelper.h"
#include "app/App.h"
#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/MruList.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"
#include "platform/Registry.h"
#include "base/Log.h"
#include "ui/DBObjectView.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/MDIPager.h"
#include "ui/MainForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/WebBrowserForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/SqlForm.h"
#include "ui/ViewDataChild.h"
#include "ui/Window.h"
#include "ui/logic/DialogLogic.h"
#include "ui/logic/MainFormLogic.h"

using namespace qv;
using qvtest::AnswerBox;
using qvtest::OnModal;

// Qt Test calls init before each private slot and cleanup after it, so every test starts with
// fresh folders, a new DBF factory and an unshown, logged-off main form; initTestCase runs once
// for the whole class.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<qvtest::TempDir> home_;
  std::unique_ptr<qvtest::TempDir> data_;
  // The form is built with this factory's pointer and the global GSourceDBFactory points at it
  // too, so cleanup destroys the form and clears the global before this member goes.
  std::unique_ptr<TDBObjectFactory> factory_;
  std::unique_ptr<TMainForm> form_;

  // Three small tables: CUSTOMER (3 rows), ORDERS (2 rows), STOCK (1 row).
  void WriteTables() {
    // Row 1, column 1 of CUSTOMER is "York" (Bob's CITY), which tabsOpenAndCloseInOrder reads back
    // through the SQL tab's model.
    qvtest::WriteDBase3(data_->File("CUSTOMER.DBF"), {{"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}},
                        {{"Ann", "Leeds"}, {"Bob", "York"}, {"Cid", "Bath"}});
    qvtest::WriteDBase3(data_->File("ORDERS.DBF"), {{"NO", 'N', 5, 0}}, {{"1"}, {"2"}});
    qvtest::WriteDBase3(data_->File("STOCK.DBF"), {{"ITEM", 'C', 8, 0}}, {{"bolt"}});
  }

  void AnswerLogon(const QString& folder) { qvtest::AnswerLogon(folder); }

  void Logon() {
    // The answer is queued before actLogonExecute because the logon dialog runs modally and
    // blocks; OnModal's timer fires from inside that dialog's event loop, types the folder and
    // presses Connect.
    AnswerLogon(QString::fromStdString(data_->Path().string()));
    form_->actLogonExecute();
    QVERIFY(form_->LoggedOn());
    // On screen for the mouse; already logged on, so showing asks nothing.
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  QTreeWidget* Tree() const { return form_->findChild<QTreeWidget*>("tvDB"); }

  QStringList Children(const char* folder) const {
    QStringList names;
    // Returns the folder's child captions in tree order, or an empty list when the folder node is
    // absent; after Logon, "Tables" gives CUSTOMER, ORDERS, STOCK.
    QTreeWidgetItem* node = form_->ObjectView().FolderNode(folder);
    for (int i = 0; node && i < node->childCount(); ++i) names << node->child(i)->text(0);
    return names;
  }

  QTreeWidgetItem* TableNode(const QString& name) const {
    // Exact caption match among the Tables folder's children; nullptr when no child has that name.
    QTreeWidgetItem* node = form_->ObjectView().FolderNode("Tables");
    for (int i = 0; node && i < node->childCount(); ++i)
      if (node->child(i)->text(0) == name) return node->child(i);
    return nullptr;
  }

  void DoubleClick(QTreeWidgetItem* item) {
    QTreeWidget* tree = Tree();
    // Making the item current first keeps the tree's selection on the target; the clicks go to the
    // viewport because visualItemRect is in viewport coordinates.
    tree->setCurrentItem(item);
    const QRect r = tree->visualItemRect(item);
    // A press first, as a person double-clicking gives one.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }

  // Every state the logon switches: action and button enabled states and the caption.
  QStringList Snapshot() const {
    // For each name in MainFormActions the lookup tries a QAction, then a QToolButton, then a
    // QMenu; a name found as none of these is recorded as disabled, e.g. "actLogoff=0". The
    // caption is appended last, so callers comparing against MainActionEnabled drop it with
    // removeLast.
    QStringList s;
    for (const auto& info : MainFormActions()) {
      const QString name = QString::fromStdString(info.Name);
      bool enabled = false;
      if (auto* a = form_->findChild<QAction*>(name)) enabled = a->isEnabled();
      else if (auto* b = form_->findChild<QToolButton*>(name)) enabled = b->isEnabled();
      else if (auto* m = form_->findChild<QMenu*>(name)) enabled = m->isEnabled();
      s << name + "=" + (enabled ? "1" : "0");
    }
    s << form_->windowTitle();
    return s;
  }

  // Visible controls a person reads or clicks that give a screen reader no name.
  static QStringList Unnamed(QWidget* window) {
    QStringList out;
    // Hidden widgets (judged relative to the window, so an unshown dialog still counts) and header
    // views are skipped; a label counts only when it has text, since an empty label is neither
    // read nor clicked.
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(window) || qobject_cast<QHeaderView*>(w)) continue;
      auto* label = qobject_cast<QLabel*>(w);
      const bool readOrClicked = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                                 qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTabBar*>(w) ||
                                 (label && !label->text().isEmpty());
      if (!readOrClicked) continue;
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      // A widget with no accessibility interface, or whose Name is only blanks, is listed as
      // "objectName (ClassName)" so a failure message says which one.
      if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
        out << QString("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
    }
    return out;
  }

  static QStringList MissingNames(QWidget* window, const QStringList& names) {
    QStringList out;
    // A name counts as present if it is the window's own objectName or any descendant QObject's,
    // so actions and menus pass as well as widgets; missing names come back in the order given.
    for (const QString& n : names)
      if (window->objectName() != n && !window->findChild<QObject*>(n)) out << n;
    return out;
  }

 private slots:
  void initTestCase() {
    // Class registration happens once per process, before any form or wizard is created by name.
    RegisterClasses();
    RegisterWindowClasses();
  }

  void init() {
    home_ = std::make_unique<qvtest::TempDir>();
    data_ = std::make_unique<qvtest::TempDir>();
    // The home comes first so the registry file and settings point into the fresh folder before
    // anything reads them; it also turns ShowLaunch off.
    qvtest::UseWindowHome(*home_);
    WriteTables();
    // Homepage and SupportEmail make the form show its Help items; enabledStatesFollowLogon
    // deletes this file to see them hidden.
    qvtest::WriteAll(AppDataFolder(ProductWord) + "config.ini",
                     "[Help]\nHomepage=https://example.org/quorvane\nSupportEmail=help@example.org\n");
    factory_ = std::make_unique<TDBObjectFactory>("Dbf");
    GSourceDBFactory = factory_.get();
    // The global factory is set before the form is constructed, matching the order cleanup undoes.
    form_ = std::make_unique<TMainForm>(factory_.get());
  }

  void cleanup() {
    // Torn down in reverse: the form before the factory it points at, the global cleared before
    // the factory is freed, and the registry dropped before its file's folder is deleted.
    form_.reset();
    GSourceDBFactory = nullptr;
    factory_.reset();
    TRegistry::SetCurrent(nullptr);
    data_.reset();
    home_.reset();
  }

  // First show runs the logon; the typed folder connects, the tree lists the
  // tables, and the start dialog follows once.
  void firstShowLogsOnThroughTheDialog() {
    // Turned on here only, so after the logon the start dialog follows; every other test keeps it
    // off through UseWindowHome.
    TAppSettings::ShowLaunch = true;
    const QString folder = QString::fromStdString(data_->Path().string());
    AnswerLogon(folder);
    bool startShown = false;
    // Both handlers are pending at once; each polls every 10 ms for the active modal widget's
    // objectName, so the logon answer fires first and this one when the start dialog appears.
    OnModal("StartTaskDlg", [&startShown](QWidget* dialog) {
      startShown = dialog->windowTitle() == "Start a task - Quorvane";
      dialog->findChild<QPushButton*>("btnClose")->click();
    });
    form_->show();
    // QTRY keeps processing events while it waits, which is what lets the queued handlers run; 15
    // s matches OnModal's default timeout.
    QTRY_VERIFY_WITH_TIMEOUT(startShown, 15000);
    QVERIFY(form_->LoggedOn());
    QCOMPARE(form_->windowTitle(), QString::fromStdString(MainFormCaption(true, factory_->Dictionary().Description())));
    QVERIFY(form_->windowTitle().startsWith("Quorvane -- "));
    QCOMPARE(Children("Tables"), QStringList({"CUSTOMER", "ORDERS", "STOCK"}));
    QCOMPARE(Children("Views"), QStringList());
    QVERIFY(form_->ObjectView().FolderNode("Tables")->isExpanded());
    QVERIFY(form_->ObjectView().FolderNode("Views")->isExpanded());
    // The schema box stays hidden after a DBF logon.
    QVERIFY(!form_->findChild<QComboBox*>("cbbSchema")->isVisible());
    // Remembered: a second dialog preselects this folder.
    QString shownPath;
    // Logoff then logon opens the dialog again; the handler only reads the prefilled path and
    // cancels, so the form ends logged off.
    OnModal("DBFLogonForm", [&shownPath](QWidget* dialog) {
      shownPath = dialog->findChild<QLineEdit*>("edtDbfPath")->text();
      dialog->findChild<QPushButton*>("btnCancel")->click();
    });
    form_->actLogoffExecute();
    form_->actLogonExecute();
    QCOMPARE(shownPath, folder);
  }

  void enabledStatesFollowLogon() {
    // The expected list is built from MainActionEnabled for the same names in the same order as
    // Snapshot, without the caption.
    const auto expected = [](bool loggedOn) {
      QStringList s;
      for (const auto& info : MainFormActions())
        s << QString::fromStdString(info.Name) + "=" + (MainActionEnabled(info.Name, loggedOn) ? "1" : "0");
      return s;
    };
    QStringList before = Snapshot();
    before.removeLast();
    QCOMPARE(before, expected(false));
    Logon();
    QStringList after = Snapshot();
    after.removeLast();
    QCOMPARE(after, expected(true));
    // The tree's popup item is checked apart from the action list, on logon and again after
    // logoff.
    QVERIFY(form_->ObjectView().MenuItem("mnuRefresh")->isEnabled());
    form_->actLogoffExecute();
    QStringList again = Snapshot();
    again.removeLast();
    QCOMPARE(again, expected(false));
    QVERIFY(!form_->ObjectView().MenuItem("mnuRefresh")->isEnabled());

    // Without addresses in config.ini their items are hidden.
    std::filesystem::remove(AppDataFolder(ProductWord) + "config.ini");
    // A second form built after the file is removed hides both items, while the existing form
    // keeps them, so the addresses are read when a form is constructed.
    TMainForm bare(factory_.get());
    QVERIFY(!bare.findChild<QAction*>("actHomepage")->isVisible());
    QVERIFY(!bare.findChild<QAction*>("actSupportEmail")->isVisible());
    QVERIFY(form_->findChild<QAction*>("actHomepage")->isVisible());
  }

  void failedOrCancelledLogonChangesNothing() {
    // The snapshot includes the caption, so an unchanged title is checked too.
    const QStringList before = Snapshot();
    // Cancelled.
    OnModal("DBFLogonForm", [](QWidget* dialog) { dialog->findChild<QPushButton*>("btnCancel")->click(); });
    form_->actLogonExecute();
    QCOMPARE(Snapshot(), before);

    // Empty, missing and table-less folders: each says so and the dialog stays open.
    const std::string empty = data_->File("empty");
    std::filesystem::create_directories(empty);
    QStringList messages;
    bool stillOpen = true;
    OnModal("DBFLogonForm", [&](QWidget* dialog) {
      auto* path = dialog->findChild<QLineEdit*>("edtDbfPath");
      auto* connectButton = dialog->findChild<QPushButton*>("btnConnect");
      const QString inputs[] = {"", QString::fromStdString(data_->File("nowhere")), QString::fromStdString(empty)};
      for (const QString& input : inputs) {
        path->setText(input);
        QString text;
        // Each box's answer is queued before the click that opens it, since the click blocks
        // inside the box; the table-less folder asks a question, answered No, the others inform
        // and are answered Ok.
        AnswerBox(input == inputs[2] ? "msgQuestion" : "msgInfo",
                  input == inputs[2] ? QMessageBox::No : QMessageBox::Ok, &text);
        connectButton->click();
        messages << text;
        // ANDed across all three inputs, so one closed dialog makes it false for good.
        stillOpen = stillOpen && dialog->isVisible();
      }
      // After the three refusals the dialog still reports no connection and is then cancelled.
      QCOMPARE(dialog->findChild<QLabel*>("lblConnect")->text(), QString("Not Connected."));
      dialog->findChild<QPushButton*>("btnCancel")->click();
    });
    form_->actLogonExecute();
    QCOMPARE(messages, QStringList({"Please input DBF path.",
                                    QString::fromStdString("Path " + data_->File("nowhere") + " not exists."),
                                    QString::fromStdString("There are no DBF tables in " + empty +
                                                           ". Log on to this folder anyway?")}));
    QVERIFY(stillOpen);
    QCOMPARE(Snapshot(), before);
    QVERIFY(!form_->LoggedOn());
  }

  // Double-clicks open tabs; closing the first of three activates the new last
  // tab, a middle one the tab before it, the only one hides the strip.
  void tabsOpenAndCloseInOrder() {
    Logon();
    // Tabs open in click order: 0 CUSTOMER, 1 ORDERS, 2 STOCK.
    for (const char* name : {"CUSTOMER", "ORDERS", "STOCK"}) DoubleClick(TableNode(name));
    TMDIPager& pager = form_->Pager();
    QCOMPARE(pager.PageCount(), 3);
    QCOMPARE(pager.PageCaption(0), QString(" select * from [CUSTOMER]"));
    auto* viewer = qobject_cast<TSqlForm*>(pager.PageForm(0));
    QVERIFY(viewer);
    // QTRY because the grid's model is filled once the query has run; three rows match CUSTOMER.
    QTRY_VERIFY(viewer->Model() && viewer->Model()->rowCount() == 3);
    QCOMPARE(viewer->Model()->data(viewer->Model()->index(1, 1), Qt::DisplayRole).toString(), QString("York"));
    auto* strip = form_->findChild<QTabBar*>("pgcChild");
    QVERIFY(strip->isVisible());

    pager.ShowPage(0);
    // Closing tab 0 of [CUSTOMER, ORDERS, STOCK] leaves [ORDERS, STOCK] with index 1, STOCK,
    // active, and the MDI area's active child is that tab's form.
    pager.ClosePage(0);
    QTRY_COMPARE(pager.PageCount(), 2);
    QCOMPARE(pager.ActiveIndex(), 1);
    QCOMPARE(pager.PageCaption(1), QString(" select * from [STOCK]"));
    QCOMPARE(form_->MdiArea()->activeSubWindow()->widget(), pager.PageForm(1));

    DoubleClick(TableNode("CUSTOMER"));  // ORDERS, STOCK, CUSTOMER
    QCOMPARE(pager.PageCount(), 3);
    // From [ORDERS, STOCK, CUSTOMER], closing the middle tab 1 leaves [ORDERS, CUSTOMER] with
    // index 0, ORDERS, active.
    pager.ClosePage(1);
    QTRY_COMPARE(pager.PageCount(), 2);
    QCOMPARE(pager.ActiveIndex(), 0);
    QCOMPARE(pager.PageCaption(0), QString(" select * from [ORDERS]"));

    // Closing CUSTOMER leaves ORDERS as the only tab for the popup case below.
    pager.ClosePage(1);
    QTRY_COMPARE(pager.PageCount(), 1);
    // Closing through the strip's popup, on the tab right-clicked.
    const QPoint at = strip->tabRect(0).center();
    // The context-menu event at the tab's centre tells the pager which tab the popup acts on; the
    // popup is then hidden and its Close item triggered directly.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
    QApplication::sendEvent(strip, &click);
    pager.Popup()->hide();
    pager.Popup()->findChild<QAction*>("mnuTabClose")->trigger();
    QTRY_COMPARE(pager.PageCount(), 0);
    // With no pages left the tab strip is hidden.
    QVERIFY(!strip->isVisible());
  }

  void renameToBlanksChangesNothing() {
    Logon();
    DoubleClick(TableNode("ORDERS"));
    TMDIPager& pager = form_->Pager();
    const QString original = pager.PageCaption(0);
    // Each rename queues the dialog's answer, then RenamePage runs the dialog modally and the
    // handler fills in the text and presses OK.
    const auto rename = [&pager](const QString& text) {
      OnModal("TabRenameDlg", [text](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("edtNewName")->setText(text);
        dialog->findChild<QPushButton*>("btnOK")->click();
      });
      pager.RenamePage(0);
    };
    // A name of only blanks leaves the caption alone, while a name with text keeps its surrounding
    // spaces as typed and also becomes the child's window title.
    rename("    ");
    QCOMPARE(pager.PageCaption(0), original);
    rename("  Orders of May  ");
    QCOMPARE(pager.PageCaption(0), QString("  Orders of May  "));
    QCOMPARE(pager.PageForm(0)->windowTitle(), QString("  Orders of May  "));
  }

  void logoffClosesEveryTab() {
    Logon();
    DoubleClick(TableNode("CUSTOMER"));
    DoubleClick(TableNode("STOCK"));
    QCOMPARE(form_->Pager().PageCount(), 2);
    // The window menu works while children exist: tiled side by side.
    QAction* tile = form_->findChild<QAction*>("actWindowTileVertical");
    QVERIFY(tile->isEnabled());
    // Tiling vertically puts the two children side by side: equal tops, and the first's right edge
    // left of the second's left edge.
    tile->trigger();
    const auto children = form_->MdiArea()->subWindowList();
    QCOMPARE(children[0]->geometry().top(), children[1]->geometry().top());
    QVERIFY(children[0]->geometry().right() < children[1]->geometry().left());
    form_->actLogoffExecute();
    // QTRY because children may close through the event loop after logoff returns.
    QTRY_COMPARE(form_->Pager().PageCount(), 0);
    QCOMPARE(form_->windowTitle(), QString("Quorvane -- Not Logged On"));
    QCOMPARE(Tree()->topLevelItemCount(), 0);
    QVERIFY(form_->MdiArea()->subWindowList().isEmpty());
    // The window menu disables once no children remain, also checked with QTRY.
    QTRY_VERIFY(!tile->isEnabled());
  }

  void doubleClickOnAFolderAsksForATable() {
    Logon();
    QString text;
    // A double-click on a folder, not a table, shows this info box and opens no tab.
    AnswerBox("msgInfo", QMessageBox::Ok, &text);
    DoubleClick(form_->ObjectView().FolderNode("Tables"));
    QCOMPARE(text, QString("Please select a table or view."));
    QCOMPARE(form_->Pager().PageCount(), 0);
    // With a folder current, Drop Table stays disabled.
    QVERIFY(!form_->ObjectView().MenuItem("mnuDropTable")->isEnabled());
  }

  // A SQL file that cannot be read fails to open: "System Error", no tab. A
  // table whose file went away opens its window with the engine's message.
  void childThatFailsToOpenLeavesNoTab() {
    Logon();
    QString title;
    // The error box is found by its objectName "msgSystemError"; its title is kept and it is
    // dismissed with Ok.
    OnModal("msgSystemError", [&title](QWidget* w) {
      title = w->windowTitle();
      qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    QVERIFY(!form_->OpenSqlFile(data_->File("missing.sql")));
    QCOMPARE(title, QString("System Error"));
    QCOMPARE(form_->Pager().PageCount(), 0);
    QVERIFY(!form_->findChild<QTabBar*>("pgcChild")->isVisible());

    // The table file is removed behind the program's back; its tab still opens, and once the run
    // ends the info memo shows the error in red, naming the table.
    std::filesystem::remove(data_->File("ORDERS.DBF"));
    DoubleClick(TableNode("ORDERS"));
    QCOMPARE(form_->Pager().PageCount(), 1);
    auto* sql = qobject_cast<TSqlForm*>(form_->Pager().PageForm(0));
    QVERIFY(sql);
    QTRY_VERIFY(!sql->Running());
    QVERIFY(sql->InfoMemo()->isVisible());
    QCOMPARE(sql->InfoMemo()->palette().color(QPalette::Text), QColor(Qt::red));
    QVERIFY2(sql->InfoMemo()->toPlainText().contains("ORDERS"), qPrintable(sql->InfoMemo()->toPlainText()));
  }

  void dropTableAsksAndRefreshes() {
    Logon();
    Tree()->setCurrentItem(TableNode("STOCK"));
    QAction* drop = form_->ObjectView().MenuItem("mnuDropTable");
    QVERIFY(drop->isEnabled());
    QString question;
    // Cancel leaves the tree and the file as they were; the second trigger is answered Ok and
    // removes STOCK from both.
    AnswerBox("msgQuestion", QMessageBox::Cancel, &question);
    drop->trigger();
    QCOMPARE(question, QString("Drop table STOCK?"));
    QCOMPARE(Children("Tables"), QStringList({"CUSTOMER", "ORDERS", "STOCK"}));
    AnswerBox("msgQuestion", QMessageBox::Ok);
    drop->trigger();
    QCOMPARE(Children("Tables"), QStringList({"CUSTOMER", "ORDERS"}));
    QVERIFY(!std::filesystem::exists(data_->File("STOCK.DBF")));
  }

  // A DROP that fails is reported and leaves the tree as it was.
  void failedDropLeavesTheTree() {
    Logon();
    // The hook and GUI mode route the failure into ExceptionReportDlg; both are reset right after
    // the trigger.
    SetExceptionReportHook(ShowExceptionReportDialog);
    SetGUIModeFlag(true);
    // Taken away behind the program's back, and something else put in its place.
    std::filesystem::remove(data_->File("ORDERS.DBF"));
    // A folder with content now stands at ORDERS.DBF, so deleting it as a file fails with "Cannot
    // delete file".
    std::filesystem::create_directories(data_->File("ORDERS.DBF") + "/inside");
    Tree()->setCurrentItem(TableNode("ORDERS"));
    AnswerBox("msgQuestion", QMessageBox::Ok);
    QString headline;
    OnModal("ExceptionReportDlg", [&headline](QWidget* dialog) {
      headline = dialog->findChild<QLabel*>("lblMessage")->text();
      dialog->findChild<QPushButton*>("btnClose")->click();
    });
    form_->ObjectView().MenuItem("mnuDropTable")->trigger();
    SetGUIModeFlag(false);
    SetExceptionReportHook(nullptr);
    QVERIFY2(headline.contains("Cannot delete file"), qPrintable(headline));
    // The window it happened in, saved beside the exception file.
    QVERIFY(std::filesystem::file_size(ScreenshotPath()) > 0);
    // The failed drop leaves ORDERS in the tree.
    QCOMPARE(Children("Tables"), QStringList({"CUSTOMER", "ORDERS", "STOCK"}));
  }

  // The start dialog's drop-downs list the recent files of each kind, most
  // recent first; choosing one closes the dialog and opens that session.
  void startDialogOpensRecentSessions() {
    // Stack-local factories exposed through the process-wide globals the start dialog and wizard
    // read; the globals are cleared at the end of the test.
    TMarrowbySessionObjectFactory sessions;
    GSessionObjectFactory = &sessions;
    TDBConvertObjectFactory convert(&factory_->Connection());
    GSourceConvertFactory = &convert;
    // The ampersand matters: a menu treats "&" as a mnemonic mark, so the entry's text holds it
    // doubled as "R&&D.uld".
    const std::string recent = data_->File("R&D.uld");
    {
      // The block ends the session object once its file is written.
      auto session = sessions.NewSession(TConvertTypeOptions("TableToExcel"));
      dynamic_cast<TTableSourceOptions&>(*session->SourceSet->SourceOptions).SetItemName("CUSTOMER");
      session->SaveToFile(recent);
    }
    // Added old first, then recent, so the drop-down lists recent first, then "/data/old.uld".
    TMruList(SessionKinds()[0].MruKey).Add("/data/old.uld");
    TMruList(SessionKinds()[0].MruKey).Add(recent);
    Logon();
    QStringList entries;
    bool closedFirst = false;
    QString answer;
    OnModal("StartTaskDlg", [&](QWidget* dialog) {
      auto* arrow = dialog->findChild<QToolButton*>("btnTableSessionMru");
      for (QAction* a : arrow->menu()->actions()) entries << a->text();
      QVERIFY(dialog->findChild<QToolButton*>("btnQuerySessionMru")->menu()->actions().isEmpty());
      auto* notShow = dialog->findChild<QCheckBox*>("chkNotShow");
      QVERIFY(notShow->isChecked());  // ShowLaunch is off in these tests
      notShow->click();
      QCOMPARE(ReadRegString(ProductRegKey, "NotShowLaunch"), std::string("0"));
      // The recent session opens its wizard on the summary page.
      OnModal("SimpleSummaryDlg", [&answer](QWidget* summary) {
        answer = summary->objectName();
        summary->close();
      });
      arrow->menu()->actions().first()->trigger();
      closedFirst = !dialog->isVisible();
    });
    // The task-list button opens the start dialog, whose handler above does the checks.
    QTest::mouseClick(form_->findChild<QToolButton*>("btnTaskList"), Qt::LeftButton);
    QCOMPARE(entries, QStringList({QString::fromStdString(recent).replace("&", "&&"), "/data/old.uld"}));
    QVERIFY(closedFirst);
    QTRY_COMPARE(answer, QString("SimpleSummaryDlg"));
    QVERIFY(TAppSettings::ShowLaunch);
    GSessionObjectFactory = nullptr;
    GSourceConvertFactory = nullptr;
  }

  void databaseInformationAndLog() {
    Logon();
    QString info, copied, log;
    OnModal("DBInfoDlg", [&](QWidget* dialog) {
      info = dialog->findChild<QPlainTextEdit*>("memInfo")->toPlainText();
      // Copy puts the text on the clipboard with one trailing newline added.
      dialog->findChild<QPushButton*>("btnCopy")->click();
      copied = QApplication::clipboard()->text();
      dialog->findChild<QPushButton*>("btnClose")->click();
    });
    form_->findChild<QAction*>("actDatabaseInformation")->trigger();
    QVERIFY2(info.startsWith("[Source DB]\nDB Type: DBF\nVersion: "), qPrintable(info));
    QCOMPARE(copied, info + "\n");
    OnModal("LogViewerForm", [&](QWidget* dialog) {
      log = dialog->findChild<QPlainTextEdit*>("memLog")->toPlainText();
      dialog->close();
    });
    form_->findChild<QAction*>("actShowLog")->trigger();
    // The log viewer shows the logon's entry.
    QVERIFY(log.contains("TDBFacade.Logon"));
  }

  void exceptionReportCopiesTheReport() {
    QString headline, copied;
    OnModal("ExceptionReportDlg", [&](QWidget* dialog) {
      headline = dialog->findChild<QLabel*>("lblMessage")->text();
      dialog->findChild<QPushButton*>("btnCopy")->click();
      copied = QApplication::clipboard()->text();
      dialog->findChild<QPushButton*>("btnClose")->click();
    });
    // No logon is needed; a message starting "Access violation" gets the headline "Memory Error",
    // and the copied report begins with the headline, a blank line and the exception text.
    ShowExceptionReportDialog("Access violation at address 0000");
    QCOMPARE(headline, QString("Memory Error"));
    QVERIFY(copied.startsWith("Memory Error\n\nException: Access violation at address 0000"));
    QVERIFY(copied.contains("System Info: "));
  }

  // Every named control carries its name as objectName, and every control a
  // person reads or clicks has an accessible name, in each window.
  void controlsCarryTheirNames() {
    QStringList logonMissing, logonUnnamed, logonOrder;
    // The dialog is checked, its focus chain read, and then connected for real, so the rest of the
    // test runs logged on.
    OnModal("DBFLogonForm", [&](QWidget* dialog) {
      logonMissing = MissingNames(dialog, {"DBFLogonForm", "cbbRecentDatabases", "edtDbfPath", "cbbDBFFormat",
                                           "edtUsername", "edtPassword", "chkSavePassword", "chkUseUnicode",
                                           "btnConnect", "btnHelp", "lblConnect"});
      logonUnnamed = Unnamed(dialog);
      // Tab order follows the layout: top to bottom, left to right.
      QWidget* first = dialog->findChild<QWidget*>("cbbRecentDatabases");
      QWidget* w = first;
      // Follows nextInFocusChain from the recent-databases box, keeping visible widgets that take
      // Tab focus; it stops on returning to the first, on null, or at 50 entries in case the chain
      // never loops back.
      do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog)) logonOrder << w->objectName();
        w = w->nextInFocusChain();
      } while (w && w != first && logonOrder.size() < 50);
      dialog->findChild<QLineEdit*>("edtDbfPath")->setText(QString::fromStdString(data_->Path().string()));
      dialog->findChild<QPushButton*>("btnConnect")->click();
    });
    form_->actLogonExecute();
    QCOMPARE(logonMissing, QStringList());
    QCOMPARE(logonUnnamed, QStringList());
    // The order includes btnDbfPath and btnCancel, which the name list above does not check.
    QCOMPARE(logonOrder, QStringList({"cbbRecentDatabases", "edtDbfPath", "btnDbfPath", "cbbDBFFormat", "edtUsername",
                                      "edtPassword", "chkSavePassword", "chkUseUnicode", "btnHelp", "btnConnect",
                                      "btnCancel"}));
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // A tab must be open so its grid, SQL editor, info memo and status bar exist for the main
    // window's checks.
    DoubleClick(TableNode("CUSTOMER"));
    QStringList mainNames = {"tlbMain", "btnLogon", "btnLogoff", "btnExport", "btnSessions", "btnQuery",
                             "btnTaskList", "pmExport", "pmSession", "pmTree", "tvDB", "lblSchema", "cbbSchema",
                             "pgcChild", "pnlBg", "SqlGrid", "edtSql", "memInfo", "SqlStatusBar"};
    for (const auto& info : MainFormActions()) mainNames << QString::fromStdString(info.Name);
    QCOMPARE(MissingNames(form_.get(), mainNames), QStringList());
    QVERIFY2(Unnamed(form_.get()).isEmpty(), qPrintable(Unnamed(form_.get()).join(", ")));

    // One dialog: the objectName OnModal waits for, a call that opens it modally, and the control
    // names it must contain.
    struct Dialog {
      const char* name;
      std::function<void()> open;
      QStringList names;
    };
    const Dialog dialogs[] = {
        {"StartTaskDlg", [this] { form_->DialogFactory().ShowStartTask(); }, {"chkNotShow", "btnClose"}},
        {"TabRenameDlg", [this] { form_->Pager().RenamePage(0); }, {"edtNewName", "btnOK", "btnCancel"}},
        {"DBInfoDlg", [this] { form_->findChild<QAction*>("actDatabaseInformation")->trigger(); },
         {"memInfo", "btnCopy", "btnClose"}},
        {"LogViewerForm", [this] { form_->findChild<QAction*>("actShowLog")->trigger(); }, {"memLog"}},
        {"ViewDataForm",
         [this] {
           // The viewer lives only inside the call; ShowWithSQL blocks until the handler closes
           // it.
           TViewDataForm viewer(form_.get());
           viewer.Bind(factory_.get());
           viewer.ShowWithSQL("select * from [CUSTOMER]");
         },
         {"grdData", "lblCount", "btnFirst", "btnPrior", "btnNext", "btnLast", "btnClose"}},
        {"AboutBox", [this] { form_->findChild<QAction*>("actAbout")->trigger(); },
         {"ProgramIcon", "ProductName", "VersionLabel1", "Copyright", "HyperType", "HyperLink1", "Comments", "btnOK"}},
        {"NotifyUpdateDlg",
         [] {
           TNotifyUpdateDlg notice;
           notice.RemoteVersion = "9.9";
           notice.ShowUpdateNotice("https://example.org/quorvane");
         },
         {"lblHeader", "lblNotify", "lblLink", "chkNotShow", "btnClose"}},
        {"WebBrowserForm", [] { ShowHtml("<p>Thank you</p>", false); }, {"WebBrowser"}},
        {"ExceptionReportDlg", [] { ShowExceptionReportDialog("Test failure"); },
         {"lblMessage", "memLog", "imgScreenshot", "chkIncludeScreenshot", "chkIncludeLog", "btnCopy", "btnClose"}},
    };
    for (const Dialog& d : dialogs) {
      QStringList missing, unnamed;
      const QStringList names = d.names;
      // Names are copied into the handler while missing and unnamed are captured by reference and
      // read once open() returns.
      OnModal(d.name, [&missing, &unnamed, names](QWidget* dialog) {
        missing = MissingNames(dialog, names);
        unnamed = Unnamed(dialog);
        dialog->close();
      });
      d.open();
      QVERIFY2(missing.isEmpty(), qPrintable(QString(d.name) + ": " + missing.join(", ")));
      QVERIFY2(unnamed.isEmpty(), qPrintable(QString(d.name) + ": " + unnamed.join(", ")));
    }
  }

  // The modal data viewer counts the rows, narrows wide columns and walks the
  // rows with its navigator.
  void viewDataFormCountsAndNavigates() {
    std::vector<std::vector<std::string>> rows;
    // 120 rows with a 60-character NOTE, wider than the grid is meant to draw it.
    for (int i = 1; i <= 120; ++i) rows.push_back({std::to_string(i), std::string(60, 'x')});
    qvtest::WriteDBase3(data_->File("BIG.DBF"), {{"N", 'N', 5, 0}, {"NOTE", 'C', 60, 0}}, rows);
    Logon();
    TViewDataForm viewer(form_.get());
    viewer.Bind(factory_.get());
    QString count, lastRow;
    int noteWidth = 0, fetchedFirst = 0;
    OnModal("ViewDataForm", [&](QWidget* dialog) {
      auto* grid = dialog->findChild<QTableView*>("grdData");
      count = dialog->findChild<QLabel*>("lblCount")->text();
      noteWidth = grid->columnWidth(1);
      fetchedFirst = grid->model()->rowCount();
      dialog->findChild<QToolButton*>("btnLast")->click();
      // After Last, the current row's first column reads "120", although only 50 rows were fetched
      // when the dialog opened.
      lastRow = grid->model()->data(grid->currentIndex().siblingAtColumn(0)).toString();
      dialog->findChild<QPushButton*>("btnClose")->click();
    });
    viewer.ShowWithSQL("select * from [BIG]");
    QCOMPARE(count, QString("120 Records"));
    QCOMPARE(fetchedFirst, 50);
    QCOMPARE(lastRow, QString("120"));
    // The wide NOTE column is drawn 200 pixels wide or narrower.
    QVERIFY(noteWidth <= 200);
  }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
