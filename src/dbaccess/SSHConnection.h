#pragma once
// SSH tunnel settings and the tunnel object of the logon framework. No database
// type of this program switches tunnelling on; the settings are kept so that
// stored logons keep their values, and a tunnel that is asked to open fails.
#include <string>

namespace qv {

class TIniFile;

class TSSHConnectionOption {
 public:
  std::string Host;
  int Port = 22;
  std::string Username;
  std::string Password;  // in clear in memory, enciphered when stored

  void LoadFromRegistry(const std::string& key);
  void SaveToRegistry(const std::string& key) const;
  void LoadFromIni(const TIniFile& ini, const std::string& section);
  void SaveToIni(TIniFile& ini, const std::string& section) const;
};

class TSSHConnection {
 public:
  void Apply(const TSSHConnectionOption& option, bool enabled);
  bool Enabled() const { return Enabled_; }
  const TSSHConnectionOption& Option() const { return Option_; }
  // Throws: this build has no tunnel.
  void Connect();
  void Disconnect() { Connected_ = false; }
  bool Connected() const { return Connected_; }

 private:
  TSSHConnectionOption Option_;
  bool Enabled_ = false;
  bool Connected_ = false;
};

}  // namespace qv
