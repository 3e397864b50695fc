/*
 * Runs the logon of one database type. The constructor creates the type's provider, settings and
 * optional dialog by class name. Logging on from an ini section or from command-line strings goes
 * through Logon: it loads the settings, applies them to the connection and tunnel, reconnects both
 * with the tunnel first, and turns any failure into one message naming the source and the folder.
 * EnsureConnected checks the connection with the type's test statement and reconnects when needed.
 */
#include "dbaccess/DBLogon.h"

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DBHelper.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Exception.h"

namespace qv {

namespace {
// Marks tunnel failures so the outer handler can report them apart from database connection
// failures.
struct ESSHConnect : Exception {
  using Exception::Exception;
};
}  // namespace

TDBLogon::TDBLogon(const std::string& dbType)
    : DBType(dbType),
      Provider(TRttiUtil::CreateObject(ConnProviderClassName(dbType))),
      SSHConnection(std::make_unique<TSSHConnection>()),
      LogonOption(CreateDBObject<TDBLogonOption>(dbType, "DBLogonOption")),
      Connection(std::make_unique<TDAConnection>()) {
  Connection->ProviderName = DAProviderName(dbType);
  const std::string formClass = DBClassName(dbType, "LogonForm");
  if (TRttiUtil::IsRegistered(formClass)) {
    // The dialog is created here only when its class is registered; otherwise LogonInteractive
    // creates it on first use.
    LogonForm = TRttiUtil::CheckedCast<TDBLogonForm>(TRttiUtil::CreateComponent(formClass, nullptr), "TComponent");
    LogonForm->SetLogonOption(LogonOption.get());
  }
}

TDBLogon::~TDBLogon() {
  // The dialog refers to the settings and the connection: it goes first.
  LogonForm.reset();
}

bool TDBLogon::LogonInteractive() {
  if (!LogonForm) {
    LogonForm = TRttiUtil::CheckedCast<TDBLogonForm>(
        TRttiUtil::CreateComponent(DBClassName(DBType, "LogonForm"), nullptr), "TComponent");
    LogonForm->SetLogonOption(LogonOption.get());
  }
  // The connection and tunnel are handed to the dialog on every call, not only when it is created.
  LogonForm->SetConnection(Connection.get(), SSHConnection.get());
  LogonForm->SetMode(fumSingleLogon);
  LogonForm->ShowModal();
  // AfterConnect runs once the dialog closes, whether or not the user connected; the result comes
  // from the connection's state.
  LogonOption->AfterConnect();
  return Connection->Connected();
}

bool TDBLogon::Logon(Source source, const std::function<void()>& load) {
  const std::string how = source == Source::Ini ? "ini" : "cmd";
  // The folder the settings name, also when loading them failed half-way.
  const auto folder = [this] {
    TDAConnection probe;
    LogonOption->ApplyToConnection(probe);
    return probe.Database;
  };
  try {
    load();
    LogonOption->ApplyToConnectionWithSSH(*Connection, *SSHConnection);
    // Both connections are closed before BeforeConnect. The tunnel connects first so the database
    // connection can go through it.
    Connection->Disconnect();
    SSHConnection->Disconnect();
    LogonOption->BeforeConnect();
    try {
      SSHConnection->Connect();
    } catch (const std::exception& e) {
      throw ESSHConnect(e.what());
    }
    Connection->Connect();
    LogonOption->AfterConnect();
  } catch (const ESSHConnect& e) {
    throw Exception("Can not via " + how + " login database " + folder() + ". At SSH connect: " + e.Message());
  } catch (const std::exception& e) {
    throw Exception("Can not via " + how + " login database " + folder() + ". " + e.what());
  }
  // The settings are logged only after a successful logon.
  TLog::Global().Debug("TDBLogon.Logon via " + how + ": " + LogonOption->Description());
  return Connection->Connected();
}

bool TDBLogon::LogonFromIni(const std::string& fileName, const std::string& section) {
  TLog::Global().Debug("TDBLogon.LogonFromIni " + fileName + " [" + section + "]");
  return Logon(Source::Ini, [&] { LogonOption->LoadFromIni(fileName, section); });
}

bool TDBLogon::LogonFromStrings(const std::vector<std::string>& strings) {
  TLog::Global().Debug("TDBLogon.LogonFromStrings");
  return Logon(Source::Cmd, [&] { LogonOption->LoadFromStrings(strings); });
}

void TDBLogon::Logoff() {
  Connection->Disconnect();
  SSHConnection->Disconnect();
}

bool TDBLogon::EnsureConnected() {
  // A fresh helper is created on every call to get the type's test statement.
  const auto helper = CreateDBObject<TDBHelper>(DBType, "DBHelper");
  const std::string test = helper->TestStatement();
  // A live connection with a test statement counts as connected only if the test query opens; a
  // failed test falls through to a reconnect. Without a test statement, a connection that reports
  // itself connected is trusted.
  if (!test.empty() && Connection->Connected()) {
    try {
      TDAQuery q(Connection.get());
      q.SQL = test;
      q.Open();
      return true;
    } catch (const std::exception& e) {
      TLog::Global().Debug("TDBLogon.EnsureConnected test failed: " + std::string(e.what()));
    }
  } else if (Connection->Connected()) {
    return true;
  }
  // Reconnect failures are reported but not thrown; the caller sees them only through the false
  // result.
  try {
    Connection->Disconnect();
    Connection->Connect();
  } catch (const std::exception& e) {
    if (OnMessage) OnMessage(e.what());
    else TLog::Global().Error(e.what());
  }
  return Connection->Connected();
}

std::string TDBLogon::ConnectionDescription() const { return LogonOption->ConnectionDescription(*Connection); }

}  // namespace qv
