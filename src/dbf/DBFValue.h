#pragma once
// One decoded field value and the date arithmetic behind it.
//
// Dates and date-times are doubles in the OLE/TDateTime convention: the whole
// part counts days since 1899-12-30 (day 0), the fraction is the time of day
// (0.5 = noon). Days before 1899-12-30 are negative with the fraction still
// adding time forward (as the convention's "absolute fraction" rule says), so
// always build and split them with the helpers below. Valid years: 1..9999.
#include <cstdint>
#include <string>

namespace qv {

enum TDBFValueKind : int {
  vkUnassigned = 0,  // no value was produced (memo pointer 0, malformed logical)
  vkNull,            // the decoding itself yields NULL (blank number or date)
  vkString,          // Text: UTF-8
  vkInteger,         // Int
  vkFloat,           // Float
  vkCurrency,        // Int in units of 1/10 000
  vkDate,            // Float: TDateTime, whole days
  vkDateTime,        // Float: TDateTime
  vkBoolean,         // Bool
  vkBlob,            // Text: memo bytes (text memos in the system ANSI code page)
  vkBytes            // Text: raw bytes of the field (Visual FoxPro null flags)
};

struct TDBFValue {
  TDBFValueKind Kind = vkUnassigned;
  std::string Text;
  std::int64_t Int = 0;
  double Float = 0.0;
  bool Bool = false;

  void Clear() {
    Kind = vkUnassigned;
    Text.clear();
  }
  bool IsNull() const { return Kind == vkNull; }
  bool IsUnassigned() const { return Kind == vkUnassigned; }
  // Numbers as doubles (currency divided by 10 000, booleans 0/1); 0 otherwise.
  double AsFloat() const;
  // An unassigned value reads as false, as a variant without value does.
  bool AsBoolean() const { return Kind == vkBoolean ? Bool : false; }
};

constexpr double kMSecsPerDay = 86400000.0;

bool IsValidDate(int year, int month, int day);
// Days since 1899-12-30 of a valid date; false (out untouched) for an invalid one.
bool TryEncodeDate(int year, int month, int day, double& dateTime);
void DecodeDate(double dateTime, int& year, int& month, int& day);
// Date plus time of day given in milliseconds (0 .. 86 399 999).
double ComposeDateTime(double date, std::int64_t msOfDay);
// Splits into the day (TDateTime of midnight) and milliseconds of the day, rounded.
void SplitDateTime(double dateTime, double& date, std::int64_t& msOfDay);
// TDateTime of a Julian day number (2 415 019 is 1899-12-30).
double JulianDayToDate(std::int64_t julianDay);
// "yyyy-mm-dd" and "yyyy-mm-ddThh:mm:ss" with ".zzz" when the milliseconds are not 0.
std::string FormatIsoDate(double dateTime);
std::string FormatIsoDateTime(double dateTime, char separator = 'T');

}  // namespace qv
