#pragma once
// The logon dialog's logic without its window: the history of remembered
// logons, the entry preselected from "Last" + prefix + "Server", the DBF format
// list, the folder check and the connect step. The window shows what these
// return and asks them what to do.
#include <string>
#include <vector>

namespace qv {

class TDAConnection;
class TDBLogonOption;
class TSSHConnection;

// A logon name as a history subkey: every "\" written as "//".
std::string LogonHistoryKeyName(const std::string& name);
// A subkey name shown again: "//" and "_$slash$_" turned back into "\".
std::string LogonHistoryDisplayName(const std::string& keyName);
// The remembered logons under a history key, as shown (without "LastTime").
std::vector<std::string> LogonHistoryNames(const std::string& listKey);

// "Last" + prefix + "Server".
std::string LastServerValueName(const std::string& prefix);
// "Source" for the source factory's connection when source and target differ,
// "Dest" for the target's, else empty.
std::string LogonFormPrefix(bool isSourceConnection, bool isTargetConnection, bool factoriesDiffer);
std::string ReadLastServer(const std::string& listKey, const std::string& prefix);
void WriteLastServer(const std::string& listKey, const std::string& prefix, const std::string& name);
// The index of the entry named by the last logon, or 0 when that name is gone;
// -1 for an empty history.
int PreselectedHistoryIndex(const std::vector<std::string>& names, const std::string& lastServer);

// The format combo: "Auto", "dBaseIII", ... "Clipper".
const std::vector<std::string>& DBFFormatComboItems();
// The combo entry of a stored member name ("dfFoxPro2" -> 2nd... "FoxPro2"),
// 0 (Auto) when none matches.
int DBFFormatComboIndex(const std::string& dbfFormat);
// "df" + the combo text.
std::string DBFFormatFromCombo(const std::string& comboText);

// The dialog's folder check: "Please input DBF path.", "Path " + folder +
// " not exists.", or empty when the folder exists.
std::string DBFPathError(const std::string& folder);

// The connect step of the dialog, after its fields went into the settings:
// apply them (with the tunnel) and connect; when open, remember the settings
// under their connection description, write that name as the last logon and
// log their description. Errors from connecting reach the caller unchanged.
bool ConnectAndRemember(TDBLogonOption& option, TDAConnection& connection, TSSHConnection& ssh,
                        const std::string& prefix);

// "Help.chm::/logon/" + provider in lower case ("sql server" as "mssql") + "_logon.html".
std::string LogonHelpTopic(const std::string& providerName);

}  // namespace qv
