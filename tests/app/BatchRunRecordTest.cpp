#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "../support/Files.h"
#include "app/BatchFile.h"
#include "platform/Params.h"
#include "platform/TaskRunRecord.h"

namespace {

using qvtest::ReadAll;
using qvtest::TempDir;

// The shell script a task runs writes its run record when the scheduler
// names one, and runs exactly as before when it does not.
TEST(BatchFile, ShellScriptWritesTheTaskRunRecord) {
  TempDir dir;
  qv::SetProcessArguments(std::string(QUORVANE_BINARY_DIR) + "/quorvane", {});
  qv::TBatchOptions options;
  options.SessionFile = dir.File("no such session.uld");
  options.LogFile = dir.File("run.log");
  options.BatchFile = dir.File("run.sh");
  ASSERT_TRUE(options.Validate());
  options.CreateBatchFile();

  const std::string record = dir.File("task's record.run");
  const long long before = static_cast<long long>(std::time(nullptr));
  const std::string run = "sh '" + options.BatchFile + "'";
  // The program could not start (no such session): the script passes its exit code 2 on.
  const int st = std::system(("QUORVANE_TASK_RECORD=\"" + record + "\" " + run + " 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 2);
  const qv::TRunRecord r = qv::ReadRunRecord(record);
  EXPECT_TRUE(r.Exists);
  EXPECT_TRUE(r.Finished);
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_GE(r.Started, before);
  EXPECT_GE(r.Finish, r.Started);
  EXPECT_GT(r.Pid, 0);
  EXPECT_FALSE(qv::IsRunning(r));
  // The program itself ran and said why in its log.
  EXPECT_NE(ReadAll(options.LogFile).find("session file: " + options.SessionFile + " not exists."), std::string::npos)
      << ReadAll(options.LogFile);

  std::filesystem::remove(record);
  const int again = std::system(("unset QUORVANE_TASK_RECORD; " + run + " 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(again));
  EXPECT_EQ(WEXITSTATUS(again), 2);
  EXPECT_FALSE(std::filesystem::exists(record));
  qv::SetProcessArguments("", {});
}

}  // namespace
