// Screenshots of the batch-file dialog and the scheduled-task windows: the
// dialog over a session of the example folder, the task list with a few
// tasks, every page of the new-task wizard (each detail panel), the
// properties' tabs, the account dialog and the action chooser. The tasks live
// in a crontab on a private spool (as in the tests), never in a real one.
// Run by tools/window_shots.sh under Xvfb.
//   quorvane-taskshots OUTDIR DBFFOLDER
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "../tests/platform/PrivateCrontab.h"
#include "app/App.h"
#include "app/BatchFile.h"
#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Params.h"
#include "platform/TaskRunRecord.h"
#include "platform/TaskScheduler.h"
#include "ui/BatchFileDlg.h"
#include "ui/TaskListForm.h"
#include "ui/Window.h"
#include "ShotSupport.h"

namespace {

using namespace shots;

// Builds one task that runs the given program on a single trigger, made and run as the current
// user, and calls Deactivate(true) only after the whole definition is filled in.
void AddTask(qv::TTaskScheduler& scheduler, const std::string& name, qv::TTaskTrigger trigger,
             const std::string& program, const std::string& comment) {
  auto item = scheduler.CreateItem(name);
  item->Definition.MakeExecAction().Path = program;
  item->Definition.Triggers = {trigger};
  item->Definition.Creator = qv::CurrentUserName();
  item->Definition.AccountName = qv::CurrentUserName();
  item->Definition.Comment = comment;
  item->Deactivate(true);
}

// Walks the new-task wizard page by page. On the name page a different schedule row is picked
// before each Next, so the third page shows each detail panel in turn. The wizard ends with
// Cancel, so no task is created from these pages.
void WizardPages(QWidget* w) {
  Shot(w, "task-wizard-1-custom-data");
  Click(w, "btnNext");
  w->findChild<QLineEdit*>("edtTaskName")->setText("Nightly export");
  auto* schedule = w->findChild<QListWidget*>("lbSchedule");
  // Row 7 gives the name page with its session variant; row 1 then gives the plain page and, after
  // Next, the daily panel.
  schedule->setCurrentRow(7);
  Shot(w, "task-wizard-2-task-name-session");
  schedule->setCurrentRow(1);
  Shot(w, "task-wizard-2-task-name");
  Click(w, "btnNext");
  Shot(w, "task-wizard-3-daily");
  // Back returns to the name page, where the next row is chosen before going forward again.
  Click(w, "btnBack");
  schedule->setCurrentRow(2);
  Click(w, "btnNext");
  Shot(w, "task-wizard-3-weekly");
  Click(w, "btnBack");
  schedule->setCurrentRow(3);
  Click(w, "btnNext");
  // The monthly panel is shot with its rbThe choice checked instead of the default.
  w->findChild<QRadioButton*>("rbThe")->setChecked(true);
  Shot(w, "task-wizard-3-monthly");
  Click(w, "btnBack");
  schedule->setCurrentRow(0);
  Click(w, "btnNext");
  Shot(w, "task-wizard-3-one-time");
  // From the one-time panel the wizard goes on to the account page and then the finish page.
  Click(w, "btnNext");
  Shot(w, "task-wizard-4-account");
  Click(w, "btnNext");
  Shot(w, "task-wizard-5-finish");
  Click(w, "btnCancel");
}

// Shoots each properties tab in order, pairing the names with tab indexes. It then goes back to
// the first tab, where the account and action buttons are clicked.
void PropertiesTabs(QWidget* d) {
  auto* tabs = d->findChild<QTabWidget*>("pgcProps");
  const char* names[] = {"task-props-task", "task-props-schedule", "task-props-settings", "task-props-custom"};
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    Shot(d, names[i]);
  }
  tabs->setCurrentIndex(0);
  // Each handler is registered before the click, because the dialog runs modally inside that
  // click.
  WhenModal("frmTaskAccount", [](QWidget* a) {
    Shot(a, "task-account");
    Click(a, "btnCancel");
  });
  Click(d, "btnSetAccount");
  WhenModal("SelectActionsForm", [](QWidget* s) {
    Shot(s, "task-select-action");
    Click(s, "btnCancel");
  });
  Click(d, "btnAddAction");
  Click(d, "btnCancel");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvane-taskshots OUTDIR DBFFOLDER\n");
    return 2;
  }
  // Unbuffered stdout makes each printed line appear at once.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication app(argc, argv);
  gOut = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(gOut);
  const std::string folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath().toStdString();
  qv::RegisterClasses();
  qv::RegisterWindowClasses();
  qv::TAppSettings::Load();
  qv::SetProcessArguments(QDir(QCoreApplication::applicationDirPath() + "/../quorvane").absolutePath().toStdString(),
                          {});

  // The crontab lives in a temporary spool, and QUORVANE_CRONTAB is set to its program before any
  // scheduler is made. When it cannot be used, the tool exits with code 1 and prints the reason.
  qvtest::TempDir spool;
  qvtest::PrivateCrontab cron(spool);
  const std::string why = cron.Unavailable();
  if (!why.empty()) {
    std::fprintf(stderr, "no private crontab: %s\n", why.c_str());
    return 1;
  }
  qputenv("QUORVANE_CRONTAB", QByteArray::fromStdString(cron.Program()));

  qv::TDBObjectFactory factory("Dbf");
  qv::GSourceDBFactory = &factory;
  // The result of the logon is not checked; the shots go on either way.
  factory.DBLogon().LogonFromStrings({"dbf_database=" + folder, "dbf_password=secret"});
  const std::string session = folder + "/monthly_sales.uld";
  // A minimal session file, with CRLF line ends, that the batch-file dialog is opened over and
  // that is removed at the end.
  qvtest::WriteAll(session, "[Unload]\r\nConvertType=TableToExcel\r\n");

  // The dialog before anything is written.
  WhenModal("LogonBatchFileCreateDlg", [](QWidget* dlg) {
    Shot(dlg, "batch-file");
    Click(dlg, "btnCancel");
  });
  qv::ShowBatchFileDialog(nullptr, session);

  {
    // A few tasks, one of them run once, for the list and the properties.
    auto scheduler = qv::NewTaskScheduler();
    // One moment is taken as the start of every trigger.
    const qv::TDateTime now = qv::NowDateTime();
    const std::string script = spool.File("sales.sh");
    // The script only runs true, wrapped so that a run is recorded; owner_all permissions make it
    // executable.
    qvtest::WriteAll(script, qv::WrapWithRunRecord("true") + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    AddTask(*scheduler, "Daily sales", qv::MakeTrigger(qv::TTriggerKind::Daily, now), script, "Sales of the day");
    qv::TTaskTrigger weekly = qv::MakeTrigger(qv::TTriggerKind::Weekly, now);
    // This yields every second week, on Monday and Thursday.
    weekly.WeekDays = qv::kMonday | qv::kThursday;
    weekly.Interval = 2;
    AddTask(*scheduler, "Weekly stock", weekly, script, "");
    qv::TTaskTrigger monthly = qv::MakeTrigger(qv::TTriggerKind::MonthlyByWeekday, now);
    // This yields the last Friday of each month.
    monthly.WeekNumber = qv::kLastWeek;
    monthly.WeekDays = qv::kFriday;
    AddTask(*scheduler, "Month-end report", monthly, script, "");
    AddTask(*scheduler, "After restart", qv::MakeTrigger(qv::TTriggerKind::AtSystemStart, now), script, "");
    // Daily sales is activated and run once. The 800 ms pause gives that run time to finish before
    // the list is shown.
    scheduler->ActivateItem("Daily sales")->Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
  }

  {
    qv::TTaskListForm list(nullptr);
    list.show();
    auto* view = list.findChild<QTreeWidget*>("lvTasks");
    view->topLevelItem(0)->setSelected(true);
    Shot(&list, "task-list");
    WhenModal("NewTaskWizard", WizardPages);
    list.NewTask(folder + "/monthly_sales.sh");
    // The first task is selected again, because ShowProperties acts on the selection.
    view->clearSelection();
    view->topLevelItem(0)->setSelected(true);
    WhenModal("PropsDlg", PropertiesTabs);
    list.ShowProperties();
    list.close();
  }
  // The session file is deleted, and the global factory is cleared before that factory goes out of
  // scope.
  std::remove(session.c_str());
  qv::GSourceDBFactory = nullptr;
  return 0;
}
