/*
 * Tests the logger. Named loggers pass each line to their appenders in the order they were
 * attached, and each appender has its own level threshold. File appenders write a bracketed stamp,
 * the level, a tab, the text and CRLF. Memory appenders keep stamp-tab-line entries and cut
 * themselves down by size. The tests also cover the global debug log, error counting in
 * TExceptionStat and the headline chosen for a report.
 */
#include <gtest/gtest.h>

#include <regex>

#include "../support/Files.h"
#include "base/Log.h"
#include "platform/CodePage.h"

using qvtest::ReadAll;
using qvtest::TempDir;

namespace {
// Records what reaches it, in order, with a tag.
struct Recorder : qv::TLogAppender {
  // Keeps a reference to the caller's vector, which must outlive the recorder.
  Recorder(std::vector<std::string>& out, std::string tag) : out(out), tag(std::move(tag)) {}
  // The line arrives already prefixed with its level and a tab, as the expected values below show.
  void Append(const std::string& line) override { out.push_back(tag + ":" + line); }
  std::vector<std::string>& out;
  std::string tag;
};
}  // namespace

TEST(Log, FileLineFormatIsBracketedStampLevelTabTextCrLfInUtf8) {
  TempDir dir;
  const auto file = dir.File("exception.log");
  qv::TFileLogAppender appender(file);
  // With the error threshold set, the Info line below is dropped.
  appender.SetErrorLevel();
  auto& logger = qv::TLog::GetLogger("logtest-file");
  logger.AddAppender(&appender);
  logger.Info("not written");
  logger.Error("café 出 failed");
  logger.Log(qv::llFatal, "dead");
  logger.Log(7, "odd level");  // an unknown level passes the threshold, prefixed like debug
  logger.RemoveAppender(&appender);
  // Once removed, the appender receives nothing more.
  logger.Error("after removal");

  const std::string text = ReadAll(file);
  // regex_match must cover the whole file, so no other line may be present, neither the Info line
  // nor the one logged after removal.
  const std::regex line(
      R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tcafé 出 failed\r\n)"
      R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[fatal\]\tdead\r\n)"
      R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[debug\]\todd level\r\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(Log, LevelPrefixesAndFanOutInAttachmentOrder) {
  std::vector<std::string> seen;
  Recorder memory(seen, "mem");
  Recorder file(seen, "file");
  file.SetErrorLevel();
  auto& logger = qv::TLog::GetLogger("logtest-fanout");
  logger.AddAppender(&memory);
  logger.AddAppender(&file);
  logger.Info("i");
  logger.Error("e");
  logger.Log(qv::llWarn, "w");
  // Level 9, like 7 above, passes the file recorder's error threshold and is shown as debug.
  logger.Log(9, "x");
  logger.RemoveAppender(&memory);
  logger.RemoveAppender(&file);
  // Each message reaches both appenders before the next message is logged.
  EXPECT_EQ(seen, (std::vector<std::string>{"mem:[info]\ti", "mem:[error]\te", "file:[error]\te",
                                            "mem:[warn]\tw", "mem:[debug]\tx", "file:[debug]\tx"}));
  // Logger names are looked up without regard to case.
  EXPECT_EQ(&qv::TLog::GetLogger("LOGTEST-FANOUT"), &logger);
}

TEST(Log, EmptyFileNameIgnoresLines) {
  qv::TFileLogAppender appender;
  EXPECT_NO_THROW(appender.Append("[error]\tnothing"));
}

TEST(Log, UnwritableFileRaisesToTheCaller) {
  qv::TFileLogAppender appender("/nonexistent-folder/x/exception.log");
  auto& logger = qv::TLog::GetLogger("logtest-unwritable");
  logger.AddAppender(&appender);
  // The write failure comes out of Debug; the logger does not swallow it.
  EXPECT_THROW(logger.Debug("x"), qv::EInOutError);
  logger.RemoveAppender(&appender);
}

TEST(Log, MemoryAppenderTrimsOnEvery1001stLineToExactlyMaxChars) {
  qv::TMemoryLogAppender mem(1024);
  const std::string longLine(100, 'x');
  // 1000 lines of 101 to 103 characters hold over 100,000 characters, far past the 1024 limit.
  for (int i = 0; i < 1000; ++i) mem.Append(longLine + std::to_string(i));
  EXPECT_EQ(mem.Lines().size(), 1000u);  // no trim yet, far over the limit
  mem.Append("the 1001st");
  const std::string text = mem.Text();
  // The cut leaves exactly 1024 characters, marks itself with leading dots and keeps the newest
  // line with its CRLF.
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_EQ(text.substr(0, 6), "......");
  EXPECT_NE(text.find("the 1001st\r\n"), std::string::npos);
  // Counting restarts: the next 1000 lines are kept untrimmed, the 1001st trims again.
  for (int i = 0; i < 1000; ++i) mem.Append(longLine);
  EXPECT_GT(mem.Text().size(), 100000u);
  mem.Append("again");
  EXPECT_EQ(mem.Text().size(), 1024u);
}

TEST(Log, MemoryLineIsStampTabText) {
  qv::TMemoryLogAppender mem;
  mem.Append("[info]\thello");
  ASSERT_EQ(mem.Lines().size(), 1u);
  EXPECT_TRUE(std::regex_match(mem.Lines()[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\t\[info\]\thello)")));
}

TEST(Log, GlobalKeepsDebugLinesInTheDebugLog) {
  // Clearing first keeps lines from earlier tests from counting.
  qv::TDebugHelper::ClearLog();
  qv::TLog::Global().Debug("TLogTest.Probe");
  EXPECT_NE(qv::TDebugHelper::GetLog().find("[debug]\tTLogTest.Probe"), std::string::npos);
  qv::TDebugHelper::ClearLog();
  EXPECT_EQ(qv::TDebugHelper::GetLog(), "");
}

TEST(Log, ExceptionStatRecordsErrorsOnly) {
  std::vector<std::string> reports;
  qv::SetExceptionReportHook([&](const std::string& m) { reports.push_back(m); });
  qv::TExceptionStat::Start();
  qv::TLog::Global().Info("fine");
  EXPECT_FALSE(qv::TExceptionStat::HasErrors());
  qv::TLog::Global().Error("broken");
  EXPECT_TRUE(qv::TExceptionStat::HasErrors());
  // ShowIfErrors hands the message to the hook once and clears the error state.
  qv::TExceptionStat::ShowIfErrors("Run finished with errors");
  EXPECT_FALSE(qv::TExceptionStat::HasErrors());
  qv::TExceptionStat::Stop();
  EXPECT_FALSE(qv::TExceptionStat::HasErrors());
  // The hook is reset so later tests do not report into this vector.
  qv::SetExceptionReportHook(nullptr);
  EXPECT_EQ(reports, std::vector<std::string>{"Run finished with errors"});
}

TEST(Log, ReportHeadlineTestsRunInOrder) {
  // Order matters: "Access violation at DBAccess" fits both the memory test and the database test,
  // and the memory headline wins. Lower-case "dbaccess" matches neither and comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Assertion failure in x", "Assertion failure"},
      {"Access violation at DBAccess", "Memory Error"},
      {"Error in DBAccess layer", "Database Error"},
      {"dbaccess lower case", "dbaccess lower case"},
      {"Plain", "Plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::ExceptionReportHeadline(c.first), c.second) << c.first;
}
