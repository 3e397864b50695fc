#pragma once
// What the batch-file dialog and the scheduled-task windows decide without
// drawing: captions, the task list's texts and enabled states, the new-task
// wizard's schedule list, page moves and "Next" rule, the parameters a task
// gets, and the duration lists of the task settings.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/TaskScheduler.h"
#include "platform/TaskTrigger.h"

namespace qv {

class TDBLogonOption;

// --- Batch-file dialog ---
// "Task File" for the run kind "task" (any case), else "Session File".
std::string BatchSessionFileLabel(const std::string& optionName);
// The logon's database kind + " (Source DB)" or " (Target DB)".
std::string LogonPanelCaption(const std::string& dbType, bool source);
// The logon's command-line form with the password as "******".
std::string LogonPanelText(const TDBLogonOption& logon);
// The message after OK: "File " + name + " Created.".
std::string BatchCreatedText(const std::string& batchFile);

// --- Task list ---
struct TTaskListColumn {
  const char* Caption;
  int Width;  // pixels
};
const std::vector<TTaskListColumn>& TaskListColumns();
// The status column's text for a scheduler status.
std::string TaskStatusText(TTaskStatus status);
// A run time as a date-time text to the minute, or "Never" when it is not
// after day 1.
std::string TaskRunTimeText(TDateTime time);
// " Scheduled tasks on " + computer.
std::string TaskListBanner(const std::string& computer);
// The delete question, asked once for every selected task.
extern const char* const DeleteTasksQuestion;
// "Properties" needs exactly one selected row; "Run" and "Delete" at least one;
// "New Task" and "Refresh" are always enabled.
bool TaskListActionEnabled(const std::string& action, int selectedRows);

// --- New-task wizard ---
enum class TTaskPage { CustomData, TaskName, TriggerDetails, AccountInfo, Finish };
constexpr int kTaskPageCount = 5;

// The "Perform this task:" list (the first six on the older interface).
std::vector<std::string> ScheduleEntries(bool newerInterface);
// The kind of a list entry; the monthly entry with "The" chosen gives the
// monthly-by-weekday kind. Throws for an entry outside the list.
TTriggerKind ScheduleKindOf(int entry, bool monthlyByWeekday);
// The list entry of a kind (both monthly kinds give the monthly entry).
int ScheduleEntryOf(TTriggerKind kind);
// Logon, idle, session and workstation triggers, and system start: no time details.
bool IsSessionKind(TTriggerKind kind);

// The page "Next" and "Back" go to from page; windowsNT false also skips
// "Account Info" as the older platform did.
TTaskPage NextTaskPage(TTaskPage page, TTriggerKind kind, bool windowsNT = true);
TTaskPage PreviousTaskPage(TTaskPage page, TTriggerKind kind, bool windowsNT = true);

// What "Next" looks at on the current page.
struct TTaskWizardState {
  TTaskPage Page = TTaskPage::CustomData;
  int ScheduleEntry = -1;  // -1: nothing selected
  std::string TaskName;
  TTriggerKind Kind = TTriggerKind::Once;
  std::uint32_t WeekDays = 0;  // ticked weekday boxes
  std::uint32_t Months = 0;    // ticked month boxes
  std::string UserName;
};
bool TaskNextEnabled(const TTaskWizardState& state);

// The parameters the task gets: the typed ones, and when the application is
// the program itself the task name after a blank.
std::string TaskParameters(const std::string& typed, const std::string& application,
                           const std::string& ownProgram, const std::string& taskName);

// The weekday bits of the day the week starts on, 0 Sunday .. 6 Saturday.
constexpr std::uint32_t WeekDayBit(int weekDay) { return 1u << weekDay; }
// The month bit of a month 1..12.
constexpr std::uint32_t MonthBit(int month) { return 1u << (month - 1); }

// "Next Run Time:" and "Last Run Time:" of the properties: the time, ", ",
// then the long date ("Monday, December 14, 2026"); or "Never".
std::string ScheduleRunTimeText(TDateTime time);

// --- Task settings (newer interface) ---
// A list text of a number, a blank and a unit as an ISO 8601 duration
// ("12 hours" PT12H, "90 days" P90D, "15 minutes" PT15M); a text without a
// blank is returned as it is.
std::string DurationOfListText(const std::string& text);
// The entry whose duration is stored; -1 when none matches.
int ListIndexOfDuration(const std::vector<std::string>& entries, const std::string& stored);
// "Immediately" has no duration of its own; the scheduler gets this one.
extern const char* const ImmediatelyDuration;  // "PT0S"

struct TDurationList {
  const char* Caption;
  std::vector<std::string> Entries;
  int Preset;  // index of the preset entry
};
// In the order the task's time properties take them: run-time limit, restart
// interval, restart count, delete-after delay, idle duration, idle wait.
const std::vector<TDurationList>& TaskDurationLists();
// The six time properties from the six list texts (in the order above).
TTaskTimeProperties TimePropertiesOf(const std::vector<std::string>& listTexts);
// The six stored values, in the same order.
std::vector<std::string> TimePropertyValues(const TTaskTimeProperties& properties);

// The newer and the older settings lists, bit i = box i.
const std::vector<std::string>& NewerSettingTexts();
const std::vector<std::string>& OlderFlagTexts();

// "Use SYSTEM account" starts ticked for an empty user name or "system".
bool SystemAccountTicked(const std::string& userName);

}  // namespace qv
