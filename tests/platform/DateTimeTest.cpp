/*
 * Checks the day-count date encoding, which stores whole days since 1899-12-30 with the time of
 * day as a fraction. Also covered are round trips rounded to the millisecond, ISO formatting, and
 * the errors for values that are no valid date or time.
 */
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "../formats/FormatTestSupport.h"

using namespace qv;
using qv::test::Stamp;

TEST(DateTime, EncodesDaysSinceTheEpochWithTimeAsFraction) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2020, 1, 1), 43831.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), kMinDateTime);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime(2020, 1, 1, 12, 0, 0, 0), 43831.5);
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);  // time runs forwards before the epoch
  // 24:00:00.000 is accepted as one whole day; anything beyond it throws below.
  EXPECT_EQ(EncodeTime(24, 0, 0, 0), 1.0);
}

TEST(DateTime, RoundTripsAndRoundsToTheMillisecond) {
  const int samples[][7] = {{2020, 2, 29, 23, 59, 59, 999}, {1900, 3, 1, 0, 0, 0, 1}, {1899, 12, 29, 6, 0, 0, 0},
                            {1, 1, 1, 0, 0, 0, 0},          {9999, 12, 31, 23, 59, 59, 999}, {2000, 12, 31, 12, 0, 0, 500}};
  for (const auto& s : samples) {
    const TDateTimeParts p = DecodeDateTime(EncodeDateTime(s[0], s[1], s[2], s[3], s[4], s[5], s[6]));
    EXPECT_EQ((std::vector<int>{p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond}),
              (std::vector<int>(s, s + 7)));
  }
  // Less than a millisecond short of midnight, so rounding carries it into the next day.
  EXPECT_EQ(FormatIsoDateTime(43831.999999999), "2020-01-02 00:00:00");
  EXPECT_EQ(FormatIsoDate(43831.7), "2020-01-01");
  EXPECT_EQ(FormatIsoTime(0.25), "06:00:00");
  EXPECT_EQ(Stamp(EncodeDateTime(2021, 7, 4, 1, 2, 3, 4)), "2021-07-04 01:02:03.004");
}

TEST(DateTime, RejectsWhatIsNoDate) {
  const int bad[][3] = {{2019, 2, 29}, {2020, 13, 1}, {2020, 0, 1}, {0, 1, 1}, {10000, 1, 1}, {2020, 4, 31}};
  for (const auto& b : bad) EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError) << b[0] << "-" << b[1];
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 1), EConvertError);
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 0, 0, 1000), EConvertError);
  try {
    // 1e7 lies past 9999-12-31, which is day 2958465, so it has no date.
    DecodeDateTime(1e7);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1e+07' is not a valid date and time");
  }
  EXPECT_FALSE(IsValidDateTime(-693594));
  // Noon on the last valid day.
  EXPECT_TRUE(IsValidDateTime(2958465.5));
}
