/*
 * Turns task triggers into descriptions and next start times, working on whole day numbers counted
 * from the date-time epoch. TriggerText assembles its text from time, date, weekday, day and month
 * formatters, with dates following the regional short date pattern. NextRunTime walks day by day
 * from the later of the given time and the begin date. It asks FiresOnDay about each day and takes
 * the first start minute strictly after the given one.
 */
#include "platform/TaskTrigger.h"

#include <cmath>
#include <ctime>

#include "platform/RegionalSettings.h"

namespace qv {
namespace {

// Long enough for every pattern of days to come round again (leap days of
// century years included).
constexpr long long kSearchDays = 366LL * 8 + 7;

// Indexed both by weekday number 0..6 and by bit position in WeekDays, which share the
// Sunday-first order.
const char* const kWeekDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kWeekNumberNames[5] = {"first", "second", "third", "fourth", "last"};

// floor rather than truncation keeps times before day 0 on the right day: -0.25 gives day -1.
long long DayOf(TDateTime value) { return static_cast<long long>(std::floor(value)); }

// 1899-12-30, day 0, was a Saturday.
int WeekDayOfDay(long long day) { return static_cast<int>(((day % 7) + 7 + 6) % 7); }

// Division rounded down for a positive b: FloorDiv(-1, 7) gives -1 where -1 / 7 gives 0.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::string TwoDigits(int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); }

std::string TimeText(TDateTime time) {
  const int m = MinuteOfDay(time);
  return TwoDigits(m / 60) + ":" + TwoDigits(m % 60);
}

// The regional short date pattern's d, dd, M, MM, yy and yyyy; "/" is the
// date separator, anything else is copied.
std::string DateText(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(std::floor(date), y, m, d);
  const TFormatSettings& fs = RegionalSettings();
  const std::string& pattern = fs.ShortDateFormat;
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    std::size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    // Letters match in either case, so "mm" means the month here, not minutes.
    if (c == 'd' || c == 'D') {
      out += n >= 2 ? TwoDigits(d) : std::to_string(d);
    } else if (c == 'M' || c == 'm') {
      out += n >= 2 ? TwoDigits(m) : std::to_string(m);
    } else if (c == 'y' || c == 'Y') {
      std::string year = std::to_string(y);
      // One or two letters give the year's last two digits (2026 gives "26"); three or more give
      // the full year.
      if (n <= 2) year = TwoDigits(y % 100);
      out += year;
    } else if (c == '/') {
      // Each "/" in the run becomes the regional separator, so "dd/MM/yyyy" with '.' gives
      // "14.12.2026".
      out += std::string(n, fs.DateSeparator);
    } else {
      out += pattern.substr(i, n);
    }
    i += n;
  }
  return out;
}

// names[i] labels bit i; set bits are joined with ", " from low to high, and no set bit gives an
// empty text.
std::string BitNames(std::uint32_t bits, int count, const std::string* names) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (!(bits & (1u << i))) continue;
    if (!out.empty()) out += ", ";
    out += names[i];
  }
  return out;
}

std::string WeekDaysText(std::uint32_t bits) {
  std::string names[7];
  for (int i = 0; i < 7; ++i) names[i] = kWeekDayNames[i];
  return BitNames(bits, 7, names);
}

std::string MonthsText(std::uint32_t bits) {
  if ((bits & kEveryMonth) == kEveryMonth) return "every month";
  const auto& names = RegionalSettings().ShortMonthNames;
  return BitNames(bits, 12, names.data());
}

std::string DaysText(std::uint32_t bits) {
  std::string out;
  for (int d = 1; d <= 31; ++d) {
    if (!(bits & DayBit(d))) continue;
    if (!out.empty()) out += ", ";
    out += std::to_string(d);
  }
  return out;
}

std::string OfUser(const std::string& user) { return user.empty() ? "any user" : user; }

}  // namespace

// BeginDate and StartTime compare by day and by minute only, so triggers a few seconds apart are
// equal.
bool TTaskTrigger::operator==(const TTaskTrigger& o) const {
  // Schedulers keep the day and the minute.
  return Kind == o.Kind && DayOf(BeginDate) == DayOf(o.BeginDate) && MinuteOfDay(StartTime) == MinuteOfDay(o.StartTime) &&
         Interval == o.Interval &&
         WeekDays == o.WeekDays && Days == o.Days && Months == o.Months && WeekNumber == o.WeekNumber &&
         UserName == o.UserName && Connection == o.Connection;
}

TTaskTrigger MakeTrigger(TTriggerKind kind, TDateTime dateTime) {
  TTaskTrigger t;
  t.Kind = kind;
  t.BeginDate = std::floor(dateTime);
  t.StartTime = static_cast<double>(MinuteOfDay(dateTime)) / 1440.0;
  const long long day = DayOf(dateTime);
  int y = 0, m = 0, d = 0;
  DecodeDate(t.BeginDate, y, m, d);
  t.WeekDays = 1u << WeekDayOfDay(day);
  t.Days = DayBit(d);
  t.Months = kEveryMonth;
  // A day with fewer than seven days after it in its month gets kLastWeek even when it is also the
  // fourth: the 25th of a 31-day month gives 5, the 22nd gives (22 - 1) / 7 + 1 = 4.
  t.WeekNumber = d + 7 > DaysInMonth(y, m) ? kLastWeek : (d - 1) / 7 + 1;
  return t;
}

int MinuteOfDay(TDateTime time) {
  const double fraction = time - std::floor(time);
  // The fraction is rounded to whole seconds before dividing, so floating-point noise cannot lose
  // a minute; 0.5 gives 43200 seconds, minute 720.
  const long long minutes = std::llround(fraction * 86400.0) / 60;
  // A fraction rounding to 86400 seconds would give 1440; holding it at 1439 keeps the minute
  // inside the day.
  return minutes >= 1440 ? 1439 : static_cast<int>(minutes);
}

int WeekDayOf(TDateTime date) { return WeekDayOfDay(DayOf(date)); }

bool IsTimeTrigger(TTriggerKind kind) {
  switch (kind) {
    case TTriggerKind::Once:
    case TTriggerKind::Daily:
    case TTriggerKind::Weekly:
    case TTriggerKind::MonthlyByDay:
    case TTriggerKind::MonthlyByWeekday:
      return true;
    default:
      return false;
  }
}

std::string TriggerText(const TTaskTrigger& t) {
  const std::string at = "At " + TimeText(t.StartTime);
  const std::string starting = ", starting " + DateText(t.BeginDate);
  const std::string each = t.Interval > 1 ? std::to_string(t.Interval) + " " : "";
  switch (t.Kind) {
    case TTriggerKind::Once:
      return at + " on " + DateText(t.BeginDate);
    case TTriggerKind::Daily:
      return at + " every " + (t.Interval > 1 ? each + "days" : "day") + starting;
    case TTriggerKind::Weekly:
      return at + " every " + WeekDaysText(t.WeekDays) + " of every " + (t.Interval > 1 ? each + "weeks" : "week") +
             starting;
    case TTriggerKind::MonthlyByDay:
      return at + " on day " + DaysText(t.Days) + " of " + MonthsText(t.Months) + starting;
    case TTriggerKind::MonthlyByWeekday: {
      // WeekNumber is clamped to 1..kLastWeek so no value can index past kWeekNumberNames.
      const int w = t.WeekNumber < 1 ? 1 : t.WeekNumber > kLastWeek ? kLastWeek : t.WeekNumber;
      return at + " on the " + kWeekNumberNames[w - 1] + " " + WeekDaysText(t.WeekDays) + " of " +
             MonthsText(t.Months) + starting;
    }
    case TTriggerKind::AtSystemStart:
      return "At system startup";
    case TTriggerKind::AtLogon:
      return "At log on of " + OfUser(t.UserName);
    case TTriggerKind::OnIdle:
      return "When the computer is idle";
    case TTriggerKind::OnSessionConnect:
      return std::string("On ") + (t.Connection == TSessionConnection::Remote ? "remote" : "local") +
             " connection to the session of " + OfUser(t.UserName);
    case TTriggerKind::OnSessionDisconnect:
      return std::string("On ") + (t.Connection == TSessionConnection::Remote ? "remote" : "local") +
             " disconnect from the session of " + OfUser(t.UserName);
    case TTriggerKind::OnWorkstationLock:
      return "On workstation lock of " + OfUser(t.UserName);
    case TTriggerKind::OnWorkstationUnlock:
      return "On workstation unlock of " + OfUser(t.UserName);
  }
  return "";
}

std::string TriggersText(const std::vector<TTaskTrigger>& triggers) {
  std::string out;
  for (const auto& t : triggers) {
    if (!out.empty()) out += "; ";
    out += TriggerText(t);
  }
  return out;
}

bool FiresOnDay(const TTaskTrigger& t, long long day) {
  const long long begin = DayOf(t.BeginDate);
  if (day < begin) return false;
  const int interval = t.Interval < 1 ? 1 : t.Interval;
  int y = 0, m = 0, d = 0;
  switch (t.Kind) {
    case TTriggerKind::Once:
      return day == begin;
    case TTriggerKind::Daily:
      return (day - begin) % interval == 0;
    case TTriggerKind::Weekly: {
      if (!(t.WeekDays & (1u << WeekDayOfDay(day)))) return false;
      // Weeks count from the Sunday that starts the week of the begin date.
      const long long firstSunday = begin - WeekDayOfDay(begin);
      // day is never before begin, so the week index is non-negative. For example, a begin on
      // Wednesday day 4 makes day 1 the first Sunday. With Interval 2, Sunday day 8 (week 1) is
      // skipped and day 15 (week 2) fires.
      return FloorDiv(day - firstSunday, 7) % interval == 0;
    }
    case TTriggerKind::MonthlyByDay:
      DecodeDate(static_cast<double>(day), y, m, d);
      // Months bit m-1 and Days bit d-1 must both be set; a day the month lacks, such as 31 in
      // April, never matches.
      return (t.Months & (1u << (m - 1))) && (t.Days & DayBit(d));
    case TTriggerKind::MonthlyByWeekday: {
      DecodeDate(static_cast<double>(day), y, m, d);
      if (!(t.Months & (1u << (m - 1))) || !(t.WeekDays & (1u << WeekDayOfDay(day)))) return false;
      // The last weekday of a month is the one with no same weekday seven days later.
      if (t.WeekNumber >= kLastWeek) return d + 7 > DaysInMonth(y, m);
      return (d - 1) / 7 + 1 == t.WeekNumber;
    }
    default:
      return false;
  }
}

TDateTime NextRunTime(const TTaskTrigger& t, TDateTime after) {
  if (!IsTimeTrigger(t.Kind)) return 0;
  // after and every start are counted in whole minutes since day 0; after is rounded to seconds
  // and then floored, so 09:00:30 is minute 540 of its day.
  const long long afterMinute = FloorDiv(std::llround(after * 86400.0), 60);
  const long long minute = MinuteOfDay(t.StartTime);
  long long day = DayOf(after);
  const long long begin = DayOf(t.BeginDate);
  if (day < begin) day = begin;
  // A one-time trigger is checked on its begin day only; when after lies past that day, day
  // already exceeds last and the loop never runs.
  const long long last = t.Kind == TTriggerKind::Once ? begin : day + kSearchDays;
  for (; day <= last; ++day) {
    if (!FiresOnDay(t, day)) continue;
    const long long start = day * 1440 + minute;
    // Strictly later: a start in the same minute as after is skipped, so at 09:00:30 a 09:00 daily
    // trigger gives the next day.
    if (start > afterMinute) return static_cast<double>(start) / 1440.0;
  }
  return 0;
}

TDateTime NextRunTime(const std::vector<TTaskTrigger>& triggers, TDateTime after) {
  TDateTime best = 0;
  for (const auto& t : triggers) {
    const TDateTime next = NextRunTime(t, after);
    if (next > 0 && (best == 0 || next < best)) best = next;
  }
  return best;
}

TDateTime UnixTimeToDateTime(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  // A leap second (tm_sec 60) is held at 59 so the seconds stay in range.
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec > 59 ? 59 : tm.tm_sec, 0);
}

TDateTime NowDateTime() { return UnixTimeToDateTime(static_cast<long long>(std::time(nullptr))); }

}  // namespace qv
