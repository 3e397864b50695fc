// The database object factory, the logon object and the DBF helper over real
// DBF folders written in the test.
#include <gtest/gtest.h>

#include "../support/Files.h"
#include "DbfFixture.h"
#include "base/AppSettings.h"
#include "formats/ConvertFormatClasses.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "dbaccess/DBHelper.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/LogonHistory.h"
#include "dbaccess/PasswordCipher.h"
#include "dbaccess/SqlExecutor.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

using qvtest::TempDir;

namespace qvdbtest {
// Registered under a database type of its own to prove the checked creation.
class TWrongDBHelper : public qv::TObject {};
// Overrides only NeedsStringToDate, so the StringToDateFunction it inherits must throw for it.
class TNeedyDBHelper : public qv::TDBHelper {
 public:
  bool NeedsStringToDate() const override { return true; }
};
}  // namespace qvdbtest

namespace {

// Each test gets a registry backed by a file and a config file that is never written, both in the
// temp folder, plus a data folder holding a two-row customers table.
struct Factory : ::testing::Test {
  void SetUp() override {
    qv::RegisterDBAccessClasses();
    // Logon history written by the tests goes into this INI file under the temp folder.
    qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(dir.File("registry.ini")));
    qv::TConfigSettings::LoadConfig(dir.File("no-config.ini"));
    std::filesystem::create_directories(folder);
    qvtest::WriteDBase3(folder + "/customers.dbf", {{"ID", 'N', 5, 0}, {"NAME", 'C', 10, 0}},
                        {{"1", "Ann"}, {"2", "Bob"}});
  }
  // Clears the current registry, which points at a file in this test's temp folder.
  void TearDown() override { qv::TRegistry::SetCurrent(nullptr); }
  // Runs f and returns the qv::Exception message, or "<no error>" when f returns normally. Other
  // exception types propagate.
  std::string Error(const std::function<void()>& f) {
    try {
      f();
    } catch (const qv::Exception& e) {
      return e.what();
    }
    return "<no error>";
  }
  TempDir dir;
  // This member is declared after dir, so dir is already built when its path is used here.
  std::string folder = dir.File("data");
};

}  // namespace

TEST_F(Factory, ClassNamesByDatabaseType) {
  // Class names take the form "U<kind><object>.T<kind><object>". As the second case shows, a
  // looser type text such as "My DBF files" also selects the DBF classes.
  EXPECT_EQ(qv::DBClassName("Dbf", "DBDictionary"), "UDBFDBDictionary.TDBFDBDictionary");
  EXPECT_EQ(qv::DBClassName("My DBF files", "DBHelper"), "UDBFDBHelper.TDBFDBHelper");
  EXPECT_EQ(qv::ConnProviderClassName("Dbf"), "UDBFConnProvider.TDBFConnProvider");
  EXPECT_EQ(qv::ConnProviderClassName("Microsoft SQL Server"), "USQLServerConnProvider.TSQLServerConnProvider");
  // Provider names are recognised from type texts that carry versions or differ in case.
  const std::pair<const char*, const char*> providers[] = {
      {"Dbf", "DBF"}, {"sql server 2019", "SQL Server"}, {"PostgreSQL 12", "PostgreSQL"},
      {"mysql", "MySQL"}, {"SQLite3", "SQLite"}, {"Oracle", "Oracle"}};
  for (const auto& [type, provider] : providers) EXPECT_EQ(qv::DAProviderName(type), provider) << type;
}

TEST_F(Factory, CheckedCreationByName) {
  // A class that is not registered fails with its full qualified name.
  EXPECT_EQ(Error([] { qv::CreateDBObject<qv::TDBHelper>("Oracle", "DBHelper"); }),
            "Can not find class type: UOracleDBHelper.TOracleDBHelper");
  // TWrongDBHelper is registered for the "Wrong" kind but is no TDBHelper, so the checked creation
  // reports the cast along with the real type.
  qv::TRttiUtil::RegisterType<qvdbtest::TWrongDBHelper>();
  EXPECT_EQ(Error([] { qv::CreateDBObject<qv::TDBHelper>("Wrong", "DBHelper"); }),
            "Cast Error: TObject to TDBHelper, Real type: TWrongDBHelper");
  auto helper = qv::CreateDBObject<qv::TDBHelper>("Dbf", "DBHelper");
  EXPECT_EQ(helper->ClassName(), "TDBFDBHelper");
}

TEST_F(Factory, BuildsLogonCatalogueAndExecutorOnOneConnection) {
  // The factory builds every object on one shared connection, which starts unconnected.
  qv::TDBObjectFactory f("Dbf");
  EXPECT_EQ(f.DBType(), "Dbf");
  EXPECT_EQ(f.DBLogon().Connection->ProviderName, "DBF");
  EXPECT_EQ(f.DBLogon().LogonOption->ClassName(), "TDBFDBLogonOption");
  EXPECT_EQ(f.DBLogon().Provider->ClassName(), "TDBFConnProvider");
  EXPECT_EQ(f.Dictionary().ClassName(), "TDBFDBDictionary");
  EXPECT_EQ(f.Dictionary().Connection(), f.DBLogon().Connection.get());
  auto& exec = dynamic_cast<qv::TConnSqlExecutor&>(f.SqlExecutor());
  EXPECT_EQ(exec.Connection(), f.DBLogon().Connection.get());
  EXPECT_FALSE(f.Connection().Connected());
  // No logon form class is registered here, so interactive logon fails and names the form class it
  // looked for.
  EXPECT_EQ(Error([&] { f.DBLogon().LogonInteractive(); }), "Can not find class type: UDBFLogonForm.TDBFLogonForm");
}

TEST_F(Factory, LogsOnFromCommandLinePairsAndFromASessionSection) {
  qv::TDBObjectFactory f("Dbf");
  auto& logon = f.DBLogon();
  // The list gives name=value pairs as a command line would, with dbf_format naming the format.
  EXPECT_TRUE(logon.LogonFromStrings({"session=x.uld", "dbf_database=" + folder, "dbf_format=dfdBaseIII"}));
  EXPECT_TRUE(f.Connection().Connected());
  EXPECT_EQ(f.Connection().ActiveDatabase(), folder);
  // A DBF logon turns on the Direct option.
  EXPECT_EQ(f.Connection().Option("Direct"), "True");
  EXPECT_EQ(f.Dictionary().GetTables(""), (std::vector<std::string>{"CUSTOMERS"}));
  // With no username, the description is just the folder.
  EXPECT_EQ(logon.ConnectionDescription(), folder);
  logon.Logoff();
  EXPECT_FALSE(f.Connection().Connected());

  const std::string session = dir.File("s.uld");
  // The session is CRLF INI text. The password is enciphered with EncryptPassword, and
  // PasswordEncrypted=1 says so.
  qvtest::WriteAll(session, "[Unload]\r\nKind=TableToExcel\r\n[SourceDB]\r\nDBType=DBF\r\nDatabase=" + folder +
                                "\r\nUsername=ann\r\nPasswordEncrypted=1\r\nPassword=" +
                                qv::EncryptPassword("pw") + "\r\n");
  EXPECT_TRUE(logon.LogonFromIni(session, "SourceDB"));
  EXPECT_TRUE(f.Connection().Connected());
  EXPECT_EQ(f.Connection().Password, "pw");
  // The section names no format, and the option reads dfdBaseVII rather than the dBase III set by
  // the earlier command-line logon.
  EXPECT_EQ(f.Connection().Option("DBFFormat"), "dfdBaseVII");
  // With a username, the description becomes "user@folder".
  EXPECT_EQ(logon.ConnectionDescription(), "ann@" + folder);
}

TEST_F(Factory, LogonFailuresNameTheRouteAndTheFolder) {
  qv::TDBObjectFactory f("Dbf");
  const std::string missing = dir.File("missing");
  // A failure message starts with the route ("cmd" or "ini") and the database, followed by the
  // underlying message.
  EXPECT_EQ(Error([&] { f.DBLogon().LogonFromStrings({"dbf_database=" + missing}); }),
            "Can not via cmd login database " + missing + ". \"" + missing + "\" is not a valid path");
  const std::string session = dir.File("s.uld");
  qvtest::WriteAll(session, "[SourceDB]\r\nDatabase=" + missing + "\r\n");
  EXPECT_EQ(Error([&] { f.DBLogon().LogonFromIni(session, "SourceDB"); }),
            "Can not via ini login database " + missing + ". \"" + missing + "\" is not a valid path");
  // The folder exists, but the request for an SSH tunnel fails at SSH connect.
  qvtest::WriteAll(session, "[SourceDB]\r\nDatabase=" + folder + "\r\nUseSSH=1\r\nSSHHost=gate\r\n");
  EXPECT_EQ(Error([&] { f.DBLogon().LogonFromIni(session, "SourceDB"); }),
            "Can not via ini login database " + folder + ". At SSH connect: SSH tunnels are not supported");
  EXPECT_FALSE(f.Connection().Connected());
  // A section whose enciphered password is damaged fails the same way, naming nothing secret.
  qvtest::WriteAll(session, "[SourceDB]\r\nDatabase=" + folder + "\r\nPasswordEncrypted=1\r\nPassword=zz\r\n");
  EXPECT_EQ(Error([&] { f.DBLogon().LogonFromIni(session, "SourceDB"); }),
            "Can not via ini login database " + folder + ". Invalid enciphered password");
}

TEST_F(Factory, DialogConnectRemembersTheLogonAndEnsureConnectedReconnects) {
  qv::TDBObjectFactory f("Dbf");
  auto& logon = f.DBLogon();
  auto& option = dynamic_cast<qv::TDBFDBLogonOption&>(*logon.LogonOption);
  option.Database = folder;
  option.Username = "ann";
  // The combo text "FoxPro2" maps to the stored value "dfFoxPro2", which is checked after the
  // reload below.
  option.DBFFormat = qv::DBFFormatFromCombo("FoxPro2");
  // Connects and records the logon under "user@folder" in the history kept in the test's registry
  // file.
  ASSERT_TRUE(qv::ConnectAndRemember(option, *logon.Connection, *logon.SSHConnection, ""));
  const std::string name = "ann@" + folder;
  EXPECT_EQ(qv::ReadLastServer(option.RegistryListKey(), ""), name);
  EXPECT_EQ(qv::LogonHistoryNames(option.RegistryListKey()), std::vector<std::string>{name});
  qv::TDBFDBLogonOption back;
  // Reloading by the history name restores both the format and the folder.
  back.LoadFromRegistry(name);
  EXPECT_EQ(back.DBFFormat, "dfFoxPro2");
  EXPECT_EQ(back.Database, folder);

  logon.Connection->Disconnect();
  // EnsureConnected reconnects a dropped connection with its current settings.
  EXPECT_TRUE(logon.EnsureConnected());
  EXPECT_TRUE(logon.Connection->Connected());

  std::string shown;
  // When reconnecting fails, EnsureConnected returns false and passes the error text to OnMessage
  // rather than throwing.
  logon.OnMessage = [&](const std::string& m) { shown = m; };
  logon.Connection->Disconnect();
  logon.Connection->Database = dir.File("gone");
  EXPECT_FALSE(logon.EnsureConnected());
  EXPECT_EQ(shown, "\"" + dir.File("gone") + "\" is not a valid path");
}

TEST(DBFHelper, SpellsNamesLiteralsAndTypes) {
  qv::TDBFDBHelper h;
  // A plain name goes in square brackets, and an already bracketed name stays as it is. A name
  // containing ']' is double-quoted instead, with any inner double quotes doubled.
  const std::pair<const char*, const char*> names[] = {
      {"orders", "[orders]"}, {"[orders]", "[orders]"}, {"my table", "[my table]"}, {"a]b", "\"a]b\""},
      {"a]\"b", "\"a]\"\"b\""}};
  for (const auto& [name, quoted] : names) EXPECT_EQ(h.QuoteName(name), quoted) << name;
  // Single quotes inside a literal are doubled.
  EXPECT_EQ(h.EscapeLiteral("O'Hara's"), "O''Hara''s");
  // Schema and table are trimmed, and a blank schema leaves only the table.
  EXPECT_EQ(h.QuoteQualifiedName(" ", " t "), "[t]");
  EXPECT_EQ(h.QuoteQualifiedName(" s ", "t"), "[s].[t]");
  EXPECT_EQ(h.QuoteNameList({"a", "b c"}), "[a],[b c]");
  EXPECT_EQ(h.ParamName("x"), ":x");
  EXPECT_EQ(h.BatchSize(), 1000);
  EXPECT_FALSE(h.NeedsStringToDate());
  EXPECT_EQ(h.StringToDateFunction(), "");
  EXPECT_EQ(h.TestStatement(), "");
  // FirstRowsSQL returns the statement unchanged, so no row limit is added.
  EXPECT_EQ(h.FirstRowsSQL("select * from t", 10), "select * from t");
  EXPECT_EQ(h.BlobTypeName(), "General");
  EXPECT_EQ(h.ClobTypeName(), "Memo");
  qv::TDAConnection c;
  // Counting is allowed even on a connection that was never opened.
  EXPECT_TRUE(h.CanCountRecords(c, "select 1"));

  qvdbtest::TNeedyDBHelper needy;
  try {
    // The base class throws and names the concrete class when a helper needs string-to-date but
    // provides no function for it.
    needy.StringToDateFunction();
    FAIL();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Class: TNeedyDBHelper Should implement GetStringToDateFunction");
  }
}

TEST(DBFHelper, AdjustsTargetTypesForTheOlderDialects) {
  qv::TDBFDBHelper h;
  // The list holds one type of each kind that the adjustment might touch.
  const std::vector<std::string> given = {"A=varchar(10)", "B=varchar(255)", "C=datetime", "D=integer",
                                          "E=double",      "F=float",        "G=text",     "H=numeric(5,2)"};
  auto types = given;
  // With no target connection, nothing changes.
  h.AdjustTargetTypes(types, nullptr);
  EXPECT_EQ(types, given);
  qv::TDAConnection target;
  // The Auto and Visual FoxPro formats, and an empty format, all keep the types as given.
  for (const char* keep : {"dfAuto", "dfVisualFoxPro", ""}) {
    target.SetOption("DBFFormat", keep);
    types = given;
    h.AdjustTargetTypes(types, &target);
    EXPECT_EQ(types, given) << keep;
  }
  // For dBase III, varchar becomes char capped at 254, datetime becomes date, and integer, double
  // and float become numeric, while text and numeric(5,2) stay. types equals given here because
  // the last loop pass restored it.
  target.SetOption("DBFFormat", "dfdBaseIII");
  h.AdjustTargetTypes(types, &target);
  EXPECT_EQ(types, (std::vector<std::string>{"A=char(10)", "B=char(254)", "C=date", "D=numeric", "E=numeric",
                                             "F=numeric", "G=text", "H=numeric(5,2)"}));
}
