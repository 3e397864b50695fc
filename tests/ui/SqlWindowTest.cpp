// The SQL window's flows, driving the real widgets offscreen over a generated
// folder: results with their record count, data-changing statements, errors
// and the reconnect, DEFINE and macro prompts, editing and posting into the
// DBF file (read back with dbfread), the copy modes, the memo viewer, and
// "Stop Execute" on a long statement.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <memory>

#include "../TestHome.h"
#include "../dbaccess/DbfFixture.h"
#include "ModalHelper.h"
#include "WindowFixture.h"
#include "app/App.h"
#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/MruList.h"
#include "platform/Registry.h"
#include "ui/DBObjectView.h"
#include "ui/MDIPager.h"
#include "ui/MainForm.h"
#include "ui/SqlForm.h"
#include "ui/Window.h"

using namespace qv;
using qvtest::OnModal;

class SqlWindowTest : public QObject {
  Q_OBJECT

 private:
  qvtest::WindowFixture window_;
  TMainForm* form_ = nullptr;
  qvtest::TempDir* data_ = nullptr;
  TDBObjectFactory* factory_ = nullptr;

  // CUSTOMER (3 rows, with a memo), ORDERS (4 rows over two cities).
  static void WriteTables(qvtest::TempDir& data) {
    const auto blocks =
        qvtest::WriteDBase3Memo(data.File("CUSTOMER.DBT"), {"Likes tea.\r\nCalls on Mondays.", "", "Pays late."});
    qvtest::WriteDBase3(data.File("CUSTOMER.DBF"), {{"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}, {"NOTES", 'M', 10, 0}},
                        {{"Ann", "Leeds", blocks[0]}, {"Bob", "York", ""}, {"Cid", "Bath", blocks[2]}});
    qvtest::MarkWithMemo(data.File("CUSTOMER.DBF"));
    qvtest::WriteDBase3(data.File("ORDERS.DBF"), {{"NO", 'N', 5, 0}, {"CUST", 'C', 12, 0}, {"AMOUNT", 'N', 8, 2}},
                        {{"1", "Ann", "10.50"}, {"2", "Bob", "20.00"}, {"3", "Ann", "5.25"}, {"4", "Cid", "1.00"}});
  }

  TSqlForm* NewWindow() {
    form_->findChild<QAction*>("actQuery")->trigger();
    return qobject_cast<TSqlForm*>(form_->Pager().PageForm(form_->Pager().PageCount() - 1));
  }

  // Types the text, presses F8 and waits for the run to end.
  static bool Run(TSqlForm* sql, const QString& text, int key = Qt::Key_F8) {
    sql->Editor()->setText(text);
    // A prompt closed before leaves no window active; the keys need one.
    QApplication::setActiveWindow(sql->window());
    sql->Editor()->setFocus();
    QSignalSpy started(sql->Action("actRunSql"), &QAction::triggered);
    QTest::keyClick(sql->Editor(), Qt::Key(key));
    return started.count() == 1 && QTest::qWaitFor([sql] { return !sql->Running(); }, 15000);
  }

  static QStringList MemoLines(TSqlForm* sql) { return sql->InfoMemo()->toPlainText().split('\n'); }

  static QStringList Column(TSqlResultModel* model, int column) {
    QStringList out;
    for (int r = 0; model && r < model->rowCount(); ++r) out << model->index(r, column).data().toString();
    return out;
  }

  static bool Red(TSqlForm* sql) { return sql->InfoMemo()->palette().color(QPalette::Text) == QColor(Qt::red); }

  // dbfread's view of a table: one line per record, fields joined by "|".
  static QString DbfRead(const std::string& file) {
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, dbfread\n"
             "for r in dbfread.DBF(sys.argv[1], ignore_missing_memofile=True):\n"
             "    print('|'.join(str(v) for v in r.values()))\n",
             QString::fromStdString(file)});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
  }

  void ClickHeader(QHeaderView* header, int section) {
    const int at = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    const QPoint pos = header->orientation() == Qt::Horizontal ? QPoint(at, header->height() / 2)
                                                               : QPoint(header->width() / 2, at);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
  }

  void ClickCell(TPanDBGrid* grid, int row, int column) {
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  }

 private slots:
  void initTestCase() {
    RegisterClasses();
    RegisterWindowClasses();
  }

  void init() {
    window_.Start(WriteTables);
    form_ = window_.Form.get();
    data_ = window_.Data.get();
    factory_ = window_.Factory.get();
  }

  void cleanup() { window_.Stop(); }

  // A join with grouping shows its rows, the record count and the time.
  void joinWithGroupingShowsRowsAndCount() {
    TSqlForm* sql = NewWindow();
    QVERIFY(sql);
    QCOMPARE(form_->Pager().PageCaption(0), QString(" Query"));
    QVERIFY(!sql->Action("actStopExecute")->isEnabled());
    QVERIFY(Run(sql,
                "select c.CITY, count(*) as N, sum(o.AMOUNT) as TOTAL\n"
                "from CUSTOMER c join ORDERS o on o.CUST = c.NAME\ngroup by c.CITY order by c.CITY",
                Qt::Key_F5));
    TSqlResultModel* model = sql->Model();
    QVERIFY(model);
    QVERIFY(sql->Grid()->isVisible());
    QCOMPARE(model->Labels(), (std::vector<std::string>{"CITY", "N", "TOTAL"}));
    QCOMPARE(Column(model, 0), QStringList({"Bath", "Leeds", "York"}));
    QCOMPARE(Column(model, 1), QStringList({"1", "2", "1"}));
    QCOMPARE(Column(model, 2), QStringList({"1", "15.75", "20"}));
    QCOMPARE(model->headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);
    QVERIFY2(sql->StatusPanel()->text().startsWith("3 record(s)  "), qPrintable(sql->StatusPanel()->text()));
    QVERIFY(sql->StatusPanel()->text().endsWith(" second(s)"));
    for (int c = 0; c < model->columnCount(); ++c) QVERIFY(sql->Grid()->columnWidth(c) <= 200);

    // Only the selection runs when there is one.
    sql->Editor()->setText("select NAME from CUSTOMER where CITY = 'York'\nthis is no SQL");
    sql->Editor()->setSelection(0, 0, 0, 45);
    sql->Action("actRunSql")->trigger();
    QTRY_VERIFY(!sql->Running());
    QCOMPARE(Column(sql->Model(), 0), QStringList({"Bob"}));
  }

  // An UPDATE shows how many rows it changed; a bad statement shows the
  // engine's message in red, and the next statement runs.
  void changesAndErrorsInTheInfoMemo() {
    TSqlForm* sql = NewWindow();
    QVERIFY(Run(sql, "update ORDERS set AMOUNT = AMOUNT + 1 where CUST = 'Ann'"));
    QVERIFY(sql->InfoMemo()->isVisible());
    QStringList lines = MemoLines(sql);
    QCOMPARE(lines.value(0), QString("2 Affected"));
    QVERIFY(lines.value(1).endsWith(" seconds. "));
    QVERIFY(!Red(sql));

    QVERIFY(Run(sql, "select NOSUCH from CUSTOMER"));
    QVERIFY(sql->InfoMemo()->isVisible());
    QVERIFY2(sql->InfoMemo()->toPlainText().startsWith("no such column: NOSUCH"),
             qPrintable(sql->InfoMemo()->toPlainText()));
    QVERIFY(Red(sql));

    // A failing script stops there; the connection is opened afresh.
    QVERIFY(Run(sql, "update ORDERS set AMOUNT = 0 where NO = 4;\nupdate NOWHERE set X = 1;\nupdate ORDERS set AMOUNT = 0"));
    QVERIFY(Red(sql));
    QVERIFY2(sql->InfoMemo()->toPlainText().contains("NOWHERE"), qPrintable(sql->InfoMemo()->toPlainText()));
    QVERIFY(factory_->Connection().Connected());

    QVERIFY(Run(sql, "select NO, AMOUNT from ORDERS order by NO"));
    QVERIFY(!Red(sql));
    QVERIFY(sql->Grid()->isVisible());
    QCOMPARE(Column(sql->Model(), 1), QStringList({"11.5", "20", "6.25", "0"}));
  }

  // DEFINE values are put in place; "&name" asks for its value.
  void defineAndMacroSubstitution() {
    TSqlForm* sql = NewWindow();
    QString prompt, title;
    OnModal("dlgSetValue", [&](QWidget* w) {
      auto* box = qobject_cast<QInputDialog*>(w);
      prompt = box->labelText();
      title = box->windowTitle();
      box->setTextValue("'York'");
      box->accept();
    });
    QVERIFY(Run(sql, "DEFINE t = CUSTOMER\nselect NAME from &&t where CITY = &city"));
    QCOMPARE(title, QString("Set Value"));
    QCOMPARE(prompt, QString("Enter value for \"city\""));
    QCOMPARE(Column(sql->Model(), 0), QStringList({"Bob"}));
    // The DEFINE line stays in the editor.
    QVERIFY(sql->Editor()->text().startsWith("DEFINE t = CUSTOMER\n"));

    // A cancelled prompt gives an empty value.
    OnModal("dlgSetValue", [](QWidget* w) { qobject_cast<QInputDialog*>(w)->reject(); });
    QVERIFY(Run(sql, "select count(*) from CUSTOMER &filter"));
    QVERIFY2(!Red(sql), qPrintable(sql->InfoMemo()->toPlainText()));
    QCOMPARE(Column(sql->Model(), 0), QStringList({"3"}));
  }

  // "View Table Data" opens the table editable; an edited cell goes into the
  // DBF file on Post.
  void editedCellIsPostedToTheFile() {
    auto* tree = form_->findChild<QTreeWidget*>("tvDB");
    QTreeWidgetItem* tables = form_->ObjectView().FolderNode("Tables");
    QTreeWidgetItem* customer = nullptr;
    for (int i = 0; i < tables->childCount(); ++i)
      if (tables->child(i)->text(0) == "CUSTOMER") customer = tables->child(i);
    QVERIFY(customer);
    tree->setCurrentItem(customer);
    form_->actViewTableDataExecute();
    auto* sql = qobject_cast<TSqlForm*>(form_->Pager().PageForm(0));
    QVERIFY(sql);
    QCOMPARE(form_->Pager().PageCaption(0), QString(" select * from [CUSTOMER]"));
    QTRY_VERIFY(!sql->Running());
    TSqlResultModel* model = sql->Model();
    QVERIFY(model && model->Editable());
    QCOMPARE(model->Labels(), (std::vector<std::string>{"NAME", "CITY", "NOTES"}));
    QCOMPARE(Column(model, 1), QStringList({"Leeds", "York", "Bath"}));

    TPanDBGrid* grid = sql->Grid();
    const QModelIndex city = model->index(1, 1);
    grid->setCurrentIndex(city);
    grid->edit(city);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->parentWidget(), grid->viewport());
    editor->selectAll();
    QTest::keyClicks(editor, "Hull");
    QCOMPARE(editor->text(), QString("Hull"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the editor's text from its queue.
    QTRY_COMPARE(model->index(1, 1).data().toString(), QString("Hull"));
    QCOMPARE(int(model->Edits().size()), 1);
    // Not written before Post.
    QVERIFY(DbfRead(data_->File("CUSTOMER.DBF")).contains("Bob|York"));
    sql->findChild<QAction*>("actPost")->trigger();
    QTRY_VERIFY(model->Edits().empty() && !sql->Running());
    const QString read = DbfRead(data_->File("CUSTOMER.DBF"));
    QVERIFY2(read.contains("Bob|Hull") && read.contains("Ann|Leeds") && read.contains("Cid|Bath"), qPrintable(read));

    // Paste puts the clipboard's text, non-ASCII letters unchanged, into the
    // current cell; Cancel drops it.
    QApplication::clipboard()->setText("Zürich");
    grid->setCurrentIndex(model->index(0, 1));
    sql->findChild<QAction*>("actPasteGrid")->trigger();
    QCOMPARE(model->index(0, 1).data().toString(), QString("Zürich"));
    sql->findChild<QAction*>("actCancel")->trigger();
    QCOMPARE(model->index(0, 1).data().toString(), QString("Leeds"));
    QVERIFY(model->Edits().empty());
  }

  // Each copy mode puts its tab-separated text on the clipboard.
  void copyModesPutTheirTextOnTheClipboard() {
    TSqlForm* sql = NewWindow();
    QVERIFY(Run(sql, "select NAME, CITY from CUSTOMER order by NAME"));
    TPanDBGrid* grid = sql->Grid();
    QAction* copy = sql->findChild<QAction*>("actCopyGrid");
    QClipboard* clipboard = QApplication::clipboard();

    ClickHeader(grid->horizontalHeader(), 1);
    QCOMPARE(int(grid->SelectOptions().Mode), int(TGridSelectMode::Column));
    copy->trigger();
    QCOMPARE(clipboard->text(), QString("CITY\r\nLeeds\r\nYork\r\nBath\r\n"));

    ClickHeader(grid->verticalHeader(), 1);
    QCOMPARE(int(grid->SelectOptions().Mode), int(TGridSelectMode::Row));
    copy->trigger();
    QCOMPARE(clipboard->text(), QString("Bob\tYork"));

    ClickCell(grid, 2, 1);
    QCOMPARE(int(grid->SelectOptions().Mode), int(TGridSelectMode::Cell));
    copy->trigger();
    QCOMPARE(clipboard->text(), QString("Bath"));

    QAbstractButton* corner = nullptr;
    for (auto* b : grid->findChildren<QAbstractButton*>())
      if (b->accessibleName() == "Select All") corner = b;
    QVERIFY(corner);
    corner->click();
    QCOMPARE(int(grid->SelectOptions().Mode), int(TGridSelectMode::All));
    copy->trigger();
    QCOMPARE(clipboard->text(), QString("NAME\tCITY\r\nAnn\tLeeds\r\nBob\tYork\r\nCid\tBath\r\n"));
  }

  // "Word Wrap" switches the editor's wrapping; "Font" the grid's font.
  void wordWrapAndGridFont() {
    TSqlForm* sql = NewWindow();
    QCOMPARE(sql->Editor()->wrapMode(), QsciScintilla::WrapNone);
    sql->Action("actWordWrap")->trigger();
    QCOMPARE(sql->Editor()->wrapMode(), QsciScintilla::WrapWord);
    sql->Action("actWordWrap")->trigger();
    QCOMPARE(sql->Editor()->wrapMode(), QsciScintilla::WrapNone);
    // The text is drawn in the lexer's fonts: monospaced, 13 points.
    QCOMPARE(sql->Editor()->lexer()->font(0).family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    QCOMPARE(sql->Editor()->lexer()->font(0).pointSize(), 13);

    QVERIFY(Run(sql, "select NAME from CUSTOMER"));
    QFont chosen = sql->Grid()->font();
    chosen.setPointSize(chosen.pointSize() + 5);
    OnModal("dlgFont", [chosen](QWidget* w) {
      auto* dialog = qobject_cast<QFontDialog*>(w);
      dialog->setCurrentFont(chosen);
      dialog->accept();
    });
    sql->findChild<QAction*>("actFont")->trigger();
    QCOMPARE(sql->Grid()->font().pointSize(), chosen.pointSize());
  }

  // A click on a memo cell shows its text in the viewer.
  void memoCellOpensTheViewer() {
    TSqlForm* sql = NewWindow();
    QVERIFY(Run(sql, "select NAME, NOTES from CUSTOMER"));
    QString shown, caption;
    OnModal("TextViewerForm", [&](QWidget* w) {
      caption = w->windowTitle();
      shown = w->findChild<QPlainTextEdit*>("memText")->toPlainText();
      qobject_cast<QDialog*>(w)->accept();
    });
    ClickCell(sql->Grid(), 0, 1);
    QTRY_COMPARE(shown, QString("Likes tea.\nCalls on Mondays."));
    QCOMPARE(caption, QString("Text"));
    // Other columns open nothing.
    ClickCell(sql->Grid(), 0, 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  // "Stop Execute" is enabled while a statement runs and stops it; the window
  // answers meanwhile and the next statement runs.
  void stopExecuteInterruptsALongStatement() {
    TSqlForm* sql = NewWindow();
    sql->Editor()->setText("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
    sql->Action("actRunSql")->trigger();
    QVERIFY(sql->Running());
    QVERIFY(sql->Action("actStopExecute")->isEnabled());
    QVERIFY(!sql->Action("actRunSql")->isEnabled());
    QTest::qWait(300);
    QVERIFY(sql->Running());
    sql->Action("actStopExecute")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!sql->Running(), 10000);
    QVERIFY2(sql->InfoMemo()->toPlainText().startsWith("interrupted"), qPrintable(sql->InfoMemo()->toPlainText()));
    QVERIFY(!sql->Action("actStopExecute")->isEnabled());
    QVERIFY(Run(sql, "select count(*) from ORDERS"));
    QCOMPARE(Column(sql->Model(), 0), QStringList({"4"}));
  }

  // A file opens in a window of its own name; "Save Sql" writes the editor and
  // remembers the file; an empty editor saves nothing.
  void sqlFilesOpenAndSave() {
    const std::string file = data_->File("orders.sql");
    qvtest::WriteAll(file, "select * from ORDERS");
    auto* sql = qobject_cast<TSqlForm*>(form_->OpenSqlFile(file));
    QVERIFY(sql);
    QCOMPARE(form_->Pager().PageCaption(0), QString(" orders.sql"));
    QCOMPARE(sql->Editor()->text(), QString("select * from ORDERS"));
    QVERIFY(!sql->Model());  // loaded, not run

    const QString target = QString::fromStdString(data_->File("saved.sql"));
    OnModal("dlgSaveSql", [target](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      dialog->selectFile(target);
      static_cast<QDialog*>(dialog)->accept();
    });
    QString message;
    qvtest::AnswerBox("msgInfo", QMessageBox::Ok, &message);
    sql->Editor()->setText("select 1");
    sql->Action("actSaveSql")->trigger();
    QCOMPARE(message, "Sql File \"" + target + "\" Saved");
    QCOMPARE(QString::fromStdString(qvtest::ReadAll(target.toStdString())), QString("select 1"));
    QCOMPARE(TSqlMruList().Items().front(), target.toStdString());

    sql->Action("actClear")->trigger();
    QVERIFY(sql->Editor()->text().isEmpty());
    // The recent files drop down from "Open Sql File"; choosing one loads it.
    auto* recent = sql->findChild<QMenu*>("pmRecent");
    QVERIFY(recent);
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().value(0) ? recent->actions().value(0)->text() : QString(), target);
    recent->actions().value(0)->trigger();
    QCOMPARE(sql->Editor()->text(), QString("select 1"));
    sql->Action("actClear")->trigger();
    sql->Action("actSaveSql")->trigger();  // nothing opens
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

QTEST_MAIN(SqlWindowTest)
#include "SqlWindowTest.moc"
