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

namespace {

QString gOut;

void Pause(int ms = 300) {
  QTimer t;
  t.setSingleShot(true);
  t.start(ms);
  while (t.isActive()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void Picture(QWidget* w, const QString& name) {
  Pause();
  QPixmap pixmap;
  if (QGuiApplication::platformName() == "xcb") {
    const QRect r = w->frameGeometry();
    pixmap = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
  } else {
    pixmap = w->grab();
  }
  pixmap.save(gOut + "/" + name + ".png");
  std::printf("%s.png %dx%d\n", qPrintable(name), pixmap.width(), pixmap.height());
}

// fn runs once the active modal window has that objectName.
void OnDialog(const QString& name, std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, name, fn] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    fn(w);
  });
  timer->start();
}

void Press(QWidget* w, const char* name) { w->findChild<QAbstractButton*>(name)->click(); }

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

void WizardPages(QWidget* w) {
  Picture(w, "task-wizard-1-custom-data");
  Press(w, "btnNext");
  w->findChild<QLineEdit*>("edtTaskName")->setText("Nightly export");
  auto* schedule = w->findChild<QListWidget*>("lbSchedule");
  schedule->setCurrentRow(7);
  Picture(w, "task-wizard-2-task-name-session");
  schedule->setCurrentRow(1);
  Picture(w, "task-wizard-2-task-name");
  Press(w, "btnNext");
  Picture(w, "task-wizard-3-daily");
  Press(w, "btnBack");
  schedule->setCurrentRow(2);
  Press(w, "btnNext");
  Picture(w, "task-wizard-3-weekly");
  Press(w, "btnBack");
  schedule->setCurrentRow(3);
  Press(w, "btnNext");
  w->findChild<QRadioButton*>("rbThe")->setChecked(true);
  Picture(w, "task-wizard-3-monthly");
  Press(w, "btnBack");
  schedule->setCurrentRow(0);
  Press(w, "btnNext");
  Picture(w, "task-wizard-3-one-time");
  Press(w, "btnNext");
  Picture(w, "task-wizard-4-account");
  Press(w, "btnNext");
  Picture(w, "task-wizard-5-finish");
  Press(w, "btnCancel");
}

void PropertiesTabs(QWidget* d) {
  auto* tabs = d->findChild<QTabWidget*>("pgcProps");
  const char* names[] = {"task-props-task", "task-props-schedule", "task-props-settings", "task-props-custom"};
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    Picture(d, names[i]);
  }
  tabs->setCurrentIndex(0);
  OnDialog("frmTaskAccount", [](QWidget* a) {
    Picture(a, "task-account");
    Press(a, "btnCancel");
  });
  Press(d, "btnSetAccount");
  OnDialog("SelectActionsForm", [](QWidget* s) {
    Picture(s, "task-select-action");
    Press(s, "btnCancel");
  });
  Press(d, "btnAddAction");
  Press(d, "btnCancel");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvane-taskshots OUTDIR DBFFOLDER\n");
    return 2;
  }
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
  factory.DBLogon().LogonFromStrings({"dbf_database=" + folder, "dbf_password=secret"});
  const std::string session = folder + "/monthly_sales.uld";
  qvtest::WriteAll(session, "[Unload]\r\nConvertType=TableToExcel\r\n");

  // The dialog before anything is written.
  OnDialog("LogonBatchFileCreateDlg", [](QWidget* dlg) {
    Picture(dlg, "batch-file");
    Press(dlg, "btnCancel");
  });
  qv::ShowBatchFileDialog(nullptr, session);

  {
    // A few tasks, one of them run once, for the list and the properties.
    auto scheduler = qv::NewTaskScheduler();
    const qv::TDateTime now = qv::NowDateTime();
    const std::string script = spool.File("sales.sh");
    qvtest::WriteAll(script, qv::WrapWithRunRecord("true") + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    AddTask(*scheduler, "Daily sales", qv::MakeTrigger(qv::TTriggerKind::Daily, now), script, "Sales of the day");
    qv::TTaskTrigger weekly = qv::MakeTrigger(qv::TTriggerKind::Weekly, now);
    weekly.WeekDays = qv::kMonday | qv::kThursday;
    weekly.Interval = 2;
    AddTask(*scheduler, "Weekly stock", weekly, script, "");
    qv::TTaskTrigger monthly = qv::MakeTrigger(qv::TTriggerKind::MonthlyByWeekday, now);
    monthly.WeekNumber = qv::kLastWeek;
    monthly.WeekDays = qv::kFriday;
    AddTask(*scheduler, "Month-end report", monthly, script, "");
    AddTask(*scheduler, "After restart", qv::MakeTrigger(qv::TTriggerKind::AtSystemStart, now), script, "");
    scheduler->ActivateItem("Daily sales")->Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
  }

  {
    qv::TTaskListForm list(nullptr);
    list.show();
    auto* view = list.findChild<QTreeWidget*>("lvTasks");
    view->topLevelItem(0)->setSelected(true);
    Picture(&list, "task-list");
    OnDialog("NewTaskWizard", WizardPages);
    list.NewTask(folder + "/monthly_sales.sh");
    view->clearSelection();
    view->topLevelItem(0)->setSelected(true);
    OnDialog("PropsDlg", PropertiesTabs);
    list.ShowProperties();
    list.close();
  }
  std::remove(session.c_str());
  qv::GSourceDBFactory = nullptr;
  return 0;
}
