// Code pages of DBF tables: language-driver bytes, dBase 7 driver names, the
// decoders (iconv and our own tables) and the CodePage option.
#include <gtest/gtest.h>

#include "DBFTestUtil.h"
#include "dbf/DBFCodePage.h"
#include "platform/CodePage.h"

using namespace qv;
using namespace qvtest;

namespace {

// Each row checks both steps: the header byte gives the member, and that member gives the code
// page. Several bytes share a member (0x03 and 0x58 both give dpWesternEuropeanANSI, 0x6A and 0x86
// both give dpGreekDOS). Bytes such as 0x57 and 0xF0 fall to dpDefault, whose code page is 0.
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
    // On a failure, the trace prints the byte being tested.
    SCOPED_TRACE(c.Byte);
    EXPECT_EQ(DBFCodePageFromLangDrv(c.Byte), c.Member);
    // The code page is read through the member that the byte maps to, so a wrong mapping fails
    // both expectations.
    EXPECT_EQ(DBFCodePageInfo(DBFCodePageFromLangDrv(c.Byte)).CodePage, c.CodePage);
  }
  // WrittenByte is the byte put into a header for a member; it need not be the only byte that
  // reads back as that member.
  EXPECT_EQ(DBFCodePageInfo(dpWindowsANSILatin1).WrittenByte, 0x03);
  // 0x6A reads back as dpGreekDOS (see the table above), so a table written with dpGreekDOS437G
  // reopens as a different member with the same code page, 737.
  EXPECT_EQ(DBFCodePageInfo(dpGreekDOS437G).WrittenByte, 0x6A);
  EXPECT_EQ(std::string(DBFCodePageInfo(dpNordicDOS).NameCode), "NO");
}

// The loop assumes the members run without gaps from 0 to dpLastCodePage. Each name must parse
// back to the same member.
TEST(DBFCodePage, EveryMemberHasADecoderAndAName) {
  for (int i = 0; i <= dpLastCodePage; ++i) {
    const auto member = static_cast<TDBFCodePage>(i);
    TDBFCodePage back;
    ASSERT_TRUE(TryDBFCodePageFromName(DBFCodePageName(member), back));
    EXPECT_EQ(back, member);
    const int cp = DBFCodePageInfo(member).CodePage;
    // Members with code page 0 (dpDefault) have no decoder of their own, so only nonzero code
    // pages are checked.
    if (cp != 0) {
      EXPECT_NO_THROW(TDBFEncoding::Get(cp)) << cp;
    }
  }
  TDBFCodePage m;
  // 1252 is also the code page of dpWesternEuropeanANSI, yet the reverse lookup must pick
  // dpWindowsANSILatin1.
  ASSERT_TRUE(TryDBFCodePageFromCodePage(1252, m));
  EXPECT_EQ(m, dpWindowsANSILatin1);
  ASSERT_TRUE(TryDBFCodePageFromCodePage(65001, m));
  EXPECT_EQ(m, dpUTF8);
}

// The digits after a "DB" prefix give the code page, in any letter case ("db850de0" gives 850).
// "DBWIN" followed by digits gives those digits, while "DBWINUS0" gives 0. Another prefix, or an
// empty name, gives 0.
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
    // Each case decodes raw bytes of one code page and compares the UTF-8 result exactly,
    // including the kept control character for 1252.
    EXPECT_EQ(TDBFEncoding::Get(c.CodePage).Decode(c.Bytes), c.Utf8);
  }
}

// Builds a single-record table with one 6-byte C field. The record is the deletion flag ' '
// followed by "Привет" in code page 866, one byte per letter, so it fills the field exactly. Only
// the version, the language-driver byte and the optional dBase 7 driver name vary between callers.
std::string CyrillicTable(std::uint8_t version, std::uint8_t langDrv, const std::string& driverName = "") {
  DbfBuilder b;
  b.Version = version;
  b.LangDrv = langDrv;
  b.LangDrvName = driverName;
  b.Fields = {{"NAME", 'C', 6}};
  b.Records = {" " + Utf8ToCodePage("Привет", 866)};
  return b.Build();
}

// Reads the table from memory through MemoryFiles, with the format detected. It returns field 0 of
// the first record as ValueText prints it, with the text quoted as in "'Привет'".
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
  // Version 0x04 with language byte 0 takes its code page from the driver name, whose digits give
  // 866.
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
  // Changes the process-wide ANSI code page; only EXPECT macros follow, so the restore at the end
  // is always reached.
  const int saved = SystemAnsiCodePage();
  SetSystemAnsiCodePage(1251);
  DbfBuilder b;
  // The builder's default header names no code page, so the text must decode with the 1251 set
  // above.
  b.Fields = {{"NAME", 'C', 3}};
  b.Records = {" " + Utf8ToCodePage("Дом", 1251)};
  EXPECT_EQ(FirstValue(b.Build()), "'Дом'");
  SetSystemAnsiCodePage(saved);
}

// --- UTF-8 and ".cpg" sidecars ------------------------------------------------

TEST(DBFCodePage, SidecarTexts) {
  const std::pair<const char*, int> cases[] = {
      {"UTF-8", 65001},      {"UTF8", 65001},      {"utf-8", 65001},       {"65001", 65001},
      {"1252", 1252},        {"ANSI 1251", 1251},  {"OEM 866", 866},       {"CP1250", 1250},
      {"windows-1251", 1251}, {"88591", 28591},    {"ISO-8859-1", 28591},  {"ISO 8859-5", 28595},
      {"8859-7", 28597},     {"latin1", 28591},    {"Big5", 950},          {"KOI8-R", 20866},
      {"Shift_JIS", 932},    {"nonsense", 0},      {"", 0},                {"8859", 0},
      {"99999", 0},
  };
  // The cases show how text is matched: names ignore case, "ANSI", "OEM", "CP" and "windows-"
  // prefixes are allowed, and "88591" means 28591. A bare "8859" or an unknown number such as
  // 99999 gives 0.
  for (const auto& [text, codePage] : cases) EXPECT_EQ(CodePageFromSidecarText(text), codePage) << text;
}

// A table whose header names no code page, with a ".cpg" file beside it
// (any case of the name) naming the encoding, as other writers leave them.
TEST(DBFCodePage, SidecarNamesTheTableEncoding) {
  // The text mixes Cyrillic, Greek, CJK and an emoji, so only UTF-8 holds all of it.
  const std::string utf8Text = "Привет, κόσμε, 世界 🙂";
  struct Case {
    const char* Name;
    std::uint8_t LangDrv;
    const char* SidecarName;  // "" for none
    std::string SidecarText;
    std::string Field;  // bytes of the C field (length = its size)
    bool IgnoreDataErrors;
    std::string Expected;
  };
  // The sidecar's name matches in any case, and a trailing CRLF or a leading UTF-8 BOM is skipped.
  // A malformed byte becomes U+FFFD (EF BF BD). A nonzero language byte (0x65) beats the sidecar.
  // Unknown text throws only when IgnoreDataErrors is off; otherwise the table falls back to the
  // system code page set below.
  const Case cases[] = {
      {"utf-8", 0, "t.cpg", "UTF-8", utf8Text, true, "'" + utf8Text + "'"},
      {"upper-case name, UTF8", 0, "T.CPG", "UTF8\r\n", utf8Text, true, "'" + utf8Text + "'"},
      {"65001 with BOM", 0, "t.Cpg", "\xEF\xBB\xBF" "65001", utf8Text, true, "'" + utf8Text + "'"},
      {"ANSI 1251", 0, "t.cpg", "ANSI 1251", Utf8ToCodePage("Привет", 1251), true, "'Привет'"},
      {"OEM 866", 0, "t.cpg", "OEM 866", Utf8ToCodePage("Привет", 866), true, "'Привет'"},
      {"88591", 0, "t.cpg", "88591", "caf\xE9", true, "'café'"},
      // A field cut inside a character keeps everything before it.
      {"UTF-8 cut in a character", 0, "t.cpg", "UTF-8", std::string("\xD0\x9F\xD1\x80\xD0", 5), true, "'Пр'"},
      {"UTF-8 cut in an emoji", 0, "t.cpg", "UTF-8", std::string("ab\xF0\x9F\x99", 5), true, "'ab'"},
      {"UTF-8 malformed byte inside", 0, "t.cpg", "UTF-8", std::string("a\xFF" "b", 3), true, "'a\xEF\xBF\xBD" "b'"},
      // The header's language driver wins over the sidecar.
      {"language driver wins", 0x65, "t.cpg", "UTF-8", Utf8ToCodePage("Привет", 866), true, "'Привет'"},
      {"unknown text strict", 0, "t.cpg", "KLINGON", "abc", false, "error:Unknown code page \"KLINGON\" in "},
      {"unknown text falls back", 0, "t.cpg", "KLINGON", "caf\xE9", true, "'café'"},
  };
  const int saved = SystemAnsiCodePage();
  // 1252 makes the fallback case decode byte E9 as "é".
  SetSystemAnsiCodePage(1252);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh folder for each case keeps one case's sidecar from being read by the next.
    TempFolder dir;
    DbfBuilder b;
    b.LangDrv = c.LangDrv;
    // The field size equals the byte count, so no padding is added and the cut cases really end
    // inside a character.
    b.Fields = {{"NAME", 'C', static_cast<int>(c.Field.size())}};
    b.Records = {" " + c.Field};
    WriteAll(dir.File("t.dbf"), b.Build());
    if (*c.SidecarName) WriteAll(dir.File(c.SidecarName), c.SidecarText);
    TDBFOptions options = LogonOptions();
    options.IgnoreDataErrors = c.IgnoreDataErrors;
    std::string got;
    // The strict case throws, and the exception is caught and turned into an "error:" string that
    // is compared like a value.
    try {
      auto table = OpenDBFTable(dir.File("t.dbf"), options);
      table->First();
      EXPECT_TRUE(table->ReadRecord());
      got = ValueText(*table, 0);
    } catch (const Exception& e) {
      got = "error:" + e.Message();
    }
    // Error cases compare only a prefix, because the message goes on with the table's path.
    if (c.Expected.rfind("error:", 0) == 0)
      EXPECT_EQ(got.rfind(c.Expected, 0), 0u) << got;
    else
      EXPECT_EQ(got, c.Expected);
  }
  SetSystemAnsiCodePage(saved);
}

// 65001 can be given wherever a code page can: the CodePage option (here
// without a sidecar) reads the table as UTF-8.
TEST(DBFCodePage, CodePageOptionUtf8) {
  TDBFOptions options = LogonOptions();
  options.CodePage = dpUTF8;
  DbfBuilder b;
  b.Fields = {{"NAME", 'C', 12}};
  // "Привет" is 12 bytes in UTF-8, exactly the field size of 12.
  b.Records = {b.Record({"Привет"})};
  EXPECT_EQ(FirstValue(b.Build(), options), "'Привет'");
}

}  // namespace
