#pragma once
// When a scheduled task starts: its triggers, the text that describes them
// and the next start they give. Plain values, the same for every scheduler.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace qv {

// In the order of the new-task wizard's schedule list; the monthly entry gives
// MonthlyByDay or MonthlyByWeekday.
enum class TTriggerKind {
  Once,
  Daily,
  Weekly,
  MonthlyByDay,
  MonthlyByWeekday,
  AtSystemStart,
  AtLogon,
  OnIdle,
  OnSessionConnect,
  OnSessionDisconnect,
  OnWorkstationLock,
  OnWorkstationUnlock,
};

enum class TSessionConnection { Local, Remote };

// Bits of TTaskTrigger::WeekDays, Sunday first.
enum : std::uint32_t {
  kSunday = 1,
  kMonday = 2,
  kTuesday = 4,
  kWednesday = 8,
  kThursday = 16,
  kFriday = 32,
  kSaturday = 64,
  kEveryWeekDay = 127,
};
// Bits of TTaskTrigger::Months: January 1, February 2, ..., December 2048.
constexpr std::uint32_t kEveryMonth = 0xFFF;
// The bit of a day of the month (1..31) in TTaskTrigger::Days.
constexpr std::uint32_t DayBit(int day) { return 1u << (day - 1); }
// TTaskTrigger::WeekNumber of the last such weekday of a month.
constexpr int kLastWeek = 5;

struct TTaskTrigger {
  TTriggerKind Kind = TTriggerKind::Once;
  // The first day the trigger may fire (the time of day is ignored); for a
  // one-time trigger the day it fires.
  TDateTime BeginDate = 0;
  // Time of day as a day fraction; schedulers keep whole minutes.
  TDateTime StartTime = 0;
  int Interval = 1;            // Daily: every n days; Weekly: every n weeks
  std::uint32_t WeekDays = 0;  // Weekly, MonthlyByWeekday
  std::uint32_t Days = 0;      // MonthlyByDay: DayBit(d)
  std::uint32_t Months = 0;    // MonthlyByDay, MonthlyByWeekday
  int WeekNumber = 1;          // MonthlyByWeekday: 1..4, kLastWeek
  // Logon, session and workstation triggers: empty is any user.
  std::string UserName;
  TSessionConnection Connection = TSessionConnection::Local;

  // Equal to the day and the minute.
  bool operator==(const TTaskTrigger& other) const;
  bool operator!=(const TTaskTrigger& other) const { return !(*this == other); }
};

// A trigger of the kind, beginning on date at the time of day (both taken
// from dateTime), with the details set to fire on that day: Weekly on its
// weekday, monthly on its day or on its weekday of its week, in every month.
TTaskTrigger MakeTrigger(TTriggerKind kind, TDateTime dateTime);

// True for the kinds that start at a time of a day (Once to MonthlyByWeekday).
bool IsTimeTrigger(TTriggerKind kind);

// The text that describes a trigger, e.g. "At 09:00 every day, starting
// 12/14/2026" (dates in the regional short date format, 24-hour times).
std::string TriggerText(const TTaskTrigger& trigger);
// Several triggers joined by "; "; none gives an empty text.
std::string TriggersText(const std::vector<TTaskTrigger>& triggers);

// The first start later than after (local time), or 0 when the trigger gives
// none: a past one-time trigger, an event trigger, or details that never
// match a day (31 February).
TDateTime NextRunTime(const TTaskTrigger& trigger, TDateTime after);
// The earliest of the triggers' next starts, 0 when none has one.
TDateTime NextRunTime(const std::vector<TTaskTrigger>& triggers, TDateTime after);

// True when a time trigger fires on day (its day number, no fraction).
bool FiresOnDay(const TTaskTrigger& trigger, long long day);
// The minute of the day of a time (0..1439), seconds dropped.
int MinuteOfDay(TDateTime time);
// The day of the week of a date, 0 Sunday .. 6 Saturday.
int WeekDayOf(TDateTime date);

// The local time now.
TDateTime NowDateTime();
// A time in seconds since 1970 as local time.
TDateTime UnixTimeToDateTime(long long seconds);

}  // namespace qv
