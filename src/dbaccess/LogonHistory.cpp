/*
 * Keeps the logon dialog's choices as plain functions over the registry and the file system.
 * History subkeys are logon names with backslashes rewritten, because a backslash in a subkey name
 * would act as a registry path separator; names are turned back for display. The last logon is a
 * value beside the subkeys: it is read to preselect an entry and written by ConnectAndRemember
 * once a connection opens. The DBF format combo maps to stored names through the "df" prefix.
 */
#include "dbaccess/LogonHistory.h"

#include <filesystem>

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/LogonOption.h"
#include "platform/Registry.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {
// Searching resumes after the inserted text, so a replacement is never scanned again: "a\b" with
// "\" to "//" gives "a//b" in one pass.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}
}  // namespace

std::string LogonHistoryKeyName(const std::string& name) { return ReplaceAll(name, "\\", "//"); }

std::string LogonHistoryDisplayName(const std::string& keyName) {
  // The "//" form is undone first and then the "_$slash$_" spelling, so both kinds of subkey show
  // the same name.
  return ReplaceAll(ReplaceAll(keyName, "//", "\\"), "_$slash$_", "\\");
}

std::vector<std::string> LogonHistoryNames(const std::string& listKey) {
  std::vector<std::string> out;
  for (const auto& key : TRegistry::Current().SubKeyNames(listKey))
    if (!SameText(key, "LastTime")) out.push_back(LogonHistoryDisplayName(key));
  return out;
}

std::string LastServerValueName(const std::string& prefix) { return "Last" + prefix + "Server"; }

std::string LogonFormPrefix(bool isSourceConnection, bool isTargetConnection, bool factoriesDiffer) {
  // With one factory for both sides there is one shared last-logon value; when both flags are set,
  // "Source" wins.
  if (!factoriesDiffer) return "";
  if (isSourceConnection) return "Source";
  if (isTargetConnection) return "Dest";
  return "";
}

std::string ReadLastServer(const std::string& listKey, const std::string& prefix) {
  std::string v;
  TRegistry::Current().ReadValue(listKey, LastServerValueName(prefix), v);
  return v;
}

void WriteLastServer(const std::string& listKey, const std::string& prefix, const std::string& name) {
  TRegistry::Current().WriteValue(listKey, LastServerValueName(prefix), name);
}

int PreselectedHistoryIndex(const std::vector<std::string>& names, const std::string& lastServer) {
  if (names.empty()) return -1;
  // Exact, case-sensitive match, and the first one wins; a last logon no longer in the list falls
  // back to the first entry.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == lastServer) return int(i);
  return 0;
}

const std::vector<std::string>& DBFFormatComboItems() {
  static const std::vector<std::string> items = {"Auto",     "dBaseIII", "dBaseIV",     "dBaseV",   "dBaseVII",
                                                 "FoxPro2",  "VisualFoxPro", "HiPerSix", "Codebase", "Clipper"};
  return items;
}

int DBFFormatComboIndex(const std::string& dbfFormat) {
  std::string text = dbfFormat;
  // The "df" prefix is dropped in any case, so "dfFoxPro2" and "FoxPro2" both give index 5; no
  // match gives 0, Auto.
  if (StartsText("df", text)) text.erase(0, 2);
  const auto& items = DBFFormatComboItems();
  for (std::size_t i = 0; i < items.size(); ++i)
    if (SameText(items[i], text)) return int(i);
  return 0;
}

std::string DBFFormatFromCombo(const std::string& comboText) { return "df" + comboText; }

std::string DBFPathError(const std::string& folder) {
  if (folder.empty()) return "Please input DBF path.";
  std::error_code ec;
  // The error_code form does not throw; a missing path and a plain file both give the not-exists
  // text.
  if (!std::filesystem::is_directory(folder, ec)) return "Path " + folder + " not exists.";
  return "";
}

bool ConnectAndRemember(TDBLogonOption& option, TDAConnection& connection, TSSHConnection& ssh,
                        const std::string& prefix) {
  option.ApplyToConnectionWithSSH(connection, ssh);
  // Disconnecting first makes the newly applied settings take effect on a fresh connect; the
  // tunnel is connected before the database connection.
  connection.Disconnect();
  option.BeforeConnect();
  ssh.Connect();
  connection.Connect();
  // A connection that stays closed returns false with nothing remembered.
  if (!connection.Connected()) return false;
  // The name is taken from the connection after connecting, and serves both as the history subkey
  // and as the last-logon value.
  const std::string name = option.ConnectionDescription(connection);
  option.SaveToRegistry(name);
  WriteLastServer(option.RegistryListKey(), prefix, name);
  TLog::Global().Debug(option.Description());
  return true;
}

std::string LogonHelpTopic(const std::string& providerName) {
  std::string name = LowerCase(providerName);
  // "Oracle" gives "Help.chm::/logon/oracle_logon.html"; only "sql server" is renamed.
  if (name == "sql server") name = "mssql";
  return "Help.chm::/logon/" + name + "_logon.html";
}

}  // namespace qv
