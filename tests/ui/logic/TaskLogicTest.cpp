// The scheduled-task windows' rules without a window: the batch dialog's
// captions, the list's texts and enabled states, the wizard's schedule list,
// page moves and "Next", the parameters a task gets, and the settings'
// durations both ways.
#include <gtest/gtest.h>

#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "platform/RegionalSettings.h"
#include "ui/logic/TaskLogic.h"

namespace qv {
namespace {

// The password contains a double quote, and no part of it may appear in the panel text. The text
// is searched for the six-asterisk mask and for the database path rather than compared whole.
TEST(TaskLogicTest, BatchDialogCaptionsAndMaskedLogon) {
  EXPECT_EQ(BatchSessionFileLabel("session"), "Session File");
  EXPECT_EQ(BatchSessionFileLabel("TASK"), "Task File");
  EXPECT_EQ(LogonPanelCaption("DBF", true), "DBF (Source DB)");
  EXPECT_EQ(LogonPanelCaption("DBF", false), "DBF (Target DB)");
  EXPECT_EQ(BatchCreatedText("/data/sales.sh"), "File /data/sales.sh Created.");
  TDBFDBLogonOption logon;
  logon.Database = "/data/dbf";
  logon.Username = "ann";
  logon.Password = "s3cret\"x";
  const std::string text = LogonPanelText(logon);
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_NE(text.find("dbf_password=\"******\""), std::string::npos) << text;
  EXPECT_NE(text.find("dbf_database=\"/data/dbf\""), std::string::npos) << text;
}

TEST(TaskLogicTest, ListTextsAndEnabledStates) {
  EXPECT_EQ(TaskStatusText(TTaskStatus::Ready), "Ready");
  EXPECT_EQ(TaskStatusText(TTaskStatus::HasNotRun), "Has not run");
  EXPECT_EQ(TaskStatusText(TTaskStatus::NoValidTriggers), "No valid triggers");
  EXPECT_EQ(TaskStatusText(TTaskStatus::Queued), "Queued");
  // Not after day 1 of the date origin: never.
  EXPECT_EQ(TaskRunTimeText(0), "Never");
  EXPECT_EQ(TaskRunTimeText(1), "Never");
  // EncodeDateTime builds the stored value. The list shows month/day/year and a 12-hour clock,
  // with no seconds and no leading zero on the hour.
  EXPECT_EQ(TaskRunTimeText(EncodeDateTime(2026, 12, 14, 9, 30, 0, 0)), "12/14/2026 9:30 AM");
  // The banner begins with a blank before the word Scheduled.
  EXPECT_EQ(TaskListBanner("box"), " Scheduled tasks on box");
  // There are six columns. Index 2 is the next run time, so reordering the column table moves it.
  EXPECT_EQ(TaskListColumns().size(), 6u);
  EXPECT_EQ(TaskListColumns()[2].Caption, std::string("Next Run Time"));
  // Each row gives an action, a count of selected rows and whether the action is enabled.
  // Properties needs exactly one row, and Run and Delete need at least one. New Task and Refresh
  // are enabled in the cases shown.
  struct Case {
    const char* action;
    int selected;
    bool enabled;
  };
  for (const Case& c : {Case{"actProperties", 0, false}, Case{"actProperties", 1, true}, Case{"actProperties", 2, false},
                        Case{"actRun", 0, false}, Case{"actRun", 3, true}, Case{"actDelete", 0, false},
                        Case{"actDelete", 2, true}, Case{"actNewTask", 0, true}, Case{"actRefresh", 5, true}})
    EXPECT_EQ(TaskListActionEnabled(c.action, c.selected), c.enabled) << c.action << " " << c.selected;
}

TEST(TaskLogicTest, ScheduleEntriesAndKinds) {
  // With the flag set the list has 11 entries, and without it 6; the short list ends with the
  // logon entry.
  EXPECT_EQ(ScheduleEntries(true).size(), 11u);
  EXPECT_EQ(ScheduleEntries(false).size(), 6u);
  EXPECT_EQ(ScheduleEntries(false).back(), "When I log on");
  // Entry 3 is monthly, and the second argument picks by-weekday over by-day for it. Entries past
  // 10 throw std::out_of_range.
  EXPECT_EQ(ScheduleKindOf(0, false), TTriggerKind::Once);
  EXPECT_EQ(ScheduleKindOf(3, false), TTriggerKind::MonthlyByDay);
  EXPECT_EQ(ScheduleKindOf(3, true), TTriggerKind::MonthlyByWeekday);
  EXPECT_EQ(ScheduleKindOf(4, false), TTriggerKind::AtSystemStart);
  EXPECT_EQ(ScheduleKindOf(5, false), TTriggerKind::AtLogon);
  EXPECT_EQ(ScheduleKindOf(10, false), TTriggerKind::OnWorkstationUnlock);
  EXPECT_THROW(ScheduleKindOf(11, false), std::out_of_range);
  // Entry to kind and back is an identity for all 11 entries with the flag off. MonthlyByWeekday
  // also maps back to entry 3, so the two monthly kinds share one entry.
  for (int e = 0; e < 11; ++e) EXPECT_EQ(ScheduleEntryOf(ScheduleKindOf(e, false)), e);
  EXPECT_EQ(ScheduleEntryOf(TTriggerKind::MonthlyByWeekday), 3);
}

TEST(TaskLogicTest, PageMovesSkipDetailsForEventKinds) {
  using P = TTaskPage;
  // Timed kinds such as Daily pass through every page in order: TaskName, TriggerDetails,
  // AccountInfo, Finish.
  EXPECT_EQ(NextTaskPage(P::TaskName, TTriggerKind::Daily), P::TriggerDetails);
  EXPECT_EQ(NextTaskPage(P::TriggerDetails, TTriggerKind::Daily), P::AccountInfo);
  EXPECT_EQ(NextTaskPage(P::AccountInfo, TTriggerKind::Daily), P::Finish);
  // "When I log on": straight to the account, and back from there to the name.
  EXPECT_EQ(NextTaskPage(P::TaskName, TTriggerKind::AtLogon), P::AccountInfo);
  EXPECT_EQ(PreviousTaskPage(P::AccountInfo, TTriggerKind::AtLogon), P::TaskName);
  // Timed kinds step back one page at a time.
  EXPECT_EQ(PreviousTaskPage(P::AccountInfo, TTriggerKind::Weekly), P::TriggerDetails);
  EXPECT_EQ(PreviousTaskPage(P::Finish, TTriggerKind::Weekly), P::AccountInfo);
  EXPECT_EQ(PreviousTaskPage(P::TriggerDetails, TTriggerKind::Weekly), P::TaskName);
  // Without the account page (the older platform), two pages back.
  EXPECT_EQ(NextTaskPage(P::TriggerDetails, TTriggerKind::Daily, false), P::Finish);
  EXPECT_EQ(PreviousTaskPage(P::Finish, TTriggerKind::Daily, false), P::TriggerDetails);
  EXPECT_EQ(PreviousTaskPage(P::Finish, TTriggerKind::AtLogon, false), P::TaskName);
}

TEST(TaskLogicTest, NextEnabledPerPage) {
  TTaskWizardState s;
  // A default-constructed state already allows Next.
  EXPECT_TRUE(TaskNextEnabled(s));
  // On the name page Next needs both a non-empty name and a chosen schedule entry, where -1 means
  // none is chosen.
  s.Page = TTaskPage::TaskName;
  s.ScheduleEntry = 1;
  EXPECT_FALSE(TaskNextEnabled(s)) << "no name";
  s.TaskName = "Daily sales";
  EXPECT_TRUE(TaskNextEnabled(s));
  s.ScheduleEntry = -1;
  EXPECT_FALSE(TaskNextEnabled(s)) << "no schedule";
  // On the details page Weekly needs at least one weekday and MonthlyByWeekday needs at least one
  // month bit. Daily needs neither, even with Months cleared.
  s.Page = TTaskPage::TriggerDetails;
  s.Kind = TTriggerKind::Weekly;
  EXPECT_FALSE(TaskNextEnabled(s));
  s.WeekDays = kMonday;
  EXPECT_TRUE(TaskNextEnabled(s));
  s.Kind = TTriggerKind::MonthlyByWeekday;
  EXPECT_FALSE(TaskNextEnabled(s)) << "no month";
  s.Months = MonthBit(12);
  EXPECT_TRUE(TaskNextEnabled(s));
  s.Kind = TTriggerKind::Daily;
  s.Months = 0;
  EXPECT_TRUE(TaskNextEnabled(s));
  s.Page = TTaskPage::AccountInfo;
  // A user name of only blanks counts as missing.
  s.UserName = "  ";
  EXPECT_FALSE(TaskNextEnabled(s));
  s.UserName = "ann";
  EXPECT_TRUE(TaskNextEnabled(s));
}

TEST(TaskLogicTest, ParametersGetTheTaskNameOnlyForTheProgramItself) {
  // The task name is appended after a blank only when the program to run is the same path as this
  // program. Any other program gets the parameters unchanged, and empty stays empty.
  EXPECT_EQ(TaskParameters("-x", "/opt/q/quorvane", "/opt/q/quorvane", "Night"), "-x Night");
  EXPECT_EQ(TaskParameters("-x", "/data/sales.sh", "/opt/q/quorvane", "Night"), "-x");
  EXPECT_EQ(TaskParameters("", "/data/sales.sh", "", "Night"), "");
}

TEST(TaskLogicTest, RunTimeOfTheScheduleTab) {
  EXPECT_EQ(ScheduleRunTimeText(0), "Never");
  // The schedule tab shows seconds, the weekday and the month name, unlike the list's short form;
  // 0 still reads as Never.
  EXPECT_EQ(ScheduleRunTimeText(EncodeDateTime(2026, 12, 14, 21, 5, 0, 0)), "9:05:00 PM, Monday, December 14, 2026");
}

TEST(TaskLogicTest, DurationsBothWays) {
  // List texts become ISO 8601 durations: hours and minutes go after T, days do not. A plain
  // number such as a restart count passes through as it is, and empty stays empty.
  EXPECT_EQ(DurationOfListText("12 hours"), "PT12H");
  EXPECT_EQ(DurationOfListText("90 days"), "P90D");
  EXPECT_EQ(DurationOfListText("15 minutes"), "PT15M");
  EXPECT_EQ(DurationOfListText("1 day"), "P1D");
  EXPECT_EQ(DurationOfListText("3"), "3");
  EXPECT_EQ(DurationOfListText(""), "");
  // Every entry of every list reads back as itself, and the presets are the documented ones.
  for (const auto& list : TaskDurationLists()) {
    for (std::size_t i = 0; i < list.Entries.size(); ++i) {
      // Immediately has no number to convert, so it is stored as ImmediatelyDuration. Every other
      // entry is converted, and ListIndexOfDuration must find it back at its own position.
      const std::string stored = list.Entries[i] == "Immediately" ? ImmediatelyDuration : DurationOfListText(list.Entries[i]);
      EXPECT_EQ(ListIndexOfDuration(list.Entries, stored), int(i)) << list.Caption << " " << list.Entries[i];
    }
  }
  // There are six lists, and Preset is each list's default index. A duration that is in no list
  // gives -1.
  const auto& lists = TaskDurationLists();
  ASSERT_EQ(lists.size(), 6u);
  EXPECT_EQ(lists[0].Entries[std::size_t(lists[0].Preset)], "12 hours");
  EXPECT_EQ(lists[3].Entries[std::size_t(lists[3].Preset)], "90 days");
  EXPECT_EQ(lists[4].Entries[std::size_t(lists[4].Preset)], "15 minutes");
  EXPECT_EQ(ListIndexOfDuration(lists[0].Entries, "PT7M"), -1);
  // The six inputs map in order to ExecutionTimeLimit, RestartInterval, RestartCount,
  // DeleteExpiredTaskAfter, IdleDuration and IdleWaitTimeout. Immediately becomes PT0S and 0
  // minutes becomes PT0M, and TimePropertyValues returns them in the same order.
  const TTaskTimeProperties p = TimePropertiesOf({"12 hours", "15 minutes", "3", "Immediately", "1 hour", "0 minutes"});
  EXPECT_EQ(p.ExecutionTimeLimit, "PT12H");
  EXPECT_EQ(p.RestartInterval, "PT15M");
  EXPECT_EQ(p.RestartCount, "3");
  EXPECT_EQ(p.DeleteExpiredTaskAfter, "PT0S");
  EXPECT_EQ(p.IdleDuration, "PT1H");
  EXPECT_EQ(p.IdleWaitTimeout, "PT0M");
  EXPECT_EQ(TimePropertyValues(p), (std::vector<std::string>{"PT12H", "PT15M", "3", "PT0S", "PT1H", "PT0M"}));
}

TEST(TaskLogicTest, SettingListsAndSystemAccount) {
  // There are thirteen newer setting texts and twelve older flag texts; the indexed checks pin the
  // order of each list.
  EXPECT_EQ(NewerSettingTexts().size(), 13u);
  EXPECT_EQ(NewerSettingTexts()[4], "Enabled");
  EXPECT_EQ(OlderFlagTexts().size(), 12u);
  EXPECT_EQ(OlderFlagTexts()[5], "Start Only If Idle");
  // An empty account name counts as the system account, just as SYSTEM does.
  EXPECT_TRUE(SystemAccountTicked(""));
  EXPECT_TRUE(SystemAccountTicked("SYSTEM"));
  EXPECT_FALSE(SystemAccountTicked("ann"));
}

}  // namespace
}  // namespace qv
