// A session run on a worker thread as the run page runs it, without a window:
// the progress and the output lines arrive from the worker, "Stop" comes from
// the test's thread, and the workbook on disk is the old one afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "../../session/SessionTestSupport.h"
#include "session/ConvertSessionExecutor.h"
#include "session/GridDataConverter.h"
#include "ui/logic/ProgressMonitor.h"
#include "ui/logic/ProgressOutputers.h"
#include "ui/logic/SessionRunner.h"
#include "workbook/model/XLSBook.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the page would show, collected under a lock from both threads.
struct TShown {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> lines;
  std::int64_t position = 0;
  bool finished = false;
  bool ok = false;

  void Line(const std::string& l) {
    std::lock_guard<std::mutex> g(lock);
    lines.push_back(l);
  }
  void State(const qv::TProgressState& s) {
    std::lock_guard<std::mutex> g(lock);
    position = s.Position;
    changed.notify_all();
  }
  void Finished(bool result) {
    std::lock_guard<std::mutex> g(lock);
    finished = true;
    ok = result;
    changed.notify_all();
  }
  template <class P>
  bool WaitFor(P pred, int seconds) {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, std::chrono::seconds(seconds), [&] { return pred(); });
  }
  bool Has(const std::string& l) {
    std::lock_guard<std::mutex> g(lock);
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
};

// The run page's parts without the window: a monitor and an outputer that
// hand everything to TShown, the executor, and the thread it runs on.
struct TPageRun {
  TShown shown;
  std::vector<std::int64_t> positions;  // only the worker touches it until the join
  qv::TTextProgressMonitor monitor;
  qv::TProgressConvertOutputer outputer;
  qv::TConvertSessionExecutor executor;
  qv::TSessionRunner runner;  // last: ends first

  void Start(qv::TConvertSession& session, const std::string& logFile = "") {
    monitor.Show = [this](const qv::TProgressState& s) {
      positions.push_back(s.Position);
      shown.State(s);
    };
    outputer.Monitor = &monitor;
    outputer.Memo = [this](const std::string& l) { shown.Line(l); };
    outputer.LogFile = logFile;
    executor.ReportErrorsAtEnd = false;
    executor.SetSession(&session);
    executor.SetOutputer(&outputer);
    executor.SetCommandLine(true);
    runner.Start(executor, [this](bool ok) { shown.Finished(ok); });
  }
};

struct RunThread : qvtest::SessionFolder {
  // A table of n rows, long enough that a stop lands among its rows.
  void BigTable(const std::string& name, int n) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(std::size_t(n));
    for (int i = 1; i <= n; ++i) rows.push_back({std::to_string(i), "row " + std::to_string(i)});
    qvtest::WriteDBase3(dir.File(name + ".dbf"), {{"ID", 'N', 7, 0}, {"TXT", 'C', 12, 0}}, rows);
  }
  void OldWorkbook(const std::string& file) {
    qv::TXLSBook book;
    book.SetVersion(qv::xvExcel2007);
    book.Clear(1);
    book.Items(0)->SetName("Old");
    book.Items(0)->SetAsString(0, 0, "kept");
    book.SetFilename(file);
    book.Write();
  }
};

TEST_F(RunThread, StopFromAnotherThreadLeavesTheOldWorkbook) {
  struct Case {
    const char* name;
    const char* file;
    const char* session;
  };
  const std::string out = dir.File("old.xlsx");
  BigTable("big", 60000);
  qvtest::WriteDBase3(dir.File("small.dbf"), {{"ID", 'N', 7, 0}, {"TXT", 'C', 12, 0}}, {{"1", "first"}});
  const Case cases[] = {
      {"one table", "big.uld", "[Unload]\nConvertType=TableToExcel\nSourceTable=big\nSheetName=Data\nSaveType=Replace\n"
                    "RecordLimit=0\nReplaceExistFile=-1\nDestFile="},
      // Similar tables share one writer: the stop in the second table drops the first's rows too.
      {"similar tables", "parts.uls", "[Unload]\nConvertType=TableSetToExcel\nSelectedItems=small,big\nSheetName=All\n"
                         "SaveType=Replace\nRecordLimit=0\nDestFile="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OldWorkbook(out);
    const std::string before = qvtest::ReadAll(out);
    auto session = Load(File(c.file, c.session + out + "\n"));
    TPageRun run;
    TShown& shown = run.shown;
    qv::TSessionRunner& runner = run.runner;
    qv::TConvertSessionExecutor& executor = run.executor;
    run.Start(*session);
    ASSERT_TRUE(shown.WaitFor([&] { return shown.position > 1000 || shown.finished; }, 120));
    ASSERT_FALSE(shown.finished) << "ended before the stop";
    const auto stopAt = Clock::now();
    runner.Stop();
    ASSERT_TRUE(shown.WaitFor([&] { return shown.finished; }, 30));
    runner.Wait();
    EXPECT_LT(Clock::now() - stopAt, std::chrono::seconds(1));
    EXPECT_FALSE(runner.Running());
    EXPECT_TRUE(shown.ok);
    EXPECT_TRUE(shown.Has("Stopped"));
    EXPECT_TRUE(shown.Has(qv::TIterativeConverter::StoppedText));
    EXPECT_EQ(executor.FailedItems.size(), 1u);
    EXPECT_EQ(qvtest::ReadAll(out), before);
    // No temporary or lock file is left beside it.
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.rfind("old.xlsx.", 0) != 0 || name == "old.xlsx.bak") << name;
    }
    // The flags are down again: the same executor runs the next time to the end.
    EXPECT_FALSE(executor.Stopped.load());
    EXPECT_FALSE(executor.Converter->IsStopped());
  }
}

TEST_F(RunThread, ARunToTheEndReportsEachRowAndItsLines) {
  BigTable("rows", 3000);
  const std::string out = dir.File("rows.xlsx");
  auto session = Load(File("rows.uld", "[Unload]\nConvertType=TableToExcel\nSourceTable=rows\nSheetName=Data\n"
                                       "SaveType=Replace\nRecordLimit=0\nReplaceExistFile=-1\nDestFile=" + out + "\n"));
  TPageRun run;
  TShown& shown = run.shown;
  const auto& positions = run.positions;
  const auto& monitor = run.monitor;
  qv::TSessionRunner& runner = run.runner;
  run.Start(*session, dir.File("page.log"));
  ASSERT_TRUE(shown.WaitFor([&] { return shown.finished; }, 120));
  runner.Wait();
  EXPECT_TRUE(shown.ok);
  EXPECT_TRUE(fs::exists(out));
  // Every 30th row (a hundredth of 3000), the start and the end included.
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), 3000);
  EXPECT_EQ(std::count(positions.begin(), positions.end(), 1500), 1);
  EXPECT_EQ(monitor.State().Status.rfind("3000 records,    Elapsed: ", 0), 0u) << monitor.State().Status;
  EXPECT_TRUE(shown.Has("Start Convert"));
  EXPECT_TRUE(shown.Has("Total Convert Records: 3000"));
  EXPECT_TRUE(shown.Has("End Convert"));
  // The same lines went to the log file, in the same order.
  std::vector<std::string> logged;
  std::istringstream in(qvtest::ReadAll(dir.File("page.log")));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    logged.push_back(l.substr(l.find("] ") + 2));
  }
  EXPECT_EQ(logged, shown.lines);
}

}  // namespace
