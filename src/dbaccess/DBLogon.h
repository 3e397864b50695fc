#pragma once
// The logon object of one database type: owns the connection and the settings,
// and logs on interactively, from a session-file section or from command-line
// pairs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "dbaccess/DBLogonForm.h"
#include "dbaccess/LogonOption.h"
#include "dbaccess/SSHConnection.h"

namespace qv {

class TDAConnection;

class TDBLogon {
 public:
  // Creates the provider object, the connection, the tunnel and the settings of
  // the type; the dialog too when the window has registered one.
  explicit TDBLogon(const std::string& dbType);
  ~TDBLogon();

  std::string DBType;
  std::unique_ptr<TObject> Provider;
  std::unique_ptr<TSSHConnection> SSHConnection;
  std::unique_ptr<TDBLogonForm> LogonForm;
  std::unique_ptr<TDBLogonOption> LogonOption;
  std::unique_ptr<TDAConnection> Connection;

  // Shows the dialog (created now when it was not yet registered at construction).
  bool LogonInteractive();
  // Failures: "Can not via ini login database " + folder + ". " + message
  // (". At SSH connect: " + message for the tunnel).
  bool LogonFromIni(const std::string& fileName, const std::string& section);
  // Failures: "Can not via cmd login database " + folder + ". " + message.
  bool LogonFromStrings(const std::vector<std::string>& strings);
  void Logoff();
  // Tries to connect when not connected; a failure goes to OnMessage.
  bool EnsureConnected();
  std::string ConnectionDescription() const;

  // Shows a message to the user; without one the text is logged as an error.
  std::function<void(const std::string&)> OnMessage;

 private:
  enum class Source { Ini, Cmd };
  bool Logon(Source source, const std::function<void()>& load);
};

}  // namespace qv
