// The run page's texts without a window: the status line with rows per second
// and time left, the refresh step, the end-of-item summary, the output lines
// matching an unattended run's, and the tables' progress of a set.
#include <gtest/gtest.h>

#include <vector>

#include "convert/ConvertStatus.h"
#include "convert/Outputer.h"
#include "ui/logic/ProgressMonitor.h"
#include "ui/logic/ProgressOutputers.h"

namespace qv {
namespace {

TEST(ProgressText, StatusLinePercentAndStep) {
  struct Case {
    std::int64_t index, total;
    double elapsedMs;
    const char* status;
    const char* percent;
  };
  const Case cases[] = {
      // Half done in 4 s: as long again to go, 25 rows a second.
      {100, 200, 4000, "100 records / 200 records    Elapsed: 00:00:04    Remaining: 00:00:04    25 records/s",
       "50 %"},
      // Before a second has passed no speed is told: it would jump about.
      {10, 1000, 500, "10 records / 1000 records    Elapsed: 00:00:01    Remaining: 00:00:50", "1 %"},
      {0, 1000, 0, "0 records / 1000 records    Elapsed: 00:00:00    Remaining: 00:00:00", "0 %"},
      // An unknown total: "> i", no remaining time, no percent.
      {1500, -1, 3000, "1500 records / > 1500 records    Elapsed: 00:00:03    500 records/s", ""},
      {3, 0, 0, "3 records / 0 records    Elapsed: 00:00:00    Remaining: 00:00:00", ""},
      // Hours, and a long export's time left.
      {156000, 1200000, 3600000,
       "156000 records / 1200000 records    Elapsed: 01:00:00    Remaining: 06:41:32    43 records/s", "13 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(TTextProgressMonitor::StatusLine(c.index, c.total, c.elapsedMs), c.status);
    EXPECT_EQ(TTextProgressMonitor::PercentText(c.index, c.total), c.percent);
  }
  EXPECT_EQ(TTextProgressMonitor::UpdateStepFor(-1), 1);
  EXPECT_EQ(TTextProgressMonitor::UpdateStepFor(99), 1);
  EXPECT_EQ(TTextProgressMonitor::UpdateStepFor(100), 1);
  EXPECT_EQ(TTextProgressMonitor::UpdateStepFor(101), 2);
  EXPECT_EQ(TTextProgressMonitor::UpdateStepFor(10000), 100);
  EXPECT_EQ(TTextProgressMonitor::UpdateStepFor(10001), 100);
  EXPECT_EQ(TTextProgressMonitor::UpdateStepFor(5000000), 100);
}

TEST(ProgressText, MonitorShowsStepsOnlyAndFollowsAnUnknownTotal) {
  TTextProgressMonitor m;
  std::vector<TProgressState> shown;
  m.Show = [&](const TProgressState& s) { shown.push_back(s); };
  m.Reset();
  m.SetTotal(1000);  // step 10
  shown.clear();
  for (int i = 0; i <= 1000; ++i) m.Progress(i);
  ASSERT_EQ(shown.size(), 101u);
  EXPECT_EQ(shown.back().Position, 1000);
  EXPECT_EQ(shown.back().Percent, "100 %");
  EXPECT_EQ(shown[50].Position, 500);
  EXPECT_EQ(shown[50].Maximum, 1000);

  // Unknown: the bar's end moves with the rows, no percent.
  m.Reset();
  m.SetTotal(-1);
  m.Progress(7);
  EXPECT_EQ(m.State().Maximum, 7);
  EXPECT_EQ(m.State().Percent, "");
  EXPECT_EQ(m.State().Status.rfind("7 records / > 7 records", 0), 0u) << m.State().Status;

  // A pause between drawings: rows in between are passed over, the last of a
  // known total is not.
  m.Reset();
  m.RefreshMs = 60000;
  m.SetTotal(50);
  shown.clear();
  for (int i = 0; i <= 50; ++i) m.Progress(i);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Position, 0);
  EXPECT_EQ(shown[1].Position, 50);
}

// A status as the converter leaves it after an item.
TConvertStatus Ended(std::int64_t converted, std::int64_t errors, const std::string& message, bool descs) {
  TConvertStatus s;
  s.Start();
  s.Converted = converted;
  s.Errors = errors;
  s.Message = message;
  if (errors > 0) s.LastError = "Set Value Error, at 3";
  if (descs) {
    s.SourceDesc = "Table: orders";
    s.DestDesc = "File: out.xlsx";
  }
  s.EndTick = s.StartTick + 2000;
  return s;
}

TEST(ProgressOutput, EndOfItemTextsAndTheSameLinesAsAnUnattendedRun) {
  struct Case {
    std::int64_t converted, errors;
    const char* message;
    bool descs;
    const char* status;
    const char* notice;
  };
  const Case cases[] = {
      {12, 0, "", true, "12 records,    Elapsed: 00:00:02.    Table: orders,    File: out.xlsx.    ", ""},
      {0, 0, "", false, "0 records,    Elapsed: 00:00:02.    ", ""},
      {9, 3, "Maxinum error count (2) exceeded. ", true,
       "9 records,    Elapsed: 00:00:02.    Table: orders,    File: out.xlsx.    3 rows can not convert.",
       "Error, please see log.    Maxinum error count (2) exceeded. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    TConvertStatus status = Ended(c.converted, c.errors, c.message, c.descs);
    TTextProgressMonitor monitor;
    TProgressConvertOutputer page;
    page.Monitor = &monitor;
    std::vector<std::string> memo, logged;
    page.Memo = [&](const std::string& l) { memo.push_back(l); };
    TLogConvertOutputer log;
    log.Echo = [&](const std::string& l) { logged.push_back(l); };
    for (TConvertOutputer* o : {static_cast<TConvertOutputer*>(&page), static_cast<TConvertOutputer*>(&log)}) {
      if (c.errors > 0) o->OnError(status);
      if (*c.message) o->OnMessage(status);
      o->OnEnd(status);
    }
    EXPECT_EQ(memo, logged);
    EXPECT_EQ(monitor.State().Status, c.status);
    EXPECT_EQ(monitor.State().Notice, c.notice);
    EXPECT_EQ(monitor.State().Position, c.converted);
  }
}

TEST(ProgressOutput, TablesOfASetMoveTheSecondBarUnlessFailed) {
  TTextProgressMonitor monitor;
  monitor.UnitWord = "tables";
  TProgressBatchOutputer batch;
  batch.Monitor = &monitor;
  batch.Reset();
  batch.SetItemCount(3);
  for (const char* result : {"Success", "Failed", "Partly"}) {
    batch.BeginItem("t");
    batch.ItemResult(result);
  }
  batch.Total(42);
  EXPECT_EQ(batch.DoneItems(), 2);
  EXPECT_EQ(monitor.State().Position, 2);
  EXPECT_EQ(monitor.State().Maximum, 3);
  EXPECT_EQ(monitor.State().Percent, "67 %");
  EXPECT_EQ(monitor.State().Status.rfind("2 tables / 3 tables    Elapsed: 00:00:0", 0), 0u) << monitor.State().Status;
  EXPECT_NE(monitor.State().Status.find("    Total Records: 42"), std::string::npos) << monitor.State().Status;
  batch.Reset();
  EXPECT_EQ(monitor.State().Position, 0);
  EXPECT_EQ(batch.DoneItems(), 0);
}

}  // namespace
}  // namespace qv
