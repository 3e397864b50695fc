/*
 * Tests the settings layers. The config file's read buffer has a section fallback and a range
 * check applied at use, and a missing file gives defaults. The plain INI reader cuts long values
 * while TMyIniFile returns them whole. The file-backed registry's read helper creates missing
 * values, the launch flag is stored as inverted integer text, and the data folder is created or
 * reported by name. Registry tests install a file registry as current and set it back to null at
 * the end so later tests don't inherit it.
 */
#include <gtest/gtest.h>

#include "../support/Files.h"
#include "base/AppSettings.h"
#include "base/MyIniFile.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

using qvtest::TempDir;
using qvtest::WriteAll;

TEST(ConfigSettings, ReadBufferFallbackAndClamping) {
  struct Case { const char* ini; int stored; int atUse; };
  // A [DBRead] value of 50 gives way to the [Unload] value, while 100 does not. The stored value
  // is kept as read, but at use zero, negative and above-65535 values become 50, so 0, -3 and
  // 70000 read 50 while 65535 stays.
  const Case cases[] = {
      {"", 50, 50},
      {"[DBRead]\r\nReadBuffer=50\r\n[Unload]\r\nReadBuffer=200\r\n", 200, 200},
      {"[Unload]\r\nReadBuffer=300\r\n", 300, 300},
      {"[DBRead]\r\nReadBuffer=100\r\n[Unload]\r\nReadBuffer=200\r\n", 100, 100},
      {"[DBRead]\r\nReadBuffer=0\r\n", 0, 50},
      {"[DBRead]\r\nReadBuffer=70000\r\n", 70000, 50},
      {"[DBRead]\r\nReadBuffer=-3\r\n", -3, 50},
      {"[DBRead]\r\nReadBuffer=65535\r\n", 65535, 65535},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // The same file is rewritten and reloaded for each case, so each case sees only its own text.
    WriteAll(dir.File("config.ini"), c.ini);
    qv::TConfigSettings::LoadConfig(dir.File("config.ini"));
    EXPECT_EQ(qv::TConfigSettings::ReadBufferSetting(), c.stored);
    EXPECT_EQ(qv::TConfigSettings::ReadBuffer(), c.atUse);
  }
}

TEST(ConfigSettings, MissingFileGivesDefaults) {
  TempDir dir;
  qv::TConfigSettings::LoadConfig(dir.File("absent.ini"));
  EXPECT_EQ(qv::TConfigSettings::DefaultFieldType(), "");
  EXPECT_EQ(qv::TConfigSettings::ReadBuffer(), 50);
}

TEST(ConfigSettings, LongValuesWholeOnlyThroughMyIniFile) {
  TempDir dir;
  const std::string big(5000, 'C');
  WriteAll(dir.File("config.ini"), "[DBImport]\r\nDefaultFieldType=" + big + "\r\n");
  qv::TConfigSettings::LoadConfig(dir.File("config.ini"));
  // Through the config the 5000-character value stops at BaseValueLimit, while TMyIniFile returns
  // all of it.
  EXPECT_EQ(qv::TConfigSettings::DefaultFieldType().size(), qv::TIniFile::BaseValueLimit);
  EXPECT_EQ(qv::TMyIniFile(dir.File("config.ini")).ReadString("DBImport", "DefaultFieldType", ""), big);
}

TEST(Registry, ReadHelperCreatesMissingValueEmpty) {
  TempDir dir;
  qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(dir.File("registry.ini")));
  auto& reg = qv::TRegistry::Current();
  EXPECT_FALSE(reg.KeyExists(qv::ProductRegKey));
  EXPECT_EQ(qv::ReadRegString(qv::ProductRegKey, "CheckUpdateDate"), "");
  std::string v = "unset";
  // The read helper created the missing value, so a direct read now succeeds and yields empty
  // text.
  ASSERT_TRUE(reg.ReadValue(qv::ProductRegKey, "CheckUpdateDate", v));
  EXPECT_EQ(v, "");
  qv::WriteRegString(qv::ProductRegKey, "CheckUpdateDate", "20261213");
  EXPECT_EQ(qv::ReadRegString(qv::ProductRegKey, "CheckUpdateDate"), "20261213");
  qv::TRegistry::SetCurrent(nullptr);
}

TEST(AppSettings, ShowLaunchStoredAsIntegerTextOfNotShowLaunch) {
  TempDir dir;
  qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(dir.File("registry.ini")));
  qv::TAppSettings::Load();
  EXPECT_TRUE(qv::TAppSettings::ShowLaunch);  // value created empty: default false
  qv::TAppSettings::ShowLaunch = false;
  qv::TAppSettings::Save();
  // ShowLaunch false is stored inverted under NotShowLaunch as "-1", and true as "0".
  EXPECT_EQ(qv::ReadRegString(qv::ProductRegKey, "NotShowLaunch"), "-1");
  qv::TAppSettings::ShowLaunch = true;
  qv::TAppSettings::Save();
  EXPECT_EQ(qv::ReadRegString(qv::ProductRegKey, "NotShowLaunch"), "0");
  qv::TAppSettings::Load();
  EXPECT_TRUE(qv::TAppSettings::ShowLaunch);
  qv::TRegistry::SetCurrent(nullptr);
}

TEST(AppSettings, DataFolderIsCreatedOrNamed) {
  const std::string folder = qv::AppDataFolder("Quorvane");
  // The trailing slash lets a name be appended directly, as the blocker path below does.
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // A file standing where the folder should be makes creation fail with the folder named.
  const std::string blocker = folder + "blocker";
  qvtest::WriteAll(blocker, "x");
  // A file stands where the subfolder would go, so creation throws with the full path quoted.
  try {
    qv::AppDataFolder("Quorvane/blocker");
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create \"" + blocker + "\"");
  }
  std::filesystem::remove(blocker);
}
