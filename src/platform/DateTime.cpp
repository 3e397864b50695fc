/*
 * Converts between calendar parts and the double date-time values of DateTime.h. Dates go through
 * a proleptic Gregorian day count whose zero is 0000-03-01, shifted so that 1899-12-30 becomes 0.
 * Times are milliseconds divided by a day's milliseconds. Decoding rounds the fraction to whole
 * milliseconds and carries into the next day when rounding reaches midnight. The Format functions
 * decode first and then print the parts zero-padded.
 */
#include "platform/DateTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qv {
namespace {

constexpr long long kMSecsPerDayInt = 86400000LL;

// Days since 0000-03-01 of the proleptic Gregorian calendar (civil algorithm).
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, so the leap day falls last in the
  // counted year.
  y -= m <= 2;
  // Rounds the division down for negative years as well, so the year offset within the era stays
  // in 0..399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 here: 1 March gives day 0, and January (m=1) gives (153*10+2)/5 = 306, so 1
  // January is day 306 of the shifted year.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe);
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 10 and 11 are January and February.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the year shift of DaysFromCivil for January and February.
  y = static_cast<int>(yy + (m <= 2));
}

// Subtracting this makes 1899-12-30 encode as 0 and 1899-12-31 as 1.
constexpr long long kEpochDays = DaysFromCivil(1899, 12, 30);

std::string Two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // The year range 1..9999 matches kMinDateTime and kMaxDateTime.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                               kEpochDays);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result) {
  // 24:00:00.000 gives a whole day, 1.0, and hour 24 with any other parts is rejected below.
  if (hour == 24 && minute == 0 && second == 0 && milliSecond == 0) {
    result = 1.0;
    return true;
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || milliSecond < 0 ||
      milliSecond > 999)
    return false;
  // For example, 12:00:00.000 is 43 200 000 ms, and divided by 86 400 000 that gives 0.5.
  const long long ms = ((hour * 60LL + minute) * 60LL + second) * 1000LL + milliSecond;
  result = static_cast<double>(ms) / static_cast<double>(kMSecsPerDayInt);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, minute, second, milliSecond, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond) {
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, minute, second, milliSecond);
  // Before the epoch the day part is negative but the time still runs forwards.
  return d >= 0 ? d + t : d - t;
}

bool IsValidDateTime(double value) {
  // Not-a-number and infinities fail isfinite. The 1e-9 margin lets values just above kMaxDateTime
  // through.
  return std::isfinite(value) && value >= kMinDateTime && value < kMaxDateTime + 1e-9;
}

std::string InvalidDateTimeText(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "'%g' is not a valid date and time", value);
  return buf;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  if (!IsValidDateTime(value)) throw EConvertError(InvalidDateTimeText(value));
  long long days = static_cast<long long>(std::trunc(value));
  // Rounding works on the fraction's magnitude, so for negative values the time still counts
  // forwards from the day's midnight.
  long long ms = std::llround(std::fabs(value - std::trunc(value)) * static_cast<double>(kMSecsPerDayInt));
  // For example, 0.9999999999 rounds to 86 400 000 ms and becomes day 1 at 00:00:00.000.
  if (ms >= kMSecsPerDayInt) {  // rounding reached the next midnight
    ms -= kMSecsPerDayInt;
    days += value < 0 ? -1 : 1;
  }
  TDateTimeParts p;
  // Adding kEpochDays turns the value's day back into the count that CivilFromDays expects.
  CivilFromDays(days + kEpochDays, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MilliSecond = static_cast<int>(ms % 1000);
  return p;
}

std::string FormatIsoDate(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-", p.Year);
  return buf + Two(p.Month) + "-" + Two(p.Day);
}

std::string FormatIsoTime(TDateTime value) {
  const TDateTimeParts p = DecodeDateTime(value);
  return Two(p.Hour) + ":" + Two(p.Minute) + ":" + Two(p.Second);
}

void AppendZeroPadded(std::string& out, int v, int width) {
  char digits[16];
  // The magnitude is taken as long long, so negating the smallest int cannot overflow.
  const auto end = std::to_chars(digits, digits + sizeof digits, v < 0 ? -static_cast<long long>(v) : v).ptr;
  int len = int(end - digits);
  // The sign takes one of the width places: v = -5 with width 3 gives "-05".
  if (v < 0) {
    out += '-';
    --width;
  }
  for (; len < width; --width) out += '0';
  out.append(digits, end);
}

std::string FormatIsoDateTime(TDateTime value) { return FormatIsoDate(value) + " " + FormatIsoTime(value); }

void DecodeDate(TDateTime dateTime, int& year, int& month, int& day) {
  // Unlike DecodeDateTime, this does no range check and drops the fraction by truncating toward
  // zero.
  CivilFromDays(static_cast<long long>(std::trunc(dateTime)) + kEpochDays, year, month, day);
}

TDateTime ComposeDateTime(TDateTime date, std::int64_t msOfDay) {
  const double fraction = static_cast<double>(msOfDay) / kMSecsPerDay;
  // Date 2 with 43 200 000 ms gives 2.5, and date -1 gives -1.5, so the time counts forwards from
  // that day's midnight.
  return date >= 0 ? date + fraction : date - fraction;
}

void SplitDateTime(TDateTime dateTime, TDateTime& date, std::int64_t& msOfDay) {
  date = std::trunc(dateTime);
  // Like DecodeDateTime, it rounds the fraction's magnitude to milliseconds and carries a full day
  // into the date.
  msOfDay = std::llround(std::fabs(dateTime - date) * kMSecsPerDay);
  if (msOfDay >= kMSecsPerDayInt) {
    msOfDay -= kMSecsPerDayInt;
    date += dateTime >= 0 ? 1 : -1;
  }
}

// Julian day 2 415 020 gives 1.0, which is 1899-12-31.
TDateTime JulianDayToDate(std::int64_t julianDay) { return static_cast<double>(julianDay - 2415019); }

std::string FormatIsoTimestamp(TDateTime dateTime, char separator) {
  double date = 0;
  std::int64_t ms = 0;
  SplitDateTime(dateTime, date, ms);
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  char buf[64];
  const int h = static_cast<int>(ms / 3600000), mi = static_cast<int>(ms / 60000 % 60),
            s = static_cast<int>(ms / 1000 % 60), z = static_cast<int>(ms % 1000);
  // Value 0.5 prints as "1899-12-30T12:00:00", and a time with 250 ms adds ".250".
  if (z != 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d", y, m, d, separator, h, mi, s, z);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d", y, m, d, separator, h, mi, s);
  return buf;
}

}  // namespace qv
