// The batch-file dialog and the scheduled-task windows, driving the real
// widgets offscreen over the real crontab program on a spool of the test's
// own: the dialog's proposals and messages, a daily task made through the
// wizard, run from the list, its run shown, three tasks deleted at once, the
// wizard's event schedules, and the properties written back.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "../TestHome.h"
#include "../dbaccess/DbfFixture.h"
#include "../platform/PrivateCrontab.h"
#include "ModalHelper.h"
#include "app/App.h"
#include "base/GlobalStore.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/CronTaskScheduler.h"
#include "platform/Params.h"
#include "platform/TaskScheduler.h"
#include "ui/BatchFileDlg.h"
#include "ui/MainForm.h"
#include "ui/NewTaskWizard.h"
#include "ui/SessionSaver.h"
#include "ui/TaskListForm.h"
#include "ui/TaskPropsDlg.h"
#include "ui/Window.h"
#include "ui/logic/TaskLogic.h"

using namespace qv;
using qvtest::AnswerBox;
using qvtest::OnModal;

// Where the dialog's "open in the text editor" goes instead of the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Local file paths of every URL handed to Open, in call order; init clears it, so each test sees
  // only the files its own dialogs asked to open.
  QStringList Opened;
 public slots:
  // QDesktopServices calls this slot by name for every "file" URL once initTestCase registers it;
  // toLocalFile turns the URL back into a plain path, so tests can compare it with the file names
  // they built.
  void Open(const QUrl& url) { Opened << url.toLocalFile(); }
};

// Qt Test runs each private slot as a case, with init before and cleanup after each one: a fresh
// home and data directory, a private crontab holding only Foreign(), a three-row DBF table and a
// session file that unloads it to a workbook. Modal windows are driven by OnModal handlers
// registered before the call that opens them, so each handler runs inside that window's event loop
// and records failures in a list the test checks afterwards.
class TaskWindowTest : public QObject {
  Q_OBJECT

 private:
  // The home used for the window settings and the private crontab; it is released last in cleanup,
  // after everything that lives in it.
  std::unique_ptr<qvtest::TempDir> home_;
  // Holds CUSTOMER.DBF, the session file, the workbook and every log and batch file the tests
  // make.
  std::unique_ptr<qvtest::TempDir> data_;
  // Table() returns the crontab's current text and Program() the crontab program that init
  // exports, so every scheduler a window makes works on this table.
  std::unique_ptr<qvtest::PrivateCrontab> cron_;
  // Logged on in init; GSourceDBFactory points at it, so cleanup clears that global before
  // releasing the factory.
  std::unique_ptr<TDBObjectFactory> factory_;
  // Registered as the "file" URL handler for the whole run.
  UrlCatcher urls_;
  // Set in init: the session file, and the workbook that the session's unload writes.
  std::string session_;
  std::string workbook_;

  // Converts the std::string paths used throughout to the QString that widgets return, for
  // comparisons.
  static QString T(const std::string& s) { return QString::fromStdString(s); }

  // findChild searches all descendants by object name; on a miss it logs the name with qWarning
  // and returns null, so the log shows which widget was looked for.
  template <class W>
  static W* Child(QWidget* w, const char* name) {
    W* c = w->findChild<W*>(name);
    if (!c) qWarning("no %s", name);
    return c;
  }

  // click() emits clicked synchronously, so if the button opens a modal window, its OnModal
  // handler must already be registered.
  static void Click(QWidget* w, const char* name) { Child<QAbstractButton>(w, name)->click(); }

  // keyClicks types each character as a user would, so textEdited-driven behaviour such as the
  // dialog's file proposals runs; a plain setText would not emit textEdited.
  static void SetText(QWidget* w, const char* name, const QString& text) {
    auto* edit = Child<QLineEdit>(w, name);
    edit->clear();
    QTest::keyClicks(edit, text);
  }

  // The foreign line every test's crontab starts with: it must survive.
  static const char* Foreign() { return "# kept by hand\n17 3 * * * /usr/bin/true\n"; }

  // Blocks of ours in the private crontab.
  int OurBlocks() const {
    // Counts each task marker once: the search restarts one character past the previous hit, so
    // with two tasks in the table it returns 2.
    const std::string table = cron_->Table();
    int n = 0;
    for (auto at = table.find("# BEGIN Quorvane task"); at != std::string::npos;
         at = table.find("# BEGIN Quorvane task", at + 1))
      ++n;
    return n;
  }

  // Writes a task directly through the scheduler, not through the wizard: a /bin/true action and
  // one trigger of the given kind starting 2030-01-07 06:30, which puts its next run in 2030, then
  // Deactivate(true); the tests then find it in the crontab and the list.
  void AddTask(TTaskScheduler& scheduler, const std::string& name, TTriggerKind kind) {
    auto item = scheduler.CreateItem(name);
    item->Definition.MakeExecAction().Path = "/bin/true";
    item->Definition.Triggers = {MakeTrigger(kind, EncodeDateTime(2030, 1, 7, 6, 30, 0, 0))};
    item->Definition.Creator = "tester";
    item->Definition.AccountName = CurrentUserName();
    item->Deactivate(true);
  }

  // Looks only at top-level rows and matches column 0 exactly; null when absent. Callers look it
  // up again after each refresh instead of keeping an old row pointer.
  QTreeWidgetItem* Row(QTreeWidget* list, const QString& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == name) return list->topLevelItem(i);
    return nullptr;
  }

  // Visible controls a person reads or clicks that give a screen reader no name.
  static QStringList Unnamed(QWidget* window) {
    // Collected as "objectName (class)" so a failure message names each control without a
    // screen-reader name.
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      // Hidden widgets and header views are not judged; isVisibleTo lets a window that is not yet
      // shown be checked, and only the current tab's page counts.
      if (!w->isVisibleTo(window) || qobject_cast<QHeaderView*>(w)) continue;
      // QTimeEdit derives from QAbstractSpinBox, so the wizard's and properties' time fields are
      // checked too.
      const bool readOrClicked = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                                 qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w);
      // Widgets whose parent is an item view belong to that view and are judged through it.
      if (!readOrClicked || qobject_cast<QAbstractItemView*>(w->parentWidget())) continue;
      // Skips Qt's internal widgets, whose object names start with "qt_".
      if (w->objectName().startsWith("qt_")) continue;
      // A missing interface or a name of only blanks both count as unnamed.
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
      if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
        out << QString("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
    }
    return out;
  }

 private slots:
  // Runs once before all cases; the URL handler set here keeps every "open in the text editor"
  // step inside urls_ instead of the desktop.
  void initTestCase() {
    RegisterClasses();
    RegisterWindowClasses();
    QDesktopServices::setUrlHandler("file", &urls_, "Open");
  }

  // Runs once after all cases and removes the handler registered in initTestCase.
  void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

  // Order matters: the home must exist and be in use before the private crontab is made in it, and
  // the crontab must be available before anything is installed.
  void init() {
    home_ = std::make_unique<qvtest::TempDir>();
    data_ = std::make_unique<qvtest::TempDir>();
    qvtest::UseWindowHome(*home_);
    cron_ = std::make_unique<qvtest::PrivateCrontab>(*home_);
    // A non-empty reason skips this case instead of failing it.
    const std::string why = cron_->Unavailable();
    if (!why.empty()) QSKIP(qPrintable("no private crontab here: " + T(why)));
    // Every scheduler the windows make reaches this crontab, never a real one.
    qputenv("QUORVANE_CRONTAB", QByteArray::fromStdString(cron_->Program()));
    // Any crontab user set in the outer environment is cleared, so the schedulers do not pick it
    // up.
    qunsetenv("QUORVANE_CRONTAB_USER");
    // Every test starts from a table with only the foreign lines, and several tests check that the
    // table still starts with them.
    QVERIFY(cron_->Install(Foreign(), *home_));
    // Two character columns, 12 and 10 wide, with three rows; the workbook check at the end
    // expects column A to read NAME, Ann, Bob, Cid.
    qvtest::WriteDBase3(data_->File("CUSTOMER.DBF"), {{"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}},
                        {{"Ann", "Leeds"}, {"Bob", "York"}, {"Cid", "Bath"}});
    factory_ = std::make_unique<TDBObjectFactory>("Dbf");
    // The password pw1 is what the batch-file test later checks is neither shown nor written.
    QVERIFY(factory_->DBLogon().LogonFromStrings({"dbf_database=" + data_->Path().string(), "dbf_password=pw1"}));
    // The windows reach the logged-on source database through this global.
    GSourceDBFactory = factory_.get();
    session_ = data_->File("sales.uld");
    workbook_ = data_->File("sales.xlsx");
    // The unload session, with CRLF line ends; DestFile points at workbook_, so running the batch
    // file writes that workbook.
    qvtest::WriteAll(session_, "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                               "SourceTable=CUSTOMER\r\nDestFile=" + workbook_ +
                                   "\r\nSaveType=Replace\r\nReplaceExistFile=-1\r\n");
    // The batch files call the real program.
    SetProcessArguments(std::string(QUORVANE_BINARY_DIR) + "/quorvane", {});
    urls_.Opened.clear();
  }

  // Undoes init in reverse: process arguments, the global factory pointer before the factory
  // itself, the environment variable before the crontab, then the registry and both directories.
  void cleanup() {
    SetProcessArguments("", {});
    GSourceDBFactory = nullptr;
    factory_.reset();
    qunsetenv("QUORVANE_CRONTAB");
    cron_.reset();
    TRegistry::SetCurrent(nullptr);
    data_.reset();
    home_.reset();
  }

  // The proposals beside the session file, the messages of empty names (nothing
  // written), then OK: the one-line script, the logon in the session file, the
  // message and the file opened.
  void batchDialogProposalsAndMessages() {
    // Expected proposals: same directory and base name as sales.uld, with ".log" and the
    // platform's batch extension.
    const std::string log = data_->File("sales.log");
    const std::string batch = data_->File("sales" + BatchFileExtension());
    QStringList messages;
    QStringList problems;
    // The whole body runs inside the dialog's event loop, which starts when ShowBatchFileDialog is
    // called below; results go into problems and messages for checking afterwards.
    OnModal("LogonBatchFileCreateDlg", [&](QWidget* dlg) {
      if (Child<QLineEdit>(dlg, "edtLogFile")->text() != T(log)) problems << "log proposal";
      if (Child<QLineEdit>(dlg, "edtBatchFile")->text() != T(batch)) problems << "batch proposal";
      if (Child<QLabel>(dlg, "lblSessionFile")->text() != "Session File") problems << "label";
      if (Child<QGroupBox>(dlg, "pnlSourceDB")->title() != "DBF (Source DB)") problems << "source caption";
      // The session's destination is Excel, not a database, so no target panel is expected.
      if (dlg->findChild<QGroupBox*>("pnlTargetDB")) problems << "a target panel without a target";
      const QString logon = Child<QPlainTextEdit>(dlg, "memSourceDB")->toPlainText();
      // The logon shown must mask the password as ******, never show pw1.
      if (logon.contains("pw1") || !logon.contains("dbf_password=\"******\"")) problems << "password shown: " + logon;
      if (!Unnamed(dlg).isEmpty()) problems << "unnamed: " + Unnamed(dlg).join(", ");
      // Another session file moves both proposals.
      SetText(dlg, "edtSessionFile", T(data_->File("other.v2.uls")));
      if (Child<QLineEdit>(dlg, "edtLogFile")->text() != T(data_->File("other.v2.log"))) problems << "log follows";
      SetText(dlg, "edtSessionFile", T(session_));
      // Blanks one field at a time in the order log, batch, session, so the messages arrive in the
      // order compared below; each field is restored before the next.
      for (const char* field : {"edtLogFile", "edtBatchFile", "edtSessionFile"}) {
        const QString kept = Child<QLineEdit>(dlg, field)->text();
        Child<QLineEdit>(dlg, field)->clear();
        // AnswerBox takes a pointer and writes the box's text into it when the box shows.
        auto* text = new QString;
        AnswerBox("msgInfo", QMessageBox::Ok, text);
        Click(dlg, "btnOK");
        messages << *text;
        delete text;
        // Each empty-name message must leave the dialog open.
        if (!dlg->isVisible()) problems << "closed after a message";
        Child<QLineEdit>(dlg, field)->setText(kept);
        // Restoring the session file re-proposes the other two, so they are set back to the exact
        // paths the final checks expect.
        if (field == std::string("edtSessionFile")) {
          // Setting it again proposes the others again.
          Child<QLineEdit>(dlg, "edtLogFile")->setText(T(log));
          Child<QLineEdit>(dlg, "edtBatchFile")->setText(T(batch));
        }
      }
      // After three refusals no batch file may exist yet.
      if (std::filesystem::exists(batch)) problems << "written after a message";
      // With all fields filled, OK writes the file and shows "Created", then ShowBatchFileDialog
      // returns true.
      auto* created = new QString;
      AnswerBox("msgInfo", QMessageBox::Ok, created);
      Click(dlg, "btnOK");
      messages << *created;
      delete created;
    });
    QVERIFY(ShowBatchFileDialog(nullptr, session_));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    // The third message's spelling is compared exactly as the dialog shows it.
    QCOMPARE(messages, QStringList({"Please enter log file name.", "Please enter batch file name.",
                                    "Please enter sessoin file name.", T("File " + batch + " Created.")}));
    // The created batch file is opened once, through the URL handler that stands in for the
    // desktop.
    QCOMPARE(urls_.Opened, QStringList({T(batch)}));
    // One command line calling the program with the session and the log.
    const std::string script = qvtest::ReadAll(batch);
    // The script is checked for the quoted session and log file arguments.
    QVERIFY2(script.find("session=\"" + session_ + "\" logfile=\"" + log + "\"") != std::string::npos, script.c_str());
    QVERIFY(script.find("pw1") == std::string::npos);
    const std::string sessionText = qvtest::ReadAll(session_);
    // The logon is written into the session file's [SourceDB] section instead of the script, which
    // is why pw1 must be absent from the script.
    QVERIFY2(sessionText.find("[SourceDB]") != std::string::npos, sessionText.c_str());
  }

  // A session file that is not there is named, and nothing is made for it.
  void batchDialogRefusesAMissingSessionFile() {
    const std::string missing = data_->File("nothere.uld");
    QString text;
    // OK on a missing session file shows the message and leaves the dialog open; Cancel then ends
    // it, so the dialog returns false.
    OnModal("LogonBatchFileCreateDlg", [&](QWidget* dlg) {
      AnswerBox("msgInfo", QMessageBox::Ok, &text);
      Click(dlg, "btnOK");
      Click(dlg, "btnCancel");
    });
    QVERIFY(!ShowBatchFileDialog(nullptr, missing));
    QCOMPARE(text, T("File " + missing + " not exists."));
    // Neither the session file nor a batch file may be created.
    QVERIFY(!std::filesystem::exists(missing));
    QVERIFY(!std::filesystem::exists(data_->File("nothere" + BatchFileExtension())));
  }

  // "Create && Schedule Task" → wizard → a daily task in the crontab → the list
  // with its next run → "Run" writes the workbook → last run and status →
  // three tasks deleted with one question.
  void scheduleRunAndDeleteFromTheDialog() {
    // Handlers nest: the dialog's handler registers the wizard's before clicking Create &
    // Schedule, and the wizard's registers the list's before clicking Finish, so each window runs
    // inside the one that opened it.
    const std::string batch = data_->File("sales" + BatchFileExtension());
    QStringList problems;
    bool listSeen = false;
    OnModal("LogonBatchFileCreateDlg", [&](QWidget* dlg) {
      OnModal("NewTaskWizard", [&](QWidget* w) {
        auto* wizard = static_cast<TNewTaskWizard*>(w);
        // The wizard starts with the batch file just written as its application.
        if (Child<QLineEdit>(w, "edtApplication")->text() != T(batch)) problems << "application";
        if (!Unnamed(w).isEmpty()) problems << "wizard unnamed: " + Unnamed(w).join(", ");
        // The first Next leaves the welcome page; on the name page Next stays disabled until a
        // name is typed.
        Click(w, "btnNext");
        if (Child<QPushButton>(w, "btnNext")->isEnabled()) problems << "Next without a name";
        SetText(w, "edtTaskName", "Daily sales");
        // Row 1 of the schedule list is the daily schedule, as the daily panel check below
        // confirms.
        Child<QListWidget>(w, "lbSchedule")->setCurrentRow(1);
        Click(w, "btnNext");
        if (wizard->Page() != TTaskPage::TriggerDetails) problems << "not on the details";
        if (Child<QStackedWidget>(w, "pnlTriggerDetails")->currentWidget()->objectName() != "pnlDaily")
          problems << "daily panel";
        // 09:00 daily becomes the crontab line "0 9 * * *" checked in the list handler.
        Child<QTimeEdit>(w, "dtpDailyTime")->setTime(QTime(9, 0));
        Click(w, "btnNext");
        if (Child<QLineEdit>(w, "edtUserName")->text() != T(CurrentUserName())) problems << "account";
        Click(w, "btnNext");
        if (wizard->Page() != TTaskPage::Finish) problems << "not on finish";
        if (!Child<QLabel>(w, "lblFinishTrigger")->text().startsWith("At 09:00 every day"))
          problems << "finish text " + Child<QLabel>(w, "lblFinishTrigger")->text();
        if (Child<QPushButton>(w, "btnNext")->text() != "&Finish") problems << "finish caption";
        OnModal("TaskListForm", [&](QWidget* l) {
          listSeen = true;
          auto* list = static_cast<TTaskListForm*>(l);
          auto* view = Child<QTreeWidget>(l, "lvTasks");
          const std::string table = cron_->Table();
          // rfind at position 0 is a starts-with test: the foreign lines must still come first.
          if (table.rfind(Foreign(), 0) != 0) problems << "foreign lines";
          if (table.find("# BEGIN Quorvane task \"Daily sales\"") == std::string::npos ||
              table.find("\n0 9 * * * ") == std::string::npos)
            problems << "crontab: " + T(table);
          QTreeWidgetItem* row = Row(view, "Daily sales");
          if (!row) {
            problems << "no row";
            l->close();
            return;
          }
          // TDateTime counts days with the time of day as the fraction, so truncating gives
          // midnight today and 9/24 adds 09:00; at 14:20 today's 09:00 has passed, so the next run
          // is tomorrow at 09:00.
          TDateTime today = static_cast<TDateTime>(static_cast<long long>(NowDateTime()));
          TDateTime next = today + 9.0 / 24;
          if (next <= NowDateTime()) next += 1;
          // Columns are name, schedule, next run, last run, status and creator.
          if (row->text(2) != T(TaskRunTimeText(next))) problems << "next run " + row->text(2);
          if (row->text(3) != "Never") problems << "last run before any";
          if (row->text(4) != "Has not run") problems << "status " + row->text(4);
          if (!row->text(1).startsWith("At 09:00 every day")) problems << "schedule " + row->text(1);
          if (!Unnamed(l).isEmpty()) problems << "list unnamed: " + Unnamed(l).join(", ");
          // Only this row is selected, so Run starts just this task.
          view->clearSelection();
          row->setSelected(true);
          l->findChild<QAction*>("actRun")->trigger();
          // The script runs the program itself: the workbook appears, then the run ends.
          QElapsedTimer clock;
          clock.start();
          // Polls for up to a minute, every 200 ms, refreshing the list each time; the run is over
          // once its status reads Ready.
          while (clock.elapsed() < 60000) {
            QTest::qWait(200);
            l->findChild<QAction*>("actRefresh")->trigger();
            row = Row(view, "Daily sales");
            if (row && row->text(4) == "Ready") break;
          }
          if (!row || row->text(4) != "Ready") problems << "status after the run " + (row ? row->text(4) : "");
          if (!row || row->text(3) == "Never") problems << "no last run time";
          if (!std::filesystem::exists(workbook_)) problems << "no workbook";
          // Three selected tasks, one question.
          AddTask(list->Scheduler(), "Weekly stock", TTriggerKind::Weekly);
          AddTask(list->Scheduler(), "At start", TTriggerKind::AtSystemStart);
          l->findChild<QAction*>("actRefresh")->trigger();
          // A task without a next start shows "Never".
          QTreeWidgetItem* boot = Row(view, "At start");
          // A start-up task has no next start time, so its next run reads Never.
          if (!boot || boot->text(2) != "Never" || boot->text(1) != "At system startup") problems << "boot row";
          view->selectAll();
          if (view->selectedItems().size() != 3) problems << "three rows";
          // With three rows selected, Run stays enabled and Properties turns off.
          if (!l->findChild<QAction*>("actRun")->isEnabled() || l->findChild<QAction*>("actProperties")->isEnabled())
            problems << "enabled states with three";
          int questions = 0;
          QString question;
          // Counts how many times the question appears; one question must cover all three tasks.
          OnModal("msgDeleteTasks", [&](QWidget* box) {
            ++questions;
            question = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
          });
          l->findChild<QAction*>("actDelete")->trigger();
          if (questions != 1) problems << QString("questions %1").arg(questions);
          if (question != DeleteTasksQuestion) problems << "question " + question;
          if (view->topLevelItemCount() != 0) problems << "rows left";
          // After the deletes the list itself must be the active modal window, so no further box
          // was left open.
          if (QApplication::activeModalWidget() != l) problems << "a second box";
          l->close();
        });
        Click(w, "btnNext");
      });
      Click(dlg, "btnCreateAndSchedule");
    });
    QVERIFY(ShowBatchFileDialog(nullptr, session_));
    QVERIFY(listSeen);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    // Deleting all three leaves no blocks of ours and the foreign lines untouched.
    QCOMPARE(OurBlocks(), 0);
    QVERIFY(cron_->Table().rfind(Foreign(), 0) == 0);
    // The workbook the scheduled run wrote, read by another program.
    // The Debian python, where python3-openpyxl is installed.
    const QString check = QString("/usr/bin/python3 -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
                                  "print([c.value for c in ws['A']])\" '%1' 2>&1")
                              .arg(T(workbook_));
    // Shell returns the command's output with stderr merged by 2>&1, so a missing module shows up
    // in the text and the check is skipped.
    const std::string cells = qvtest::PrivateCrontab::Shell(check.toStdString());
    if (cells.find("No module named") != std::string::npos) QSKIP("python3-openpyxl is not installed");
    // Column A must hold the header and the three names from the DBF.
    QVERIFY2(cells.find("['NAME', 'Ann', 'Bob', 'Cid']") != std::string::npos, cells.c_str());
  }

  // "When I log on" skips the details both ways; cron cannot do it, and the
  // wizard says so and stays; nothing is written.
  void logonScheduleSkipsDetailsAndIsRefused() {
    // The list's NewTask opens the wizard modally; it returns false when the wizard is cancelled.
    TTaskListForm list(nullptr);
    QStringList problems;
    QString refusal;
    OnModal("NewTaskWizard", [&](QWidget* w) {
      auto* wizard = static_cast<TNewTaskWizard*>(w);
      Click(w, "btnNext");
      SetText(w, "edtTaskName", "At logon");
      // Row 5 is the logon schedule, which offers the session-user choice.
      Child<QListWidget>(w, "lbSchedule")->setCurrentRow(5);
      if (!Child<QWidget>(w, "pnlSessionUser")->isVisibleTo(w)) problems << "user choice";
      // The logon schedule has no details page, so Next goes straight to the account page.
      Click(w, "btnNext");
      if (wizard->Page() != TTaskPage::AccountInfo) problems << "not straight to the account";
      // Back skips the details page too and drops any task built so far.
      Click(w, "btnBack");
      if (wizard->Page() != TTaskPage::TaskName) problems << "back not to the name";
      if (wizard->Task()) problems << "task kept after going back";
      // Two Nexts reach Finish; the third is Finish itself, which cron refuses with a message
      // while the wizard stays on that page.
      Click(w, "btnNext");
      Click(w, "btnNext");
      AnswerBox("msgInfo", QMessageBox::Ok, &refusal);
      Click(w, "btnNext");
      if (wizard->Page() != TTaskPage::Finish || !w->isVisible()) problems << "left after the refusal";
      Click(w, "btnCancel");
    });
    // Cancelled after the refusal: NewTask is false and the table holds no block of ours.
    QVERIFY(!list.NewTask());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    QVERIFY2(refusal.startsWith("Cron cannot start a task at log on."), qPrintable(refusal));
    QCOMPARE(OurBlocks(), 0);
  }

  // "Wen my computer starts" needs no details and becomes a start-up line.
  void systemStartScheduleIsSaved() {
    TTaskListForm list(nullptr);
    QStringList problems;
    OnModal("NewTaskWizard", [&](QWidget* w) {
      auto* wizard = static_cast<TNewTaskWizard*>(w);
      Click(w, "btnNext");
      SetText(w, "edtTaskName", "After boot");
      // Row 4 is the system start schedule, which also has no details page.
      Child<QListWidget>(w, "lbSchedule")->setCurrentRow(4);
      Click(w, "btnNext");
      if (wizard->Page() != TTaskPage::AccountInfo) problems << "details not skipped";
      Click(w, "btnNext");
      if (Child<QLabel>(w, "lblFinishTrigger")->text() != "At system startup") problems << "finish text";
      Click(w, "btnNext");
    });
    QVERIFY(list.NewTask());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    // The start-up task is written as an "@reboot" crontab line.
    QVERIFY2(cron_->Table().find("\n@reboot ") != std::string::npos, cron_->Table().c_str());
    auto* row = Row(list.findChild<QTreeWidget*>("lvTasks"), "After boot");
    QVERIFY(row);
    // A start-up task has no next start time, so its row reads Never.
    QCOMPARE(row->text(2), QString("Never"));
  }

  // A name taken: the question; No stays on the page, Yes replaces the schedule.
  void takenNameAsksBeforeReplacing() {
    TTaskListForm list(nullptr);
    // The existing task is "Nightly"; typing "nightly" below must still be taken as the same name,
    // so the name check ignores case.
    AddTask(list.Scheduler(), "Nightly", TTriggerKind::Daily);
    QStringList problems;
    OnModal("NewTaskWizard", [&](QWidget* w) {
      auto* wizard = static_cast<TNewTaskWizard*>(w);
      Click(w, "btnNext");
      SetText(w, "edtTaskName", "nightly");
      Child<QListWidget>(w, "lbSchedule")->setCurrentRow(2);
      QString question;
      // The question quotes the name as typed; No must leave the wizard on the name page with no
      // task.
      AnswerBox("msgReplaceTask", QMessageBox::No, &question);
      Click(w, "btnNext");
      if (question != "A task with the name nightly already exists.  Do you want to replace it?")
        problems << "question " + question;
      if (wizard->Page() != TTaskPage::TaskName || wizard->Task()) problems << "No left the page";
      AnswerBox("msgReplaceTask", QMessageBox::Yes);
      // Yes goes on to the weekly details page; row 2 is the weekly schedule.
      Click(w, "btnNext");
      // Weekly needs a weekday before "Next" works.
      for (const char* day : {"chkSunday", "chkMonday", "chkTuesday", "chkWednesday", "chkThursday", "chkFriday",
                              "chkSaturday"})
        Child<QCheckBox>(w, day)->setChecked(false);
      if (Child<QPushButton>(w, "btnNext")->isEnabled()) problems << "Next without a weekday";
      Child<QCheckBox>(w, "chkFriday")->setChecked(true);
      if (!Child<QPushButton>(w, "btnNext")->isEnabled()) problems << "Next with Friday";
      // The three Nexts go details, account, then Finish.
      Click(w, "btnNext");
      Click(w, "btnNext");
      Click(w, "btnNext");
    });
    QVERIFY(list.NewTask());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    // The existing task is replaced, not added: one block, the row keeps its original name, and
    // its schedule now names Friday.
    QCOMPARE(OurBlocks(), 1);
    auto* row = Row(list.findChild<QTreeWidget*>("lvTasks"), "Nightly");
    QVERIFY(row);
    QVERIFY2(row->text(1).contains("Fri"), qPrintable(row->text(1)));
  }

  // The properties: four tabs, the run times, the newer settings with their
  // presets; OK writes the changes, Cancel keeps the task as it was.
  void propertiesWriteBackAndCancelKeeps() {
    TTaskListForm list(nullptr);
    AddTask(list.Scheduler(), "Weekly stock", TTriggerKind::Weekly);
    list.Refresh();
    auto* view = list.findChild<QTreeWidget*>("lvTasks");
    QCOMPARE(view->topLevelItemCount(), 1);
    // Properties needs a selected row.
    QVERIFY(!list.findChild<QAction*>("actProperties")->isEnabled());
    view->topLevelItem(0)->setSelected(true);
    QVERIFY(list.findChild<QAction*>("actProperties")->isEnabled());
    const std::string before = cron_->Table();
    QStringList problems;
    // Cancel with a changed creator must write nothing; this handler serves the double-click
    // below.
    OnModal("PropsDlg", [&](QWidget* d) {
      Child<QLineEdit>(d, "edtCreator")->setText("changed");
      Click(d, "btnCancel");
    });
    // A double-click on the row opens the properties too.
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The click selects the row and the double-click opens the properties on it.
    const QPoint at = view->visualItemRect(view->topLevelItem(0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The cancelled change left the crontab exactly as it was.
    QCOMPARE(cron_->Table(), before);
    // Cancel read the list again.
    view->topLevelItem(0)->setSelected(true);
    bool shown = false;
    OnModal("PropsDlg", [&](QWidget* d) {
      shown = true;
      auto* tabs = Child<QTabWidget>(d, "pgcProps");
      QStringList names;
      for (int i = 0; i < tabs->count(); ++i) names << tabs->tabText(i);
      if (names != QStringList({"Task", "Schedule", "Settings", "Custom"})) problems << "tabs " + names.join(",");
      if (Child<QLabel>(d, "lblLastRun")->text() != "Never") problems << "last run";
      // The trigger starts in 2030, so the next run shown ends with that year.
      if (!Child<QLabel>(d, "lblNextRun")->text().endsWith("2030")) problems << Child<QLabel>(d, "lblNextRun")->text();
      if (d->findChild<QPushButton*>("btnEdit")->isVisibleTo(d)) problems << "Edit shown on the newer interface";
      // A task without these limits shows the presets 12 hours and 90 days.
      if (Child<QComboBox>(d, "cbbExecutionTimeLimit")->currentText() != "12 hours") problems << "limit preset";
      if (Child<QComboBox>(d, "cbbDeleteAfter")->currentText() != "90 days") problems << "delete preset";
      if (Child<QTreeWidget>(d, "lvActions")->topLevelItem(0)->text(0) != "Start a programm") problems << "action";
      // Unnamed checks only visible widgets, so each tab is made current in turn.
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        if (!Unnamed(d).isEmpty()) problems << "unnamed: " + Unnamed(d).join(", ");
      }
      // The schedule's panel edits the selected trigger; its first day stays.
      Child<QTimeEdit>(d, "dtpWeeklyTime")->setTime(QTime(7, 45));
      Child<QCheckBox>(d, "chkSaturday")->setChecked(true);
      Child<QLineEdit>(d, "edtCreator")->setText("changed");
      Child<QComboBox>(d, "cbbDeleteAfter")->setCurrentText("30 days");
      Child<QPlainTextEdit>(d, "edtComment")->setPlainText("stock for the shop");
      Click(d, "btnOK");
    });
    list.ShowProperties();
    QVERIFY(shown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    auto task = list.Scheduler().ActivateItem("Weekly stock");
    QVERIFY(task);
    QVERIFY2(task->Definition.Creator == "changed", cron_->Table().c_str());
    QCOMPARE(task->Definition.Comment, std::string("stock for the shop"));
    // "30 days" is stored as the ISO 8601 duration P30D; the untouched limit keeps the 12-hour
    // preset as PT12H.
    QCOMPARE(task->Definition.TimeProperties.DeleteExpiredTaskAfter, std::string("P30D"));
    QCOMPARE(task->Definition.TimeProperties.ExecutionTimeLimit, std::string("PT12H"));
    QCOMPARE(task->Definition.Triggers.size(), std::size_t(1));
    const TTaskTrigger& weekly = task->Definition.Triggers.front();
    // 07:45 is minute 7 × 60 + 45 = 465.
    QCOMPARE(MinuteOfDay(weekly.StartTime), 7 * 60 + 45);
    // The original weekday, Monday, is kept and Saturday is added.
    QCOMPARE(weekly.WeekDays, std::uint32_t(kMonday | kSaturday));
    QCOMPARE(FormatIsoDate(weekly.BeginDate), std::string("2030-01-07"));
    // After OK the list row shows the new creator in column 5.
    QCOMPARE(view->topLevelItem(0)->text(5), QString("changed"));
  }

  // A task the scheduler cannot delete keeps its row; the others go, and no
  // error box stops the rest.
  void deleteFailureKeepsTheRow() {
    {
      // Made and destroyed in its own scope, before the list that uses the refusing program.
      TTaskListForm setup(nullptr);
      AddTask(setup.Scheduler(), "First", TTriggerKind::Daily);
      AddTask(setup.Scheduler(), "Second", TTriggerKind::Weekly);
    }
    // Lists the real table, refuses every write.
    const std::string program = home_->File("refusing-crontab.sh");
    // Only -l and -e calls go on to the private crontab; every other call prints an error and
    // exits 1, so reading works and writing fails.
    qvtest::WriteAll(program, "#!/bin/sh\ncase \"$1\" in -l|-e) exec '" + cron_->Program() +
                                  "' \"$@\";; esac\necho 'crontab: refused' >&2\nexit 1\n");
    // owner_all includes execute permission, so the script can run.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Starts from the environment's settings, which init pointed at the private crontab, and swaps
    // in the refusing program.
    TCrontabSettings settings = TCrontabSettings::FromEnvironment();
    settings.Program = program;
    TTaskListForm list(nullptr, std::make_unique<TCronTaskScheduler>(settings));
    auto* view = list.findChild<QTreeWidget*>("lvTasks");
    QCOMPARE(view->topLevelItemCount(), 2);
    view->selectAll();
    AnswerBox("msgDeleteTasks", QMessageBox::Yes);
    list.DeleteSelected();
    // Both deletes fail: both rows and both blocks remain, and no error box is left open.
    QCOMPARE(view->topLevelItemCount(), 2);
    QCOMPARE(OurBlocks(), 2);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  // The main window's menu: "Create Batch File" starts empty after logon,
  // "Scheduled Tasks" shows the list.
  void mainWindowMenuOpensBoth() {
    TMainForm form(factory_.get());
    // The logon form is pointed at the data directory and connected, which actLogonExecute must do
    // before the menu actions are used.
    OnModal("DBFLogonForm", [this](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("edtDbfPath")->setText(T(data_->Path().string()));
      Click(dialog, "btnConnect");
    });
    form.actLogonExecute();
    QVERIFY(form.LoggedOn());
    QStringList seen;
    OnModal("LogonBatchFileCreateDlg", [&](QWidget* dlg) {
      // Each field is recorded; after logon all three start empty, which gives "||".
      seen << Child<QLineEdit>(dlg, "edtSessionFile")->text() + "|" + Child<QLineEdit>(dlg, "edtLogFile")->text() +
                  "|" + Child<QLineEdit>(dlg, "edtBatchFile")->text();
      Click(dlg, "btnCancel");
    });
    form.findChild<QAction*>("actCreateBatchFile")->trigger();
    OnModal("TaskListForm", [&](QWidget* l) {
      seen << l->windowTitle();
      l->close();
    });
    form.findChild<QAction*>("actScheduledTasks")->trigger();
    QCOMPARE(seen, QStringList({"||", "Task Scheduler"}));
  }

  // A task another program deleted after the list was read: Properties says
  // so and the list shows what is there now.
  void propertiesOfATaskDeletedMeanwhile() {
    TTaskListForm list(nullptr);
    AddTask(list.Scheduler(), "Gone", TTriggerKind::Daily);
    list.Refresh();
    auto* view = list.findChild<QTreeWidget*>("lvTasks");
    view->topLevelItem(0)->setSelected(true);
    // Reinstalling only the foreign lines removes the task behind the list's back.
    QVERIFY(cron_->Install(Foreign(), *home_));
    QString text;
    AnswerBox("msgInfo", QMessageBox::Ok, &text);
    // Properties reports the missing task and refreshes the list, which then has no rows.
    list.ShowProperties();
    QCOMPARE(text, QString("The task \"Gone\" does not exist any more."));
    QCOMPARE(view->topLevelItemCount(), 0);
  }

  // An e-mail action cron cannot send: OK shows the scheduler's reason and
  // the dialog stays; Cancel leaves the task as it was.
  void propertiesRefusedActionKeepsTheDialog() {
    TTaskListForm list(nullptr);
    AddTask(list.Scheduler(), "Mail me", TTriggerKind::Daily);
    list.Refresh();
    list.findChild<QTreeWidget*>("lvTasks")->topLevelItem(0)->setSelected(true);
    const std::string before = cron_->Table();
    QStringList problems;
    QString refusal;
    OnModal("PropsDlg", [&](QWidget* d) {
      OnModal("SelectActionsForm", [](QWidget* chooser) {
        // Row 1 of the action chooser adds a "Send E-mail" action as the second row.
        chooser->findChild<QListWidget*>("lbActions")->setCurrentRow(1);
        Click(chooser, "btnOK");
      });
      Click(d, "btnAddAction");
      auto* actions = Child<QTreeWidget>(d, "lvActions");
      if (actions->topLevelItemCount() != 2 || actions->topLevelItem(1)->text(0) != "Send E-mail")
        problems << "no e-mail row";
      SetText(d, "edtMailTo", "boss@example.org");
      AnswerBox("msgInfo", QMessageBox::Ok, &refusal);
      // OK shows cron's reason and leaves the dialog open with the typed address in the details
      // column.
      Click(d, "btnOK");
      if (!d->isVisible()) problems << "closed after the refusal";
      if (actions->topLevelItem(1)->text(1) != "boss@example.org") problems << "details column";
      Click(d, "btnCancel");
    });
    list.ShowProperties();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    QCOMPARE(refusal, QString("Cron can only start programs; it cannot send e-mail or show a message."));
    // Cancel after the refusal leaves the crontab exactly as it was.
    QCOMPARE(cron_->Table(), before);
  }

  // The account dialog: the system account for an empty or "system" user
  // (its fields off), the password masked until "Show password".
  void accountDialogSystemAccountAndPassword() {
    // "System" gives the system account: the box is checked, the user field is off and UserName is
    // empty.
    TfrmTaskAccount system(nullptr, "System");
    QVERIFY(Child<QCheckBox>(&system, "chkSystemAccount")->isChecked());
    QVERIFY(!Child<QLineEdit>(&system, "edtUserName")->isEnabled());
    QCOMPARE(system.UserName(), std::string());
    TfrmTaskAccount named(nullptr, "ann");
    auto* systemBox = Child<QCheckBox>(&named, "chkSystemAccount");
    QVERIFY(!systemBox->isChecked());
    // The system account box is enabled only when IsUserAnAdmin is true.
    QCOMPARE(systemBox->isEnabled(), IsUserAnAdmin());
    auto* password = Child<QLineEdit>(&named, "edtPassword");
    password->setText("pw");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    Child<QCheckBox>(&named, "chkShowPassword")->setChecked(true);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(named.UserName(), std::string("ann"));
    QCOMPARE(named.Password(), std::string("pw"));
    // Checking the system account makes both UserName and Password empty, whatever was typed.
    systemBox->setChecked(true);
    QCOMPARE(named.UserName(), std::string());
    QCOMPARE(named.Password(), std::string());
  }

  // With the older interface only: the older settings and no highest
  // privileges; the newer panels are gone.
  void olderInterfaceShowsTheOlderPanels() {
    TTaskListForm list(nullptr);
    // Set before the task is added and the dialog is opened, so both use the older interface.
    list.Scheduler().OlderInterfaceOnly = true;
    AddTask(list.Scheduler(), "Old style", TTriggerKind::Daily);
    list.Refresh();
    list.findChild<QTreeWidget*>("lvTasks")->topLevelItem(0)->setSelected(true);
    QStringList problems;
    OnModal("PropsDlg", [&](QWidget* d) {
      auto* flags = Child<QListWidget>(d, "lbFlags");
      // The older interface shows 12 flags, starting with Interactive, and a priority box with no
      // delete-after box.
      if (flags->count() != 12 || flags->item(0)->text() != "Interactive") problems << "older flags";
      if (!d->findChild<QComboBox*>("cbbPriority") || d->findChild<QComboBox*>("cbbDeleteAfter"))
        problems << "older settings";
      if (Child<QCheckBox>(d, "chkHighestPrivileges")->isVisibleTo(d)) problems << "highest privileges";
      if (!Child<QLineEdit>(d, "edtParameters")->isVisibleTo(d)) problems << "parameters";
      Child<QComboBox>(d, "cbbPriority")->setCurrentIndex(2);
      Click(d, "btnOK");
    });
    list.ShowProperties();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    // Priority index 2 is written back as Priority 2.
    QCOMPARE(list.Scheduler().ActivateItem("Old style")->Definition.Priority, 2);
  }

  // The wizard's "Save && Make Batch File" reaches this dialog through the hook.
  void sessionManagerHookOpensTheDialog() {
    bool shown = false;
    QString file;
    OnModal("LogonBatchFileCreateDlg", [&](QWidget* dlg) {
      shown = true;
      file = Child<QLineEdit>(dlg, "edtSessionFile")->text();
      Click(dlg, "btnCancel");
    });
    // The hook must be set before it is called; it is called with no parent and the session path.
    QVERIFY(static_cast<bool>(TSessionManager::MakeBatchFile()));
    TSessionManager::MakeBatchFile()(nullptr, session_);
    QVERIFY(shown);
    QCOMPARE(file, T(session_));
  }
};

// QTEST_MAIN makes the application and runs every private slot; the .moc include is needed because
// both Q_OBJECT classes are declared in this file.
QTEST_MAIN(TaskWindowTest)
#include "TaskWindowTest.moc"
