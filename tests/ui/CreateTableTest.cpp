// The create-table dialog driven through the window offscreen: a table with a
// column of every offered type in each dialect a folder can be written in,
// a row inserted through the SQL engine and the file read back by dbfread; the
// refusals shown with nothing written; existing tables' structures viewed and
// compared with what quorvane-dbfdump reports.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <Qsci/qsciscintilla.h>
#include <filesystem>
#include <memory>

#include "../TestHome.h"
#include "../support/Corpus.h"
#include "ModalHelper.h"
#include "app/App.h"
#include "base/GlobalStore.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAField.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/SqlExecutor.h"
#include "dbaccess/TableCreator.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBObjectView.h"
#include "ui/MainForm.h"
#include "ui/SqlMessageForm.h"
#include "ui/Window.h"
#include "ui/logic/TableDesign.h"

using namespace qv;
using qvtest::AnswerBox;
using qvtest::OnModal;

namespace {

// One column per offered type: its name, the value inserted, and what dbfread
// reads back (printed by str(); bytes as Latin-1 text).
struct TypeCase {
  // The item text exactly as the dialog's type list offers it; FindType compares against it whole.
  const char* Type;
  const char* Column;
  const char* Literal;
  const char* Read;
  // True for types kept in the memo file; when dbfread cannot read that dialect's memo file the
  // expected value becomes empty.
  bool Memo;
};
// Needs an entry for every type any dialect offers, since everyOfferedTypeInEachDialect fails with
// "no test value for" on a type missing here; every column name stays within the 10 characters a
// dBase field name may have.
const TypeCase kTypes[] = {
    {"Varchar(254)", "C_VARCHAR", "'hello'", "hello", false},
    {"Char(254)", "C_CHAR", "'hello'", "hello", false},
    {"Memo", "C_MEMO", "'memo text'", "memo text", true},
    {"Blob", "C_BLOB", "'blob'", "blob", true},
    {"Numeric", "C_NUMERIC", "42", "42", false},
    {"Integer", "C_INTEGER", "7", "7", false},
    {"Double", "C_DOUBLE", "2.25", "2.25", false},
    {"Float", "C_FLOAT", "1.5", "1.5", false},
    {"DateTime", "C_DATETIME", "'2024-02-29 13:45:00'", "2024-02-29 13:45:00", false},
    {"Date", "C_DATE", "'2024-02-29'", "2024-02-29", false},
    {"Currency", "C_CURRENCY", "19.99", "19.99", false},
    {"Logical", "C_LOGICAL", "1", "True", false},
    {"General", "C_GENERAL", "'general'", "general", true},
};

// Whole-text linear search, so "Varchar(40)" finds nothing because only "Varchar(254)" is listed;
// null lets the caller fail with a message.
const TypeCase* FindType(const QString& type) {
  for (const TypeCase& t : kTypes)
    if (type == t.Type) return &t;
  return nullptr;
}

// Runs a program and returns its standard output (and errors after it).
QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // Waits at most 60 seconds; after a timeout only what was produced so far is returned, and a
  // program that fails to start yields an empty string.
  p.waitForFinished(60000);
  // Standard error is appended after all of standard output, not interleaved, so a Python error
  // shows up after the printed lines.
  return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// dbfread over the table, one "NAME=value" line per field of each record.
// Without the memo file beside it, memo fields read as empty.
QString DbfRead(const QString& file, bool withMemo, const QString& scratch) {
  // The script is written anew into the scratch folder on each call, replacing any earlier one.
  const QString script = scratch + "/read.py";
  QFile f(script);
  f.open(QIODevice::WriteOnly);
  // parseW reads W fields with the General parser; the hidden _NullFlags field is skipped, None
  // prints as empty and bytes are decoded as Latin-1 so each byte becomes one character.
  f.write("import sys, dbfread\n"
          "from dbfread import FieldParser\n"
          "class Parser(FieldParser):\n"
          "    def parseW(self, field, data):\n"  // blobs are binary memos
          "        return self.parseG(field, data)\n"
          "t = dbfread.DBF(sys.argv[1], parserclass=Parser, ignore_missing_memofile=True)\n"
          "for r in t:\n"
          "    for k, v in r.items():\n"
          "        if k == '_NullFlags': continue\n"
          "        if isinstance(v, bytes): v = v.decode('latin-1')\n"
          "        print(k + '=' + ('' if v is None else str(v)))\n");
  f.close();
  QString path = file;
  // For a dialect whose memo file dbfread cannot read, only the .dbf is copied into a separate
  // folder, where ignore_missing_memofile makes memo fields read as None and print empty.
  if (!withMemo) {
    QDir().mkpath(scratch + "/alone");
    path = scratch + "/alone/" + QFileInfo(file).fileName();
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    QFile::remove(path);
    QFile::copy(file, path);
  }
  return Run("/usr/bin/python3", {script, path});
}

QStringList FilesIn(const std::string& folder) {
  // Plain files only, sorted so that two listings of the same folder compare equal whatever order
  // the directory returns.
  QStringList names = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
  names.sort();
  return names;
}

}  // namespace

// Each test function gets fresh folders, a factory and a main form from init, logs on to a dialect
// folder, drives the modal dialogs through OnModal handlers set up before the action that opens
// them, and has cleanup tear everything down.
class CreateTableTest : public QObject {
  Q_OBJECT

 private:
  // home_ holds the window settings home; data_ holds the dialect folders, the scratch files and
  // the copied corpus tables.
  std::unique_ptr<qvtest::TempDir> home_;
  std::unique_ptr<qvtest::TempDir> data_;
  std::unique_ptr<TDBObjectFactory> factory_;
  std::unique_ptr<TMainForm> form_;

  // Logs on through the dialog with the folder and the "DBF Format" item.
  void Logon(const std::string& folder, const QString& format = "Auto") {
    // The handler is set up before actLogonExecute opens the modal logon dialog; it fills the path
    // and format and closes the dialog by clicking Connect.
    OnModal("DBFLogonForm", [folder, format](QWidget* dialog) {
      dialog->findChild<QLineEdit*>("edtDbfPath")->setText(QString::fromStdString(folder));
      dialog->findChild<QComboBox*>("cbbDBFFormat")->setCurrentText(format);
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
    });
    form_->actLogonExecute();
    // A failed check here returns from Logon only, as QTest macros return from the function they
    // are in.
    QVERIFY(form_->LoggedOn());
    form_->show();
    // The form is shown and waited on so that visibility checks and mouse clicks against it work
    // offscreen.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  QStringList Tables() const {
    QStringList names;
    // The children of the object tree's "Tables" folder node; an empty list when that node is
    // missing.
    QTreeWidgetItem* node = form_->ObjectView().FolderNode("Tables");
    for (int i = 0; node && i < node->childCount(); ++i) names << node->child(i)->text(0);
    return names;
  }

  QTreeWidgetItem* TableNode(const QString& name) const {
    // The name must match exactly, so tables are looked up in upper case as the tree shows them,
    // e.g. "SEED"; null when absent.
    QTreeWidgetItem* node = form_->ObjectView().FolderNode("Tables");
    for (int i = 0; node && i < node->childCount(); ++i)
      if (node->child(i)->text(0) == name) return node->child(i);
    return nullptr;
  }

  // The editor a grid shows now (closed ones wait for deletion, hidden).
  template <class W>
  static W* OpenEditor(QTableView* grid) {
    // Closed editors may linger as hidden children, so only visible ones count; the line edit
    // inside a combo box is passed over so a QLineEdit search does not return the combo's own
    // editor.
    for (W* w : grid->viewport()->findChildren<W*>())
      if (w->isVisible() && !qobject_cast<QComboBox*>(w->parentWidget())) return w;
    return nullptr;
  }

  // Types into a text cell as a person does; moving on commits it.
  static void TypeCell(QTableView* grid, int row, int cell, const QString& text) {
    const QModelIndex at = grid->model()->index(row, cell);
    grid->setCurrentIndex(at);
    // edit() opens the delegate's editor on the cell just made current, which OpenEditor then
    // finds.
    grid->edit(at);
    auto* editor = OpenEditor<QLineEdit>(grid);
    QVERIFY(editor);
    // Selecting all makes the typed text replace whatever the cell held.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // Moving the current index to another column ends the edit and commits the text: column 1 when
    // editing column 0, column 0 otherwise.
    grid->setCurrentIndex(grid->model()->index(row, cell == 0 ? 1 : 0));
  }

  // Picks a data type from the cell's list, failing when it is not offered.
  static void ChooseType(QTableView* grid, int row, const QString& type, QStringList* offered = nullptr) {
    const QModelIndex at = grid->model()->index(row, TColumnCell::DataType);
    grid->setCurrentIndex(at);
    grid->edit(at);
    auto* combo = OpenEditor<QComboBox>(grid);
    QVERIFY(combo);
    // The whole list is captured before anything is chosen, so a caller learns every type this
    // folder offers.
    if (offered) {
      offered->clear();
      for (int i = 0; i < combo->count(); ++i) *offered << combo->itemText(i);
    }
    // The type is then typed into the combo's line edit, not picked by index, as a person would
    // type it; this is also how a type outside the list can be entered.
    QVERIFY2(combo->findText(type) >= 0, qPrintable(type + " is not offered"));
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), type);
    // Moving to the name cell ends the combo's edit and commits its text.
    grid->setCurrentIndex(grid->model()->index(row, TColumnCell::FieldName));
  }

  // A new column after the selected one: name, type and the key tick.
  static void AddColumn(QWidget* dialog, const QString& name, const QString& type, bool key = false) {
    auto* grid = dialog->findChild<QTableView*>("grdColumns");
    // Insert Column adds a row after the selected one and makes it current, which the next line
    // reads.
    QTest::mouseClick(dialog->findChild<QToolButton*>("btnInsertColumn"), Qt::LeftButton);
    const int row = grid->currentIndex().row();
    TypeCell(grid, row, TColumnCell::FieldName, name);
    // An empty type leaves the row with the folder's default type.
    if (!type.isEmpty()) ChooseType(grid, row, type);
    if (key) {
      grid->setCurrentIndex(grid->model()->index(row, TColumnCell::PrimaryKey));
      // Space on the key cell toggles its tick.
      QTest::keyClick(grid, Qt::Key_Space);
    }
  }

  static void TypeTableName(QWidget* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>("edtTableName");
    // Cleared first so the typed text is the whole name.
    edit->clear();
    QTest::keyClicks(edit, name);
  }

  void OpenCreateDialog(std::function<void(QWidget*)> handler) {
    // shown stays false if the dialog never opens, which fails the test once trigger returns.
    bool shown = false;
    OnModal("CreateTableDlg", [&shown, handler](QWidget* dialog) {
      shown = true;
      handler(dialog);
      // Cancel is clicked only when the handler left the dialog open, so the modal dialog always
      // ends and trigger returns.
      if (dialog->isVisible()) dialog->findChild<QPushButton*>("btnCancel")->click();
    });
    // Triggering the menu item opens the dialog modally; the handler runs inside it.
    form_->ObjectView().MenuItem("mnuCreateTable")->trigger();
    QVERIFY(shown);
  }

  // A folder of that dialect with one table of its own, so the logon takes it.
  std::string DialectFolder(const std::string& format) {
    // Each dialect gets a folder named by its format member name, e.g. "dfVisualFoxPro", under
    // data_.
    const std::string folder = data_->File(format);
    std::filesystem::create_directories(folder);
    // A separate factory logs on with the given format, so the seed table is written in that
    // dialect before the main form logs on.
    TDBObjectFactory seeder("Dbf");
    seeder.DBLogon().LogonFromStrings({"dbf_database=" + folder, "dbf_format=" + format});
    // Every test that starts from this folder then expects the tree to list exactly "SEED".
    seeder.SqlExecutor().Execute("create table seed (NAME char(4))");
    return folder;
  }

 private slots:
  void initTestCase() {
    RegisterClasses();
    RegisterWindowClasses();
  }

  // Fresh home and data folders for every test; GSourceDBFactory points at this test's factory for
  // as long as the form exists.
  void init() {
    home_ = std::make_unique<qvtest::TempDir>();
    data_ = std::make_unique<qvtest::TempDir>();
    qvtest::UseWindowHome(*home_);
    factory_ = std::make_unique<TDBObjectFactory>("Dbf");
    GSourceDBFactory = factory_.get();
    form_ = std::make_unique<TMainForm>(factory_.get());
  }

  void cleanup() {
    // Reverse order of init: the form goes before the factory it was given, and the global pointer
    // is cleared before that factory is destroyed.
    form_.reset();
    GSourceDBFactory = nullptr;
    factory_.reset();
    TRegistry::SetCurrent(nullptr);
    data_.reset();
    home_.reset();
  }

  void everyOfferedTypeInEachDialect_data() {
    QTest::addColumn<QString>("format");      // the member name
    QTest::addColumn<QString>("item");        // the logon dialog's item
    // Hex text of the file's first byte, e.g. "8b", compared with QByteArray::toHex, which writes
    // lower case.
    QTest::addColumn<QString>("version");     // first byte of the new table
    QTest::addColumn<bool>("readsTable");     // dbfread reads this layout
    QTest::addColumn<bool>("readsMemo");      // and its memo file
    QTest::newRow("dBase III") << "dfdBaseIII" << "dBaseIII" << "83" << true << true;
    QTest::newRow("dBase IV") << "dfdBaseIV" << "dBaseIV" << "8b" << true << false;
    QTest::newRow("dBase V") << "dfdBaseV" << "dBaseV" << "8b" << true << false;
    // readsTable false means the dbfread comparison is skipped and only the engine's own read-back
    // is checked.
    QTest::newRow("dBase 7") << "dfdBaseVII" << "dBaseVII" << "8c" << false << false;
    QTest::newRow("FoxPro 2") << "dfFoxPro2" << "FoxPro2" << "75" << true << false;
    QTest::newRow("Visual FoxPro") << "dfVisualFoxPro" << "VisualFoxPro" << "30" << true << true;
    QTest::newRow("HiPer-Six") << "dfHiPerSix" << "HiPerSix" << "ed" << false << false;
    QTest::newRow("Codebase") << "dfCodebase" << "Codebase" << "03" << false << false;
    QTest::newRow("Clipper") << "dfClipper" << "Clipper" << "8b" << true << false;
    // The auto-detecting folder is expected to produce the same first byte, 30, as Visual FoxPro.
    QTest::newRow("auto-detecting") << "dfAuto" << "Auto" << "30" << true << true;
  }

  // Each offered type becomes a column; the new table is in the tree, takes a
  // row through the SQL engine and reads back with dbfread.
  void everyOfferedTypeInEachDialect() {
    QFETCH(QString, format);
    QFETCH(QString, item);
    QFETCH(QString, version);
    QFETCH(bool, readsTable);
    QFETCH(bool, readsMemo);
    const std::string folder = DialectFolder(format.toStdString());
    Logon(folder, item);
    // Before creating, the tree must hold only the seed table.
    QCOMPARE(Tables(), QStringList({"SEED"}));

    // offered receives the type list from ChooseType, hiddenState the visibility flags, report the
    // result message and its style sheet.
    QStringList offered, hiddenState, report;
    QString sql;
    // The result message opens after OK; its handler records the message, its style and the SQL
    // run, then closes it.
    OnModal("SqlMessageForm", [&report, &sql](QWidget* w) {
      auto* message = qobject_cast<TSqlMessageForm*>(w);
      report << message->Message() << message->findChild<QLabel*>("txtMessage")->styleSheet();
      sql = message->Sql();
      message->findChild<QPushButton*>("btnClose")->click();
    });
    OpenCreateDialog([&](QWidget* dialog) {
      auto* grid = dialog->findChild<QTableView*>("grdColumns");
      auto* tabs = dialog->findChild<QTabWidget*>("pcTable");
      // What a DBF folder shows: no schema, no default, not-null or
      // auto-increment column, the "Indexes" tab.
      hiddenState << QString::number(dialog->findChild<QComboBox*>("cbbSchema")->isVisible())
                  << QString::number(grid->isColumnHidden(TColumnCell::DefaultValue))
                  << QString::number(grid->isColumnHidden(TColumnCell::NotNull))
                  << QString::number(grid->isColumnHidden(TColumnCell::AutoIncrement))
                  << QString::number(tabs->isTabVisible(1));
      TypeTableName(dialog, "alltypes");
      // A throwaway row is inserted only to read the type list from its combo, then deleted so the
      // grid is empty before the real columns go in; choosing Memo also requires every dialect to
      // offer it.
      QTest::mouseClick(dialog->findChild<QToolButton*>("btnInsertColumn"), Qt::LeftButton);
      ChooseType(grid, 0, "Memo", &offered);
      QTest::mouseClick(dialog->findChild<QToolButton*>("btnDeleteColumn"), Qt::LeftButton);
      QCOMPARE(grid->model()->rowCount(), 0);
      // One column per offered type in the order offered, so the expected read-back lines follow
      // that same order.
      for (const QString& type : offered) {
        const TypeCase* t = FindType(type);
        QVERIFY2(t, qPrintable("no test value for " + type));
        AddColumn(dialog, t->Column, type);
      }
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
      // The dialog closing on OK means no refusal was shown.
      QVERIFY(!dialog->isVisible());
    });
    // The first "0" is the schema combo not visible, the next three "1" are hidden grid columns,
    // the last "1" is the Indexes tab shown.
    QCOMPARE(hiddenState, QStringList({"0", "1", "1", "1", "1"}));
    // A success reports "Table created." in black text.
    QCOMPARE(report, QStringList({"Table created.", "color: black;"}));
    // Statement lines end with CR LF.
    QVERIFY2(sql.startsWith("create table alltypes (\r\n"), qPrintable(sql));
    QVERIFY(Tables().contains("ALLTYPES"));
    // The new table becomes both the current tree item and the view's selected table.
    QCOMPARE(form_->findChild<QTreeWidget*>("tvDB")->currentItem()->text(0), QString("ALLTYPES"));
    QCOMPARE(form_->ObjectView().SelectedTable(), std::string("ALLTYPES"));
    // The folder keeps its own format after the table was written.
    const std::string expectedOption = format == "dfAuto" ? "dfAuto" : format.toStdString();
    QCOMPARE(factory_->Connection().Option("DBFFormat"), expectedOption);

    QStringList columns, values, expected, expectedEngine;
    for (const QString& type : offered) {
      const TypeCase* t = FindType(type);
      columns << t->Column;
      values << t->Literal;
      // Memo-file types expect an empty value when readsMemo is false, since DbfRead then reads
      // the table without its memo file.
      QString read = t->Memo && !readsMemo ? "" : t->Read;
      // dbfread reads a varchar as a plain text field: the blanks and the
      // length byte at its end stay in the text.
      if (type == "Varchar(254)") read += QString(254 - 5 - 1, ' ') + QChar(5);
      expected << QString(t->Column) + "=" + read;
    }
    // An engine exception becomes a test failure carrying its message.
    try {
      // Columns and literals are joined in the same order, e.g. "insert into alltypes (C_VARCHAR,
      // C_CHAR, ...) values ('hello', 'hello', ...)".
      factory_->SqlExecutor().Execute(
          QString("insert into alltypes (%1) values (%2)").arg(columns.join(", "), values.join(", ")).toStdString());
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }

    QString file;
    // The file name's case varies by dialect, so it is matched without regard to case.
    for (const QString& name : FilesIn(folder))
      if (name.compare("alltypes.dbf", Qt::CaseInsensitive) == 0) file = QString::fromStdString(folder) + "/" + name;
    QVERIFY(!file.isEmpty());
    QFile dbf(file);
    QVERIFY(dbf.open(QIODevice::ReadOnly));
    // The first byte of the file is compared as lower-case hex text with the row's version.
    QCOMPARE(dbf.read(1).toHex(), version.toLatin1());
    dbf.close();

    // Our own engine reads every value back in every dialect, texts as written.
    std::unique_ptr<TTableInfo> info = factory_->Dictionary().GetTableInfo("", "ALLTYPES");
    // One column per offered type.
    QCOMPARE(int(info->Columns.size()), int(offered.size()));
    {
      // The block ends the query's life before the file is handed to the outside reader.
      TDAQuery query(&factory_->Connection());
      query.SQL = "select * from [ALLTYPES]";
      query.Open();
      // One row was inserted, so the query must not start at its end.
      QVERIFY(!query.Eof());
      for (const QString& type : offered) {
        const TDAField* field = query.FindField(FindType(type)->Column);
        QVERIFY2(field && !field->IsNull(), qPrintable(type + " read back empty"));
        const QString text = QString::fromStdString(field->AsString()).trimmed();
        // Both char types must read back exactly "hello" once trimmed, so the engine, unlike
        // dbfread, must not return the varchar's length byte.
        if (type.contains("char", Qt::CaseInsensitive)) QCOMPARE(text, QString("hello"));
        if (type == "Memo") QCOMPARE(text, QString("memo text"));
      }
    }
    // Layouts dbfread cannot read end here, checked by the engine alone.
    if (!readsTable) return;
    // Missing dbfread skips the rest rather than failing the test.
    if (QProcess::execute("/usr/bin/python3", {"-c", "import dbfread"}) != 0) QSKIP("dbfread is not installed");
    const QString scratch = QString::fromStdString(data_->File("scratch"));
    QDir().mkpath(scratch);
    const QString read = DbfRead(file, readsMemo, scratch);
    // Lines are compared in order; trimming drops the output's final newline before splitting.
    QCOMPARE(read.trimmed().split('\n'), expected);
  }

  // Each refusal names the problem, points at it, keeps the dialog open and
  // writes nothing.
  void refusalsAreShownAndNothingIsWritten_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("table");
    // E.g. "PIC:General!" makes column PIC of type General with the key ticked.
    QTest::addColumn<QStringList>("columns");  // name:type, "!" after the type ticks the key
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("cell");
    // row and cell give where the grid's current index must land; -1 for both means focus must be
    // on the table name instead.
    QTest::newRow("General as key") << "VisualFoxPro" << "pics" << QStringList({"ID:Integer", "PIC:General!"})
                                    << "can not set primary key to data type General" << 1
                                    << int(TColumnCell::PrimaryKey);
    QTest::newRow("Memo as key") << "dBaseIV" << "notes" << QStringList({"NOTE:Memo!"})
                                 << "can not set primary key to data type Memo" << 0 << int(TColumnCell::PrimaryKey);
    // The names are " id" and "id " with blanks, so the check trims before comparing and reports
    // "id"; rows in the message count from 1 while the expected current row 1 is zero-based.
    QTest::newRow("duplicate names") << "VisualFoxPro" << "dups" << QStringList({" id:Integer", "id :Date"})
                                     << "Duplicate column name \"id\" at row 1 and row 2" << 1
                                     << int(TColumnCell::FieldName);
    // "ABCDEFGHIJK" has 11 characters, one over the limit of 10.
    QTest::newRow("field name too long") << "dBaseIV" << "longs" << QStringList({"ABCDEFGHIJK:Date"})
                                         << "Field Name length can not > 10. Row: 1" << 0
                                         << int(TColumnCell::FieldName);
    // 256 characters, one over the limit of 255.
    QTest::newRow("table name too long") << "VisualFoxPro" << QString(256, 't') << QStringList({"A:Date"})
                                         << "Table Name length can not > 255." << -1 << -1;
    QTest::newRow("a path") << "VisualFoxPro" << "../outside" << QStringList({"A:Date"})
                            << "Table Name can not contain char \" / .  \"." << -1 << -1;
    QTest::newRow("a Windows path") << "VisualFoxPro" << "sub\\inside" << QStringList({"A:Date"})
                                    << "Table Name can not contain char \" \\  \"." << -1 << -1;
  }

  void refusalsAreShownAndNothingIsWritten() {
    QFETCH(QString, format);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QString, message);
    QFETCH(int, row);
    QFETCH(int, cell);
    // Only two dialects are used: VisualFoxPro rows get a Visual FoxPro folder and the others a
    // dBase IV one.
    const std::string folder = DialectFolder(format == "VisualFoxPro" ? "dfVisualFoxPro" : "dfdBaseIV");
    Logon(folder, format);
    // The folder and its parent are both listed before, so a file written in either, e.g. through
    // "../outside", is caught.
    const QStringList before = FilesIn(folder);
    const QStringList beforeParent = FilesIn(data_->Path().string());
    QString shown;
    bool stayedOpen = false, focusOnName = false, ticked = false;
    int currentRow = -1, currentCell = -1;
    OpenCreateDialog([&](QWidget* dialog) {
      TypeTableName(dialog, table);
      for (const QString& c : columns) {
        // section(':', 1) keeps the type with any "!", which sets the key tick and is then removed
        // from the type.
        const QString type = c.section(':', 1);
        AddColumn(dialog, c.section(':', 0, 0), QString(type).remove('!'), type.endsWith('!'));
      }
      // Set up before OK so the information box is answered and its text stored in shown.
      AnswerBox("msgInfo", QMessageBox::Ok, &shown);
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
      stayedOpen = dialog->isVisible();
      // After a refusal, the current grid index and the focused widget tell where the dialog
      // pointed.
      const QModelIndex current = dialog->findChild<QTableView*>("grdColumns")->currentIndex();
      currentRow = current.row();
      currentCell = current.column();
      ticked = current.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      focusOnName = dialog->focusWidget() == dialog->findChild<QLineEdit*>("edtTableName");
    });
    QCOMPARE(shown, message);
    QVERIFY(stayedOpen);
    if (row >= 0) {
      QCOMPARE(currentRow, row);
      QCOMPARE(currentCell, cell);
      if (cell == TColumnCell::PrimaryKey) QVERIFY(ticked);  // the tick stays for the user to clear
    } else {
      QVERIFY(focusOnName);
    }
    QCOMPARE(FilesIn(folder), before);
    QCOMPARE(FilesIn(data_->Path().string()), beforeParent);
    QCOMPARE(Tables(), QStringList({"SEED"}));
  }

  // A statement the engine refuses is shown by the error report; the dialog
  // stays open with the design, and nothing was created.
  void failedStatementKeepsTheDialogOpen() {
    const std::string folder = DialectFolder("dfVisualFoxPro");
    Logon(folder, "VisualFoxPro");
    QStringList reported;
    // Error reports are captured by the hook instead of shown; GUI mode is on only while the
    // dialog runs and is reset right after.
    SetExceptionReportHook([&reported](const std::string& m) { reported << QString::fromStdString(m); });
    SetGUIModeFlag(true);
    bool stayedOpen = false;
    int rows = 0;
    OpenCreateDialog([&](QWidget* dialog) {
      TypeTableName(dialog, "seed");  // exists already
      AddColumn(dialog, "A", "Date");
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
      stayedOpen = dialog->isVisible();
      rows = dialog->findChild<QTableView*>("grdColumns")->model()->rowCount();
      // Created() must still be false after the engine refused the statement.
      QVERIFY(!qobject_cast<TCreateTableDlg*>(dialog)->Created());
    });
    SetGUIModeFlag(false);
    SetExceptionReportHook(nullptr);
    // The engine's message names the table as typed, in lower case.
    QCOMPARE(reported, QStringList({"Table \"seed\" already exists"}));
    QVERIFY(stayedOpen);
    // The design's single column is still there.
    QCOMPARE(rows, 1);
  }

  // "View SQL" shows what "OK" would run; the field-type mode rewrites and
  // restores types.
  void viewSqlAndFieldTypeModes() {
    const std::string folder = DialectFolder("dfVisualFoxPro");
    Logon(folder, "VisualFoxPro");
    QString sqlText, caption;
    QStringList typesInMode, typesBack;
    OpenCreateDialog([&](QWidget* dialog) {
      TypeTableName(dialog, "orders");
      // id is ticked as the key.
      AddColumn(dialog, "id", "Integer", true);
      // An empty type keeps the default type, checked next.
      AddColumn(dialog, "name", "");
      auto* grid = dialog->findChild<QTableView*>("grdColumns");
      // A new row starts with the folder's default type.
      QCOMPARE(grid->model()->index(1, TColumnCell::DataType).data().toString(), QString("Varchar(254)"));
      // Enter ends a cell's edit; it does not press "OK" under it.
      const QModelIndex cell = grid->model()->index(1, TColumnCell::FieldName);
      grid->setCurrentIndex(cell);
      grid->edit(cell);
      auto* editor = OpenEditor<QLineEdit>(grid);
      QVERIFY(editor);
      // end(false) puts the cursor at the end without selecting, so "x" is appended, giving
      // "namex".
      editor->end(false);
      QTest::keyClicks(editor, "x");
      // QTRY_COMPARE waits for the model to take the committed text.
      QTest::keyClick(editor, Qt::Key_Return);
      QTRY_COMPARE(cell.data().toString(), QString("namex"));
      const QModelIndex typeCell = grid->model()->index(1, TColumnCell::DataType);
      grid->setCurrentIndex(typeCell);
      grid->edit(typeCell);
      auto* combo = OpenEditor<QComboBox>(grid);
      QVERIFY(combo);
      combo->lineEdit()->selectAll();
      // A type not in the list is typed in; it must be kept as written.
      QTest::keyClicks(combo->lineEdit(), "Varchar(40)");
      QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
      QTRY_COMPARE(typeCell.data().toString(), QString("Varchar(40)"));
      QVERIFY(dialog->isVisible());
      // No other modal box, such as a refusal or the result message, opened over the dialog, so
      // Return did not press OK.
      QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == dialog);
      auto* change = dialog->findChild<QToolButton*>("btnChangeView");
      // The SQL view hides the design panel; the button's caption stays "View SQL".
      change->menu()->findChild<QAction*>("actViewSql")->trigger();
      caption = change->text();
      QVERIFY(!dialog->findChild<QWidget*>("pnlDesign")->isVisible());
      sqlText = dialog->findChild<QsciScintilla*>("synSql")->text();
      change->menu()->findChild<QAction*>("actViewForm")->trigger();
      QVERIFY(dialog->findChild<QWidget*>("pnlDesign")->isVisible());
      auto* mode = dialog->findChild<QComboBox*>("cbbFieldTypeMode");
      QCOMPARE(mode->itemText(0), QString("Auto Detect"));
      // The "memo" mode sets every row's type to memo; switching back to Auto Detect gives each
      // row its earlier type again.
      mode->setCurrentText("memo");
      for (int r = 0; r < 2; ++r) typesInMode << grid->model()->index(r, TColumnCell::DataType).data().toString();
      mode->setCurrentText("Auto Detect");
      for (int r = 0; r < 2; ++r) typesBack << grid->model()->index(r, TColumnCell::DataType).data().toString();
    });
    QCOMPARE(caption, QString("View SQL"));
    // The key column gets "not null", names are bracketed, the constraint is named pk_ plus the
    // table name, and lines end with CR LF.
    QCOMPARE(sqlText, QString("create table orders (\r\n[id] Integer not null ,\r\n[namex] Varchar(40),\r\n"
                              "CONSTRAINT pk_orders PRIMARY KEY([id])\r\n)\r\n"));
    QCOMPARE(typesInMode, QStringList({"memo", "memo"}));
    // Types chosen or typed in are remembered.
    QCOMPARE(typesBack, QStringList({"Integer", "Varchar(40)"}));
    QCOMPARE(Tables(), QStringList({"SEED"}));  // cancelled
  }

  void viewCorpusTableStruct_data() {
    // A corpus path without extension, the table as the tree lists it, and whether index rows are
    // expected.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("indexed");
    QTest::newRow("Visual FoxPro with CDX and memo")
        << "albfernandez_javadbf/src/test/resources/fixtures/foxpro-xsource/employees" << "EMPLOYEES" << true;
    QTest::newRow("Visual FoxPro numbers") << "albfernandez_javadbf/src/test/resources/numbers2" << "NUMBERS2"
                                           << false;
    QTest::newRow("dBase IV with memo") << "emelhu_NDbfReaderEx/NDbfReaderEx_Test/BDE_TEST_4_512" << "BDE_TEST_4_512"
                                        << false;
    QTest::newRow("FoxPro with CDX") << "MPSystemsServices_CodeBase-for-DBF/examples/DATA/PEOPLE" << "PEOPLE" << true;
  }

  // The viewing mode shows the fields with the types, lengths and decimals
  // quorvane-dbfdump reports, read-only; "OK" just closes.
  void viewCorpusTableStruct() {
    QFETCH(QString, path);
    QFETCH(QString, table);
    QFETCH(bool, indexed);
    // A copy: the corpus is read-only and the logon may touch files.
    const QFileInfo source(QString::fromStdString(qvtest::CorpusPath(path.toStdString())));
    const std::string folder = data_->File("view");
    std::filesystem::create_directories(folder);
    QString copied, original;
    // Every file whose base name matches the table, ignoring case, is copied, e.g. the .dbf with
    // its memo and index files; the .dbf copy and its original are kept for the checks below.
    for (const QFileInfo& f : source.dir().entryInfoList(QDir::Files))
      if (f.completeBaseName().compare(source.fileName(), Qt::CaseInsensitive) == 0) {
        QFile::copy(f.absoluteFilePath(), QString::fromStdString(folder) + "/" + f.fileName());
        if (f.suffix().compare("dbf", Qt::CaseInsensitive) == 0) {
          copied = QString::fromStdString(folder) + "/" + f.fileName();
          original = f.absoluteFilePath();
        }
      }
    QVERIFY(!copied.isEmpty());
    Logon(folder);
    // The table is selected first so the view-structure action applies to it and is enabled.
    form_->findChild<QTreeWidget*>("tvDB")->setCurrentItem(TableNode(table));
    QAction* view = form_->ObjectView().MenuItem("mnuViewTableStruct");
    QVERIFY(view->isEnabled());

    QStringList shown, buttonsVisible;
    QString name, sql;
    bool readOnly = false, editable = true, closed = false;
    int indexRows = 0;
    OnModal("CreateTableDlg", [&](QWidget* dialog) {
      auto* grid = dialog->findChild<QTableView*>("grdColumns");
      for (int r = 0; r < grid->model()->rowCount(); ++r)
        shown << grid->model()->index(r, TColumnCell::FieldName).data().toString() + " " +
                     grid->model()->index(r, TColumnCell::DataType).data().toString();
      // None of the four edit buttons may be visible in viewing mode.
      for (const char* b : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
        if (dialog->findChild<QToolButton*>(b)->isVisibleTo(dialog)) buttonsVisible << b;
      auto* edit = dialog->findChild<QLineEdit*>("edtTableName");
      name = edit->text();
      readOnly = edit->isReadOnly();
      editable = grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable;
      indexRows = dialog->findChild<QTableView*>("grdIndexes")->model()->rowCount();
      dialog->findChild<QToolButton*>("btnChangeView")->menu()->findChild<QAction*>("actViewSql")->trigger();
      sql = dialog->findChild<QsciScintilla*>("synSql")->text();
      dialog->findChild<QToolButton*>("btnChangeView")->menu()->findChild<QAction*>("actViewForm")->trigger();
      QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
      closed = !dialog->isVisible();
    });
    // trigger runs the modal dialog, and the handler inside it, before returning.
    view->trigger();
    QVERIFY(closed);
    QCOMPARE(name, table);
    QVERIFY(readOnly);
    QVERIFY(!editable);
    QCOMPARE(buttonsVisible, QStringList());
    QVERIFY2(sql.startsWith("create table " + table + " (\r\n"), qPrintable(sql));
    // Index rows appear exactly when the row says the table has an index file.
    QCOMPARE(indexRows > 0, indexed);

    // What the dump tool reads from the file: name, letter, length, decimals.
    const QString dump = Run(QUORVANE_DBFDUMP, {"--limit", "0", "--ignore-index-errors", copied});
    // Only the first output line is parsed, as a JSON object whose fields array is walked below.
    const QJsonObject header = QJsonDocument::fromJson(dump.section('\n', 0, 0).toUtf8()).object();
    const QJsonArray fields = header["fields"].toArray();
    QVERIFY2(!fields.isEmpty(), qPrintable(dump));
    // The words the catalogue gives each letter.
    const QMap<QString, QStringList> words = {
        {"C", {"varchar"}},           {"N", {"numeric", "bigint", "integer"}}, {"F", {"numeric", "double"}},
        {"D", {"date"}},              {"L", {"boolean"}},                      {"M", {"text", "blob"}},
        {"I", {"integer"}},           {"Y", {"money"}},                        {"T", {"datetime"}},
        {"B", {"double", "blob"}},    {"O", {"double"}},                       {"G", {"blob"}},
        {"W", {"blob"}},              {"V", {"varchar"}},                      {"Q", {"varbytes"}}};
    QStringList expected;
    // shownAt walks the dialog's rows alongside the dump's fields, skipping only null-flag fields,
    // so both must match one to one.
    int shownAt = 0;
    // Types of a fixed size show no length; memo pointers none either.
    const QMap<QString, int> fixed = {{"D", 8}, {"L", 1}, {"I", 4}, {"T", 8}, {"Y", 8}, {"O", 8}, {"@", 8},
                                      {"+", 4}, {"M", 0}, {"G", 0}, {"W", 0}, {"B", 0}};
    // Splits a shown type into word, length and decimals: "Varchar(40)" gives varchar and 40,
    // "numeric(10,2)" gives numeric, 10 and 2, "date" gives the word alone.
    static const QRegularExpression typeText(R"(^(\w+)(?:\((\d+)(?:,\s*(\d+))?\))?$)");
    for (const QJsonValue& v : fields) {
      const QJsonObject f = v.toObject();
      const QString letter = f["type"].toString();
      if (letter == "0") continue;  // the null flags are no column
      QVERIFY2(shownAt < shown.size(), qPrintable(f["name"].toString() + " not shown"));
      const QString row = shown[shownAt++];
      QCOMPARE(row.section(' ', 0, 0), f["name"].toString());
      const QRegularExpressionMatch m = typeText.match(row.section(' ', 1));
      QVERIFY2(m.hasMatch(), qPrintable(row));
      // The shown word must be one the letter allows; a letter missing from the map gives an empty
      // list and fails.
      QVERIFY2(words.value(letter).contains(m.captured(1)), qPrintable(letter + ": " + row));
      // Without a shown length the letter must be a fixed-size one; when its size is above zero
      // the file's length must equal it, e.g. 8 for D, while memo-pointer letters are not checked.
      if (m.captured(2).isEmpty()) {
        QVERIFY2(fixed.contains(letter), qPrintable("no length shown: " + row));
        if (fixed[letter] > 0) QCOMPARE(f["length"].toInt(), fixed[letter]);
      } else {
        QCOMPARE(m.captured(2).toInt(), f["length"].toInt());
      }
      // Shown decimals must match the file; N and F shown without decimals must have zero in the
      // file.
      if (!m.captured(3).isEmpty()) QCOMPARE(m.captured(3).toInt(), f["decimals"].toInt());
      else if (letter == "N" || letter == "F") QCOMPARE(f["decimals"].toInt(), 0);
    }
    // Every shown row must have been matched with a field.
    QCOMPARE(shownAt, int(shown.size()));
    // Viewing changed nothing in the table.
    QFile a(copied), b(original);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Byte-for-byte equality with the corpus original shows that viewing wrote nothing.
    QVERIFY(a.readAll() == b.readAll());
  }

  // Every control carries its name, and each a person reads or clicks has an
  // accessible name; the tab order follows the layout.
  void controlsCarryTheirNames() {
    const std::string folder = DialectFolder("dfVisualFoxPro");
    Logon(folder, "VisualFoxPro");
    QStringList missing, unnamed, order;
    OpenCreateDialog([&](QWidget* dialog) {
      // Looked up as QObject among all descendants, so children that are not widgets count too.
      for (const char* n : {"pnlDesign", "lblSchema", "cbbSchema", "lbl1", "edtTableName", "lblFieldTypeMode",
                            "cbbFieldTypeMode", "pcTable", "tsColumns", "tsIndexes", "grdColumns", "grdIndexes",
                            "btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex", "pnlSql",
                            "synSql", "btnOK", "btnCancel", "btnChangeView", "pmChangeView", "SqlMessageForm"})
        if (!dialog->findChild<QObject*>(n)) missing << n;
      for (QWidget* w : dialog->findChildren<QWidget*>()) {
        // Hidden widgets and header views are skipped; labels count only when they show text.
        if (!w->isVisibleTo(dialog) || qobject_cast<QHeaderView*>(w)) continue;
        auto* label = qobject_cast<QLabel*>(w);
        const bool readOrClicked = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                   qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                                   qobject_cast<QTabBar*>(w) || (label && !label->text().isEmpty());
        if (!readOrClicked) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A widget with no accessible interface, or a blank name, is listed as "objectName
        // (ClassName)".
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
          unnamed << w->objectName() + " (" + w->metaObject()->className() + ")";
      }
      QWidget* first = dialog->findChild<QWidget*>("edtTableName");
      QWidget* w = first;
      // Walks the focus chain from the table name, keeping visible named widgets that take Tab
      // focus; it stops on a null link, on reaching the start again, or after 30 entries.
      do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog) && !w->objectName().isEmpty())
          order << w->objectName();
        w = w->nextInFocusChain();
      } while (w && w != first && order.size() < 30);
    });
    QCOMPARE(missing, QStringList());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
    // qt_tabwidget_tabbar is the tab bar QTabWidget makes for itself; the schema combo is absent
    // because it is hidden on a DBF folder.
    QCOMPARE(order, QStringList({"edtTableName", "cbbFieldTypeMode", "pcTable", "qt_tabwidget_tabbar", "grdColumns",
                                 "btnInsertColumn", "btnDeleteColumn", "btnChangeView", "btnOK", "btnCancel"}));
  }
};

// QTEST_MAIN creates the application and runs each private slot as a test, calling init before and
// cleanup after each, with each _data slot feeding rows to its test.
QTEST_MAIN(CreateTableTest)
#include "CreateTableTest.moc"
