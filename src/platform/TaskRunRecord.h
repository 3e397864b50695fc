#pragma once
// How a scheduler that does not watch its tasks learns when one last ran:
// the task starts its script with QUORVANE_TASK_RECORD naming a small file,
// and the script writes into it when it starts and when it ends.
//
// The file holds "name=value" lines: "started" (seconds since 1970) and
// "pid" (the script's process) when the run begins, then "finished" and
// "exit" (the command's exit status) appended when it ends.
#include <string>

namespace qv {

// The environment variable that names a task's run-record file.
extern const char* const kRunRecordVariable;

struct TRunRecord {
  bool Exists = false;   // a run has started at least once
  long long Started = 0; // seconds since 1970
  long long Pid = 0;
  bool Finished = false;
  long long Finish = 0;
  int ExitCode = -1;
};

// An unreadable or missing file gives a record that does not exist.
TRunRecord ReadRunRecord(const std::string& fileName);

// True while the process that wrote a started, unfinished record still runs.
bool IsRunning(const TRunRecord& record);

// A shell script's command (one or more lines, no final line break) with the
// lines around it that write the run record when the variable is set, ending
// with the command's exit status. Without the variable the script runs as
// before.
std::string WrapWithRunRecord(const std::string& command);

}  // namespace qv
