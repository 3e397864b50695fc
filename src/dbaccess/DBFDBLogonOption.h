#pragma once
// The logon settings of a DBF folder: user name, folder and table dialect, with
// the keys "Username", "Database", "DBFFormat" and the command-line pairs
// "dbf_username", "dbf_password", "dbf_database", "dbf_format", "dbf_unicode".
#include "dbaccess/LogonOption.h"

namespace qv {

class TDBFDBLogonOption : public TDBLogonOption {
 public:
  std::string Username;
  std::string Database;   // the DBF folder
  std::string DBFFormat;  // member name of TDBFFormat, e.g. "dfAuto"
  // Code page of every table's text, whatever its header says ("65001",
  // "1251", a TDBFCodePage member name); empty: as each header says.
  std::string CodePage;

  bool Validate() override;
  void LoadFromRegistry(const std::string& name) override;
  void SaveToRegistry(const std::string& name) override;
  // A section without "DBFFormat" gives "dfdBaseVII".
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  std::string LogonType() const override { return "DBF"; }
  void LoadFromStrings(const std::vector<std::string>& strings) override;
  std::string CommandLineText() const override;
  std::string Description() const override;

  void LoadFromConnection(const TDAConnection& connection) override;
  // Besides the user's choices the connection always gets "Direct",
  // "IgnoreDataErrors" and "IgnoreMetadataErrors" set to "True".
  void ApplyToConnection(TDAConnection& connection) const override;
  std::string DBType() const override { return "DBF"; }
};

}  // namespace qv
