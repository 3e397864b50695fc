// The wizards' run page driven offscreen: a saved session of each kind opened
// in its wizard and run to the end, its output lines compared with what the
// program writes to its log for the same session file, the workbooks read
// back with openpyxl and xlrd; and "Stop" during a long export, with the
// window handling its events all the while.
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "../TestHome.h"
#include "../dbaccess/DbfFixture.h"
#include "ModalHelper.h"
#include "app/App.h"
#include "base/GlobalStore.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Registry.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/RunPage.h"
#include "ui/Window.h"
#include "workbook/model/XLSBook.h"

using namespace qv;
using qvtest::OnModal;
namespace fs = std::filesystem;

namespace {

const char* const kPython = "/usr/bin/python3";

QPushButton* Button(QWidget* page, const char* name) { return page->findChild<QPushButton*>(name); }

// "Elapsed: 00:00:01" and the like: the only part of a line that differs
// between two runs of one session.
QString Normal(QString line) {
  static const QRegularExpression elapsed("Elapsed: \\d\\d:\\d\\d:\\d\\d");
  return line.replace(elapsed, "Elapsed: *");
}

// The conversion's own lines of a log file: those without a level prefix.
QStringList OutputLinesOfLog(const std::string& file) {
  QStringList lines;
  std::istringstream in(qvtest::ReadAll(file));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const auto at = l.find("] ");
    if (l.rfind("[", 0) != 0 || at == std::string::npos) continue;
    const std::string text = l.substr(at + 2);
    if (text.rfind("[debug]", 0) == 0 || text.rfind("[info]", 0) == 0 || text.rfind("[warn]", 0) == 0 ||
        text.rfind("[error]", 0) == 0 || text.rfind("[fatal]", 0) == 0)
      continue;
    lines << Normal(QString::fromStdString(text));
  }
  return lines;
}

// Every workbook of the paths (files, or folders of them) as text read by
// openpyxl or xlrd: "file/sheet: cell|cell" per row.
QString Cells(const QStringList& paths, const qvtest::TempDir& dir) {
  const std::string script = dir.File("cells.py");
  qvtest::WriteAll(script, R"PY(
import os, sys
out = []
files = []
for p in sys.argv[1:]:
    files += sorted(os.path.join(p, f) for f in os.listdir(p)) if os.path.isdir(p) else [p]
for f in files:
    if not f.endswith(('.xls', '.xlsx')):
        continue
    name = os.path.basename(f)
    def show(v):
        if isinstance(v, float) and v.is_integer():
            v = int(v)
        return '' if v is None else str(v)
    if f.endswith('.xls'):
        import xlrd
        for s in xlrd.open_workbook(f).sheets():
            for r in range(s.nrows):
                out.append('%s/%s: %s' % (name, s.name, '|'.join(show(c.value) for c in s.row(r))))
    else:
        import openpyxl
        for s in openpyxl.load_workbook(f).worksheets:
            for row in s.iter_rows(values_only=True):
                out.append('%s/%s: %s' % (name, s.title, '|'.join(show(v) for v in row)))
print('\n'.join(out))
)PY");
  std::string cmd = std::string(kPython) + " '" + script + "'";
  for (const auto& p : paths) cmd += " '" + p.toStdString() + "'";
  const std::string outFile = dir.File("cells.txt");
  cmd += " > '" + outFile + "' 2>&1";
  if (std::system(cmd.c_str()) != 0) return "python failed: " + QString::fromStdString(qvtest::ReadAll(outFile));
  return QString::fromStdString(qvtest::ReadAll(outFile)).trimmed();
}

}  // namespace

class RunPageTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<qvtest::TempDir> home_;
  std::unique_ptr<qvtest::TempDir> data_;
  // The folder logged on to and the factories a wizard reads, the process-wide
  // ones while it lives.
  struct TLoggedOn {
    explicit TLoggedOn(const std::string& folder) : Db("Dbf") {
      Ok = Db.DBLogon().LogonFromStrings({"dbf_database=" + folder});
      Convert = std::make_unique<TDBConvertObjectFactory>(&Db.Connection());
      GSourceDBFactory = &Db;
      GSourceConvertFactory = Convert.get();
      GSessionObjectFactory = &Sessions;
    }
    ~TLoggedOn() {
      GSessionObjectFactory = nullptr;
      GSourceConvertFactory = nullptr;
      GSourceDBFactory = nullptr;
    }
    TDBObjectFactory Db;
    std::unique_ptr<TDBConvertObjectFactory> Convert;
    TMarrowbySessionObjectFactory Sessions;
    bool Ok = false;
  };
  std::unique_ptr<TLoggedOn> logon_;
  TMarrowbySessionObjectFactory* sessions_ = nullptr;

  std::string Out(const std::string& name) const { return data_->File("out/" + name); }

  // A session file that the program can also run alone: its logon included.
  std::string SessionFile(const std::string& name, const std::string& unload) {
    const std::string file = data_->File(name);
    qvtest::WriteAll(file, "[SourceDB]\nDBType=DBF\nDatabase=" + data_->Path().string() + "\nDBFFormat=dfAuto\n\n[Unload]\n" + unload);
    return file;
  }

  // Opens the session's wizard (it starts on the summary), presses Next and
  // lets the run page work; during(page) runs while it does, then the page
  // is closed. Returns the page's output lines.
  QStringList RunInWizard(const std::string& file, const std::string& kind,
                          const std::function<void(TOutputDlg*)>& during = nullptr, QString* viewed = nullptr) {
    const TConvertTypeOptions type(kind);
    auto wizard = TRttiUtil::CheckedCast<TConvertWizard>(sessions_->NewWizard(type), "TObject");
    wizard->Init(type, *sessions_);
    const QString pageName = TConvertTypeOptions::IsSetType(type.SourceType) ? "OutputAllDlg" : "OutputDlg";
    QStringList lines;
    bool ran = false;
    OnModal("SimpleSummaryDlg", [&](QWidget* summary) {
      OnModal(pageName, [&](QWidget* w) {
        auto* page = dynamic_cast<TOutputDlg*>(w);
        QVERIFY(page);
        if (during) during(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->Running(), 120000);
        lines = page->OutputLines();
        ran = true;
        if (viewed && Button(page, "btnView")->isEnabled()) *viewed = QString::fromStdString(page->ViewFile());
        if (!page->isVisible()) return;
        // The session is as loaded: closing asks nothing, or is told No.
        OnModal("msgQuestion", [](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click(); },
                2000);
        Button(page, "btnClose")->click();
      });
      Button(summary, "btnNext")->click();
    });
    wizard->LoadSession(file);
    [&] { QVERIFY(ran); }();
    for (const auto& p : wizard->Pages()) [&] { QVERIFY2(!p->isVisible(), qPrintable(p->objectName())); }();
    return lines;
  }

  // The program run alone on the session, as a batch file runs it.
  void RunProgram(const std::string& file, const std::string& log) {
    const std::string cmd = "'" + std::string(QUORVANE_BINARY_DIR) + "/quorvane' 'session=" + file + "' 'logfile=" +
                            log + "' > /dev/null 2>&1";
    QCOMPARE(std::system(cmd.c_str()), 0);
  }

  // A session of 200,000 rows of an ordinary ledger's width into a workbook
  // that exists already; book and its bytes before the export are returned.
  std::string BigExport(std::string& book, std::string& before) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(200000);
    for (int i = 1; i <= 200000; ++i)
      rows.push_back({std::to_string(i), "row " + std::to_string(i), i % 2 ? "Leeds" : "York",
                      std::to_string(i % 5000) + ".25", "C" + std::to_string(i % 97), "posted by batch " +
                      std::to_string(i % 13), "20240" + std::to_string(1 + i % 9) + "15"});
    qvtest::WriteDBase3(data_->File("BIG.DBF"),
                        {{"ID", 'N', 7, 0}, {"TXT", 'C', 12, 0}, {"CITY", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2},
                         {"CODE", 'C', 6, 0}, {"NOTE", 'C', 24, 0}, {"POSTED", 'D', 8, 0}},
                        rows);
    fs::create_directories(data_->File("out"));
    book = Out("big.xlsx");
    TXLSBook old;
    old.SetVersion(xvExcel2007);
    old.Clear(1);
    old.Items(0)->SetName("Old");
    old.Items(0)->SetAsString(0, 0, "kept");
    old.SetFilename(book);
    old.Write();
    before = qvtest::ReadAll(book);
    return SessionFile("big.uld", "ConvertType=TableToExcel\nSourceTable=BIG\nSheetName=Data\nSaveType=Replace\n"
                                  "RecordLimit=0\nReplaceExistFile=-1\nDestFile=" + book + "\n");
  }

  // No temporary or lock file of the export is left beside the workbook.
  void NothingLeftBeside(const std::string& book) {
    for (const auto& e : fs::directory_iterator(fs::path(book).parent_path())) {
      const std::string name = e.path().filename().string(), base = fs::path(book).filename().string();
      QVERIFY2(name.rfind(base + ".", 0) != 0 || name == base + ".bak", name.c_str());
    }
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
    qvtest::WriteDBase3(data_->File("CUSTOMER.DBF"), {{"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}},
                        {{"Ann", "Leeds"}, {"Bob", "York"}, {"Cid", "Bath"}});
    qvtest::WriteDBase3(data_->File("CUST2.DBF"), {{"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}}, {{"Dan", "Hull"}});
    std::vector<std::vector<std::string>> many;
    for (int i = 1; i <= 14; ++i) many.push_back({std::to_string(i)});
    qvtest::WriteDBase3(data_->File("ORDERS.DBF"), {{"NO", 'N', 5, 0}}, many);
    qvtest::WriteDBase3(data_->File("STOCK.DBF"), {{"ITEM", 'C', 8, 0}}, {{"bolt"}});
    logon_ = std::make_unique<TLoggedOn>(data_->Path().string());
    QVERIFY(logon_->Ok);
    sessions_ = &logon_->Sessions;
  }

  void cleanup() {
    sessions_ = nullptr;
    logon_.reset();
    TRegistry::SetCurrent(nullptr);
    data_.reset();
    home_.reset();
  }

  // The controls by their names, and the idle page: Stop and View wait for a run.
  void pageControlsAndIdleState() {
    const QStringList common = {"lblNotify", "pbConvert", "lblPercent", "lblMessage", "memOutput",
                                "btnBack",   "btnStop",   "btnClose",   "btnSaveSession", "btnView"};
    const QStringList batch = {"pbBatch", "lblBatchPercent", "lblBatchMessage", "lblBatchNotify"};
    for (const char* kind : {"Table", "TableSet"}) {
      auto page = TRttiUtil::CheckedCast<TOutputDlg>(sessions_->NewDialog(kind, "Convert"), "TObject");
      const bool set = QString(kind) == "TableSet";
      for (const auto& name : common + batch) {
        QWidget* w = page->findChild<QWidget*>(name);
        QCOMPARE(w != nullptr, set || !batch.contains(name));
        if (w) QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(name));
      }
      QVERIFY(!Button(page.get(), "btnStop")->isEnabled());
      QVERIFY(!Button(page.get(), "btnView")->isEnabled());
      QVERIFY(Button(page.get(), "btnClose")->isEnabled());
      QVERIFY(Button(page.get(), "btnBack")->isEnabled());
      QCOMPARE(Button(page.get(), "btnClose")->toolTip(), QString("Close wizard and see import results"));
      QVERIFY(page->OutputLines().isEmpty());
    }
    // The export of tables to their own workbooks views the last one written.
    const TConvertTypeOptions type("TableSetToExcelSet");
    auto wizard = TRttiUtil::CheckedCast<TConvertWizard>(sessions_->NewWizard(type), "TObject");
    wizard->Init(type, *sessions_);
    QCOMPARE(Button(wizard->Pages().back().get(), "btnView")->text(), QString("View Last"));
  }

  // Each kind from its saved session to the end of the run: the page's lines
  // are the program's log lines for the same file, and the workbooks read
  // back the same after either run.
  void fourKindsRunToTheEnd_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("unload");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("cells");
    QTest::newRow("one table")
        << "TableToExcel"
        << "ConvertType=TableToExcel\nSourceTable=CUSTOMER\nSheetName=Data\nSaveType=Replace\nRecordLimit=0\n"
           "ReplaceExistFile=-1\nDestFile=OUT/table.xlsx\n"
        << "OUT/table.xlsx"
        << "table.xlsx/Data: NAME|CITY\ntable.xlsx/Data: Ann|Leeds\ntable.xlsx/Data: Bob|York\n"
           "table.xlsx/Data: Cid|Bath";
    QTest::newRow("one query")
        << "QueryToExcel"
        << "ConvertType=QueryToExcel\nSql=select NO from ORDERS where NO > 11\nSheetName=Q\nSaveType=Replace\n"
           "RecordLimit=0\nReplaceExistFile=-1\nDestFile=OUT/query.xls\n"
        << "OUT/query.xls"
        << "query.xls/Q: NO\nquery.xls/Q: 12\nquery.xls/Q: 13\nquery.xls/Q: 14";
    QTest::newRow("similar tables into one sheet")
        << "TableSetToExcel"
        << "ConvertType=TableSetToExcel\nSelectedItems=CUST2,CUSTOMER\nSheetName=All\nSaveType=Replace\n"
           "RecordLimit=0\nDestFile=OUT/similar.xlsx\n"
        << "OUT/similar.xlsx"
        // The source page stores the chosen tables in its grid's order: the
        // file names them in that order, so the program runs them alike.
        << "similar.xlsx/All: NAME|CITY\nsimilar.xlsx/All: Dan|Hull\nsimilar.xlsx/All: Ann|Leeds\n"
           "similar.xlsx/All: Bob|York\nsimilar.xlsx/All: Cid|Bath";
    QTest::newRow("tables each to a file")
        << "TableSetToExcelSet"
        << "ConvertType=TableSetToExcelSet\nSelectedItems=CUSTOMER,STOCK\nDestFolder=OUT/each\n"
           "FileType=Xlsx (Excel 2007)\nStoreType=1 Table 1 File\n"
        << "OUT/each"
        << "CUSTOMER.xlsx/CUSTOMER: NAME|CITY\nCUSTOMER.xlsx/CUSTOMER: Ann|Leeds\nCUSTOMER.xlsx/CUSTOMER: Bob|York\n"
           "CUSTOMER.xlsx/CUSTOMER: Cid|Bath\nSTOCK.xlsx/STOCK: ITEM\nSTOCK.xlsx/STOCK: bolt";
  }
  void fourKindsRunToTheEnd() {
    QFETCH(QString, kind);
    QFETCH(QString, unload);
    QFETCH(QString, output);
    QFETCH(QString, cells);
    const QString out = QString::fromStdString(data_->File("out"));
    const std::map<QString, std::string> ext = {
        {"TableToExcel", "uld"}, {"QueryToExcel", "ulq"}, {"TableSetToExcel", "uls"}, {"TableSetToExcelSet", "ula"}};
    // The page writes its lines to the session's log file as well.
    const std::string pageLog = data_->File("page.log");
    const std::string file =
        SessionFile("run." + ext.at(kind), unload.replace("OUT", out).toStdString() + "LogFile=" + pageLog + "\n");
    QString viewed;
    const QStringList page = RunInWizard(file, kind.toStdString(), nullptr, &viewed);
    QVERIFY(!page.isEmpty());
    QCOMPARE(page.front(), QString("Converting..."));
    QVERIFY2(page.contains("End Convert"), qPrintable(page.join("\n")));
    const QString read = Cells({output.replace("OUT", out)}, *data_);
    // View opens the workbook written, the last one of a set.
    QCOMPARE(viewed, kind == "TableSetToExcelSet" ? output + "/STOCK.xlsx" : output);
    QCOMPARE(read, cells);

    const std::string log = data_->File("program.log");
    RunProgram(file, log);
    QStringList shown;
    for (const auto& l : page.mid(1)) shown << Normal(l);
    QCOMPARE(shown, OutputLinesOfLog(log));
    QCOMPARE(OutputLinesOfLog(pageLog), QStringList("Converting...") + shown);
    QCOMPARE(Cells({output}, *data_), cells);
  }

  // "Stop" in the middle of 200,000 rows: the run ends at once, the page says
  // so, the workbook is the one from before byte for byte, and the window's
  // timers keep firing while the rows run.
  void stopDuringALongExport() {
    std::string book, before;
    const std::string file = BigExport(book, before);

    // The window's own clock: the longest wait between two ticks while the rows run.
    QTimer tick;
    tick.setInterval(10);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    bool measuring = false;
    connect(&tick, &QTimer::timeout, this, [&] {
      if (measuring) longestGap = std::max(longestGap, sinceTick.elapsed());
      sinceTick.restart();
      ++ticks;
    });
    sinceTick.start();
    tick.start();

    qint64 stopTook = -1;
    QString status, memo;
    bool running = false;
    RunInWizard(file, "TableToExcel", [&](TOutputDlg* page) {
      auto* bar = page->findChild<QProgressBar*>("pbConvert");
      auto* message = page->findChild<QLabel*>("lblMessage");
      QVERIFY(!Button(page, "btnClose")->isEnabled());
      QVERIFY(!Button(page, "btnBack")->isEnabled());
      QVERIFY(Button(page, "btnStop")->isEnabled());
      // A second into the run the status tells the speed and the time left.
      QTRY_VERIFY_WITH_TIMEOUT(message->text().contains("records/s") || !page->Running(), 60000);
      running = page->Running();
      QVERIFY2(running, qPrintable("the export ended before it could be stopped:\n" + page->OutputLines().join("\n")));
      measuring = true;
      const int ticksBefore = ticks;
      QTest::qWait(300);
      measuring = false;
      QVERIFY2(ticks - ticksBefore >= 10, qPrintable(QString::number(ticks - ticksBefore)));
      status = message->text().replace(QChar(0x00A0), ' ');
      QVERIFY(bar->value() > 0 && bar->value() < bar->maximum());
      QElapsedTimer clock;
      clock.start();
      Button(page, "btnStop")->click();
      QVERIFY(Button(page, "btnClose")->isEnabled());
      QTRY_VERIFY_WITH_TIMEOUT(!page->Running(), 10000);
      stopTook = clock.elapsed();
      memo = page->OutputLines().join("\n");
    });
    QVERIFY(running);
    QVERIFY2(stopTook >= 0 && stopTook < 1000, qPrintable(QString::number(stopTook)));
    QVERIFY2(longestGap < 250, qPrintable(QString::number(longestGap)));
    static const QRegularExpression shape(
        "^\\d+ records / 200000 records    Elapsed: \\d\\d:\\d\\d:\\d\\d    Remaining: \\d\\d:\\d\\d:\\d\\d    "
        "\\d+ records/s$");
    QVERIFY2(shape.match(status).hasMatch(), qPrintable(status));
    QVERIFY2(memo.contains("\nStopped\n"), qPrintable(memo));
    QVERIFY(qvtest::ReadAll(book) == before);
    NothingLeftBeside(book);
  }

  // Closing the page (its close box) while the rows run stops the run and
  // waits for it before the wizard goes: no crash, the old workbook stays.
  void closingDuringARunStopsIt() {
    std::string book, before;
    const std::string file = BigExport(book, before);
    bool closedRunning = false;
    RunInWizard(file, "TableToExcel", [&](TOutputDlg* page) {
      QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QProgressBar*>("pbConvert")->value() > 0 || !page->Running(), 60000);
      closedRunning = page->Running();
      OnModal("msgQuestion", [](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click(); },
              2000);
      page->close();
      QVERIFY(!page->isVisible());
    });
    QVERIFY(closedRunning);
    QVERIFY(qvtest::ReadAll(book) == before);
    NothingLeftBeside(book);
  }
};

QTEST_MAIN(RunPageTest)
#include "RunPageTest.moc"
