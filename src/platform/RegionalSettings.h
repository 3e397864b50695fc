#pragma once
// The user's regional settings as the date and number code reads them. The
// default is an English (United States) setting; tests set their own.
#include <array>
#include <string>

namespace qv {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
                                               "Oct", "Nov", "Dec"}};
  std::array<std::string, 12> LongMonthNames{{"January", "February", "March", "April", "May", "June", "July",
                                              "August", "September", "October", "November", "December"}};
  std::string LanguageName = "English (United States)";
};

// The settings in force (process-wide, read on the main thread).
const TFormatSettings& RegionalSettings();
// Replaces them, for tests and for a platform layer that reads the real ones.
void SetRegionalSettings(const TFormatSettings& settings);
// Back to the default.
void ResetRegionalSettings();

// A short description of the operating system for reports ("Linux 6.1.0 x86_64").
std::string OsVersionText();

}  // namespace qv
