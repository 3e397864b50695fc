// Screenshots of every window, for the user guide and for looking at them:
// logs on to a DBF folder through the real dialog, opens the start dialog, two
// data tabs, the rename dialog, the small dialogs, the exception report, the
// create-table dialog in both modes, the SQL window, the export run page, the
// update notices, the about box and the browser window, and saves each as a
// PNG. Run by tools/window_shots.sh under Xvfb (the screen is grabbed as a
// person would see it); under the offscreen platform the widgets are grabbed
// instead.
//   quorvane-shots OUTDIR DBFFOLDER
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QLabel>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstring>
#include <string>
#include <functional>

#include "app/App.h"
#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "base/Log.h"
#include "base/ProgramVersion.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBLogon.h"
#include "platform/TextUtil.h"
#include "dbaccess/DBObjectFactory.h"
#include "session/SessionObjectFactory.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBInfoDlg.h"
#include "ui/DBObjectView.h"
#include "ui/SqlMessageForm.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/MDIPager.h"
#include "ui/ConvertWizard.h"
#include "ui/MainForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/SqlForm.h"
#include "ui/RunPage.h"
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

// A dBase III table of n rows (a number and a text), big enough that an
// export of it is seen running.
void WriteLedger(const std::string& path, int n) {
  const int fields = 2, recordSize = 1 + 8 + 20, headerSize = 32 + 32 * fields + 1;
  std::string b(32, '\0');
  b[0] = 0x03;
  b[1] = 126;
  b[2] = 1;
  b[3] = 1;
  for (int i = 0; i < 4; ++i) b[std::size_t(4 + i)] = char((n >> (8 * i)) & 0xFF);
  b[8] = char(headerSize & 0xFF);
  b[9] = char(headerSize >> 8);
  b[10] = char(recordSize);
  const std::pair<const char*, std::pair<char, int>> defs[] = {{"ENTRY", {'N', 8}}, {"MEMO", {'C', 20}}};
  for (const auto& d : defs) {
    std::string f(32, '\0');
    f.replace(0, std::strlen(d.first), d.first);
    f[11] = d.second.first;
    f[16] = char(d.second.second);
    b += f;
  }
  b += '\r';
  for (int i = 1; i <= n; ++i) {
    char rec[64];
    std::snprintf(rec, sizeof rec, " %8d%-20s", i, ("posting " + std::to_string(i % 997)).c_str());
    b.append(rec, std::size_t(recordSize));
  }
  b += '\x1a';
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// The run page of a saved session: once while the rows run, once done. From
// the summary page a loaded session starts on, Next runs it.
void RunPageShot(const std::string& session, const QString& pageName, const char* midway, const char* done) {
  WhenModal("SimpleSummaryDlg", [=](QWidget* summary) {
    WhenModal(pageName, [=](QWidget* w) {
      auto* page = static_cast<qv::TOutputDlg*>(w);
      if (midway) {
        auto* message = page->findChild<QLabel*>("lblMessage");
        while (page->Running() && !message->text().contains("records/s")) Settle(50);
        Shot(page, midway);
      }
      while (page->Running()) Settle(50);
      Shot(page, done);
      // The session is as loaded; should closing ask, the answer is No.
      WhenModal("msgQuestion", [](QWidget* box) {
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
      });
      page->close();
    });
    Click(summary, "btnNext");
  });
  qv::RunSessionFile(session);
}

void RunPageShots(const QString& folder) {
  // A folder of its own beside the examples, logged on to for these pages only.
  const std::string dir = folder.toStdString() + "/../ledger";
  QDir().mkpath(QString::fromStdString(dir));
  WriteLedger(dir + "/ledger.dbf", 400000);
  for (const char* name : {"customers.dbf", "customers.dbt", "products.dbf", "products.fpt"})
    QFile::copy(folder + "/" + name, QString::fromStdString(dir + "/" + name));
  qv::TDBObjectFactory factory("Dbf");
  if (!factory.DBLogon().LogonFromStrings({"dbf_database=" + dir})) return;
  qv::TDBConvertObjectFactory convert(&factory.Connection());
  qv::TDBObjectFactory* keptDB = qv::GSourceDBFactory;
  qv::TDBConvertObjectFactory* keptConvert = qv::GSourceConvertFactory;
  qv::GSourceDBFactory = &factory;
  qv::GSourceConvertFactory = &convert;
  // The names as the folder's catalogue spells them.
  std::string ledger = "ledger", chosen;
  for (const auto& t : factory.Dictionary().GetTables("")) {
    if (qv::SameText(t, "ledger")) ledger = t;
    else chosen += (chosen.empty() ? "" : ",") + t;
  }
  std::fprintf(stderr, "run page shots over %s and %s\n", ledger.c_str(), chosen.c_str());
  const std::string one = dir + "/../ledger.uld", many = dir + "/../tables.ula";
  std::FILE* f = std::fopen(one.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "[Unload]\nConvertType=TableToExcel\nSourceTable=%s\nSheetName=Ledger\nSaveType=Replace\n"
                  "RecordLimit=0\nReplaceExistFile=-1\nDestFile=%s/../out/ledger.xlsx\n", ledger.c_str(), dir.c_str());
  std::fclose(f);
  f = std::fopen(many.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "[Unload]\nConvertType=TableSetToExcelSet\nSelectedItems=%s\nDestFolder=%s/../out/each\n"
                  "FileType=Xlsx (Excel 2007)\nStoreType=1 Table 1 File\n", chosen.c_str(), dir.c_str());
  std::fclose(f);
  RunPageShot(one, "OutputDlg", "wizard-run-midway", "wizard-run-finished");
  RunPageShot(many, "OutputAllDlg", nullptr, "wizard-run-tables-finished");
  qv::GSourceDBFactory = keptDB;
  qv::GSourceConvertFactory = keptConvert;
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
    WhenModal("SaveExcelDlg", [](QWidget* dest) {
      Shot(dest, "wizard-table-target");
      WhenModal("SimpleSummaryDlg", [](QWidget* summary) {
        summary->findChild<QComboBox*>("cbbConvertRows")->setCurrentIndex(1);
        Shot(summary, "wizard-table-summary");
        summary->close();
      });
      Click(dest, "btnNext");
    });
    Click(page, "btnNext");
  });
  form->NewExport(0);
  WhenModal("OpenQueryDlg", [&tables](QWidget* page) {
    page->findChild<QsciScintilla*>("edtSql")->setText(
        QString::fromStdString("select *\nfrom " + tables.front() + "\nwhere 1 = 1"));
    Click(page, "btnGetFields");
    Shot(page, "wizard-query-source");
    WhenModal("SaveExcelDlg", [](QWidget* dest) {
      Shot(dest, "wizard-query-target");
      WhenModal("SimpleSummaryDlg", [](QWidget* summary) {
        Shot(summary, "wizard-query-summary");
        WhenModal("OutputDlg", [](QWidget* out) {
          // Next ran the session.
          while (static_cast<qv::TOutputDlg*>(out)->Running()) Settle(50);
          Shot(out, "wizard-query-convert");
          WhenModal("SessionSaveDlg", [](QWidget* save) {
            save->findChild<QLineEdit*>("edtSessionFile")->setText("monthly sales query");
            Shot(save, "wizard-save-session");
            Click(save, "btnCancel");
          });
          Click(out, "btnSaveSession");
          // The session was not saved: closing asks, and is told No.
          WhenModal("msgQuestion", [](QWidget* box) {
            qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
          });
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
    WhenModal("SaveExcelSetEnhanceDlg", [](QWidget* dest) {
      Shot(dest, "wizard-tables-target");
      dest->findChild<QCheckBox*>("cbMapColumns")->setChecked(true);
      Shot(dest, "wizard-tables-target-map");
      WhenModal("ItemMapDlg", [](QWidget* map) {
        Shot(map, "wizard-tables-map");
        WhenModal("SimpleSummaryDlg", [](QWidget* summary) {
          Shot(summary, "wizard-tables-summary");
          summary->close();
        });
        Click(map, "btnNext");
      });
      Click(dest, "btnNext");
    });
    Click(page, "btnNext");
  });
  form->NewExport(2);
  WhenModal("SelectSourceDBSchemaDlg", [](QWidget* page) {
    Shot(page, "wizard-similar-tables-source");
    WhenModal("SaveExcelDlg", [](QWidget* dest) {
      Shot(dest, "wizard-similar-tables-target");
      WhenModal("SimpleSummaryDlg", [](QWidget* summary) {
        Shot(summary, "wizard-similar-tables-summary");
        summary->close();
      });
      Click(dest, "btnNext");
    });
    Click(page, "btnNext");
  });
  form->NewExport(3);
  RunPageShots(folder);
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
