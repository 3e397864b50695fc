/*
 * Holds the logon values of a DBF connection: the folder, the user, the format, the code page and
 * the Unicode flag. It moves them between the registry, an ini section, command-line name=value
 * strings and a live connection. Each load or save also calls the base option's version; the ini
 * load calls it last, the other loads and saves call it first.
 */
#include "dbaccess/DBFDBLogonOption.h"

#include <filesystem>

#include "base/MyIniFile.h"
#include "dbaccess/DAConnection.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/TextUtil.h"

namespace qv {

bool TDBFDBLogonOption::Validate() {
  // An empty path is reported before the folder is checked.
  if (Database.empty()) {
    ErrorMessage = "Please choose DBF path.";
    return false;
  }
  std::error_code ec;
  // With an error code, is_directory does not throw; a missing or unreadable path returns false
  // and fails validation.
  if (!std::filesystem::is_directory(Database, ec)) {
    ErrorMessage = "Path " + Database + " not exists.";
    return false;
  }
  return true;
}

void TDBFDBLogonOption::LoadFromRegistry(const std::string& name) {
  TDBLogonOption::LoadFromRegistry(name);
  const std::string key = RegistryItemKey(name);
  auto& reg = TRegistry::Current();
  // Cleared before reading, so no earlier value carries over into the registry load.
  Username.clear();
  Database.clear();
  DBFFormat.clear();
  reg.ReadValue(key, "Username", Username);
  reg.ReadValue(key, "Database", Database);
  reg.ReadValue(key, "DBFFormat", DBFFormat);
}

void TDBFDBLogonOption::SaveToRegistry(const std::string& name) {
  TDBLogonOption::SaveToRegistry(name);
  const std::string key = RegistryItemKey(name);
  auto& reg = TRegistry::Current();
  reg.WriteValue(key, "Username", Username);
  reg.WriteValue(key, "Database", Database);
  reg.WriteValue(key, "DBFFormat", DBFFormat);
}

void TDBFDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  // The folder first: a damaged password then still fails naming it.
  const TMyIniFile ini(fileName);
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
  // A missing DBFFormat defaults to dfdBaseVII; the other values default to empty.
  DBFFormat = ini.ReadString(section, "DBFFormat", "dfdBaseVII");
  CodePage = ini.ReadString(section, "CodePage", "");
  TDBLogonOption::LoadFromIni(fileName, section);
}

void TDBFDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  ini.WriteString(section, "DBFFormat", DBFFormat);
  // Skipped when empty, so an existing CodePage entry in the file is left as it is.
  if (!CodePage.empty()) ini.WriteString(section, "CodePage", CodePage);
  ini.WriteString(section, "DBType", DBType());
}

void TDBFDBLogonOption::LoadFromStrings(const std::vector<std::string>& strings) {
  // Returns the trimmed value of the first string whose trimmed name matches case-insensitively,
  // e.g. " DBF_Database = d1 " gives "d1"; a name that is not there gives empty.
  const auto value = [&](const char* name) {
    for (const auto& s : strings) {
      const auto eq = s.find('=');
      if (eq != std::string::npos && SameText(Trim(s.substr(0, eq)), name)) return Trim(s.substr(eq + 1));
    }
    return std::string();
  };
  Username = value("dbf_username");
  Password = value("dbf_password");
  Database = value("dbf_database");
  DBFFormat = value("dbf_format");
  CodePage = value("dbf_codepage");
  // Kept in lower case, so TRUE becomes true; an empty value becomes False.
  UseUnicode = LowerCase(value("dbf_unicode"));
  if (UseUnicode.empty()) UseUnicode = "False";
}

std::string TDBFDBLogonOption::CommandLineText() const {
  // Writes the dbf_ pairs that LoadFromStrings reads back, each value in double quotes, with
  // dbf_codepage only when it is set.
  return " dbf_username=\"" + Username + "\" dbf_password=\"" + Password + "\" dbf_database=\"" + Database +
         "\" dbf_format=\"" + DBFFormat + "\" dbf_unicode=\"" + UseUnicode + "\"" +
         (CodePage.empty() ? "" : " dbf_codepage=\"" + CodePage + "\"");
}

std::string TDBFDBLogonOption::Description() const {
  return "DBType: " + LogonType() + ", UseSSH: " + BoolText(UseSSH) + ", UseUnicode: " + UseUnicode +
         ", DBFFormat: " + DBFFormat;
}

void TDBFDBLogonOption::LoadFromConnection(const TDAConnection& connection) {
  Username = connection.Username;
  Password = connection.Password;
  Database = connection.Database;
  DBFFormat = connection.Option("DBFFormat");
  CodePage = connection.Option("CodePage");
  // UseUnicode falls back to False when the connection has no such option.
  UseUnicode = connection.Option("UseUnicode", "False");
}

void TDBFDBLogonOption::ApplyToConnection(TDAConnection& connection) const {
  connection.Database = Database;
  connection.Username = Username;
  connection.Password = Password;
  connection.SetOption("DBFFormat", DBFFormat);
  // Set only when given: a CodePage the connection already carries stays.
  if (!CodePage.empty()) connection.SetOption("CodePage", CodePage);
  connection.SetOption("UseUnicode", UseUnicode);
  // Besides the logon values, every DBF connection is set to Direct and to ignore data and
  // metadata errors.
  connection.SetOption("Direct", "True");
  connection.SetOption("IgnoreDataErrors", "True");
  connection.SetOption("IgnoreMetadataErrors", "True");
}

}  // namespace qv
