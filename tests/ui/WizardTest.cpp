// The export wizards driven through their real pages offscreen: each export
// from the main window after logon, the source page's choices, Back and Next,
// Save Session through the save dialog, and the saved file checked against what
// the core writes for the same choices.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <Qsci/qsciscintilla.h>
#include <filesystem>
#include <map>
#include <memory>

#include "../TestHome.h"
#include "../dbaccess/DbfFixture.h"
#include "ModalHelper.h"
#include "WizardHome.h"
#include "app/App.h"
#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "base/MyIniFile.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Registry.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"
#include "ui/ConvertWizard.h"
#include "ui/MainForm.h"
#include "ui/WizardDlg.h"
#include "ui/WizardFramework.h"
#include "ui/Window.h"
#include "ui/logic/MainFormLogic.h"

using namespace qv;
using qvtest::AnswerBox;
using qvtest::OnModal;
namespace fs = std::filesystem;

namespace {

using TKeys = std::map<std::string, std::string>;

// Every key of the [Unload] section with its value. A map sorts by key, so comparing two maps
// ignores order, and KeyOrder checks the order on its own.
TKeys SectionValues(const std::string& file) {
  TMyIniFile ini(file);
  TKeys out;
  for (const auto& k : ini.ReadSection("Unload")) out[k] = ini.ReadString("Unload", k, "");
  return out;
}

std::vector<std::string> KeyOrder(const std::string& file) { return TMyIniFile(file).ReadSection("Unload"); }

// The keys the source pages write: the target, map and summary pages' keys
// are left out (their flows are ExportFlowTest's).
TKeys SourceValues(const std::string& file) {
  // Erasing a key that is not present does nothing, so this works for every export kind.
  TKeys keys = SectionValues(file);
  for (const char* later : {"DestFile", "Encoding", "SheetName", "SaveType", "RecordLimit", "ReplaceExistFile",
                            "CellTypes", "Fields", "Columns", "SelectedColumnNames", "MapColumns", "DestFolder",
                            "FileType", "StoreType", "LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow",
                            "LogFile"})
    keys.erase(later);
  return keys;
}

// Null when the page has no button of that name.
QPushButton* Button(QWidget* page, const char* name) { return page->findChild<QPushButton*>(name); }

// Visible controls a person reads or clicks without an accessible name.
QStringList Unnamed(QWidget* window) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || qobject_cast<QHeaderView*>(w) || w->objectName().startsWith("qt_")) continue;
    auto* label = qobject_cast<QLabel*>(w);
    const bool readOrClicked = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                               qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                               qobject_cast<QsciScintilla*>(w) || (label && !label->text().isEmpty());
    if (!readOrClicked) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a || a->text(QAccessible::Name).trimmed().isEmpty()) out << w->objectName();
  }
  return out;
}

// The names from the list that no child of the window carries, so an empty result means all are
// present.
QStringList Missing(QWidget* window, const QStringList& names) {
  QStringList out;
  for (const auto& n : names)
    if (!window->findChild<QWidget*>(n)) out << n;
  return out;
}

}  // namespace

class WizardTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<qvtest::TempDir> home_;
  std::unique_ptr<qvtest::TempDir> data_;
  qvtest::TWizardHome window_;
  // Both are borrowed from window_ in init and stay valid only until cleanup stops it.
  TMarrowbySessionObjectFactory* sessions_ = nullptr;
  TMainForm* form_ = nullptr;

  std::string Quorvane(const std::string& name) const {
    // The folder under the test home where a session saved under a bare name is expected to land.
    return (home_->Path() / "documents" / "Quorvane" / name).string();
  }

  // The session the core makes for the same choices, saved beside.
  std::string CoreFile(const std::string& kind, const std::function<void(TConvertSession&)>& fill,
                       const std::string& name) {
    // The session is built by the core from the export kind alone; fill then makes the same
    // choices the test makes on the pages.
    auto s = sessions_->NewSession(TConvertTypeOptions(kind));
    fill(*s);
    const std::string file = data_->File(name);
    s->SaveToFile(file);
    return file;
  }

  // Target (and map) pages, summary, then Save Session on the convert page
  // with the typed name, then Close. Runs inside the wizard's loop.
  void FinishAndSave(const QString& typed, int pagesBeforeSummary, QString* summary = nullptr,
                     const QString& convertPage = "OutputDlg") {
    // Two pages before the summary means the set target page followed by the map page; otherwise
    // there is the single target page. Every OnModal is armed before the Next that opens its page,
    // which is why the handlers nest.
    const QString dest = pagesBeforeSummary == 2 ? "SaveExcelSetEnhanceDlg" : "SaveExcelDlg";
    // Captured by value because the handlers run after this function has returned; the summary
    // pointer has to outlive the wizard.
    OnModal(dest, [=](QWidget* d) {
      QVERIFY2(Unnamed(d).isEmpty(), qPrintable(Unnamed(d).join(",")));
      if (pagesBeforeSummary == 2) {
        OnModal("ItemMapDlg", [=](QWidget* m) {
          QCOMPARE(Unnamed(m), QStringList());
          OnModal("SimpleSummaryDlg", [=](QWidget* s) { SummaryToSave(s, typed, summary, convertPage); });
          Button(m, "btnNext")->click();
        });
      } else {
        OnModal("SimpleSummaryDlg", [=](QWidget* s) { SummaryToSave(s, typed, summary, convertPage); });
      }
      Button(d, "btnNext")->click();
    });
  }

  void SummaryToSave(QWidget* s, const QString& typed, QString* summary, const QString& convertPage) {
    QCOMPARE(Unnamed(s), QStringList());
    if (summary) *summary = s->findChild<QPlainTextEdit*>("memSummary")->toPlainText();
    // OutputDlg for single exports, OutputAllDlg for the set exports.
    OnModal(convertPage, [=](QWidget* out) {
      // Next on the summary runs the session; the page's buttons wait for its end.
      QTRY_VERIFY_WITH_TIMEOUT(Button(out, "btnSaveSession")->isEnabled(), 60000);
      OnModal("SessionSaveDlg", [=](QWidget* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>("edtSessionFile");
        edit->clear();
        QTest::keyClicks(edit, typed);
        Button(dlg, "btnOK")->click();
      });
      Button(out, "btnSaveSession")->click();
      // Close follows Save Session within the same handler, after the save dialog has been
      // answered.
      Button(out, "btnClose")->click();
    });
    // This Next opens the convert page and starts the run, which the handler above waits on.
    Button(s, "btnNext")->click();
  }

 private slots:
  void initTestCase() {
    RegisterClasses();
    RegisterWindowClasses();
  }

  void init() {
    home_ = std::make_unique<qvtest::TempDir>();
    data_ = std::make_unique<qvtest::TempDir>();
    qvtest::UseWindowHome(*home_);
    fs::create_directories(home_->Path() / "documents");
    // CUSTOMER has three rows, ORDERS has 14 (the numbers 1 to 14, more than the ten-row sample
    // shows), and STOCK has the single row "bolt".
    qvtest::WriteDBase3(data_->File("CUSTOMER.DBF"), {{"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}},
                        {{"Ann", "Leeds"}, {"Bob", "York"}, {"Cid", "Bath"}});
    std::vector<std::vector<std::string>> many;
    for (int i = 1; i <= 14; ++i) many.push_back({std::to_string(i)});
    qvtest::WriteDBase3(data_->File("ORDERS.DBF"), {{"NO", 'N', 5, 0}}, many);
    qvtest::WriteDBase3(data_->File("STOCK.DBF"), {{"ITEM", 'C', 8, 0}}, {{"bolt"}});
    // Logs on through the real logon dialog, so every test starts from a logged-on main window.
    QVERIFY(window_.Start(data_->Path().string()));
    sessions_ = window_.Sessions.get();
    form_ = window_.Form.get();
  }

  void cleanup() {
    // The window and its factories are stopped before the folders holding the tables and the
    // registry are removed.
    window_.Stop();
    data_.reset();
    home_.reset();
  }

  // New table export: no schema row for DBF, the table chosen fills the sample
  // grid, "Show Views" keeps it, and the saved file (a bare name with blanks)
  // equals the core's key for key.
  void tableExportSavesWhatTheCoreWrites() {
    bool pageOk = false;
    QString summary;
    OnModal("OpenTableDlg", [&](QWidget* page) {
      QCOMPARE(Missing(page, {"lblSourceSchema", "cbbSourceSchema", "chkShowViews", "lblSourceTable",
                              "cbbSourceTable", "grdData", "wimg1", "btnNext", "btnCancel"}),
               QStringList());
      QCOMPARE(Unnamed(page), QStringList());
      QVERIFY(!page->findChild<QComboBox*>("cbbSourceSchema")->isVisible());
      QVERIFY(!Button(page, "btnBack")->isVisible());
      QCOMPARE(page->windowTitle(), QString("Source"));
      auto* table = page->findChild<QComboBox*>("cbbSourceTable");
      // Three tables and no blank entry, with ORDERS at index 1.
      QCOMPARE(table->count(), 3);
      QCOMPARE(table->itemText(1), QString("ORDERS"));
      // Next without a table: the page stays with its message.
      QString message;
      // Armed before the click, so the box is answered and its text captured while Next is
      // refused.
      AnswerBox("msgInfo", QMessageBox::Ok, &message);
      Button(page, "btnNext")->click();
      QCOMPARE(message, QString("choice or input table name"));
      QVERIFY(page->isVisible());
      table->setCurrentIndex(1);
      auto* grid = page->findChild<QTableWidget*>("grdData");
      QCOMPARE(grid->rowCount(), 11);  // 14 rows in the table, 10 shown
      // Row 0 holds the field name in column 1, and the sample rows follow it.
      QCOMPARE(grid->item(0, 1)->text(), QString("NO"));
      QCOMPARE(grid->item(10, 0)->text(), QString("10"));
      // Two clicks leave the box as it began and must not lose the chosen table.
      page->findChild<QCheckBox*>("chkShowViews")->click();
      QCOMPARE(table->currentText(), QString("ORDERS"));
      page->findChild<QCheckBox*>("chkShowViews")->click();
      pageOk = true;
      // Armed before the Next below, which opens the target page. The typed name with blanks is
      // saved as my_table_export.uld in Quorvane's folder.
      FinishAndSave("my table export", 1, &summary);
      Button(page, "btnNext")->click();
    });
    // Index 0 is the table export; it returns once the wizard has closed, so the saved file can be
    // checked right away.
    form_->NewExport(0);
    QVERIFY(pageOk);
    QVERIFY(summary.contains("ORDERS"));
    const std::string saved = Quorvane("my_table_export.uld");
    QVERIFY2(fs::exists(saved), saved.c_str());
    const std::string core = CoreFile("TableToExcel", [](TConvertSession& s) {
      dynamic_cast<TTableSourceOptions&>(*s.SourceSet->SourceOptions).SetItemName("ORDERS");
    }, "core.uld");
    QCOMPARE(KeyOrder(saved), KeyOrder(core));
    QCOMPARE(SourceValues(saved), SourceValues(core));
    // Reloading shows the saved file names the right export kind.
    auto loaded = sessions_->LoadSession(saved);
    QCOMPARE(dynamic_cast<TConvertSession&>(*loaded).ConvertType->ConvertType, std::string("TableToExcel"));
  }

  // Query export: blanks only are refused, "Show Data" samples at most ten
  // rows, the file goes where its full name says; saving again keeps a ".bak".
  void queryExportWithShowData() {
    // A full path that contains a blank is used exactly as typed.
    const std::string target = data_->File("q one.ulq");
    OnModal("OpenQueryDlg", [&](QWidget* page) {
      QCOMPARE(Missing(page, {"edtSql", "btnGetFields", "grdData", "lblQuery"}), QStringList());
      QCOMPARE(Unnamed(page), QStringList());
      auto* sql = page->findChild<QsciScintilla*>("edtSql");
      sql->setText("   \n  ");
      QString message;
      AnswerBox("msgInfo", QMessageBox::Ok, &message);
      Button(page, "btnNext")->click();
      QCOMPARE(message, QString("Please input query."));
      sql->setText("select NO from ORDERS");
      Button(page, "btnGetFields")->click();
      auto* grid = page->findChild<QTableWidget*>("grdData");
      // Ten sample rows plus the row of field names, and two columns for the single field NO.
      QCOMPARE(grid->rowCount(), 11);
      QCOMPARE(grid->columnCount(), 2);
      FinishAndSave(QString::fromStdString(target), 1);
      Button(page, "btnNext")->click();
    });
    // Index 1 is the query export.
    form_->NewExport(1);
    QVERIFY(fs::exists(target));
    const std::string core = CoreFile("QueryToExcel", [](TConvertSession& s) {
      dynamic_cast<TQuerySourceOptions&>(*s.SourceSet->SourceOptions).Query->Sql = "select NO from ORDERS";
    }, "core.ulq");
    QCOMPARE(SourceValues(target), SourceValues(core));
    QCOMPARE(KeyOrder(target), KeyOrder(core));

    // The same export saved again over the file: the old one stays as ".bak".
    OnModal("OpenQueryDlg", [&](QWidget* page) {
      // A different query, so the new file can be told apart from its backup.
      page->findChild<QsciScintilla*>("edtSql")->setText("select NAME from CUSTOMER");
      FinishAndSave(QString::fromStdString(target), 1);
      Button(page, "btnNext")->click();
    });
    form_->NewExport(1);
    QVERIFY(fs::exists(target + ".bak"));
    QCOMPARE(SectionValues(target + ".bak")["Sql"], std::string("select NO from ORDERS"));
    QCOMPARE(SectionValues(target)["Sql"], std::string("select NAME from CUSTOMER"));
  }

  // The two table-set exports: "Select None" then "Next" is refused; the
  // ticked tables are stored in grid order, and the file equals the core's.
  void tableSetExports_data() {
    // An index into SessionKinds(), checked against the type name at the start of the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("convertType");
    QTest::addColumn<int>("pagesBeforeSummary");
    QTest::newRow("similar tables") << 3 << "TableSetToExcel" << 1;
    QTest::newRow("tables") << 2 << "TableSetToExcelSet" << 2;
  }
  void tableSetExports() {
    QFETCH(int, kind);
    QFETCH(QString, convertType);
    QFETCH(int, pagesBeforeSummary);
    QCOMPARE(QString::fromStdString(SessionKinds()[std::size_t(kind)].TypeName), convertType);
    OnModal("SelectSourceDBSchemaDlg", [&](QWidget* page) {
      QCOMPARE(Missing(page, {"cbbSourceSchema", "chkShowViews", "grdTableList", "btnSelectAll", "btnSelectNone"}),
               QStringList());
      QCOMPARE(Unnamed(page), QStringList());
      QCOMPARE(page->windowTitle(), QString("Open Source"));
      auto* grid = page->findChild<QTableWidget*>("grdTableList");
      QCOMPARE(grid->rowCount(), 3);
      QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Include"));
      // Every table starts out ticked.
      QCOMPARE(grid->item(2, 0)->checkState(), Qt::Checked);
      Button(page, "btnSelectNone")->click();
      QString message;
      AnswerBox("msgInfo", QMessageBox::Ok, &message);
      Button(page, "btnNext")->click();
      QCOMPARE(message, QString("Please select items."));
      Button(page, "btnSelectAll")->click();
      // Leaves CUSTOMER and STOCK, which must be stored in grid order, as checked below.
      grid->item(1, 0)->setCheckState(Qt::Unchecked);  // ORDERS
      FinishAndSave("sets", pagesBeforeSummary, nullptr, "OutputAllDlg");
      Button(page, "btnNext")->click();
    });
    form_->NewExport(kind);
    // Each set kind has its own default extension, added to the bare name "sets".
    const std::string ext = SessionKinds()[std::size_t(kind)].DefaultExt;
    const std::string saved = Quorvane("sets." + ext);
    QVERIFY2(fs::exists(saved), saved.c_str());
    const std::string core = CoreFile(convertType.toStdString(), [](TConvertSession& s) {
      auto& set = dynamic_cast<TNItemSourceSetOptions&>(*s.SourceSet);
      dynamic_cast<TSchemaChoiceOptions&>(*set.Choice).ItemsModel->SelectedItems = {"CUSTOMER", "STOCK"};
      // Fills the core session in the same way as ticking the tables on the page.
      set.ConfigOne(0);
    }, "core." + ext);
    QCOMPARE(SectionValues(saved)["SelectedItems"], std::string("CUSTOMER,STOCK"));
    QCOMPARE(KeyOrder(saved), KeyOrder(core));
    QCOMPARE(SourceValues(saved), SourceValues(core));
  }

  // A saved session of each kind opens on the summary page; Back leads to the
  // earlier pages filled from the file, and loading raises no change.
  void loadedSessionsStartOnTheSummary_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("firstPage");
    QTest::addColumn<int>("backs");
    // backs is the number of Back clicks from the summary to the first page; the "tables" export
    // has one more because of the map page.
    QTest::newRow("table") << "TableToExcel" << "OpenTableDlg" << 2;
    QTest::newRow("query") << "QueryToExcel" << "OpenQueryDlg" << 2;
    QTest::newRow("similar") << "TableSetToExcel" << "SelectSourceDBSchemaDlg" << 2;
    QTest::newRow("tables") << "TableSetToExcelSet" << "SelectSourceDBSchemaDlg" << 3;
  }
  void loadedSessionsStartOnTheSummary() {
    QFETCH(QString, kind);
    QFETCH(QString, firstPage);
    QFETCH(int, backs);
    // The set kinds select "stock" in lower case, while the table page is expected to show
    // "STOCK".
    const std::string file = CoreFile(kind.toStdString(), [](TConvertSession& s) {
      if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(s.SourceSet)) {
        dynamic_cast<TSchemaChoiceOptions&>(*set->Choice).ItemsModel->SelectedItems = {"stock"};
        set->ConfigOne(0);
      } else if (auto* t = dynamic_cast<TTableSourceOptions*>(s.SourceSet->SourceOptions.get())) {
        t->SetItemName("STOCK");
      } else {
        dynamic_cast<TQuerySourceOptions&>(*s.SourceSet->SourceOptions).Query->Sql = "select ITEM from STOCK";
      }
    }, "loaded.session");
    // The wizard is made by hand, not from the main window, so LoadSession can be called on it
    // directly.
    auto wizard = TRttiUtil::CheckedCast<TConvertWizard>(sessions_->NewWizard(TConvertTypeOptions(kind.toStdString())),
                                                        "TObject");
    wizard->Init(TConvertTypeOptions(kind.toStdString()), *sessions_);
    bool reached = false;
    // Back from the summary, page by page, to the first page.
    std::function<void(QWidget*, int)> back = [&](QWidget* page, int left) {
      if (left == 0) {
        QCOMPARE(page->objectName(), firstPage);
        // Only the controls the first page actually has are checked, so one lambda serves all four
        // kinds.
        if (auto* t = page->findChild<QComboBox*>("cbbSourceTable")) QCOMPARE(t->currentText(), QString("STOCK"));
        if (auto* q = page->findChild<QsciScintilla*>("edtSql")) QCOMPARE(q->text(), QString("select ITEM from STOCK"));
        if (auto* g = page->findChild<QTableWidget*>("grdTableList")) {
          QCOMPARE(g->item(2, 0)->checkState(), Qt::Checked);
          QCOMPARE(g->item(0, 0)->checkState(), Qt::Unchecked);
        }
        if (auto* d = page->findChild<QTableWidget*>("grdData")) QCOMPARE(d->item(1, 1)->text(), QString("bolt"));
        reached = true;
        // Closing the first page ends the wizard, which lets LoadSession return.
        page->close();
        return;
      }
      QTimer::singleShot(0, [&, page, left] {
        Button(page, "btnBack")->click();
        QWidget* now = QApplication::activeModalWidget();
        QVERIFY(now && now != page);
        back(now, left - 1);
      });
    };
    OnModal("SimpleSummaryDlg", [&](QWidget* s) {
      QVERIFY(s->findChild<QPlainTextEdit*>("memSummary")->toPlainText().startsWith("From : "));
      back(s, backs);
    });
    // Runs the wizard modally and returns only after the handlers have closed it.
    wizard->LoadSession(file);
    QVERIFY(reached);
    // Filling the pages from the file must not count as a change to the source.
    QCOMPARE(wizard->Configuration().SourceChanges, 0);
    for (const auto& p : wizard->Pages()) QVERIFY2(!p->isVisible(), qPrintable(p->objectName()));
  }

  // The factory's window classes are all in the registry now: every export
  // kind gets its wizard, packages, source controller and pages by name.
  void factoryCreatesTheWindowClasses() {
    for (const char* kind : {"TableToExcel", "QueryToExcel", "TableSetToExcel", "TableSetToExcelSet"}) {
      const TConvertTypeOptions type(kind);
      QVERIFY(dynamic_cast<TConvertWizard*>(sessions_->NewWizard(type).get()));
      QVERIFY(dynamic_cast<TConvertUIPackage*>(sessions_->NewUIPackage(type).get()));
      QVERIFY(dynamic_cast<TUIPackage*>(sessions_->NewSourceAreaUIPackage(type).get()));
      QVERIFY(dynamic_cast<TDataConvertController*>(sessions_->NewSourceSetController(type).get()));
    }
    // Each row gives the area name, the page role, and the class name NewDialog must produce.
    const char* const pages[][3] = {
        {"Table", "Source", "TOpenTableDlg"},       {"Query", "Source", "TOpenQueryDlg"},
        {"TableSet", "SourceSet", "TSelectSourceDBSchemaDlg"}, {"Excel", "Dest", "TSaveExcelDlg"},
        {"ExcelSet", "DestSet", "TSaveExcelSetEnhanceDlg"},    {"Excel", "Summary", "TSimpleSummaryDlg"},
        {"Table", "Convert", "TOutputDlg"},         {"TableSet", "Convert", "TOutputAllDlg"},
    };
    for (const auto& p : pages) {
      auto page = sessions_->NewDialog(p[0], p[1]);
      QCOMPARE(QString::fromStdString(page->ClassName()), QString(p[2]));
      QVERIFY(dynamic_cast<TWizardDlg*>(page.get()));
    }
    // The table export has no map page, so asking for one throws.
    QVERIFY_THROWS_EXCEPTION(std::exception, sessions_->NewDialog("Table", "Map"));
  }

  // "Close" after an unchanged, already saved session asks nothing.
  void closeAfterUnchangedSavedSessionAsksNothing() {
    // The saved session already holds what the pages write, so running it changes nothing that
    // Close could ask about.
    const std::string file = CoreFile("TableToExcel", [](TConvertSession& s) {
      dynamic_cast<TTableSourceOptions&>(*s.SourceSet->SourceOptions).SetItemName("CUSTOMER");
      // What the target page always writes.
      auto& dest = dynamic_cast<TFileDestOptions&>(*s.DestSet->DestOptions);
      dynamic_cast<TExcelExportOptions&>(*dest.Export).SaveType = "Replace";
    }, "saved.uld");
    auto wizard = TRttiUtil::CheckedCast<TConvertWizard>(sessions_->NewWizard(TConvertTypeOptions("TableToExcel")),
                                                        "TObject");
    wizard->Init(TConvertTypeOptions("TableToExcel"), *sessions_);
    bool asked = false;
    bool closed = false;
    OnModal("SimpleSummaryDlg", [&](QWidget* s) {
      OnModal("OutputDlg", [&](QWidget* out) {
        QTRY_VERIFY_WITH_TIMEOUT(Button(out, "btnClose")->isEnabled(), 60000);
        // Armed with a 2000 ms limit; if a question appears at all it is answered No and marks the
        // test as failed.
        OnModal("msgQuestion", [&](QWidget* box) {
          asked = true;
          qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
        }, 2000);
        Button(out, "btnClose")->click();
        // Read right after the click, so the page must already be closed by then.
        closed = !out->isVisible();
      });
      Button(s, "btnNext")->click();
    });
    wizard->LoadSession(file);
    QVERIFY(closed);
    QVERIFY(!asked);
  }

  // "Cancel" on the second page ends the whole wizard.
  void cancelOnAnyPageClosesTheWizard() {
    auto wizard = TRttiUtil::CheckedCast<TConvertWizard>(sessions_->NewWizard(TConvertTypeOptions("TableToExcel")),
                                                        "TObject");
    wizard->Init(TConvertTypeOptions("TableToExcel"), *sessions_);
    OnModal("OpenTableDlg", [&](QWidget* page) {
      // Index 0 is CUSTOMER, which is enough to get past the source page.
      page->findChild<QComboBox*>("cbbSourceTable")->setCurrentIndex(0);
      OnModal("SaveExcelDlg", [](QWidget* dest) {
        QCOMPARE(dest->windowTitle(), QString("Target"));
        Button(dest, "btnCancel")->click();
      });
      Button(page, "btnNext")->click();
    });
    // Returns once Cancel on the target page has ended the wizard.
    wizard->Execute();
    for (const auto& p : wizard->Pages()) QVERIFY(!p->isVisible());
  }

  // A session naming a table that is gone: reading its sample fails while the
  // session loads, so the wizard does not open and no page stays behind.
  void missingTableOfASession() {
    const std::string file = CoreFile("TableToExcel", [](TConvertSession& s) {
      dynamic_cast<TTableSourceOptions&>(*s.SourceSet->SourceOptions).SetItemName("STOCK");
    }, "gone.uld");
    // Removed after the session is saved, so the session still names a table that no longer
    // exists.
    fs::remove(data_->File("STOCK.DBF"));
    auto wizard = TRttiUtil::CheckedCast<TConvertWizard>(sessions_->NewWizard(TConvertTypeOptions("TableToExcel")),
                                                        "TObject");
    wizard->Init(TConvertTypeOptions("TableToExcel"), *sessions_);
    // The exception escapes LoadSession itself; the loop below checks that no page was left
    // visible.
    QVERIFY_THROWS_EXCEPTION(std::exception, wizard->LoadSession(file));
    for (const auto& p : wizard->Pages()) QVERIFY(!p->isVisible());
  }
};

QTEST_MAIN(WizardTest)
#include "WizardTest.moc"
