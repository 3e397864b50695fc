// Code pages of DBF tables: language-driver bytes, dBase 7 driver names, the
// decoders (iconv and our own tables) and the CodePage option.
#include <gtest/gtest.h>

#include "DBFTestUtil.h"
#include "dbf/DBFCodePage.h"
#include "platform/CodePage.h"

using namespace qv;
using namespace qvtest;

namespace {

TEST(DBFCodePage, LanguageDriverBytes) {
  const struct {
    std::uint8_t Byte;
    TDBFCodePage Member;
    int CodePage;
  } cases[] = {
      {0x00, dpDefault, 0},          {0x01, dpUnitedStatesOEM, 437},     {0x02, dpWesternEuropeanDOS, 850},
      {0x03, dpWesternEuropeanANSI, 1252}, {0x58, dpWesternEuropeanANSI, 1252}, {0x57, dpDefault, 0},
      {0x65, dpCyrillicDOS, 866},    {0xC8, dpCentralEuropeanANSI, 1250}, {0x6A, dpGreekDOS, 737},
      {0x86, dpGreekDOS, 737},       {0x7B, dpJapanese, 932},            {0x4D, dpChineseGBK, 936},
      {0x96, dpRussianMacintosh, 10007}, {0x97, dpEasternEuropianMacintosh, 10029},
      {0x98, dpGreekMacintosh, 10006}, {0x68, dpKamenickyCzechDOS, 895},  {0x69, dpMazoviaPolishDOS, 620},
      {0x22, dpHungarianDOS, 852},   {0x1B, dpEnglishDOSUnitedStates, 437}, {0xF0, dpDefault, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Byte);
    EXPECT_EQ(DBFCodePageFromLangDrv(c.Byte), c.Member);
    EXPECT_EQ(DBFCodePageInfo(DBFCodePageFromLangDrv(c.Byte)).CodePage, c.CodePage);
  }
  EXPECT_EQ(DBFCodePageInfo(dpWindowsANSILatin1).WrittenByte, 0x03);
  EXPECT_EQ(DBFCodePageInfo(dpGreekDOS437G).WrittenByte, 0x6A);
  EXPECT_EQ(std::string(DBFCodePageInfo(dpNordicDOS).NameCode), "NO");
}

TEST(DBFCodePage, EveryMemberHasADecoderAndAName) {
  for (int i = 0; i <= dpLastCodePage; ++i) {
    const auto member = static_cast<TDBFCodePage>(i);
    TDBFCodePage back;
    ASSERT_TRUE(TryDBFCodePageFromName(DBFCodePageName(member), back));
    EXPECT_EQ(back, member);
    const int cp = DBFCodePageInfo(member).CodePage;
    if (cp != 0) {
      EXPECT_NO_THROW(TDBFEncoding::Get(cp)) << cp;
    }
  }
  TDBFCodePage m;
  ASSERT_TRUE(TryDBFCodePageFromCodePage(1252, m));
  EXPECT_EQ(m, dpWindowsANSILatin1);
  EXPECT_FALSE(TryDBFCodePageFromCodePage(65001, m));
}

TEST(DBFCodePage, DBase7DriverNames) {
  EXPECT_EQ(CodePageFromLangDrvName("DB437US0"), 437);
  EXPECT_EQ(CodePageFromLangDrvName("db850de0"), 850);
  EXPECT_EQ(CodePageFromLangDrvName("DBWINUS0"), 0);
  EXPECT_EQ(CodePageFromLangDrvName("DBWIN1251"), 1251);
  EXPECT_EQ(CodePageFromLangDrvName("XX437"), 0);
  EXPECT_EQ(CodePageFromLangDrvName(""), 0);
}

TEST(DBFCodePage, Decoders) {
  const struct {
    int CodePage;
    std::string Bytes;
    std::string Utf8;
  } cases[] = {
      {866, "\x8F\xE0\xA8", "При"},
      {895, "\x80\x9E\xA8", "ČŘš"},           // Kamenický: our table
      {620, "\x86\x8F\x9C", "ąĄŁ"},           // Mazovia: our table
      {10006, "\xA1\xE1", "Γα"},              // Mac Greek: our table
      {10029, "\x80\x81", "ÄĀ"},              // Mac Central European: our table
      {1252, "\x80\x81", "€\xC2\x81"},        // undefined in 1252: the control character, as Windows
      {1250, "\x8A", "Š"},
      {932, "\x82\xA0", "あ"},
      {936, "\xC4\xE3", "你"},
      {437, "abc", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CodePage);
    EXPECT_EQ(TDBFEncoding::Get(c.CodePage).Decode(c.Bytes), c.Utf8);
  }
}

std::string CyrillicTable(std::uint8_t version, std::uint8_t langDrv, const std::string& driverName = "") {
  DbfBuilder b;
  b.Version = version;
  b.LangDrv = langDrv;
  b.LangDrvName = driverName;
  b.Fields = {{"NAME", 'C', 6}};
  b.Records = {" " + Utf8ToCodePage("Привет", 866)};
  return b.Build();
}

std::string FirstValue(const std::string& bytes, TDBFOptions options = LogonOptions()) {
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = bytes;
  auto table = OpenDBFTable("/mem/t.dbf", options, dfAuto, files.Opener());
  table->First();
  EXPECT_TRUE(table->ReadRecord());
  return ValueText(*table, 0);
}

TEST(DBFCodePage, TableTextFollowsTheTableCodePage) {
  EXPECT_EQ(FirstValue(CyrillicTable(0x03, 0x65)), "'Привет'");
  EXPECT_EQ(FirstValue(CyrillicTable(0x04, 0x00, "DB866RU0")), "'Привет'");
  TDBFOptions options = LogonOptions();
  options.CodePage = dpCyrillicDOS;  // the option wins over a header that says nothing
  EXPECT_EQ(FirstValue(CyrillicTable(0x03, 0x00), options), "'Привет'");
}

// V fields hold the same text as C fields: both follow the table's code page.
TEST(DBFCodePage, VarcharFollowsTheTableCodePage) {
  DbfBuilder b;
  b.Version = 0x32;
  b.LangDrv = 0x65;
  b.ExtraHeaderBytes = 263;
  b.Fields = {{"V", 'V', 8}, {"_NullFlags", '0', 1, 0, 0x05}};
  std::string v = Utf8ToCodePage("Дом", 866);
  v.resize(7, '\0');
  v += '\x03';
  b.Records = {" " + v + "\x01"};
  EXPECT_EQ(FirstValue(b.Build()), "'Дом'");
}

TEST(DBFCodePage, CodePageZeroMeansTheSystemAnsiCodePage) {
  const int saved = SystemAnsiCodePage();
  SetSystemAnsiCodePage(1251);
  DbfBuilder b;
  b.Fields = {{"NAME", 'C', 3}};
  b.Records = {" " + Utf8ToCodePage("Дом", 1251)};
  EXPECT_EQ(FirstValue(b.Build()), "'Дом'");
  SetSystemAnsiCodePage(saved);
}

}  // namespace
