// Screenshots of every window, for the user guide and for looking at them:
// logs on to a DBF folder through the real dialog, opens the start dialog, two
// data tabs, the rename dialog, the small dialogs, the exception report and the
// create-table dialog in both modes, and saves each as a PNG. Run by
// tools/window_shots.sh under Xvfb (the screen is grabbed as a person would see
// it); under the offscreen platform the widgets are grabbed instead.
//   quorvane-shots OUTDIR DBFFOLDER
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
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
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "session/SessionObjectFactory.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBInfoDlg.h"
#include "ui/DBObjectView.h"
#include "ui/SqlMessageForm.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/MDIPager.h"
#include "ui/MainForm.h"
#include "ui/SqlForm.h"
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

  // The create-table dialog with a design, its SQL, and an existing table's structure.
  WhenModal("CreateTableDlg", [](QWidget* w) {
    auto* dialog = qobject_cast<qv::TCreateTableDlg*>(w);
    dialog->findChild<QLineEdit*>("edtTableName")->setText("customers");
    dialog->SetColumns({"CUST_ID=Integer", "NAME=Varchar(254)", "CITY=Varchar(254)", "BALANCE=Numeric(12,2)",
                        "SINCE=Date", "ACTIVE=Logical", "NOTES=Memo"});
    dialog->FillFromColumns();
    Shot(dialog, "create-table");
    // An index on the city, as typed into its grid.
    dialog->findChild<QTabWidget*>("pcTable")->setCurrentIndex(1);
    dialog->findChild<QToolButton*>("btnInsertIndex")->click();
    QAbstractItemModel* indexes = dialog->findChild<QTableView*>("grdIndexes")->model();
    indexes->setData(indexes->index(0, 0), "by_city");
    indexes->setData(indexes->index(0, 1), "CITY");
    Shot(dialog, "create-table-indexes");
    auto* change = dialog->findChild<QToolButton*>("btnChangeView");
    change->menu()->findChild<QAction*>("actViewSql")->trigger();
    Shot(dialog, "create-table-sql");
    // The report after creating, as it would read.
    qv::TSqlMessageForm& report = dialog->SqlMessage();
    report.SetMessage("Table created.", false);
    report.SetSql(dialog->findChild<QsciScintilla*>("synSql")->text().toStdString());
    WhenModal("SqlMessageForm", [](QWidget* message) {
      Shot(message, "create-table-report");
      Click(message, "btnClose");
    });
    report.exec();
    Click(dialog, "btnCancel");
  });
  form->ObjectView().MenuItem("mnuCreateTable")->trigger();
  {
    auto* tree = form->findChild<QTreeWidget*>("tvDB");
    QTreeWidgetItem* folderNode = form->ObjectView().FolderNode("Tables");
    if (folderNode && folderNode->childCount() > 0) {
      tree->setCurrentItem(folderNode->child(0));
      WhenModal("CreateTableDlg", [](QWidget* dialog) {
        Shot(dialog, "table-struct");
        Click(dialog, "btnOK");
      });
      form->ObjectView().MenuItem("mnuViewTableStruct")->trigger();
    }
  }

  form->actLogoffExecute();
  Settle();
  Shot(form.get(), "main-logged-off");
  form.reset();
  qv::GSourceDBFactory = nullptr;
  return 0;
}
