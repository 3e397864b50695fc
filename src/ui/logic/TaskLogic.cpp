/*
 * Turns the state of the batch-file dialog, the scheduled-task list, the new-task wizard and the
 * task settings into texts, enabled states and values, without drawing anything. The wizard
 * functions map schedule-list entries to trigger kinds and back. The page functions use that kind
 * to skip the trigger-details page for kinds without time details, and the platform flag to skip
 * the account page. The settings functions turn duration list texts into ISO 8601 durations and
 * back into list positions. TaskDurationLists, TimePropertiesOf and TimePropertyValues all keep
 * the six time properties in one fixed order, so a list position means the same property in all
 * three.
 */
#include "ui/logic/TaskLogic.h"

#include <array>
#include <iterator>
#include <stdexcept>

#include "app/BatchFile.h"
#include "dbaccess/DAField.h"
#include "dbaccess/LogonOption.h"
#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"

namespace qv {

const char* const DeleteTasksQuestion = "Are you sure you want to delete the selected task(s)?";
const char* const ImmediatelyDuration = "PT0S";

std::string BatchSessionFileLabel(const std::string& optionName) {
  return SameText(optionName, "task") ? "Task File" : "Session File";
}

std::string LogonPanelCaption(const std::string& dbType, bool source) {
  return dbType + (source ? " (Source DB)" : " (Target DB)");
}

std::string LogonPanelText(const TDBLogonOption& logon) { return MaskPassword(Trim(logon.CommandLineText())); }

std::string BatchCreatedText(const std::string& batchFile) { return "File " + batchFile + " Created."; }

// A function-local static, so the table is built once on first call and every caller gets the same
// vector; the order is the column order of the list.
const std::vector<TTaskListColumn>& TaskListColumns() {
  static const std::vector<TTaskListColumn> columns = {{"Name", 148},          {"Schedule", 200},
                                                       {"Next Run Time", 123}, {"Last Run Time", 123},
                                                       {"Status", 80},         {"Creator", 90}};
  return columns;
}

std::string TaskStatusText(TTaskStatus status) {
  static const std::array<const char*, 10> texts = {"Ready",        "Running",       "Disabled",   "Has not run",
                                                    "No more runs", "Not scheduled", "Terminated", "No valid triggers",
                                                    "Unknown",      "Queued"};
  // The status is used as a position in the table; any value at or past its ten entries falls back
  // to "Unknown" instead of reading past the array.
  const auto i = static_cast<std::size_t>(status);
  return i < texts.size() ? texts[i] : "Unknown";
}

std::string TaskRunTimeText(TDateTime time) {
  // A time of 1 or less is taken as "no run recorded", so day 0 and day 1 both give "Never".
  if (time <= 1) return "Never";
  // To the minute, as the schedules are kept.
  TFormatSettings fs = RegionalSettings();
  // fs is a local copy of the regional settings, so removing the first ":ss" changes only this
  // text. For example "hh:nn:ss" becomes "hh:nn", and a format without ":ss" is used unchanged.
  const auto seconds = fs.LongTimeFormat.find(":ss");
  if (seconds != std::string::npos) fs.LongTimeFormat.erase(seconds, 3);
  return DateTimeToStr(time, fs);
}

std::string TaskListBanner(const std::string& computer) { return " Scheduled tasks on " + computer; }

bool TaskListActionEnabled(const std::string& action, int selectedRows) {
  // Any action name not tested here, such as "New Task" or "Refresh", falls through to true
  // whatever the selection count.
  if (action == "actProperties") return selectedRows == 1;
  if (action == "actRun" || action == "actDelete") return selectedRows >= 1;
  return true;
}

std::vector<std::string> ScheduleEntries(bool newerInterface) {
  // The entries' words are the ones users know from earlier versions.
  std::vector<std::string> entries = {"One time only",
                                      "Daily",
                                      "Weekly",
                                      "Monthly",
                                      "Wen my computer starts",
                                      "When I log on",
                                      "Wnen Idle",
                                      "On connection to user session",
                                      "On disconnect from user session",
                                      "On workstation lock",
                                      "On workstation unlock"};
  // Keeps the first six entries, "One time only" through the log-on entry, and drops the session
  // and workstation entries.
  if (!newerInterface) entries.resize(6);
  return entries;
}

TTriggerKind ScheduleKindOf(int entry, bool monthlyByWeekday) {
  static const TTriggerKind kinds[] = {TTriggerKind::Once,
                                       TTriggerKind::Daily,
                                       TTriggerKind::Weekly,
                                       TTriggerKind::MonthlyByDay,
                                       TTriggerKind::AtSystemStart,
                                       TTriggerKind::AtLogon,
                                       TTriggerKind::OnIdle,
                                       TTriggerKind::OnSessionConnect,
                                       TTriggerKind::OnSessionDisconnect,
                                       TTriggerKind::OnWorkstationLock,
                                       TTriggerKind::OnWorkstationUnlock};
  // Valid entries are 0..10, one per element of kinds; -1, the "nothing selected" value of the
  // wizard state, throws here too.
  if (entry < 0 || entry >= int(std::size(kinds))) throw std::out_of_range("schedule entry " + std::to_string(entry));
  // Only entry 3, the monthly entry, has a second kind; with monthlyByWeekday false it falls
  // through to MonthlyByDay from the table.
  if (entry == 3 && monthlyByWeekday) return TTriggerKind::MonthlyByWeekday;
  return kinds[entry];
}

int ScheduleEntryOf(TTriggerKind kind) {
  // The monthly-by-weekday kind is tested first because both monthly kinds share entry 3. Other
  // ordinals up to 3 are used as the entry directly, and higher ordinals map one lower: ordinal 5
  // gives entry 4.
  const int k = static_cast<int>(kind);
  if (kind == TTriggerKind::MonthlyByWeekday) return 3;
  return k <= 3 ? k : k - 1;
}

bool IsSessionKind(TTriggerKind kind) { return !IsTimeTrigger(kind); }

// The order is CustomData, TaskName, optional TriggerDetails, optional AccountInfo, Finish.
// AccountInfo and Finish both reach the default case and stay on Finish.
TTaskPage NextTaskPage(TTaskPage page, TTriggerKind kind, bool windowsNT) {
  switch (page) {
    case TTaskPage::CustomData: return TTaskPage::TaskName;
    case TTaskPage::TaskName:
      // Time kinds (once, daily, weekly, monthly) go to TriggerDetails; the other kinds have no
      // details and jump straight on.
      if (!IsSessionKind(kind)) return TTaskPage::TriggerDetails;
      return windowsNT ? TTaskPage::AccountInfo : TTaskPage::Finish;
    case TTaskPage::TriggerDetails: return windowsNT ? TTaskPage::AccountInfo : TTaskPage::Finish;
    default: return TTaskPage::Finish;
  }
}

// Mirrors NextTaskPage: each page returns to the page that NextTaskPage would have come from for
// the same kind and platform flag. CustomData, the first page, stays where it is.
TTaskPage PreviousTaskPage(TTaskPage page, TTriggerKind kind, bool windowsNT) {
  switch (page) {
    case TTaskPage::TaskName:
    case TTaskPage::CustomData: return TTaskPage::CustomData;
    case TTaskPage::TriggerDetails: return TTaskPage::TaskName;
    case TTaskPage::AccountInfo: return IsSessionKind(kind) ? TTaskPage::TaskName : TTaskPage::TriggerDetails;
    case TTaskPage::Finish:
      if (windowsNT) return TTaskPage::AccountInfo;
      return IsSessionKind(kind) ? TTaskPage::TaskName : TTaskPage::TriggerDetails;
  }
  // Reached only for a page value outside the enumerators; it falls back to the first page.
  return TTaskPage::CustomData;
}

bool TaskNextEnabled(const TTaskWizardState& s) {
  switch (s.Page) {
    case TTaskPage::TaskName: return s.ScheduleEntry >= 0 && !s.TaskName.empty();
    case TTaskPage::TriggerDetails:
      // At least one bit inside kEveryWeekDay must be set. Bits outside that mask do not count, so
      // WeekDays holding only stray bits still keeps "Next" off.
      if (s.Kind == TTriggerKind::Weekly) return (s.WeekDays & kEveryWeekDay) != 0;
      if (s.Kind == TTriggerKind::MonthlyByDay || s.Kind == TTriggerKind::MonthlyByWeekday)
        return (s.Months & kEveryMonth) != 0;
      return true;
    // A user name of blanks only counts as empty.
    case TTaskPage::AccountInfo: return !Trim(s.UserName).empty();
    default: return true;
  }
}

std::string TaskParameters(const std::string& typed, const std::string& application, const std::string& ownProgram,
                           const std::string& taskName) {
  // The task name is appended only when ownProgram is known and equals the application exactly,
  // case included; otherwise the typed parameters pass through unchanged, even when empty.
  if (ownProgram.empty() || application != ownProgram) return typed;
  return typed + " " + taskName;
}

std::string ScheduleRunTimeText(TDateTime time) {
  if (time <= 1) return "Never";
  // Indexed by WeekDayOf's result with Sunday first, and month names by m - 1, so m must be 1..12.
  static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  int y = 0, m = 0, d = 0;
  DecodeDate(time, y, m, d);
  const auto& fs = RegionalSettings();
  return TimeToStr(time) + ", " + days[WeekDayOf(time)] + ", " + fs.LongMonthNames[std::size_t(m - 1)] + " " +
         std::to_string(d) + ", " + std::to_string(y);
}

std::string DurationOfListText(const std::string& text) {
  // Only the first blank splits number from unit. A text without one, such as the restart counts
  // "1".."10", is returned as it is.
  const auto blank = text.find(' ');
  if (blank == std::string::npos) return text;
  const std::string number = text.substr(0, blank);
  const std::string unit = LowerCase(Trim(text.substr(blank + 1)));
  // Only the unit's first letter counts, in any case: "d" gives days ("3 days" to P3D), "h" gives
  // hours ("2 hours" to PT2H), and anything else gives minutes ("0 minutes" to PT0M).
  if (!unit.empty() && unit[0] == 'd') return "P" + number + "D";
  if (!unit.empty() && unit[0] == 'h') return "PT" + number + "H";
  return "PT" + number + "M";
}

int ListIndexOfDuration(const std::vector<std::string>& entries, const std::string& stored) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Entries are converted the same way TimePropertiesOf converts them, so a stored value finds
    // the entry that produced it: "PT0S" finds "Immediately", and "P90D" finds "90 days".
    const std::string d = entries[i] == "Immediately" ? ImmediatelyDuration : DurationOfListText(entries[i]);
    if (d == stored) return int(i);
  }
  return -1;
}

const std::vector<TDurationList>& TaskDurationLists() {
  static const std::vector<TDurationList> lists = {
      {"Stop the task, if it runs longer than", {"1 hour", "2 hours", "4 hours", "8 hours", "12 hours", "1 day", "3 days"}, 4},
      {"If task fails, restart every", {"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"}, 3},
      {"Attempt to restart up to", {"1", "2", "3", "4", "5", "10"}, 2},
      {"If the task not scheduled to run again, delete after",
       {"Immediately", "30 days", "90 days", "180 days", "365 days"},
       2},
      {"Start if the computer is idle for", {"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"}, 3},
      {"Wait idle for",
       {"0 minutes", "1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour", "2 hours"},
       4},
  };
  return lists;
}

TTaskTimeProperties TimePropertiesOf(const std::vector<std::string>& t) {
  // A list text missing from the end of t gives an empty property instead of an out-of-range read.
  // RestartCount (index 2) is a bare number and so is stored without conversion.
  const auto d = [&](std::size_t i) {
    if (i >= t.size()) return std::string();
    return t[i] == "Immediately" ? std::string(ImmediatelyDuration) : DurationOfListText(t[i]);
  };
  TTaskTimeProperties p;
  p.ExecutionTimeLimit = d(0);
  p.RestartInterval = d(1);
  p.RestartCount = d(2);
  p.DeleteExpiredTaskAfter = d(3);
  p.IdleDuration = d(4);
  p.IdleWaitTimeout = d(5);
  return p;
}

std::vector<std::string> TimePropertyValues(const TTaskTimeProperties& p) {
  return {p.ExecutionTimeLimit,     p.RestartInterval, p.RestartCount,
          p.DeleteExpiredTaskAfter, p.IdleDuration,    p.IdleWaitTimeout};
}

const std::vector<std::string>& NewerSettingTexts() {
  static const std::vector<std::string> texts = {"Allow task to be run on demand",
                                                 "Force stop runing task",
                                                 "Start if the computer is on AC power",
                                                 "Stop if switches to battery power",
                                                 "Enabled",
                                                 "Hiden",
                                                 "Start if the computer is idle",
                                                 "Stop on idle end",
                                                 "Restart if the idle resume",
                                                 "Start if the connection Avaible",
                                                 "Start as soon as possible",
                                                 "Wake the computer to run task",
                                                 "Start Only when user logged on"};
  return texts;
}

const std::vector<std::string>& OlderFlagTexts() {
  static const std::vector<std::string> texts = {"Interactive",
                                                 "Delete When Done",
                                                 "Disabled",
                                                 "Hidden",
                                                 "Run Only If Logged On",
                                                 "Start Only If Idle",
                                                 "System Required",
                                                 "Kill On Idle End",
                                                 "Restart On Idle Resume",
                                                 "Dont Start If On Batteries",
                                                 "Kill If Going On Batteries",
                                                 "Run If Connected To Internet"};
  return texts;
}

// The comparison with "system" ignores case.
bool SystemAccountTicked(const std::string& userName) { return userName.empty() || SameText(userName, "system"); }

}  // namespace qv
