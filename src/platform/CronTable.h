#pragma once
// Tasks as blocks of a crontab. A task is the lines from
//   # BEGIN Quorvane task "Name"
// to
//   # END Quorvane task "Name"
// with its fields on "# Quorvane.Field: value" lines and one cron line per
// trigger (none while the task is disabled). Every other line of the table
// belongs to someone else and is kept byte for byte.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/TaskScheduler.h"

namespace qv {

// Where a block lies in the table text: [Begin, End) includes its last line break.
struct TCronBlock {
  std::string Name;
  std::size_t Begin = 0;
  std::size_t End = 0;
};

// Our blocks in table order. A begin line without its end line is not ours.
std::vector<TCronBlock> FindCronBlocks(const std::string& table);
// The first block of that name (ASCII case ignored), or none.
const TCronBlock* FindCronBlock(const std::vector<TCronBlock>& blocks, const std::string& name);

// What a block keeps besides the schedule lines.
struct TCronTask {
  TTaskDefinition Definition;
  std::string RecordFile;                // the task's run-record file
  std::vector<std::string> UnknownLines; // field lines of a later version, kept as they are
  bool TriggersValid = true;             // false when a trigger line could not be read
};

TCronTask ParseCronBlock(const std::string& blockText);

// The block for a task, checked against what cron can do: throws
// ETaskScheduler with a message for the user when a trigger, action or
// account cannot be carried out. owner is the user the crontab runs as;
// now decides whether a start date still needs a guard.
std::string FormatCronBlock(const std::string& name, const TCronTask& task, const std::string& owner,
                            TDateTime now);

// A trigger as cron fields ("30 9 * * 1,3" or "@reboot") and the shell test
// that narrows them where the fields alone fire too often (empty when none).
struct TCronEntry {
  std::string Schedule;
  std::string Guard;
};
TCronEntry CronEntryFor(const TTaskTrigger& trigger, TDateTime now);

// The shell command that runs the task's actions in order with the run-record
// variable set; throws ETaskScheduler for an action cron cannot run.
std::string TaskShellCommand(const TTaskDefinition& definition, const std::string& recordFile);

// Parameters typed as one line, split the way Windows programs split their
// command line: blanks separate, double quotes group, \" is a quote.
std::vector<std::string> SplitParameters(const std::string& parameters);
// A word the shell reads back exactly, and that stays exact in a cron line
// once every % is escaped.
std::string ShellQuote(const std::string& word);

// Task names: not empty, no control characters. Throws ETaskScheduler.
void CheckTaskName(const std::string& name);

}  // namespace qv
