/*
 * Reads and writes logon settings in the registry history and in ini sections, with nearly the
 * same value names in both. Flags are written as "1"/"0" and read loosely through StoredFlag.
 * Passwords are always written enciphered, with the marker set to match, so an entry whose marker
 * is not set is read as clear text and rewritten enciphered on the next save. TDBLogonOption adds
 * its Unicode and tunnel flags after the base fields, under the same key or section, and writes
 * the tunnel options only when the tunnel is on.
 */
#include "dbaccess/LogonOption.h"

#include "base/AppSettings.h"
#include "base/MyIniFile.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/LogonHistory.h"
#include "dbaccess/PasswordCipher.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/TextUtil.h"

namespace qv {

bool StoredFlag(const std::string& text) {
  // Leading and trailing blanks are ignored; "0", an empty text or any other text reads as false.
  const std::string t = Trim(text);
  return t == "1" || t == "-1" || SameText(t, "True");
}

const char* FlagText(bool value) { return value ? "1" : "0"; }

const char* BoolText(bool value) { return value ? "True" : "False"; }

namespace {

std::string RegValue(const std::string& key, const std::string& name) {
  std::string v;
  TRegistry::Current().ReadValue(key, name, v);
  return v;
}

// The stored password in clear: deciphered only when the marker says it was enciphered.
std::string StoredPassword(const std::string& text, bool encrypted) {
  return encrypted ? DecryptPassword(text) : text;
}

}  // namespace

// Each logon type has its own history list key.
std::string TLogonOption::RegistryListKey() const { return std::string(CompanyRegKey) + LogonType() + "List"; }

std::string TLogonOption::RegistryItemKey(const std::string& name) const {
  const std::string key = RegistryListKey() + "\\" + LogonHistoryKeyName(name);
  // Entries of the older spelling ("_$slash$_" for a backslash) are shown the same way.
  if (name.find('\\') != std::string::npos && !TRegistry::Current().KeyExists(key)) {
    std::string legacy = name;
    // The search goes on 9 characters later, the length of "_$slash$_", so the inserted text is
    // not searched again.
    for (auto at = legacy.find('\\'); at != std::string::npos; at = legacy.find('\\', at + 9))
      legacy.replace(at, 1, "_$slash$_");
    legacy = RegistryListKey() + "\\" + legacy;
    if (TRegistry::Current().KeyExists(legacy)) return legacy;
  }
  return key;
}

void TLogonOption::LoadFromRegistry(const std::string& name) {
  const std::string key = RegistryItemKey(name);
  SavePassword = StoredFlag(RegValue(key, "Save Password"));
  // The marker is read before the password because it decides whether the stored text is
  // deciphered.
  PasswordEncrypted = StoredFlag(RegValue(key, "PasswordEncrypted"));
  Password = StoredPassword(RegValue(key, "Password"), PasswordEncrypted);
}

void TLogonOption::SaveToRegistry(const std::string& name) {
  const std::string key = RegistryItemKey(name);
  auto& reg = TRegistry::Current();
  reg.WriteValue(key, "Save Password", FlagText(SavePassword));
  // The marker is written as set every time, and the password is either enciphered or blank, so
  // what is stored always agrees with the marker.
  reg.WriteValue(key, "PasswordEncrypted", FlagText(true));
  reg.WriteValue(key, "Password", SavePassword ? EncryptPassword(Password) : "");
  // Memory now says enciphered as well, matching what was just stored; Password itself stays in
  // clear.
  PasswordEncrypted = true;
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  const TMyIniFile ini(fileName);
  // Missing values default to "0" or empty, so an absent flag reads as false and an absent
  // password as empty.
  SavePassword = StoredFlag(ini.ReadString(section, "SavePassword", "0"));
  PasswordEncrypted = StoredFlag(ini.ReadString(section, "PasswordEncrypted", "0"));
  Password = StoredPassword(ini.ReadString(section, "Password", ""), PasswordEncrypted);
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "SavePassword", FlagText(SavePassword));
  ini.WriteString(section, "PasswordEncrypted", FlagText(true));
  // A batch run has nobody to ask: the password goes with the session whatever SavePassword says.
  ini.WriteString(section, "Password", EncryptPassword(Password));
  PasswordEncrypted = true;
}

// SSHOption is made here so the load, save and apply methods can use it without a null check.
TDBLogonOption::TDBLogonOption() : SSHOption(std::make_unique<TSSHConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

void TDBLogonOption::LoadFromRegistry(const std::string& name) {
  TLogonOption::LoadFromRegistry(name);
  const std::string key = RegistryItemKey(name);
  // Any stored flag form, such as "-1", is normalized to "True" or "False".
  UseUnicode = BoolText(StoredFlag(RegValue(key, "UseUnicode")));
  UseSSH = StoredFlag(RegValue(key, "UseSSH"));
  // Tunnel options are read only when the tunnel is on; otherwise SSHOption keeps whatever it
  // held.
  if (UseSSH) SSHOption->LoadFromRegistry(key);
}

void TDBLogonOption::SaveToRegistry(const std::string& name) {
  TLogonOption::SaveToRegistry(name);
  const std::string key = RegistryItemKey(name);
  auto& reg = TRegistry::Current();
  // The text flag goes back to "1"/"0": "True" in any case, "1" and "-1" become "1", and any other
  // text becomes "0".
  reg.WriteValue(key, "UseUnicode", FlagText(StoredFlag(UseUnicode)));
  reg.WriteValue(key, "UseSSH", FlagText(UseSSH));
  if (UseSSH) SSHOption->SaveToRegistry(key);
}

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TLogonOption::LoadFromIni(fileName, section);
  // The file is opened again here, after the base class has read its part.
  const TMyIniFile ini(fileName);
  UseUnicode = BoolText(StoredFlag(ini.ReadString(section, "UseUnicode", "0")));
  UseSSH = StoredFlag(ini.ReadString(section, "UseSSH", "0"));
  if (UseSSH) SSHOption->LoadFromIni(ini, section);
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName);
  ini.WriteString(section, "UseUnicode", FlagText(StoredFlag(UseUnicode)));
  ini.WriteString(section, "UseSSH", FlagText(UseSSH));
  if (UseSSH) SSHOption->SaveToIni(ini, section);
}

void TDBLogonOption::LoadFromConnectionWithSSH(const TDAConnection& connection, const TSSHConnection& ssh) {
  UseSSH = ssh.Enabled();
  // The tunnel options are copied only when the tunnel is enabled, and this happens before the
  // database fields are taken from the connection.
  if (UseSSH) *SSHOption = ssh.Option();
  LoadFromConnection(connection);
}

void TDBLogonOption::ApplyToConnectionWithSSH(TDAConnection& connection, TSSHConnection& ssh) const {
  // The tunnel gets its options and the UseSSH flag before the database fields are applied to the
  // connection.
  ssh.Apply(*SSHOption, UseSSH);
  ApplyToConnection(connection);
}

std::string TDBLogonOption::ConnectionDescription(const TDAConnection& connection) const {
  std::string out;
  if (!connection.Username.empty()) out += connection.Username + "@";
  // A data-access connection of this program has no server or port; the database ends the text.
  out += connection.Database;
  while (!out.empty() && out.back() == ':') out.pop_back();
  return out;
}

}  // namespace qv
