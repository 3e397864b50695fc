#pragma once
// Shared helpers of the date and number format tests: regional settings set
// explicitly for each test, and a readable form of date-time values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

namespace qv::test {

// English (United States) settings with "." as decimal separator, set explicitly.
inline TFormatSettings EnglishSettings() {
  TFormatSettings s;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ',';
  s.TimeAMString = "AM";
  s.TimePMString = "PM";
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return s;
}

// German-style settings: "," as decimal separator, "vorm."/"nachm." designators.
inline TFormatSettings GermanSettings() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  s.TimeAMString = "vorm.";
  s.TimePMString = "nachm.";
  s.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  s.LanguageName = "German (Germany)";
  return s;
}

class RegionalTest : public ::testing::Test {
 protected:
  void SetUp() override { SetRegionalSettings(EnglishSettings()); }
  void TearDown() override { ResetRegionalSettings(); }
};

// "yyyy-mm-dd hh:nn:ss.zzz"
inline std::string Stamp(TDateTime v) {
  const TDateTimeParts p = DecodeDateTime(v);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                p.Second, p.MilliSecond);
  return buf;
}

}  // namespace qv::test
