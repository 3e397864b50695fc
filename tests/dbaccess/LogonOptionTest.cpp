// Logon settings: the password cipher, the registry history, session-file
// sections and command-line pairs, and the dialog's logic without its window.
#include <gtest/gtest.h>

#include "../support/Files.h"
#include "base/AppSettings.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "dbaccess/LogonHistory.h"
#include "dbaccess/PasswordCipher.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

using qvtest::TempDir;

namespace {

// The registry key under which DBF logon history is kept; RegistryListKey must return exactly this
// key.
const std::string kListKey = "Software\\Halvick\\DBFList";

// Each test gets a registry backed by a file in its own temp folder and loads a config file that
// is never written, so every setting starts at its default; TearDown does the same again so that a
// PasswordKey set by one test does not reach the next.
struct Logon : ::testing::Test {
  void SetUp() override {
    qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(dir.File("registry.ini")));
    qv::TConfigSettings::LoadConfig(dir.File("no-config.ini"));
  }
  void TearDown() override {
    qv::TRegistry::SetCurrent(nullptr);
    qv::TConfigSettings::LoadConfig(dir.File("no-config.ini"));
  }
  // v starts as "<missing>", so a value that the read does not fill shows as that marker.
  std::string Reg(const std::string& key, const std::string& name) {
    std::string v = "<missing>";
    qv::TRegistry::Current().ReadValue(key, name, v);
    return v;
  }
  TempDir dir;
};

// True when every character is 0-9 or a-f; an empty string also counts as true.
bool IsLowerHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

// The cipher text is 16 hex digits per 8-byte block: 8 bytes give 16 digits and 9 give 32; the
// UTF-8 password is 22 bytes and so gives 48; a NUL inside the text is kept. The check at 444
// makes sure the cipher text is not all zeros.
TEST_F(Logon, PasswordCipherRoundTripsWholeBlocksOfLowerCaseHex) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"a", 16}, {"secret", 16}, {"12345678", 16}, {"123456789", 32}, {"p\xC3\xA4sswort with blanks ", 48},
      {std::string("in\0side", 7), 16}};
  for (const auto& [password, hexLength] : cases) {
    SCOPED_TRACE(password);
    const std::string hex = qv::EncryptPassword(password);
    EXPECT_EQ(hex.size(), hexLength);
    EXPECT_TRUE(IsLowerHex(hex)) << hex;
    EXPECT_NE(hex.find_first_not_of('0'), std::string::npos);
    EXPECT_EQ(qv::DecryptPassword(hex), password);
  }
  EXPECT_EQ(qv::EncryptPassword(""), "");
  EXPECT_EQ(qv::DecryptPassword(""), "");
  // ECB: equal blocks give equal cipher blocks.
  const std::string twice = qv::EncryptPassword("abcdefghabcdefgh");
  EXPECT_EQ(twice.substr(0, 16), twice.substr(16));
}

// Known answers from an independent DES: `openssl enc -des-ecb -nopad -K <hex of
// the first 8 characters of md5sum(key)>` over the NUL-padded text.
TEST_F(Logon, PasswordCipherKnownAnswers) {
  EXPECT_EQ(qv::EncryptPassword("secret", "QvKey"), "ccb74c3e6e4e6954");
  EXPECT_EQ(qv::EncryptPassword("123456789", "QvKey"), "2474ed1a5c2a5bf19af9336b2f260957");
  EXPECT_EQ(qv::EncryptPassword("pw", "Other"), "892c31f7cf53ec64");
  // Decryption also accepts upper-case hex.
  EXPECT_EQ(qv::DecryptPassword("244DCC4EA1B983C30CF9C205B8CA1393", "QvKey"), "123456789");
}

// Encrypting text that ends in NUL throws this exact message; decrypting throws on 3 digits, on a
// non-hex 'g', and on 15 digits, which are not a whole 16-digit block.
TEST_F(Logon, PasswordCipherErrors) {
  try {
    qv::EncryptPassword(std::string("abc\0", 4));
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
  }
  for (const char* bad : {"abc", "0123456789abcdeg", "0123456789abcde"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(qv::DecryptPassword(bad), qv::Exception);
  }
}

// With no config file the key is the default; [Security] PasswordKey replaces it, and an empty
// value falls back to the default. Decrypting with the wrong key returns other text rather than
// throwing.
TEST_F(Logon, PasswordKeyComesFromConfigIni) {
  EXPECT_EQ(qv::TConfigSettings::PasswordKey(), qv::TConfigSettings::DefaultPasswordKey);
  const std::string withDefault = qv::EncryptPassword("secret");
  EXPECT_EQ(withDefault, qv::EncryptPassword("secret", qv::TConfigSettings::DefaultPasswordKey));

  qvtest::WriteAll(dir.File("config.ini"), "[Security]\r\nPasswordKey=Other\r\n");
  qv::TConfigSettings::LoadConfig(dir.File("config.ini"));
  EXPECT_EQ(qv::TConfigSettings::PasswordKey(), "Other");
  const std::string withOther = qv::EncryptPassword("secret");
  EXPECT_NE(withOther, withDefault);
  EXPECT_EQ(qv::DecryptPassword(withOther), "secret");
  EXPECT_NE(qv::DecryptPassword(withDefault), "secret");

  qvtest::WriteAll(dir.File("config.ini"), "[Security]\r\nPasswordKey=\r\n");
  qv::TConfigSettings::LoadConfig(dir.File("config.ini"));
  EXPECT_EQ(qv::TConfigSettings::PasswordKey(), qv::TConfigSettings::DefaultPasswordKey);
}

// In the key name each backslash of the item name becomes "//"; LogonHistoryNames turns both that
// form and the "_$slash$_" form back into backslashes and leaves out the LastTime subkey. Save
// Password and UseUnicode "True" are stored as "1", and an unset UseSSH as "0".
TEST_F(Logon, RegistryHistoryKeepsEachLogonUnderItsName) {
  qv::TDBFDBLogonOption o;
  o.Database = "C:\\Data\\Sales";
  o.Username = "ann";
  o.Password = "pw";
  o.SavePassword = true;
  o.DBFFormat = "dfFoxPro2";
  o.UseUnicode = "True";
  EXPECT_EQ(o.RegistryListKey(), kListKey);
  o.SaveToRegistry("ann@C:\\Data\\Sales");
  const std::string item = kListKey + "\\ann@C://Data//Sales";
  EXPECT_EQ(Reg(item, "Database"), "C:\\Data\\Sales");
  EXPECT_EQ(Reg(item, "Save Password"), "1");
  EXPECT_EQ(Reg(item, "PasswordEncrypted"), "1");
  EXPECT_EQ(Reg(item, "Password"), qv::EncryptPassword("pw"));
  EXPECT_EQ(Reg(item, "UseUnicode"), "1");
  EXPECT_EQ(Reg(item, "UseSSH"), "0");

  o.Database = "D:\\Other";
  o.SavePassword = false;
  // With SavePassword off, the stored password is empty.
  o.SaveToRegistry("D:\\Other");
  EXPECT_EQ(Reg(kListKey + "\\D://Other", "Password"), "");
  qv::TRegistry::Current().WriteValue(kListKey + "\\LastTime", "x", "1");
  qv::TRegistry::Current().WriteValue(kListKey + "\\E:_$slash$_Old", "Database", "E:\\Old");
  EXPECT_EQ(qv::LogonHistoryNames(kListKey),
            (std::vector<std::string>{"ann@C:\\Data\\Sales", "D:\\Other", "E:\\Old"}));

  qv::TDBFDBLogonOption back;
  back.LoadFromRegistry("ann@C:\\Data\\Sales");
  EXPECT_EQ(back.Database, "C:\\Data\\Sales");
  EXPECT_EQ(back.Username, "ann");
  EXPECT_EQ(back.Password, "pw");
  EXPECT_TRUE(back.SavePassword);
  EXPECT_TRUE(back.PasswordEncrypted);
  EXPECT_EQ(back.DBFFormat, "dfFoxPro2");
  EXPECT_EQ(back.UseUnicode, "True");
  back.LoadFromRegistry("E:\\Old");
  EXPECT_EQ(back.Database, "E:\\Old");
  back.LoadFromRegistry("D:\\Other");
  EXPECT_EQ(back.Password, "");
  EXPECT_FALSE(back.SavePassword);

  // An entry written by hand without the marker keeps its password as it stands;
  // an entry without a format leaves the dialog at "Auto".
  qv::TRegistry::Current().WriteValue(kListKey + "\\plain", "Password", "clear");
  back.LoadFromRegistry("plain");
  EXPECT_EQ(back.Password, "clear");
  EXPECT_EQ(back.DBFFormat, "");
  EXPECT_EQ(qv::DBFFormatComboIndex(back.DBFFormat), 0);
}

// A session section always stores the encrypted password with PasswordEncrypted=1, even with
// SavePassword off. A section without DBFFormat loads as "dfdBaseVII", unlike the registry's "",
// and UseUnicode=1 loads as "True".
TEST_F(Logon, SessionSectionsKeepTheEncipheredPasswordWhateverSavePasswordSays) {
  const std::string file = dir.File("s.uld");
  qv::TDBFDBLogonOption o;
  o.Database = "/data/dbf";
  o.Password = "pw";
  o.SavePassword = false;
  o.DBFFormat = "dfdBaseIII";
  o.SaveToIni(file, "SourceDB");
  const qv::TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("SourceDB", "SavePassword", "?"), "0");
  EXPECT_EQ(ini.ReadString("SourceDB", "PasswordEncrypted", "?"), "1");
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", "?"), qv::EncryptPassword("pw"));
  EXPECT_EQ(ini.ReadString("SourceDB", "DBType", "?"), "DBF");
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", "?"), "/data/dbf");

  qv::TDBFDBLogonOption back;
  back.LoadFromIni(file, "SourceDB");
  EXPECT_EQ(back.Password, "pw");
  EXPECT_EQ(back.DBFFormat, "dfdBaseIII");
  EXPECT_EQ(back.UseUnicode, "False");

  qvtest::WriteAll(file, "[TargetDB]\r\nDatabase=/x\r\nPassword=clear\r\nPasswordEncrypted=0\r\nUseUnicode=1\r\n");
  back.LoadFromIni(file, "TargetDB");
  EXPECT_EQ(back.Password, "clear");
  EXPECT_EQ(back.DBFFormat, "dfdBaseVII");
  EXPECT_EQ(back.UseUnicode, "True");
}

// Keys match regardless of case and both keys and values are trimmed; UseUnicode keeps the text it
// was given ("true"). A second load resets every field it does not name, so Username clears and
// UseUnicode goes back to "False".
TEST_F(Logon, CommandLinePairsAndBatchText) {
  qv::TDBFDBLogonOption o;
  o.LoadFromStrings({"session=x.uld", " dbf_database = /data/my dbf ", "DBF_USERNAME=ann", "dbf_password= pw ",
                     "dbf_format=dfFoxPro2", "dbf_unicode=TRUE"});
  EXPECT_EQ(o.Database, "/data/my dbf");
  EXPECT_EQ(o.Username, "ann");
  EXPECT_EQ(o.Password, "pw");
  EXPECT_EQ(o.DBFFormat, "dfFoxPro2");
  EXPECT_EQ(o.UseUnicode, "true");
  // Each pair is quoted and preceded by a space, in the order username, password, database,
  // format, unicode.
  EXPECT_EQ(o.CommandLineText(),
            " dbf_username=\"ann\" dbf_password=\"pw\" dbf_database=\"/data/my dbf\" dbf_format=\"dfFoxPro2\" "
            "dbf_unicode=\"true\"");
  o.LoadFromStrings({"dbf_database=/d"});
  EXPECT_EQ(o.UseUnicode, "False");
  EXPECT_EQ(o.Username, "");
  EXPECT_EQ(o.Description(), "DBType: DBF, UseSSH: False, UseUnicode: False, DBFFormat: ");
}

// ApplyToConnection forces Direct to "True" even over an earlier "False", and sets both Ignore
// options to "True"; the description adds "user@" only once Username is set.
TEST_F(Logon, ConnectionGetsTheFixedDBFOptionsAndDescribesItself) {
  qv::TDBFDBLogonOption o;
  o.Database = "/data/dbf";
  o.DBFFormat = "dfVisualFoxPro";
  o.UseUnicode = "False";
  qv::TDAConnection c;
  c.SetOption("Direct", "False");
  o.ApplyToConnection(c);
  EXPECT_EQ(c.Database, "/data/dbf");
  EXPECT_EQ(c.Option("Direct"), "True");
  EXPECT_EQ(c.Option("IgnoreDataErrors"), "True");
  EXPECT_EQ(c.Option("IgnoreMetadataErrors"), "True");
  EXPECT_EQ(c.Option("DBFFormat"), "dfVisualFoxPro");
  EXPECT_EQ(c.Option("UseUnicode"), "False");
  EXPECT_EQ(o.ConnectionDescription(c), "/data/dbf");
  c.Username = "ann";
  EXPECT_EQ(o.ConnectionDescription(c), "ann@/data/dbf");

  qv::TDBFDBLogonOption back;
  back.LoadFromConnection(c);
  EXPECT_EQ(back.Database, "/data/dbf");
  EXPECT_EQ(back.Username, "ann");
  EXPECT_EQ(back.DBFFormat, "dfVisualFoxPro");
}

// Validate fills ErrorMessage ("choose") while DBFPathError returns its text ("input") for an
// empty path; an existing folder passes both.
TEST_F(Logon, ValidateAndTheDialogFolderCheck) {
  qv::TDBFDBLogonOption o;
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please choose DBF path.");
  o.Database = dir.File("missing");
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Path " + dir.File("missing") + " not exists.");
  o.Database = dir.Path().string();
  EXPECT_TRUE(o.Validate());
  EXPECT_EQ(qv::DBFPathError(""), "Please input DBF path.");
  EXPECT_EQ(qv::DBFPathError(dir.File("missing")), "Path " + dir.File("missing") + " not exists.");
  EXPECT_EQ(qv::DBFPathError(dir.Path().string()), "");
}

// The preselected index falls back to 0 when the last name is not in the list, and is -1 for an
// empty list; the history key and display names convert back and forth.
TEST_F(Logon, DialogLogicWithoutTheWindow) {
  EXPECT_EQ(qv::PreselectedHistoryIndex({"A", "B"}, "B"), 1);
  EXPECT_EQ(qv::PreselectedHistoryIndex({"A", "B"}, "Removed"), 0);
  EXPECT_EQ(qv::PreselectedHistoryIndex({}, "B"), -1);
  EXPECT_EQ(qv::LastServerValueName(""), "LastServer");
  EXPECT_EQ(qv::LastServerValueName("Source"), "LastSourceServer");
  EXPECT_EQ(qv::LogonFormPrefix(true, false, true), "Source");
  EXPECT_EQ(qv::LogonFormPrefix(false, true, true), "Dest");
  EXPECT_EQ(qv::LogonFormPrefix(true, true, false), "");
  qv::WriteLastServer(kListKey, "", "B");
  EXPECT_EQ(qv::ReadLastServer(kListKey, ""), "B");
  EXPECT_EQ(qv::DBFFormatFromCombo("FoxPro2"), "dfFoxPro2");
  EXPECT_EQ(qv::DBFFormatComboItems()[std::size_t(qv::DBFFormatComboIndex("dfVisualFoxPro"))], "VisualFoxPro");
  EXPECT_EQ(qv::DBFFormatComboIndex("dfNoSuch"), 0);
  EXPECT_EQ(qv::LogonHistoryKeyName("C:\\Data\\Sales"), "C://Data//Sales");
  EXPECT_EQ(qv::LogonHistoryDisplayName("C://Data//Sales"), "C:\\Data\\Sales");
  EXPECT_EQ(qv::LogonHelpTopic("DBF"), "Help.chm::/logon/dbf_logon.html");
  EXPECT_EQ(qv::LogonHelpTopic("SQL Server"), "Help.chm::/logon/mssql_logon.html");
}

// Only direct children are listed, once each: a child written with different case joins "One", a
// trailing backslash is ignored, and "Software\\AB" does not count as a child of "Software\\A".
TEST_F(Logon, FileRegistryListsDirectSubkeysOnce) {
  auto& reg = qv::TRegistry::Current();
  reg.WriteValue("Software\\A", "v", "1");
  reg.WriteValue("Software\\A\\One", "v", "1");
  reg.WriteValue("software\\a\\ONE\\Deep", "v", "1");
  reg.WriteValue("Software\\A\\Two\\Deep", "v", "1");
  reg.WriteValue("Software\\AB\\Other", "v", "1");
  EXPECT_EQ(reg.SubKeyNames("Software\\A"), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(reg.SubKeyNames("Software\\A\\"), (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(reg.SubKeyNames("Software\\Missing").empty());
}
