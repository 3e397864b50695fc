#include <gtest/gtest.h>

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
  ASSERT_EQ(std::system(("QUORVANE_TASK_RECORD=\"" + record + "\" " + run).c_str()), 0);
  const qv::TRunRecord r = qv::ReadRunRecord(record);
  EXPECT_TRUE(r.Exists);
  EXPECT_TRUE(r.Finished);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_GE(r.Started, before);
  EXPECT_GE(r.Finish, r.Started);
  EXPECT_GT(r.Pid, 0);
  EXPECT_FALSE(qv::IsRunning(r));
  // The program itself ran: without a logon it says so in its log.
  EXPECT_NE(ReadAll(options.LogFile).find("Can not logon Source DB, no cmd params, no ini values."), std::string::npos)
      << ReadAll(options.LogFile);

  std::filesystem::remove(record);
  ASSERT_EQ(std::system(("unset QUORVANE_TASK_RECORD; " + run).c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(record));
  qv::SetProcessArguments("", {});
}

}  // namespace
