// Exports of one workbook started at the same time, killed in their save, or
// meeting a workbook another process holds: the workbook on disk is always
// the old one or a whole new one, each run's rows are either all there or the
// run says it failed, and no temporary or lock file outlives its export.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../TestHome.h"
#include "platform/FileLock.h"

namespace {

namespace fs = std::filesystem;
using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::WriteAll;

const char* const kPython = "/usr/bin/python3";
const char* const kTables[] = {"customers", "orders_2024", "orders_2025", "products"};

bool HaveReaders() {
  static const bool ok = std::system((std::string(kPython) + " -c 'import openpyxl, xlrd' 2>/dev/null").c_str()) == 0;
  return ok;
}

struct WorkbookLock : ::testing::Test {
  void SetUp() override {
    fs::copy(fs::path(QUORVANE_SOURCE_DIR) / "examples" / "data", dir.Path() / "data", fs::copy_options::recursive);
    fs::create_directories(dir.Path() / "out");
    SetLockWait(60);
  }
  void SetLockWait(int seconds) {
    fs::create_directories(dir.Path() / "home/appdata/Quorvane");
    WriteAll(dir.File("home/appdata/Quorvane/config.ini"),
             "[Unload]\nWorkbookLockWait=" + std::to_string(seconds) + "\n");
  }
  // A session that exports the table into sheet `table` of out/<book>; with
  // `replaceFile` the workbook is made new, else the sheet is added to it.
  std::string Session(const std::string& table, const std::string& book, bool replaceFile) {
    const std::string name = table + (replaceFile ? "-new" : "-add") + ".uld";
    WriteAll(dir.File(name), "[Unload]\nConvertType=TableToExcel\nSourceType=Table\nDestType=Excel\nSourceTable=" +
                                 table + "\nDestFile=out/" + book + "\nSheetName=" + table +
                                 "\nSaveType=Replace\nRecordLimit=1048576\nReplaceExistFile=" +
                                 (replaceFile ? "-1" : "0") +
                                 "\nErrorsToAllow=0\n\n[SourceDB]\nDBType=DBF\nDatabase=data\nDBFFormat=dfAuto\n");
    return name;
  }
  std::string Command(const std::string& session, const std::string& log) const {
    return "cd '" + dir.Path().string() + "' && QUORVANE_HOME='" + dir.File("home") + "' exec '" +
           QUORVANE_BINARY_DIR + "/quorvane' session=" + session + " logfile=" + log + " > /dev/null 2>&1";
  }
  int Run(const std::string& session, const std::string& log) {
    const int st = std::system(Command(session, log).c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // Starts the export and returns its process id.
  pid_t Start(const std::string& session, const std::string& log) {
    const std::string cmd = Command(session, log);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // Per sheet, in name order: "name rows digest-of-every-value", one line each,
  // for every workbook given; "ERROR ..." when a reader refuses one.
  std::vector<std::string> Dump(const std::vector<std::string>& books) const {
    const std::string script = dir.File("dump.py");
    WriteAll(script, R"PY(
import hashlib, sys
for name in sys.argv[1:]:
    try:
        lines = []
        if name.endswith('.xls'):
            import xlrd
            book = xlrd.open_workbook(name)
            for s in book.sheets():
                rows = [tuple(s.row_values(r)) for r in range(s.nrows)]
                lines.append((s.name, len(rows), hashlib.sha1(repr(rows).encode()).hexdigest()[:12]))
        else:
            import openpyxl
            book = openpyxl.load_workbook(name)
            for s in book.worksheets:
                rows = [tuple('' if v is None else v for v in r) for r in s.iter_rows(values_only=True)]
                lines.append((s.title, len(rows), hashlib.sha1(repr(rows).encode()).hexdigest()[:12]))
        print(';'.join('%s %d %s' % l for l in sorted(lines)))
    except Exception as e:
        print('ERROR %s: %s' % (name, e))
)PY");
    std::string cmd = std::string(kPython) + " '" + script + "'";
    for (const auto& b : books) cmd += " '" + b + "'";
    const std::string outFile = dir.File("dump.txt");
    std::system((cmd + " > '" + outFile + "' 2>&1").c_str());
    std::vector<std::string> out;
    std::istringstream in(ReadAll(outFile));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Files beside the workbook other than itself and its ".bak".
  std::vector<std::string> Leftovers(const std::string& book) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.Path() / "out")) {
      const std::string name = e.path().filename().string();
      if (name.rfind(book + ".", 0) == 0 && name != book + ".bak") out.push_back(name);
    }
    return out;
  }
  bool Failed(const std::string& log) const { return ReadAll(dir.File(log)).find("Convert Failed") != std::string::npos; }

  TempDir dir;
};

TEST_F(WorkbookLock, FourExportsAtOnceEachLeaveTheirSheetOrOneWholeWorkbook) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  constexpr int kRounds = 20;
  for (const std::string ext : {"xlsx", "xls"}) {
    const std::string book = "shared." + ext;
    // What each export alone writes into a new workbook.
    std::vector<std::string> alone;
    for (const char* t : kTables) {
      ASSERT_EQ(Run(Session(t, book, true), "alone.log"), 0);
      fs::copy_file(dir.File("out/" + book), dir.File(std::string("alone-") + t + "." + ext));
      alone.push_back(dir.File(std::string("alone-") + t + "." + ext));
    }
    const std::vector<std::string> single = Dump(alone);
    std::set<std::string> sheets;
    for (const auto& line : single) sheets.insert(line);
    std::string all;
    for (const auto& s : sheets) all += (all.empty() ? "" : ";") + s;

    for (const bool replaceFile : {false, true}) {
      std::vector<std::string> results;
      for (int round = 0; round < kRounds; ++round) {
        fs::remove(dir.File("out/" + book));
        fs::remove(dir.File("out/" + book + ".bak"));
        std::vector<pid_t> pids;
        for (const char* t : kTables) pids.push_back(Start(Session(t, book, replaceFile), std::string(t) + ".log"));
        for (std::size_t i = 0; i < pids.size(); ++i) {
          EXPECT_EQ(Wait(pids[i]), 0);
          EXPECT_FALSE(Failed(std::string(kTables[i]) + ".log")) << ReadAll(dir.File(std::string(kTables[i]) + ".log"));
        }
        EXPECT_EQ(Leftovers(book), std::vector<std::string>{}) << ext << " round " << round;
        results.push_back(dir.File("round" + std::to_string(round) + (replaceFile ? "-new." : "-add.") + ext));
        fs::copy_file(dir.File("out/" + book), results.back(), fs::copy_options::overwrite_existing);
      }
      const auto dumps = Dump(results);
      ASSERT_EQ(dumps.size(), results.size());
      for (std::size_t r = 0; r < dumps.size(); ++r) {
        if (replaceFile)  // one whole workbook: one run's
          EXPECT_TRUE(sheets.count(dumps[r])) << ext << " round " << r << ": " << dumps[r];
        else  // every sheet with every row
          EXPECT_EQ(dumps[r], all) << ext << " round " << r;
      }
    }
  }
}

TEST_F(WorkbookLock, ExportKilledInItsSaveLeavesTheOldWorkbookAndItsLockIsTakenOver) {
  if (!HaveReaders()) GTEST_SKIP() << "openpyxl/xlrd not installed";
  // A table large enough for the save to take a while.
  ASSERT_EQ(std::system((std::string(kPython) + " '" + QUORVANE_SOURCE_DIR + "/bench/gen_dbf.py' narrow '" +
                         dir.File("data") + "' 30000 > /dev/null")
                            .c_str()),
            0);
  // The large sheet is in the workbook already: a save that adds a sheet
  // writes it again, so the save takes a while.
  const std::string book = "big.xlsx", file = dir.File("out/" + book);
  ASSERT_EQ(Run(Session("NARROW", book, true), "first.log"), 0);
  const std::string before = ReadAll(file);

  const pid_t pid = Start(Session("customers", book, false), "killed.log");
  // The save has begun once its temporary file stands beside the workbook.
  bool saving = false;
  for (int i = 0; i < 120000 && !saving; ++i) {
    for (const auto& e : fs::directory_iterator(dir.Path() / "out"))
      if (e.path().filename().string().rfind(book + ".~", 0) == 0) saving = true;
    if (!saving) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(saving) << "the save never started";
  ::kill(pid, SIGKILL);
  Wait(pid);
  EXPECT_TRUE(ReadAll(file) == before) << "the old workbook changed";
  ASSERT_TRUE(fs::exists(file + ".lock")) << "the killed export left no lock to take over";

  // The next export takes the dead export's lock at once and clears up after it.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(Session("customers", book, false), "next.log"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  const std::string log = ReadAll(dir.File("next.log"));
  EXPECT_EQ(log.find("Waiting for the workbook"), std::string::npos) << log;
  EXPECT_NE(log.find("Took over the lock of the workbook"), std::string::npos) << log;
  EXPECT_FALSE(Failed("next.log")) << log;
  EXPECT_EQ(Leftovers(book), std::vector<std::string>{});
  const auto dump = Dump({file});
  ASSERT_EQ(dump.size(), 1u);
  EXPECT_NE(dump[0].find("NARROW 30001 "), std::string::npos) << dump[0];
  EXPECT_NE(dump[0].find("customers 41 "), std::string::npos) << dump[0];
}

TEST_F(WorkbookLock, LiveLockMakesTheExportWaitThenSucceedOrGiveUp) {
  const std::string book = "held.xlsx", file = dir.File("out/" + book);
  ASSERT_EQ(Run(Session("customers", book, true), "first.log"), 0);
  const std::string before = ReadAll(file);
  const std::string self = "process " + std::to_string(::getpid());

  qv::TFileLock held(file);
  ASSERT_TRUE(held.TryAcquire());

  // Beyond the limit: the export fails naming the workbook and the holder.
  SetLockWait(2);
  const auto start = std::chrono::steady_clock::now();
  const int code = Run(Session("products", book, false), "gaveup.log");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(code == 0 || code == 1) << code;  // the code of a failed item
  std::string log = ReadAll(dir.File("gaveup.log"));
  EXPECT_NE(log.find("Waiting for the workbook \"out/" + book + "\", in use by " + self), std::string::npos) << log;
  EXPECT_NE(log.find("The workbook \"out/" + book + "\" is in use by " + self), std::string::npos) << log;
  EXPECT_TRUE(Failed("gaveup.log"));
  EXPECT_TRUE(ReadAll(file) == before);

  // Let go while the export waits: it goes on and adds its sheet.
  SetLockWait(60);
  const pid_t pid = Start(Session("products", book, false), "waited.log");
  bool waiting = false;
  for (int i = 0; i < 300 && !waiting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    waiting = ReadAll(dir.File("waited.log")).find("Waiting for the workbook") != std::string::npos;
  }
  EXPECT_TRUE(waiting);
  EXPECT_TRUE(ReadAll(file) == before);
  held.Release();
  EXPECT_EQ(Wait(pid), 0);
  log = ReadAll(dir.File("waited.log"));
  EXPECT_FALSE(Failed("waited.log")) << log;
  EXPECT_EQ(Leftovers(book), std::vector<std::string>{});
  if (!HaveReaders()) return;
  const auto dump = Dump({file});
  ASSERT_EQ(dump.size(), 1u);
  EXPECT_NE(dump[0].find("products 26 "), std::string::npos) << dump[0];
  EXPECT_NE(dump[0].find("customers 41 "), std::string::npos) << dump[0];
}

}  // namespace
