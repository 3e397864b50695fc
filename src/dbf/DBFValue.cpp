#include "dbf/DBFValue.h"

#include <cmath>
#include <cstdio>

namespace qv {
namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 0001-01-01 (day 1) in the proleptic Gregorian calendar.
std::int64_t DayNumber(int y, int m, int d) {
  const std::int64_t yy = y - 1;
  std::int64_t n = yy * 365 + yy / 4 - yy / 100 + yy / 400;
  for (int i = 1; i < m; ++i) n += DaysInMonth(y, i);
  return n + d;
}

constexpr std::int64_t kDay18991230 = 693594;  // DayNumber(1899, 12, 30)

}  // namespace

double TDBFValue::AsFloat() const {
  switch (Kind) {
    case vkInteger:
      return static_cast<double>(Int);
    case vkCurrency:
      return static_cast<double>(Int) / 10000.0;
    case vkFloat:
    case vkDate:
    case vkDateTime:
      return Float;
    case vkBoolean:
      return Bool ? 1.0 : 0.0;
    default:
      return 0.0;
  }
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, double& dateTime) {
  if (!IsValidDate(year, month, day)) return false;
  dateTime = static_cast<double>(DayNumber(year, month, day) - kDay18991230);
  return true;
}

void DecodeDate(double dateTime, int& year, int& month, int& day) {
  // Civil-from-days (Howard Hinnant's algorithm), on days since 1970-01-01.
  std::int64_t z = static_cast<std::int64_t>(std::trunc(dateTime)) - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

double ComposeDateTime(double date, std::int64_t msOfDay) {
  const double fraction = static_cast<double>(msOfDay) / kMSecsPerDay;
  return date >= 0 ? date + fraction : date - fraction;
}

void SplitDateTime(double dateTime, double& date, std::int64_t& msOfDay) {
  date = std::trunc(dateTime);
  msOfDay = static_cast<std::int64_t>(std::llround(std::fabs(dateTime - date) * kMSecsPerDay));
  if (msOfDay >= 86400000) {
    msOfDay -= 86400000;
    date += dateTime >= 0 ? 1 : -1;
  }
}

double JulianDayToDate(std::int64_t julianDay) { return static_cast<double>(julianDay - 2415019); }

std::string FormatIsoDate(double dateTime) {
  int y = 0, m = 0, d = 0;
  DecodeDate(dateTime, y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatIsoDateTime(double dateTime, char separator) {
  double date = 0;
  std::int64_t ms = 0;
  SplitDateTime(dateTime, date, ms);
  char buf[48];
  const int h = static_cast<int>(ms / 3600000), mi = static_cast<int>(ms / 60000 % 60),
            s = static_cast<int>(ms / 1000 % 60), z = static_cast<int>(ms % 1000);
  if (z != 0)
    std::snprintf(buf, sizeof buf, "%c%02d:%02d:%02d.%03d", separator, h, mi, s, z);
  else
    std::snprintf(buf, sizeof buf, "%c%02d:%02d:%02d", separator, h, mi, s);
  return FormatIsoDate(date) + buf;
}

}  // namespace qv
