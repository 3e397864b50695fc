// The version text split into its four components and shown through a mask.
#include <gtest/gtest.h>

#include "base/ProgramVersion.h"

namespace qv {
namespace {

TEST(ProgramVersionTest, SplitsIntoFourComponents) {
  struct Case {
    const char* text;
    const char *major, *minor, *release, *build;
  };
  const Case cases[] = {
      {"2.3.0.100", "2", "3", "0", "100"},
      {"0.1.0.5b16c56a", "0", "1", "0", "5b16c56a"},
      {"12.40.7.3.9", "12", "40", "7", "3.9"},  // the build is everything after the third dot
      {"x.x.x.x", "x", "x", "x", "x"},
      {"", "x", "x", "x", "x"},
      {"2.3", "2", "3", "x", "x"},
      {"2..1.", "2", "x", "1", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TVersionParts p = SplitVersion(c.text);
    EXPECT_EQ(p.Major, c.major);
    EXPECT_EQ(p.Minor, c.minor);
    EXPECT_EQ(p.Release, c.release);
    EXPECT_EQ(p.Build, c.build);
  }
  EXPECT_EQ(ShortVersion("2.3.0.100"), "2.3");
  EXPECT_EQ(ShortVersion(""), "x.x");
}

TEST(ProgramVersionTest, MaskFillsPlaceholdersInOrderAndIsNoFormat) {
  EXPECT_EQ(FormatVersionMask(DefaultVersionMask, SplitVersion("2.3.0.100")), "Version 2.3 (Release 0 Build 100)");
  EXPECT_EQ(FormatVersionMask(DefaultVersionMask, SplitVersion("")), "Version x.x (Release x Build x)");
  // Directives other than %s stay text; a fifth %s has nothing left to show.
  EXPECT_EQ(FormatVersionMask("%d %n 100%% %s.%s.%s.%s/%s", SplitVersion("1.2.3.4")), "%d %n 100% 1.2.3.4/");
}

TEST(ProgramVersionTest, RunningProgramHasFourComponents) {
  const TVersionParts p = SplitVersion(ProgramVersionText());
  for (const std::string* s : {&p.Major, &p.Minor, &p.Release, &p.Build}) EXPECT_NE(*s, "x");
}

}  // namespace
}  // namespace qv
