// The four exports configured through every page of their wizards offscreen
// (source, target with its column map, item map, summary), run on the run
// page, saved from it, then run again with the program itself; the workbooks
// read back with openpyxl and xlrd; the target pages' refusals; the column map as the
// grid shows it for awkward names, dates, numbers and a stored map.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <Qsci/qsciscintilla.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "../TestHome.h"
#include "../dbaccess/DbfFixture.h"
#include "ModalHelper.h"
#include "WizardHome.h"
#include "app/App.h"
#include "base/GlobalStore.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Registry.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"
#include "ui/ConvertWizard.h"
#include "ui/MainForm.h"
#include "ui/SessionSaver.h"
#include "ui/UiUtil.h"
#include "ui/WizardDlg.h"
#include "ui/Window.h"

using namespace qv;
using qvtest::AnswerBox;
using qvtest::OnModal;
namespace fs = std::filesystem;

namespace {

// Looks a button up by object name; findChild gives nullptr when no such child exists, and callers
// click the result directly, so a renamed button fails at the call.
QPushButton* Button(QWidget* page, const char* name) { return page->findChild<QPushButton*>(name); }

// Clears the edit and then sends real key clicks, so the page gets per-character edits the way a
// user's typing would, unlike setText; an empty text just leaves the edit cleared.
void Type(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

// The grid's cell as shown (the check columns as "1"/"0").
QString Cell(QWidget* page, int row, int col) {
  // Columns follow the row layout in the column-map cases: 0 include, 1 source, 2 destination, 3
  // date format, 4 null-if, 5 numeric. Only 0 and 5 are check columns.
  QAbstractItemModel* m = page->findChild<QTableView*>("grdFields")->model();
  const QModelIndex i = m->index(row, col);
  if (col == 0 || col == 5) return m->data(i, Qt::CheckStateRole).toInt() == Qt::Checked ? "1" : "0";
  return m->data(i).toString();
}

// Writes through the model rather than an editor: check columns take a Qt::CheckState under
// CheckStateRole, the others take text under EditRole, matching how Cell reads them back.
void SetCell(QWidget* page, int row, int col, const QVariant& value) {
  QAbstractItemModel* m = page->findChild<QTableView*>("grdFields")->model();
  m->setData(m->index(row, col), value, col == 0 || col == 5 ? Qt::CheckStateRole : Qt::EditRole);
}

// Every sheet of a workbook as "name: row; row" with cells joined by ",".
const char* const kReader = R"PY(
import sys
name = sys.argv[1]
def text(v):
    if v is None: return ''
    if isinstance(v, float) and v.is_integer(): return str(int(v))
    return str(v)
out = []
if name.endswith('.xls'):
    import xlrd
    book = xlrd.open_workbook(name)
    for s in book.sheets():
        rows = [','.join(text(s.cell_value(r, c)) for c in range(s.ncols)) for r in range(s.nrows)]
        out.append(s.name + ': ' + '; '.join(rows))
else:
    import openpyxl
    book = openpyxl.load_workbook(name)
    for s in book.worksheets:
        rows = [','.join(text(c.value) for c in r) for r in s.iter_rows()]
        out.append(s.title + ': ' + '; '.join(rows))
print(' | '.join(out))
)PY";

}  // namespace

// QtTest runs initTestCase once, then wraps each test slot in init and cleanup, so every test gets
// fresh folders, tables and a freshly started window.
class ExportFlowTest : public QObject {
  Q_OBJECT

 private:
  // Folder the window uses as its home; recreated by init and dropped by cleanup after the window
  // stops.
  std::unique_ptr<qvtest::TempDir> home_;
  // Holds the dBase tables init writes; the program run by RunSession is pointed at it as its
  // database.
  std::unique_ptr<qvtest::TempDir> data_;
  // Receives workbooks, saved sessions, the reader script, its output and the run log.
  std::unique_ptr<qvtest::TempDir> out_;
  // Started over the data folder in init and stopped in cleanup; it owns the session factory used
  // here.
  qvtest::TWizardHome window_;
  // Borrowed from the window, so it is only valid between Start in init and Stop in cleanup.
  TMarrowbySessionObjectFactory* sessions_ = nullptr;
  // Copy of the batch-file hook as the window set it; one test swaps in a lambda that captures a
  // local, so cleanup must put this back.
  std::function<void(QWidget*, const std::string&)> keptBatchHook_;

  std::unique_ptr<TConvertWizard> NewWizard(const char* kind) {
    // The factory's wizard is cast to the convert wizard and then initialised with the same kind
    // and factory; the caller owns the result.
    auto wizard = TRttiUtil::CheckedCast<TConvertWizard>(sessions_->NewWizard(TConvertTypeOptions(kind)), "TObject");
    wizard->Init(TConvertTypeOptions(kind), *sessions_);
    return wizard;
  }

  std::string Out(const std::string& name) const { return out_->File(name); }

  // The workbook as the reader script sees it.
  QString Workbook(const std::string& file) const {
    // The script is rewritten on every call, and stdout and stderr both go to one text file, so a
    // Python error ends up in the returned text.
    const std::string script = out_->File("read.py"), result = out_->File("read.txt");
    qvtest::WriteAll(script, kReader);
    const int rc = std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + result + "' 2>&1").c_str());
    QString text = QString::fromStdString(qvtest::ReadAll(result)).trimmed();
    // A non-zero exit prefixes "failed: ", so a comparison against expected cells prints the
    // reader's error instead of silently mismatching.
    return rc == 0 ? text : "failed: " + text;
  }

  // The saved session run as a batch file runs it.
  int RunSession(const std::string& session) const {
    // Runs the built program the way a batch file would: the saved session, the test's dBase
    // folder as the database and a log in the output folder, with all console output discarded.
    const std::string cmd = std::string("'") + QUORVANE_BINARY_DIR + "/quorvane' 'session=" + session +
                            "' 'dbf_database=" + data_->Path().string() + "' 'logfile=" + Out("run.log") +
                            "' > /dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    // Only a normal exit yields its status; anything else, such as being killed by a signal, gives
    // -1, which can never equal the 0 the tests expect.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  // Summary, then the convert page: Save Session under the name (OK or the
  // batch-file button), then Close, which must ask nothing.
  void SummaryToSaved(const std::string& file, QString* summary, bool* asked, const char* convertPage,
                      const char* saveButton = "btnOK") {
    // Each dialog here is modal and blocks the click that opens it, so the handler for the next
    // dialog is always registered before that click. This one handles the summary, then the run
    // page, then the save dialog and the close question.
    OnModal("SimpleSummaryDlg", [=](QWidget* s) {
      *summary = s->findChild<QPlainTextEdit*>("memSummary")->toPlainText();
      auto onConvert = [=](QWidget* out) {
        // A page that runs the export first lets the session be saved once done.
        QVERIFY(QTest::qWaitFor([out] { return Button(out, "btnSaveSession")->isEnabled(); }, 20000));
        OnModal("SessionSaveDlg", [=](QWidget* dlg) {
          Type(dlg->findChild<QLineEdit*>("edtSessionFile"), QString::fromStdString(file));
          Button(dlg, saveButton)->click();
        });
        Button(out, "btnSaveSession")->click();
        // Only a question box that actually appears sets the flag and is answered No; every caller
        // checks afterwards that Close asked nothing.
        OnModal("msgQuestion", [asked](QWidget* box) {
          *asked = true;
          qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
        }, 1500);
        Button(out, "btnClose")->click();
      };
      // Registered before Next on the summary, since that click opens the run page modally.
      OnModal(convertPage, onConvert);
      Button(s, "btnNext")->click();
    });
  }

 private slots:
  void initTestCase() {
    // Class registration is process-wide, so it is done once before any test slot runs.
    RegisterClasses();
    RegisterWindowClasses();
  }

  void init() {
    home_ = std::make_unique<qvtest::TempDir>();
    data_ = std::make_unique<qvtest::TempDir>();
    out_ = std::make_unique<qvtest::TempDir>();
    // Points the window's home at the fresh folder before it starts, with a documents folder ready
    // inside it.
    qvtest::UseWindowHome(*home_);
    fs::create_directories(home_->Path() / "documents");
    // CUSTOMER has three rows, and it is the table whose row count the expected workbooks repeat.
    qvtest::WriteDBase3(data_->File("CUSTOMER.DBF"), {{"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}},
                        {{"Ann", "Leeds"}, {"Bob", "York"}, {"Cid", "Bath"}});
    // SALES1 and SALES2 share a layout with a date field; their two rows plus one row are what the
    // single-sheet export joins.
    qvtest::WriteDBase3(data_->File("SALES1.DBF"), {{"ID", 'N', 5, 0}, {"SOLD", 'D', 8, 0}},
                        {{"1", "20240131"}, {"2", "20240229"}});
    qvtest::WriteDBase3(data_->File("SALES2.DBF"), {{"ID", 'N', 5, 0}, {"SOLD", 'D', 8, 0}}, {{"3", "20241231"}});
    // QTQ stays a character field but holds "1", "", "N/A" and "2.5", the sample the numeric
    // proposal is tested against.
    qvtest::WriteDBase3(data_->File("STOCK.DBF"), {{"ITEM", 'C', 8, 0}, {"QTY", 'C', 6, 0}},
                        {{"bolt", "1"}, {"nut", ""}, {"pin", "N/A"}, {"cog", "2.5"}});
    // A failed start stops init here, and the test slot that follows then fails.
    QVERIFY(window_.Start(data_->Path().string()));
    sessions_ = window_.Sessions.get();
    keptBatchHook_ = TSessionManager::MakeBatchFile();
  }

  void cleanup() {
    // The batch-file dialog the window sets, back in place.
    TSessionManager::MakeBatchFile() = keptBatchHook_;
    // The window stops before the folders it reads and writes are deleted.
    window_.Stop();
    out_.reset();
    data_.reset();
    home_.reset();
  }

  // One table: the target page proposes the file and sheet from the table,
  // refuses what it must, and the column map's renaming and exclusion reach
  // the workbook the saved session writes.
  void tableExportThroughItsPages() {
    const std::string book = Out("people.xlsx"), session = Out("people.uld");
    QString summary, messages;
    bool asked = false, reached = false;
    auto wizard = NewWizard("TableToExcel");
    // The source page picks the table, then registers the target page's handler before its own
    // Next opens it.
    OnModal("OpenTableDlg", [&](QWidget* page) {
      page->findChild<QComboBox*>("cbbSourceTable")->setCurrentText("CUSTOMER");
      OnModal("SaveExcelDlg", [&](QWidget* d) {
        reached = true;
        auto* file = d->findChild<QLineEdit*>("edtDataFile");
        // The proposal comes from the table: its name in lower case with ".xls", the sheet named
        // as the table, and 65536 rows per sheet, the xls cap.
        QCOMPARE(QString::fromStdString(fs::path(S(file->text())).filename().string()), QString("customer.xls"));
        auto* sheet = d->findChild<QComboBox*>("cbbSheetName");
        QCOMPARE(sheet->currentText(), QString("CUSTOMER"));
        auto* records = d->findChild<QSpinBox*>("edtRecordsPerSheet");
        QCOMPARE(records->value(), 65536);
        // The replace box is ticked and cannot be changed here; the existing-workbook test shows
        // it enabled for a file that exists.
        QVERIFY(d->findChild<QCheckBox*>("chkNewFile")->isChecked());
        QVERIFY(!d->findChild<QCheckBox*>("chkNewFile")->isEnabled());
        // The numeric column is hidden on this page.
        QVERIFY(d->findChild<QTableView*>("grdFields")->isColumnHidden(5));
        // An empty file name, then the xls cap.
        Type(file, "");
        AnswerBox("msgInfo", QMessageBox::Ok, &messages);
        Button(d, "btnNext")->click();
        QCOMPARE(messages, QString("Please input data file name."));
        // With an .xls name, 70000 rows per sheet is refused with a message and clamped back to
        // 65536.
        Type(file, QString::fromStdString(Out("people.xls")));
        AnswerBox("msgInfo", QMessageBox::Ok, &messages);
        records->setValue(70000);
        QCOMPARE(messages, QString("xls file sheet max records 65536."));
        QCOMPARE(records->value(), 65536);
        // Switching the name to .xlsx raises the limit to 1048576 without a message.
        Type(file, QString::fromStdString(book));
        QCOMPARE(records->value(), 1048576);
        // The sheet, then two rows of the same name: the later row is named first.
        sheet->setCurrentText("");
        AnswerBox("msgInfo", QMessageBox::Ok, &messages);
        Button(d, "btnNext")->click();
        QCOMPARE(messages, QString("choice or input sheet name"));
        sheet->setCurrentText("People");
        // Row 0 proposes NAME as its destination, and row 1 proposes "NULL" as its null-if value.
        QCOMPARE(Cell(d, 0, 2), QString("NAME"));
        QCOMPARE(Cell(d, 1, 4), QString("NULL"));
        // Renaming row 1 to NAME duplicates row 0. The message counts rows from one, naming row
        // index 1 as "#2" first, and the grid's current row moves to it.
        SetCell(d, 1, 2, "NAME");
        AnswerBox("msgInfo", QMessageBox::Ok, &messages);
        Button(d, "btnNext")->click();
        QCOMPARE(messages, QString("field #2 should not same as field #1 please change it."));
        QCOMPARE(d->findChild<QTableView*>("grdFields")->currentIndex().row(), 1);
        Button(d, "btnSelectNone")->click();
        AnswerBox("msgInfo", QMessageBox::Ok, &messages);
        Button(d, "btnNext")->click();
        QCOMPARE(messages, QString("please select table fields."));
        // Only NAME stays included, renamed Person, so the workbook gets a single Person column
        // and CITY is excluded.
        SetCell(d, 0, 0, Qt::Checked);
        SetCell(d, 0, 2, "Person");
        // Registered before Next so the summary's handler is already waiting when the page closes.
        SummaryToSaved(session, &summary, &asked, "OutputDlg");
        Button(d, "btnNext")->click();
      });
      Button(page, "btnNext")->click();
    });
    // Execute runs the wizard modally, and every handler above fires inside this call.
    wizard->Execute();
    QVERIFY(reached);
    // The summary ends with the chosen file and sheet, which shows the page's edits reached the
    // session.
    QVERIFY2(summary.startsWith("From : ") && summary.endsWith("To : File: " + QString::fromStdString(book) +
                                                              " Sheet: People"),
             qPrintable(summary));
    QVERIFY(!asked);
    // The run page wrote the workbook; the saved session run by the program
    // writes the same cells again.
    QCOMPARE(Workbook(book), QString("People: Person; Ann; Bob; Cid"));
    // The run page's workbook is deleted, so the second read proves the program itself wrote it
    // from the saved session.
    fs::remove(book);
    QVERIFY2(fs::exists(session), session.c_str());
    QCOMPARE(RunSession(session), 0);
    QCOMPARE(Workbook(book), QString("People: Person; Ann; Bob; Cid"));
  }

  // One query: awkward column names get "_" for ".", ":" and "\"; the
  // session saved with "Save && Make Batch File" is handed to the batch-file hook.
  void queryExportThroughItsPages() {
    const std::string book = Out("q.xls"), session = Out("q.ulq");
    std::string handed;
    // Replaces the hook with one that only records the file it is handed; cleanup restores the
    // original.
    TSessionManager::MakeBatchFile() = [&](QWidget*, const std::string& file) { handed = file; };
    QString summary;
    bool asked = false;
    auto wizard = NewWizard("QueryToExcel");
    OnModal("OpenQueryDlg", [&](QWidget* page) {
      // The SQL alias is a.b:c\d once the C++ escapes are removed.
      page->findChild<QsciScintilla*>("edtSql")->setText("select NAME as \"a.b:c\\d\", CITY from CUSTOMER");
      // Get Fields loads the query's columns, which the target page's grid is built from.
      Button(page, "btnGetFields")->click();
      OnModal("SaveExcelDlg", [&](QWidget* d) {
        QCOMPARE(Cell(d, 0, 1), QString("a.b:c\\d"));
        // The source column keeps the alias, while the destination replaces each ".", ":" and "\"
        // with "_".
        QCOMPARE(Cell(d, 0, 2), QString("a_b_c_d"));
        Type(d->findChild<QLineEdit*>("edtDataFile"), QString::fromStdString(book));
        // Saves through the batch-file button, so the hook should be handed the same session path.
        SummaryToSaved(session, &summary, &asked, "OutputDlg", "btnSaveAndMakeBatchFile");
        Button(d, "btnNext")->click();
      });
      Button(page, "btnNext")->click();
    });
    wizard->Execute();
    QVERIFY(!asked);
    QCOMPARE(handed, session);
    QCOMPARE(RunSession(session), 0);
    // Sheet named after the source item of a query ("query" until a table is known).
    const QString cells = Workbook(book);
    // Only the tail is checked, because the sheet name in front depends on the query's source
    // item.
    QVERIFY2(cells.endsWith(": a_b_c_d,CITY; Ann,Leeds; Bob,York; Cid,Bath"), qPrintable(cells));
  }

  // Similar tables into one sheet: the first chosen table names the file and
  // sheet; the rows of both follow one another.
  void similarTablesThroughTheirPages() {
    const std::string book = Out("sales.xlsx"), session = Out("sales.uls");
    QString summary;
    bool asked = false;
    auto wizard = NewWizard("TableSetToExcel");
    OnModal("SelectSourceDBSchemaDlg", [&](QWidget* page) {
      auto* grid = page->findChild<QTableWidget*>("grdTableList");
      for (int r = 0; r < grid->rowCount(); ++r)
        grid->item(r, 0)->setCheckState(grid->item(r, 1)->text().startsWith("SALES") ? Qt::Checked : Qt::Unchecked);
      OnModal("SaveExcelDlg", [&](QWidget* d) {
        auto* file = d->findChild<QLineEdit*>("edtDataFile");
        // The proposal comes from the first ticked table, just as it does for a single table.
        QCOMPARE(QString::fromStdString(fs::path(S(file->text())).filename().string()), QString("sales1.xls"));
        QCOMPARE(d->findChild<QComboBox*>("cbbSheetName")->currentText(), QString("SALES1"));
        // SOLD is a date field and is proposed the format mm/dd/yyyy.
        QCOMPARE(Cell(d, 1, 3), QString("mm/dd/yyyy"));
        Type(file, QString::fromStdString(book));
        d->findChild<QComboBox*>("cbbSheetName")->setCurrentText("All");
        SummaryToSaved(session, &summary, &asked, "OutputAllDlg");
        Button(d, "btnNext")->click();
      });
      Button(page, "btnNext")->click();
    });
    wizard->Execute();
    QVERIFY(!asked);
    QVERIFY(summary.contains("Sheet: All"));
    QCOMPARE(RunSession(session), 0);
    const QString cells = Workbook(book);
    // Dates are not pinned here. The header plus two SALES1 rows and one SALES2 row give exactly
    // three "; " separators.
    QVERIFY2(cells.startsWith("All: ID,SOLD; 1,"), qPrintable(cells));
    QCOMPARE(cells.count(";"), 3);
  }

  // Many tables, one workbook each: the set page's store and file types, the
  // item map's refusal and its list; each table's workbook read back.
  void manyTablesThroughTheirPages() {
    const std::string folder = Out("tables"), session = Out("many.ula");
    fs::create_directories(folder);
    QString summary, message;
    bool asked = false, mapped = false;
    auto wizard = NewWizard("TableSetToExcelSet");
    OnModal("SelectSourceDBSchemaDlg", [&](QWidget* page) {
      auto* grid = page->findChild<QTableWidget*>("grdTableList");
      for (int r = 0; r < grid->rowCount(); ++r) {
        const QString name = grid->item(r, 1)->text();
        // Ticks CUSTOMER and STOCK, so one workbook is expected for each.
        grid->item(r, 0)->setCheckState(name == "CUSTOMER" || name == "STOCK" ? Qt::Checked : Qt::Unchecked);
      }
      OnModal("SaveExcelSetEnhanceDlg", [&](QWidget* d) {
        auto* folderEdit = d->findChild<QLineEdit*>("edtDataFolder");
        auto* fileEdit = d->findChild<QLineEdit*>("edtDataFile");
        // By default each table is stored as its own file: the folder is editable, the file is
        // not, and no column grid is shown.
        QVERIFY(folderEdit->isEnabled());
        QVERIFY(!fileEdit->isEnabled());
        QVERIFY(!d->findChild<QTableView*>("grdFields")->isVisible());
        // The sheet mode wants a file.
        d->findChild<QRadioButton*>("rbStoreSheet")->click();
        QVERIFY(fileEdit->isEnabled());
        AnswerBox("msgInfo", QMessageBox::Ok, &message);
        Button(d, "btnNext")->click();
        QCOMPARE(message, QString("Please choice data file."));
        d->findChild<QRadioButton*>("rbStoreFile")->click();
        Type(folderEdit, QString::fromStdString(folder));
        // Choosing xlsx sets the row limit to 1048576, as an .xlsx name does on the single-table
        // page.
        d->findChild<QRadioButton*>("rbFileTypeXlsx")->click();
        QCOMPARE(d->findChild<QSpinBox*>("edtRecordsPerSheet")->value(), 1048576);
        // The item map opens on Next from the set page, so it is registered before that click.
        OnModal("ItemMapDlg", [&](QWidget* m) {
          auto* items = m->findChild<QTableWidget*>("grdTables");
          QCOMPARE(items->rowCount(), 2);
          QCOMPARE(items->item(0, 1)->text(), QString("CUSTOMER"));
          QVERIFY(items->isColumnHidden(2));
          // "..." shows the table's rows.
          int shownRows = -1;
          OnModal("ViewDataForm", [&shownRows](QWidget* view) {
            shownRows = view->findChild<QTableView*>("grdData")->model()->rowCount();
            view->close();
          });
          // The view shows four rows, which is STOCK's count, not CUSTOMER's three, so item 1 is
          // the map's second row.
          m->findChild<QToolButton*>("btnViewItem1")->click();
          QCOMPARE(shownRows, 4);
          Button(m, "btnSelectNone")->click();
          AnswerBox("msgInfo", QMessageBox::Ok, &message);
          Button(m, "btnNext")->click();
          QCOMPARE(message, QString("please select items"));
          // Everything is ticked again, so both tables reach the summary and the saved session.
          Button(m, "btnSelectAll")->click();
          mapped = true;
          SummaryToSaved(session, &summary, &asked, "OutputAllDlg");
          Button(m, "btnNext")->click();
        });
        Button(d, "btnNext")->click();
      });
      Button(page, "btnNext")->click();
    });
    wizard->Execute();
    QVERIFY(mapped);
    QVERIFY(!asked);
    QVERIFY2(summary.endsWith("To : " + QString::fromStdString(folder)), qPrintable(summary));
    // The run page's STOCK workbook keeps the empty QTY as an empty cell and "N/A" as text.
    QCOMPARE(Workbook(folder + "/STOCK.xlsx"), QString("STOCK: ITEM,QTY; bolt,1; nut,; pin,N/A; cog,2.5"));
    // The folder is emptied and recreated, so both workbooks read next must come from the
    // program's own run.
    fs::remove_all(folder);
    fs::create_directories(folder);
    QCOMPARE(RunSession(session), 0);
    QCOMPARE(Workbook(folder + "/CUSTOMER.xlsx"), QString("CUSTOMER: NAME,CITY; Ann,Leeds; Bob,York; Cid,Bath"));
    QCOMPARE(Workbook(folder + "/STOCK.xlsx"), QString("STOCK: ITEM,QTY; bolt,1; nut,; pin,N/A; cog,2.5"));
  }

  // An existing workbook that is not replaced lists its sheets once its name
  // is set (ticking the box alone leaves the list), and "New Sheet" adds one.
  void existingWorkbookOffersItsSheets() {
    const std::string book = Out("old.xlsx");
    // Builds a workbook with the sheets One and Two through openpyxl, and the shell must report
    // success.
    QCOMPARE(std::system(("/usr/bin/python3 -c \"import openpyxl; b = openpyxl.Workbook(); b.active.title = 'One'; "
                          "b.create_sheet('Two'); b.save('" + book + "')\"").c_str()), 0);
    bool reached = false;
    auto wizard = NewWizard("TableToExcel");
    OnModal("OpenTableDlg", [&](QWidget* page) {
      page->findChild<QComboBox*>("cbbSourceTable")->setCurrentText("CUSTOMER");
      OnModal("SaveExcelDlg", [&](QWidget* d) {
        auto* file = d->findChild<QLineEdit*>("edtDataFile");
        auto* replace = d->findChild<QCheckBox*>("chkNewFile");
        auto* sheet = d->findChild<QComboBox*>("cbbSheetName");
        // setText enables the replace box but leaves the sheet list empty.
        file->setText(QString::fromStdString(book));
        QVERIFY(replace->isEnabled());
        QCOMPARE(sheet->count(), 0);
        // Unticking replace alone still lists nothing; only the typed name below fills the list.
        replace->click();
        QCOMPARE(sheet->count(), 0);
        Type(file, QString::fromStdString(book));
        QCOMPARE(sheet->count(), 2);
        QCOMPARE(sheet->itemText(1), QString("Two"));
        // The new-sheet prompt is answered with "Extra"; it becomes the current sheet and the
        // third entry.
        OnModal("dlgNewSheet", [](QWidget* ask) {
          auto* input = qobject_cast<QInputDialog*>(ask);
          input->setTextValue("Extra");
          input->accept();
        });
        Button(d, "btnNewSheet")->click();
        QCOMPARE(sheet->currentText(), QString("Extra"));
        QCOMPARE(sheet->count(), 3);
        reached = true;
        // The page is closed instead of continued, which ends Execute; the flag proves the checks
        // ran.
        d->close();
      });
      Button(page, "btnNext")->click();
    });
    wizard->Execute();
    QVERIFY(reached);
  }

  // The summary's run options: "Part" shows the row counts, "All" hides them
  // and stores no row count; a stored "part" in lower case shows them too.
  void summaryRunOptions() {
    // The session is saved with the lower-case "part", two rows to load and one to skip, so
    // loading it tests how the summary reads a stored type.
    auto s = sessions_->NewSession(TConvertTypeOptions("TableToExcel"));
    dynamic_cast<TTableSourceOptions&>(*s->SourceSet->SourceOptions).SetItemName("CUSTOMER");
    s->RowsSelect->LoadRowsType = "part";
    s->RowsSelect->LoadRows = 2;
    s->RowsSelect->SkipRows = 1;
    const std::string file = Out("part.uld");
    s->SaveToFile(file);
    auto wizard = NewWizard("TableToExcel");
    bool reached = false;
    // Loading a session opens the summary directly, so only its handler is needed, registered
    // before LoadSession.
    OnModal("SimpleSummaryDlg", [&](QWidget* page) {
      auto* type = page->findChild<QComboBox*>("cbbConvertRows");
      auto* rows = page->findChild<QSpinBox*>("edtConvertRows");
      QCOMPARE(type->currentText(), QString("Part"));
      QVERIFY(rows->isVisible());
      QCOMPARE(rows->value(), 2);
      QCOMPARE(page->findChild<QSpinBox*>("edtSkipRows")->value(), 1);
      // Index 0 is the "All" entry, as the stored type checked below shows.
      type->setCurrentIndex(0);
      QVERIFY(!rows->isVisible());
      QVERIFY(!page->findChild<QLabel*>("lblSkipRows")->isVisible());
      // Pushes the page's values into the session, so the checks below read what the page would
      // store rather than what was loaded.
      wizard->Configuration().FormMapper.SaveSessionOptions();
      QCOMPARE(wizard->Session().RowsSelect->LoadRowsType, std::string("All"));
      QCOMPARE(wizard->Session().RowsSelect->LoadRows, 0);
      QVERIFY(page->findChild<QLineEdit*>("edtLogFile")->isReadOnly());
      reached = true;
      page->close();
    });
    wizard->LoadSession(file);
    QVERIFY(reached);
  }

  // The column map as the target page's grid shows it, one case per row:
  // names with ".", ":" and "\", dates and numbers proposed from the sample
  // rows, and a map stored in a session. Rows read "include|source|destination|
  // date format|null-if|numeric".
  void columnMapCases_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("rows");
    // Each alias keeps its text as the source and gets "_" in its destination, with null-if "NULL"
    // and not numeric.
    QTest::newRow("awkward names") << "QueryToExcel" << "select NAME as \"x.y\", CITY as \"p:q\", NAME as \"b\\s\" from CUSTOMER"
                                   << false
                                   << QStringList{"1|x.y|x_y||NULL|0", "1|p:q|p_q||NULL|0", "1|b\\s|b_s||NULL|0"};
    // ID, a numeric field, is proposed numeric; SOLD gets a date format and is not numeric.
    QTest::newRow("dates") << "TableToExcel" << "SALES1" << false
                           << QStringList{"1|ID|ID||NULL|1", "1|SOLD|SOLD|mm/dd/yyyy|NULL|0"};
    // QTQ is a character field yet proposed numeric, since the empty and "N/A" sample values are
    // passed over.
    QTest::newRow("numbers skip empty and N/A") << "TableToExcel" << "STOCK" << false
                                                << QStringList{"1|ITEM|ITEM||NULL|0", "1|QTY|QTY||NULL|1"};
    // After the stored map, NAME is left out with no destination, and CITY is kept as Town with
    // null-if "none".
    QTest::newRow("stored map") << "TableToExcel" << "CUSTOMER" << true
                                << QStringList{"0|NAME|||NULL|0", "1|CITY|Town||none|0"};
  }
  void columnMapCases() {
    QFETCH(QString, kind);
    QFETCH(QString, source);
    QFETCH(bool, stored);
    QFETCH(QStringList, rows);
    QStringList shown;
    // Reads every row's six cells into the "include|source|..." form and closes the page, which
    // ends the wizard.
    auto capture = [&shown](QWidget* d) {
      const int n = d->findChild<QTableView*>("grdFields")->model()->rowCount();
      for (int r = 0; r < n; ++r) {
        QStringList cells;
        for (int c = 0; c < 6; ++c) cells << Cell(d, r, c);
        shown << cells.join("|");
      }
      d->close();
    };
    auto wizard = NewWizard(kind.toUtf8().constData());
    if (stored) {
      auto s = sessions_->NewSession(TConvertTypeOptions(kind.toStdString()));
      auto& table = dynamic_cast<TTableSourceOptions&>(*s->SourceSet->SourceOptions);
      table.SetItemName(source.toStdString());
      // Only with MapColumns set does the stored selection and destination column shape the grid;
      // the destination values come back in the same order in the expected CITY row.
      table.MapColumns = true;
      table.AddSelection(1, "CITY");
      s->DestSet->DestOptions->AddColumn("Town", "", "none", false);
      const std::string file = Out("stored.uld");
      s->SaveToFile(file);
      // Loading opens the summary, and Back leads to the target page, whose capture is registered
      // before that click.
      OnModal("SimpleSummaryDlg", [&](QWidget* summary) {
        OnModal("SaveExcelDlg", capture);
        Button(summary, "btnBack")->click();
      });
      wizard->LoadSession(file);
    } else {
      auto onSource = [&](QWidget* page) {
        // Only the query page has the SQL editor, so a null lookup picks the table page's combo
        // instead.
        if (auto* sql = page->findChild<QsciScintilla*>("edtSql")) {
          sql->setText(source);
          Button(page, "btnGetFields")->click();
        } else {
          page->findChild<QComboBox*>("cbbSourceTable")->setCurrentText(source);
        }
        OnModal("SaveExcelDlg", capture);
        Button(page, "btnNext")->click();
      };
      OnModal(kind == "QueryToExcel" ? "OpenQueryDlg" : "OpenTableDlg", onSource);
      wizard->Execute();
    }
    QCOMPARE(shown, rows);
  }
};

// Generates main, which creates the application object and runs this test object's slots.
QTEST_MAIN(ExportFlowTest)
#include "ExportFlowTest.moc"
