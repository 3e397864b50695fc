#pragma once
// Date-time values as a double: whole days since 1899-12-30, the fraction is the
// time of day (for days before that date the fraction still counts forwards:
// -1.25 is 1899-12-29 06:00). Valid from 0001-01-01 to 9999-12-31 23:59:59.999.
#include <cstdint>
#include <string>

#include "platform/Exception.h"

namespace qv {

using TDateTime = double;

// A text or number that does not make a date, time or number; the message is
// the text shown to the user.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

struct TDateTimeParts {
  int Year = 1899;
  int Month = 12;
  int Day = 30;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MilliSecond = 0;
};

constexpr double kMinDateTime = -693593.0;          // 0001-01-01
constexpr double kMaxDateTime = 2958465.99999999;   // 9999-12-31 23:59:59.999

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& result);
// Throw EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int year, int month, int day);
// Hour 24 is accepted only as 24:00:00.000, the end of the day.
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond);

// A value outside the range above (or not a number) is no date-time.
bool IsValidDateTime(double value);
// Rounds to the millisecond; throws EConvertError "'%g' is not a valid date and time"
// for a value that is no date-time.
TDateTimeParts DecodeDateTime(TDateTime value);

// "yyyy-mm-dd", "hh:nn:ss" (hour 00-23, minutes nn) and "yyyy-mm-dd hh:nn:ss".
std::string FormatIsoDate(TDateTime value);
std::string FormatIsoTime(TDateTime value);
std::string FormatIsoDateTime(TDateTime value);
// Appends v as "%0*d" would: at least width characters, zeros after the sign.
void AppendZeroPadded(std::string& out, int v, int width);

// The conversion error text for a number that is no date-time, C's %g form.
std::string InvalidDateTimeText(double value);

// Milliseconds per day.
constexpr double kMSecsPerDay = 86400000.0;

// The calendar date of a value's day (the fraction is ignored).
void DecodeDate(TDateTime dateTime, int& year, int& month, int& day);
// Date plus time of day given in milliseconds (0 .. 86 399 999).
TDateTime ComposeDateTime(TDateTime date, std::int64_t msOfDay);
// Splits into the day (midnight) and milliseconds of the day, rounded.
void SplitDateTime(TDateTime dateTime, TDateTime& date, std::int64_t& msOfDay);
// The value of a Julian day number (2 415 019 is 1899-12-30).
TDateTime JulianDayToDate(std::int64_t julianDay);
// "yyyy-mm-dd" + separator + "hh:mm:ss", with ".zzz" when the milliseconds are not 0.
std::string FormatIsoTimestamp(TDateTime dateTime, char separator = 'T');

}  // namespace qv
