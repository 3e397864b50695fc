/*
 * Keeps the run-record file in which a wrapped task script reports its start and end.
 * WrapWithRunRecord builds the shell lines that write it, ReadRunRecord parses it back, and
 * IsRunning asks whether the recorded process still lives.
 */
#include "platform/TaskRunRecord.h"

#include <signal.h>

#include <cerrno>
#include <fstream>

namespace qv {

const char* const kRunRecordVariable = "QUORVANE_TASK_RECORD";

TRunRecord ReadRunRecord(const std::string& fileName) {
  TRunRecord record;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return record;
  std::string line;
  bool started = false;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq);
    long long value = 0;
    try {
      value = std::stoll(line.substr(eq + 1));
    } catch (const std::exception&) {
      continue;
    }
    if (name == "started") {
      record.Started = value;
      started = true;
    } else if (name == "pid") {
      record.Pid = value;
    } else if (name == "finished") {
      record.Finish = value;
      record.Finished = true;
    } else if (name == "exit") {
      record.ExitCode = static_cast<int>(value);
    }
  }
  // Exists rests only on a "started" line; when a name repeats, its last value wins.
  record.Exists = started;
  return record;
}

bool IsRunning(const TRunRecord& record) {
  if (!record.Exists || record.Finished || record.Pid <= 0) return false;
  // kill with a pid of 0 or less would address process groups, hence the guard above; EPERM means
  // the process exists under another user.
  return ::kill(static_cast<pid_t>(record.Pid), 0) == 0 || errno == EPERM;
}

std::string WrapWithRunRecord(const std::string& command) {
  const std::string var = std::string("\"$") + kRunRecordVariable + "\"";
  // $? is saved before the next test can replace it, and "$$" is the shell's own pid, which
  // IsRunning later probes. ">" truncates, so a new start drops the previous run's finished and
  // exit lines, while ">>" appends them.
  return std::string("# A scheduled run tells the scheduler when it started and how it ended.\n") +
         "[ -z " + var + " ] || printf 'started=%s\\npid=%s\\n' \"$(date +%s)\" \"$$\" > " + var + "\n" + command +
         "\nqv_status=$?\n" + "[ -z " + var +
         " ] || printf 'finished=%s\\nexit=%s\\n' \"$(date +%s)\" \"$qv_status\" >> " + var + "\n" +
         "exit $qv_status";
}

}  // namespace qv
