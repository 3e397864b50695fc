/*
 * Runs a wrapped shell command through the system shell and checks that both the script's own exit
 * status and the written run record carry the command's status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "../support/Files.h"
#include "platform/TaskRunRecord.h"

namespace {

// The script ends with the exit status of its command.
TEST(TaskRunRecord, RunRecordKeepsTheCommandsExitStatus) {
  qvtest::TempDir dir;
  const std::string script = dir.File("s.sh");
  qvtest::WriteAll(script, qv::WrapWithRunRecord("sh -c 'exit 3'") + "\n");
  const std::string record = dir.File("r.run");
  // The record path reaches the script through the environment.
  const int status = std::system(("QUORVANE_TASK_RECORD='" + record + "' sh " + script).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(qv::ReadRunRecord(record).ExitCode, 3);
}

}  // namespace
