/*
 * Checks platform helpers against fixed inputs: settings files edited in place, a registry kept in
 * a file and the recent-files list built on it, code-page conversion to and from UTF-8, and UTF-16
 * counting over UTF-8 text. Each test uses its own temporary folder or literal strings.
 */
#include <gtest/gtest.h>

#include "../support/Files.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/MruList.h"
#include "platform/Registry.h"
#include "platform/TextUtil.h"

using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::WriteAll;

TEST(IniFile, UpdateKeepsUnknownSectionsKeysAndComments) {
  TempDir dir;
  const auto file = dir.File("s.ini");
  WriteAll(file, "; made by hand\r\n[Unload]\r\nFuture=keep me\r\nRowLimit=10\r\n\r\n[Other]\nX=1\n");
  qv::TIniFile ini(file);
  // Section names match regardless of case, so this updates [Unload] in place.
  ini.WriteString("unload", "RowLimit", "20");
  ini.WriteString("Unload", "NewKey", "v");
  ini.WriteString("Third", "K", "3");
  // A new key lands at the end of its section before the blank line, a new section after a blank
  // line, and the LF lines of [Other] come back as CRLF.
  EXPECT_EQ(ReadAll(file),
            "; made by hand\r\n[Unload]\r\nFuture=keep me\r\nRowLimit=20\r\nNewKey=v\r\n\r\n[Other]\r\nX=1\r\n"
            "\r\n[Third]\r\nK=3\r\n");
  qv::TIniFile again(file);
  EXPECT_EQ(again.ReadString("UNLOAD", "future", ""), "keep me");
  EXPECT_EQ(again.ReadInteger("Other", "X", 0), 1);
  EXPECT_EQ(again.ReadInteger("Other", "Missing", 7), 7);
  EXPECT_EQ((std::vector<std::string>{"Unload", "Other", "Third"}), again.ReadSections());
}

TEST(IniFile, BaseClassCutsLongValues) {
  TempDir dir;
  const auto file = dir.File("s.ini");
  WriteAll(file, "[A]\r\nK=" + std::string(5000, 'x') + "\r\n");
  // A 5000-character value comes back cut to exactly BaseValueLimit characters.
  EXPECT_EQ(qv::TIniFile(file).ReadString("A", "K", "").size(), qv::TIniFile::BaseValueLimit);
}

TEST(Registry, FileStoreKeepsValuesWithLineBreaks) {
  TempDir dir;
  qv::TFileRegistry reg(dir.File("reg/registry.ini"));
  std::string v;
  EXPECT_FALSE(reg.ReadValue("Software\\Halvick\\Quorvane", "X", v));
  reg.WriteValue("Software\\Halvick\\Quorvane", "X", "a\\b\r\nc");
  // Key path and value name are both looked up regardless of case.
  ASSERT_TRUE(reg.ReadValue("software\\halvick\\quorvane", "x", v));
  EXPECT_EQ(v, "a\\b\r\nc");
}

TEST(MruList, MostRecentFirstAtMostTenCaseInsensitive) {
  TempDir dir;
  // The file-backed store becomes the current registry until the last line clears it.
  qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(dir.File("registry.ini")));
  qv::TMruList mru("Software\\Halvick\\Quorvane\\TableSessions");
  for (int i = 1; i <= 12; ++i) mru.Add("/s/" + std::to_string(i) + ".uld");
  // Matches /s/5.uld regardless of case, so the old entry goes and the new spelling leads: 5, 12
  // down to 6, then 4 and 3.
  mru.Add("/S/5.ULD");
  const auto items = mru.Items();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0], "/S/5.ULD");
  EXPECT_EQ(items[1], "/s/12.uld");
  EXPECT_EQ(items[8], "/s/4.uld");
  EXPECT_EQ(items[9], "/s/3.uld");
  qv::TRegistry::SetCurrent(nullptr);
}

TEST(CodePage, DecodesAndEncodesWindowsAndDosPages) {
  struct Case { int cp; std::string bytes; std::string utf8; };
  const Case cases[] = {
      {1252, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {437, "\x81\x9B", "\xC3\xBC\xC2\xA2"},
      {866, "\x8F\xE0\xA8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {1251, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {65001, "\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(qv::CodePageToUtf8(c.bytes, c.cp), c.utf8);
    EXPECT_EQ(qv::Utf8ToCodePage(c.utf8, c.cp), c.bytes);
  }
  // Unmappable characters become '?' rather than failing the whole text.
  EXPECT_EQ(qv::Utf8ToCodePage("a\xE2\x82\xAC" "b", 437), "a?b");
  EXPECT_THROW(qv::CodePageToUtf8("\xFF", 99999), qv::Exception);
}

TEST(CodePage, FirstCharacterTheCodePageCannotHold) {
  struct Case { int cp; std::string utf8; std::string missing; };
  const Case cases[] = {
      {1252, "Bericht ä €.bat", ""},
      {1252, "ä Дата 出 力", "Д"},
      {1252, "ä 出 Д", "出"},
      {1252, "a 😀", "😀"},  // four UTF-8 bytes, one character
      {1251, "Дата ä", "ä"},
      {65001, "出", ""},
      {437, "plain", ""},
  };
  // Expects the first character in text order the page cannot encode, whole and in UTF-8, or empty
  // when all fit.
  for (const auto& c : cases) EXPECT_EQ(qv::FirstUnmappableCharacter(c.utf8, c.cp), c.missing) << c.utf8;
  EXPECT_THROW(qv::FirstUnmappableCharacter("ä", 99999), qv::Exception);
}

TEST(TextUtil, Utf16CountsAndPrefixes) {
  const std::string s = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a, e-acute, emoji (2 units), z
  // Adds the units: 1 + 1 + 2 + 1 = 5.
  EXPECT_EQ(qv::Utf16Length(s), 5u);
  EXPECT_EQ(qv::Utf16Prefix(s, 3), "a\xC3\xA9");  // the emoji does not fit in one unit
  EXPECT_EQ(qv::Utf16Prefix(s, 4), "a\xC3\xA9\xF0\x9F\x98\x80");
}
