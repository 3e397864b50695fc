// Screenshots of every window, for the user guide and for looking at them:
// logs on to a DBF folder through the real dialog, opens the start dialog, two
// data tabs, the rename dialog, the small dialogs, the exception report, the
// update notices, the about box and the browser window, and
// saves each as a PNG. Run by tools/window_shots.sh under Xvfb (the screen is
// grabbed as a person would see it); under the offscreen platform the widgets
// are grabbed instead.
//   quorvane-shots OUTDIR DBFFOLDER
#include <QAction>
#include <QComboBox>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

#include "app/App.h"
#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "base/Log.h"
#include "base/ProgramVersion.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "session/SessionObjectFactory.h"
#include "ui/DBInfoDlg.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/MDIPager.h"
#include "ui/MainForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/SqlForm.h"
#include "ui/WebBrowserForm.h"
#include "ui/ViewDataChild.h"
#include "ui/Window.h"
#include "ShotSupport.h"

using namespace shots;

namespace {

// Runs the text in the SQL window and waits for the outcome.
void RunSql(qv::TSqlForm* sql, const char* text) {
  sql->SetText(text);
  sql->actRunSqlExecute();
  while (sql->Running()) Settle(100);
}

// The SQL window with a grouped join, with an error, and a memo in the viewer.
void SqlWindowShots(qv::TMainForm* form) {
  auto* sql = qobject_cast<qv::TSqlForm*>(form->NewSqlWindow());
  if (!sql) return;
  RunSql(sql,
         "select c.CITY, count(*) as ORDERS, sum(o.AMOUNT) as TOTAL\n"
         "from customers c join orders_2024 o on o.CUST_ID = c.ID\n"
         "group by c.CITY\norder by TOTAL desc");
  Shot(form, "sql-result");
  RunSql(sql, "select NAME, BALANCE from customers");
  Shot(form, "sql-error");
  RunSql(sql, "select ID, NAME, NOTES from customers where NOTES <> '' order by length(NOTES) desc");
  WhenModal("TextViewerForm", [](QWidget* viewer) {
    Shot(viewer, "sql-text-viewer");
    viewer->close();
  });
  // A click on the first row's memo cell, as the mouse gives it.
  QTableView* grid = sql->Grid();
  const QPoint at = grid->visualRect(grid->model()->index(0, 2)).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &click);
  }
  Settle();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvane-shots OUTDIR DBFFOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  gOut = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(gOut);
  const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
  qv::RegisterClasses();
  qv::RegisterWindowClasses();
  qv::TAppSettings::Load();
  qv::TDBObjectFactory factory("Dbf");
  qv::GSourceDBFactory = &factory;

  auto form = std::make_unique<qv::TMainForm>(&factory);
  // First show: the logon dialog, typed into as a person would.
  WhenModal("DBFLogonForm", [&](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("edtDbfPath")->setText(folder);
    Shot(dialog, "logon");
    WhenModal("StartTaskDlg", [](QWidget* start) {
      Shot(start, "start");
      Click(start, "btnClose");
    });
    Click(dialog, "btnConnect");
  });
  form->show();
  while (!form->LoggedOn() || QApplication::activeModalWidget()) Settle(100);
  Shot(form.get(), "main-logged-on");

  const auto tables = factory.Dictionary().GetTables("");
  for (std::size_t i = 0; i < tables.size() && i < 2; ++i)
    form->ViewData(factory.Dictionary().SelectSQL("", tables[i]));
  Shot(form.get(), "main-two-tabs");
  SqlWindowShots(form.get());

  WhenModal("TabRenameDlg", [](QWidget* dialog) {
    Shot(dialog, "rename");
    Click(dialog, "btnCancel");
  });
  form->Pager().RenamePage(0);
  WhenModal("DBInfoDlg", [](QWidget* dialog) {
    Shot(dialog, "dbinfo");
    Click(dialog, "btnClose");
  });
  form->findChild<QAction*>("actDatabaseInformation")->trigger();
  WhenModal("LogViewerForm", [](QWidget* dialog) {
    Shot(dialog, "log");
    dialog->close();
  });
  form->findChild<QAction*>("actShowLog")->trigger();
  WhenModal("ViewDataForm", [](QWidget* dialog) {
    Shot(dialog, "view-data");
    Click(dialog, "btnClose");
  });
  {
    qv::TViewDataForm viewer(form.get());
    viewer.Bind(&factory);
    viewer.ShowWithSQL(factory.Dictionary().SelectSQL("", tables.back()));
  }
  WhenModal("ExceptionReportDlg", [](QWidget* dialog) {
    Shot(dialog, "exception-report");
    Click(dialog, "btnClose");
  });
  qv::TLog::Global().Error("Cannot delete file, error \"Is a directory\"");
  qv::ShowExceptionReportDialog("Cannot delete file, error \"Is a directory\"");
  // The same with a report address configured: "Send Report" and what it sends.
  const QString config = QString::fromStdString(qv::AppDataFolder(qv::ProductWord) + "config.ini");
  {
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) file.write("[Report]\nAddress=https://reports.example.org/quorvane/report.php\n");
  }
  WhenModal("ExceptionReportDlg", [](QWidget* dialog) {
    Shot(dialog, "exception-report-send");
    Click(dialog, "btnClose");
  });
  qv::ShowExceptionReportDialog("Cannot delete file, error \"Is a directory\"");
  QFile::remove(config);

  // Both notices of the update check, the about box and the browser window.
  const std::string local = qv::ShortVersion(qv::ProgramVersionText());
  for (const bool newer : {true, false}) {
    WhenModal("NotifyUpdateDlg", [newer](QWidget* dialog) {
      Shot(dialog, newer ? "update-available" : "update-latest");
      Click(dialog, "btnClose");
    });
    qv::TNotifyUpdateDlg notice(form.get());
    notice.LocalVersion = local;
    notice.RemoteVersion = newer ? "0.2" : local;
    notice.setWindowTitle(newer ? "Upgrade Notify" : "Check Update");
    if (newer) notice.ShowUpdateNotice("https://example.org/quorvane");
    else notice.ShowLatestNotice("https://example.org/quorvane/update_news.php?product=Quorvane");
  }
  WhenModal("AboutBox", [](QWidget* dialog) {
    Shot(dialog, "about");
    Click(dialog, "btnOK");
  });
  form->findChild<QAction*>("actAbout")->trigger();
  WhenModal("WebBrowserForm", [](QWidget* dialog) {
    Shot(dialog, "web-browser");
    dialog->close();
  });
  qv::ShowHtml("<h2>Thank you for your report</h2><p>It has been filed as number 1042. The error "
               "<i>Cannot delete file</i> is known; see <a href=\"https://example.org/quorvane/faq\">the answers "
               "to common problems</a>.</p>",
               false, form.get());

  // The first page of each export wizard, filled in, and the save dialog.
  qv::TMarrowbySessionObjectFactory sessions;
  qv::GSessionObjectFactory = &sessions;
  qv::TDBConvertObjectFactory convert(&factory.Connection());
  qv::GSourceConvertFactory = &convert;
  WhenModal("OpenTableDlg", [](QWidget* page) {
    auto* table = page->findChild<QComboBox*>("cbbSourceTable");
    table->setCurrentIndex(table->count() - 1);
    Shot(page, "wizard-table-source");
    page->close();
  });
  form->NewExport(0);
  WhenModal("OpenQueryDlg", [&tables](QWidget* page) {
    page->findChild<QsciScintilla*>("edtSql")->setText(
        QString::fromStdString("select *\nfrom " + tables.front() + "\nwhere 1 = 1"));
    Click(page, "btnGetFields");
    Shot(page, "wizard-query-source");
    WhenModal("SaveExcelDlg", [](QWidget* dest) {
      Shot(dest, "wizard-target-placeholder");
      WhenModal("SimpleSummaryDlg", [](QWidget* summary) {
        Shot(summary, "wizard-summary-placeholder");
        WhenModal("OutputDlg", [](QWidget* out) {
          Shot(out, "wizard-convert-placeholder");
          WhenModal("SessionSaveDlg", [](QWidget* save) {
            save->findChild<QLineEdit*>("edtSessionFile")->setText("monthly sales query");
            Shot(save, "wizard-save-session");
            Click(save, "btnCancel");
          });
          Click(out, "btnSaveSession");
          out->close();
        });
        Click(summary, "btnNext");
      });
      Click(dest, "btnNext");
    });
    Click(page, "btnNext");
  });
  form->NewExport(1);
  WhenModal("SelectSourceDBSchemaDlg", [](QWidget* page) {
    Shot(page, "wizard-tables-source");
    page->close();
  });
  form->NewExport(2);
  WhenModal("SelectSourceDBSchemaDlg", [](QWidget* page) {
    Shot(page, "wizard-similar-tables-source");
    page->close();
  });
  form->NewExport(3);
  qv::GSessionObjectFactory = nullptr;
  qv::GSourceConvertFactory = nullptr;

  form->actLogoffExecute();
  Settle();
  Shot(form.get(), "main-logged-off");
  form.reset();
  qv::GSourceDBFactory = nullptr;
  return 0;
}
