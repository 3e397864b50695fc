// Several threads log at once through the same and through new loggers while
// the main thread attaches, detaches and reads appenders. Also built into the
// ThreadSanitizer run of the test command.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"

namespace {

TEST(LogThreads, LinesFromEveryThreadArriveWhole) {
  qv::TMemoryLogAppender kept;  // no limit: every line stays
  qv::TMemoryLogAppender trimmed(4096);
  qv::TLogger& shared = qv::TLog::GetLogger("threads");
  shared.AddAppender(&kept);
  shared.AddAppender(&trimmed);
  constexpr int kThreads = 4, kLines = 2000;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kLines; ++i) {
        shared.Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        // Each thread also makes loggers of its own, in the same table.
        if (i % 200 == 0) qv::TLog::GetLogger("thread" + std::to_string(t) + "-" + std::to_string(i)).Debug("x");
      }
    });
  }
  go = true;
  // Meanwhile an appender comes and goes, and the kept text is read.
  for (int i = 0; i < 200; ++i) {
    qv::TMemoryLogAppender passing;
    shared.AddAppender(&passing);
    (void)trimmed.Text();
    shared.RemoveAppender(&passing);
  }
  for (auto& th : threads) th.join();
  shared.RemoveAppender(&kept);
  shared.RemoveAppender(&trimmed);

  const auto lines = kept.Lines();
  ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const auto& line : lines) {
    const auto at = line.find("[info]\tthread ");
    ASSERT_NE(at, std::string::npos) << line;
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "[info]\tthread %d line %d", &t, &i), 2) << line;
    ASSERT_EQ(i, next[std::size_t(t)]++) << "lines of one thread keep their order";
  }
  // 8,000 lines went through the trim on every 1,001st.
  EXPECT_EQ(trimmed.Text().rfind("......", 0), 0u);
}

}  // namespace
