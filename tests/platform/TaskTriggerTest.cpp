/*
 * Checks scheduled-task triggers: the next start after a given moment, the text describing a
 * trigger, and the details MakeTrigger derives from one moment. NextRunTime returns 0 for no
 * start, which Text prints as never. Regional settings are global, so the description test resets
 * them before and after changing them.
 */
#include <gtest/gtest.h>

#include "TaskTestUtil.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"
#include "platform/TaskTrigger.h"

namespace {

using qv::TTaskTrigger;
using qv::TTriggerKind;
using qvtest::At;
using qvtest::Trigger;

// 0 means no coming start.
std::string Text(qv::TDateTime v) { return v == 0 ? "never" : qv::FormatIsoDateTime(v); }

// 2026-12-14 is a Monday.
TEST(TaskTrigger, NextRunTimeOverATableOfCases) {
  const qv::TDateTime monday10 = At(2026, 12, 14, 10, 0);
  struct Case {
    const char* what;
    TTaskTrigger trigger;
    // A start must lie strictly after this moment: a once trigger at 10:00 gives never from 10:00,
    // while one at 10:01 is still found from 10:00:59.
    qv::TDateTime after;
    const char* expected;
  };
  // Every 3 days from a Thursday runs Thursday, Sunday and Wednesday, so from Monday the next run
  // is Wednesday 09:00. Every 2 weeks on Monday, begun today at 09:00, has missed today and skips
  // next week, landing 14 days on. Begun on a Wednesday with Friday chosen, that first week's
  // Friday counts. Month masks put January at 1 and December at 2048, so 2 | 8 picks February and
  // April, neither with a 31st, and the 29th of February waits for the next leap year.
  const Case cases[] = {
      {"one time, already past", Trigger(TTriggerKind::Once, At(2026, 12, 14, 9, 0)), monday10, "never"},
      {"one time, later today", Trigger(TTriggerKind::Once, At(2026, 12, 14, 11, 0)), monday10,
       "2026-12-14 11:00:00"},
      {"one time, exactly now is not later", Trigger(TTriggerKind::Once, At(2026, 12, 14, 10, 0)), monday10, "never"},
      {"one time, seconds of now count as that minute", Trigger(TTriggerKind::Once, At(2026, 12, 14, 10, 1)),
       qv::EncodeDateTime(2026, 12, 14, 10, 0, 59, 0), "2026-12-14 10:01:00"},
      {"daily, today's start passed", Trigger(TTriggerKind::Daily, At(2026, 12, 14, 9, 0)), monday10,
       "2026-12-15 09:00:00"},
      {"daily, today's start to come", Trigger(TTriggerKind::Daily, At(2026, 12, 1, 10, 30)), monday10,
       "2026-12-14 10:30:00"},
      {"every 3 days from Thursday", Trigger(TTriggerKind::Daily, At(2026, 12, 10, 9, 0), 3), monday10,
       "2026-12-16 09:00:00"},
      {"daily, begins next year", Trigger(TTriggerKind::Daily, At(2027, 1, 1, 9, 0)), monday10,
       "2027-01-01 09:00:00"},
      {"weekly on Monday and Wednesday", Trigger(TTriggerKind::Weekly, At(2026, 12, 14, 9, 0), 1, qv::kMonday | qv::kWednesday),
       monday10, "2026-12-16 09:00:00"},
      {"every 2 weeks on Monday: the week after is skipped",
       Trigger(TTriggerKind::Weekly, At(2026, 12, 14, 9, 0), 2, qv::kMonday), monday10, "2026-12-28 09:00:00"},
      {"every 2 weeks begun on a Wednesday: Friday of that first week",
       Trigger(TTriggerKind::Weekly, At(2026, 12, 16, 9, 0), 2, qv::kFriday), monday10, "2026-12-18 09:00:00"},
      {"monthly on the 31st", Trigger(TTriggerKind::MonthlyByDay, At(2026, 12, 14, 9, 0), 1, 0, qv::DayBit(31), qv::kEveryMonth),
       monday10, "2026-12-31 09:00:00"},
      {"the 31st of February and April never comes",
       Trigger(TTriggerKind::MonthlyByDay, At(2026, 12, 14, 9, 0), 1, 0, qv::DayBit(31), 2 | 8), monday10, "never"},
      {"the 29th of February waits for a leap year",
       Trigger(TTriggerKind::MonthlyByDay, At(2026, 12, 14, 9, 0), 1, 0, qv::DayBit(29), 2), monday10,
       "2028-02-29 09:00:00"},
      {"first Monday of every month",
       Trigger(TTriggerKind::MonthlyByWeekday, At(2026, 12, 14, 9, 0), 1, qv::kMonday, 0, qv::kEveryMonth, 1), monday10,
       "2027-01-04 09:00:00"},
      {"second Monday: today's has passed, January's is the 11th",
       Trigger(TTriggerKind::MonthlyByWeekday, At(2026, 12, 1, 9, 0), 1, qv::kMonday, 0, qv::kEveryMonth, 2), monday10,
       "2027-01-11 09:00:00"},
      {"fourth Monday of December is its last",
       Trigger(TTriggerKind::MonthlyByWeekday, At(2026, 12, 1, 9, 0), 1, qv::kMonday, 0, 2048, 4), monday10,
       "2026-12-28 09:00:00"},
      {"last Friday of January",
       Trigger(TTriggerKind::MonthlyByWeekday, At(2026, 12, 14, 9, 0), 1, qv::kFriday, 0, 1, qv::kLastWeek), monday10,
       "2027-01-29 09:00:00"},
      {"at system start has no time", Trigger(TTriggerKind::AtSystemStart, At(2026, 12, 14, 9, 0)), monday10, "never"},
      {"at log on has no time", Trigger(TTriggerKind::AtLogon, At(2026, 12, 14, 9, 0)), monday10, "never"},
  };
  // Each case is checked on its own; what names the failing case.
  for (const auto& c : cases) EXPECT_EQ(Text(qv::NextRunTime(c.trigger, c.after)), c.expected) << c.what;

  // Several triggers: the earliest start of any.
  EXPECT_EQ(Text(qv::NextRunTime({cases[0].trigger, cases[7].trigger, cases[8].trigger}, monday10)),
            "2026-12-16 09:00:00");
  // Above, case 0's never does not beat the other starts; an empty list has no start and gives 0.
  EXPECT_EQ(qv::NextRunTime(std::vector<TTaskTrigger>{}, monday10), 0);
}

TEST(TaskTrigger, DescriptionTexts) {
  // Starts from the default settings, whose short date puts the month first, as the texts below
  // show.
  qv::ResetRegionalSettings();
  const qv::TDateTime begin = At(2026, 12, 14, 9, 5);
  TTaskTrigger logon = Trigger(TTriggerKind::AtLogon, begin);
  TTaskTrigger remote = Trigger(TTriggerKind::OnSessionConnect, begin);
  remote.UserName = "alice";
  remote.Connection = qv::TSessionConnection::Remote;
  // Interval 1 reads as every day or every week, larger ones as every n; weekdays and months print
  // as short names in mask order; event triggers carry no time or start date.
  const std::pair<TTaskTrigger, const char*> cases[] = {
      {Trigger(TTriggerKind::Once, begin), "At 09:05 on 12/14/2026"},
      {Trigger(TTriggerKind::Daily, begin), "At 09:05 every day, starting 12/14/2026"},
      {Trigger(TTriggerKind::Daily, begin, 3), "At 09:05 every 3 days, starting 12/14/2026"},
      {Trigger(TTriggerKind::Weekly, begin, 1, qv::kMonday | qv::kWednesday),
       "At 09:05 every Mon, Wed of every week, starting 12/14/2026"},
      {Trigger(TTriggerKind::Weekly, begin, 2, qv::kSunday | qv::kSaturday),
       "At 09:05 every Sun, Sat of every 2 weeks, starting 12/14/2026"},
      {Trigger(TTriggerKind::MonthlyByDay, begin, 1, 0, qv::DayBit(1) | qv::DayBit(15), 1 | 64),
       "At 09:05 on day 1, 15 of Jan, Jul, starting 12/14/2026"},
      {Trigger(TTriggerKind::MonthlyByDay, begin, 1, 0, qv::DayBit(31), qv::kEveryMonth),
       "At 09:05 on day 31 of every month, starting 12/14/2026"},
      {Trigger(TTriggerKind::MonthlyByWeekday, begin, 1, qv::kFriday, 0, qv::kEveryMonth, qv::kLastWeek),
       "At 09:05 on the last Fri of every month, starting 12/14/2026"},
      {Trigger(TTriggerKind::MonthlyByWeekday, begin, 1, qv::kMonday | qv::kTuesday, 0, 2048, 2),
       "At 09:05 on the second Mon, Tue of Dec, starting 12/14/2026"},
      {Trigger(TTriggerKind::AtSystemStart, begin), "At system startup"},
      {logon, "At log on of any user"},
      {remote, "On remote connection to the session of alice"},
      {Trigger(TTriggerKind::OnIdle, begin), "When the computer is idle"},
      {Trigger(TTriggerKind::OnWorkstationUnlock, begin), "On workstation unlock of any user"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::TriggerText(c.first), c.second);
  // Several texts are joined with a semicolon and space; an empty list gives an empty text.
  EXPECT_EQ(qv::TriggersText({cases[0].first, cases[9].first}), "At 09:05 on 12/14/2026; At system startup");
  EXPECT_EQ(qv::TriggersText({}), "");

  // The date follows the regional short date format.
  qv::TFormatSettings german;
  german.ShortDateFormat = "dd/MM/yyyy";
  // The slash in the format is printed as DateSeparator, so day and month come out zero-padded and
  // joined by dots.
  german.DateSeparator = '.';
  qv::SetRegionalSettings(german);
  EXPECT_EQ(qv::TriggerText(Trigger(TTriggerKind::Once, At(2027, 3, 5, 17, 45))), "At 17:45 on 05.03.2027");
  qv::ResetRegionalSettings();
}

// MakeTrigger takes every detail from one moment, so each timed kind must fire at that moment's
// minute on its own day.
TEST(TaskTrigger, MakeTriggerFiresOnItsOwnDay) {
  // 2027-01-29 is the last Friday of January; seconds are dropped.
  const qv::TDateTime when = qv::EncodeDateTime(2027, 1, 29, 7, 30, 42, 0);
  const TTriggerKind kinds[] = {TTriggerKind::Once, TTriggerKind::Daily, TTriggerKind::Weekly,
                                TTriggerKind::MonthlyByDay, TTriggerKind::MonthlyByWeekday};
  for (auto kind : kinds) {
    const TTaskTrigger t = qv::MakeTrigger(kind, when);
    // Searched from 07:00, the dropped seconds leave 07:30 as the start.
    EXPECT_EQ(Text(qv::NextRunTime(t, At(2027, 1, 29, 7, 0))), "2027-01-29 07:30:00") << static_cast<int>(kind);
  }
  const TTaskTrigger t = qv::MakeTrigger(TTriggerKind::MonthlyByWeekday, when);
  EXPECT_EQ(t.WeekDays, qv::kFriday);
  // The 29th is the last Friday because a week later would pass the month's 31 days.
  EXPECT_EQ(t.WeekNumber, qv::kLastWeek);
  EXPECT_EQ(t.Days, qv::DayBit(29));
  EXPECT_EQ(t.Months, qv::kEveryMonth);
  // The 11th falls in days 8 to 14, the second week.
  EXPECT_EQ(qv::MakeTrigger(TTriggerKind::MonthlyByWeekday, At(2027, 1, 11)).WeekNumber, 2);
}

}  // namespace
