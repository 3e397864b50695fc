/*
 * Stores the four SSH settings in the registry under a key or in an INI section, with the port
 * kept within 1..65535 and the password passed through EncryptPassword when written and
 * DecryptPassword when read. TSSHConnection only records the options and the enabled flag given to
 * Apply. Its Connect does nothing while disabled and throws once enabled.
 */
#include "dbaccess/SSHConnection.h"

#include <cstdlib>

#include "dbaccess/PasswordCipher.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace qv {

namespace {
// v starts empty and is returned as ReadValue leaves it.
std::string RegValue(const std::string& key, const std::string& name) {
  std::string v;
  TRegistry::Current().ReadValue(key, name, v);
  return v;
}
// atoi yields 0 for empty or non-numeric text, so "", "abc" and "70000" all become 22, while
// "2222" stays 2222.
int PortOf(const std::string& text) {
  const int port = std::atoi(text.c_str());
  return port > 0 && port < 65536 ? port : 22;
}
}  // namespace

void TSSHConnectionOption::LoadFromRegistry(const std::string& key) {
  Host = RegValue(key, "SSHHost");
  Port = PortOf(RegValue(key, "SSHPort"));
  Username = RegValue(key, "SSHUsername");
  Password = DecryptPassword(RegValue(key, "SSHPassword"));
}

void TSSHConnectionOption::SaveToRegistry(const std::string& key) const {
  auto& reg = TRegistry::Current();
  reg.WriteValue(key, "SSHHost", Host);
  reg.WriteValue(key, "SSHPort", std::to_string(Port));
  reg.WriteValue(key, "SSHUsername", Username);
  reg.WriteValue(key, "SSHPassword", EncryptPassword(Password));
}

void TSSHConnectionOption::LoadFromIni(const TIniFile& ini, const std::string& section) {
  Host = ini.ReadString(section, "SSHHost", "");
  Port = PortOf(ini.ReadString(section, "SSHPort", "22"));
  Username = ini.ReadString(section, "SSHUsername", "");
  Password = DecryptPassword(ini.ReadString(section, "SSHPassword", ""));
}

void TSSHConnectionOption::SaveToIni(TIniFile& ini, const std::string& section) const {
  ini.WriteString(section, "SSHHost", Host);
  ini.WriteInteger(section, "SSHPort", Port);
  ini.WriteString(section, "SSHUsername", Username);
  ini.WriteString(section, "SSHPassword", EncryptPassword(Password));
}

void TSSHConnection::Apply(const TSSHConnectionOption& option, bool enabled) {
  Option_ = option;
  Enabled_ = enabled;
}

void TSSHConnection::Connect() {
  if (!Enabled_) return;
  throw Exception("SSH tunnels are not supported");
}

}  // namespace qv
