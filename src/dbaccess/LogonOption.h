#pragma once
// Logon settings of a database type and their three stored forms: the logon
// history in the registry ("Software\Halvick\" + type + "List", one subkey per
// remembered logon), a section of a session or batch file ("SourceDB",
// "TargetDB"), and name=value command-line pairs.
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "dbaccess/SSHConnection.h"

namespace qv {

class TDAConnection;

class TLogonOption : public TObject {
 public:
  std::string Password;  // in clear in memory
  bool SavePassword = false;
  bool PasswordEncrypted = false;
  std::string ErrorMessage;  // left by Validate

  // CompanyRegKey + LogonType() + "List".
  virtual std::string RegistryListKey() const;
  virtual bool Validate() = 0;
  // Name is the logon's name; its history subkey is the name with "\" as "//".
  virtual void LoadFromRegistry(const std::string& name);
  virtual void SaveToRegistry(const std::string& name);
  virtual void LoadFromIni(const std::string& fileName, const std::string& section);
  virtual void SaveToIni(const std::string& fileName, const std::string& section);
  virtual std::string LogonType() const = 0;
  // name=value pairs; values are trimmed.
  virtual void LoadFromStrings(const std::vector<std::string>& strings) = 0;
  virtual std::string CommandLineText() const = 0;
  virtual std::string Description() const = 0;

  // The registry key of one remembered logon; an existing entry of the older
  // spelling ("\" as "_$slash$_") is found by the same name.
  std::string RegistryItemKey(const std::string& name) const;
};

class TDBLogonOption : public TLogonOption {
 public:
  TDBLogonOption();
  ~TDBLogonOption() override;

  std::string UseUnicode = "False";  // "True" or "False"
  bool UseSSH = false;
  std::unique_ptr<TSSHConnectionOption> SSHOption;

  void LoadFromRegistry(const std::string& name) override;
  void SaveToRegistry(const std::string& name) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;

  virtual void LoadFromConnection(const TDAConnection& connection) = 0;
  virtual void ApplyToConnection(TDAConnection& connection) const = 0;
  virtual std::string DBType() const = 0;
  virtual void LoadFromConnectionWithSSH(const TDAConnection& connection, const TSSHConnection& ssh);
  virtual void ApplyToConnectionWithSSH(TDAConnection& connection, TSSHConnection& ssh) const;
  virtual void BeforeConnect() {}
  virtual void AfterConnect() {}
  // user + "@", server + ":", port + ":", database; a trailing ":" dropped.
  virtual std::string ConnectionDescription(const TDAConnection& connection) const;
};

// Boolean texts as stored: "1"/"0" written; "1", "-1" and "True" (any case) read as true.
bool StoredFlag(const std::string& text);
const char* FlagText(bool value);
// "True"/"False".
const char* BoolText(bool value);

}  // namespace qv
