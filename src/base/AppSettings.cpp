/*
 * Finds the data folders, reads and writes registry strings, and holds the config.ini values in
 * one process-wide Config that the accessors load on first use. LoadConfig builds a fresh Config
 * and replaces the old one whole. A missing file or key therefore gives the defaults, and a later
 * call drops earlier values. The start-dialog flag is stored in the registry as text and converted
 * in Load and Save.
 */
#include "base/AppSettings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Exception.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace qv {

const char* const ProductWord = "Quorvane";
const char* const ProductRegKey = "Software\\Halvick\\Quorvane";
const char* const CompanyRegKey = "Software\\Halvick\\";

std::string AppDataFolder(const std::string& name) {
  const std::string folder = RoamingAppDataRoot() + PathDelim() + name;
  std::error_code ec;
  // Errors from creating are ignored; the directory test after it decides whether to throw.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder)) throw Exception("Cannot create \"" + folder + "\"");
  return folder + PathDelim();
}

std::string DocumentsFolder() { return UserDocumentsRoot(); }

std::string ReadRegString(const std::string& key, const std::string& name) {
  auto& reg = TRegistry::Current();
  std::string value;
  if (reg.ReadValue(key, name, value)) return value;
  // A missing value is written empty, so it exists at the next read.
  reg.WriteValue(key, name, "");
  return "";
}

void WriteRegString(const std::string& key, const std::string& name, const std::string& value) {
  TRegistry::Current().WriteValue(key, name, value);
}

namespace {
struct Config {
  bool loaded = false;
  std::string defaultFieldType;
  int readBuffer = 50;
  std::string passwordKey = TConfigSettings::DefaultPasswordKey;
  int workbookLockWait = 120;
};
Config& TheConfig() {
  static Config c;
  return c;
}
void EnsureLoaded() {
  if (!TheConfig().loaded) TConfigSettings::LoadDefaultConfig();
}
}  // namespace

void TConfigSettings::LoadConfig(const std::string& fileName) {
  Config c;
  c.loaded = true;
  if (std::filesystem::exists(fileName)) {
    const TIniFile ini(fileName);
    c.defaultFieldType = ini.ReadString("DBImport", "DefaultFieldType", "");
    c.readBuffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
    // A DBRead value of 50, given or defaulted, lets the Unload section decide: DBRead=50 with
    // Unload=200 gives 200.
    if (c.readBuffer == 50) c.readBuffer = ini.ReadInteger("Unload", "ReadBuffer", 50);
    // An empty key would make every stored password unreadable: keep the default.
    const std::string key = ini.ReadString("Security", "PasswordKey", "");
    if (!key.empty()) c.passwordKey = key;
    // A negative wait is raised to 0.
    c.workbookLockWait = std::max(0, ini.ReadInteger("Unload", "WorkbookLockWait", 120));
  }
  TheConfig() = c;
}

void TConfigSettings::LoadDefaultConfig() { LoadConfig(AppDataFolder(ProductWord) + "config.ini"); }

const std::string& TConfigSettings::DefaultFieldType() {
  EnsureLoaded();
  return TheConfig().defaultFieldType;
}

int TConfigSettings::WorkbookLockWait() {
  EnsureLoaded();
  return TheConfig().workbookLockWait;
}

int TConfigSettings::ReadBufferSetting() {
  EnsureLoaded();
  return TheConfig().readBuffer;
}

const char* const TConfigSettings::DefaultPasswordKey = "QvKey";

const std::string& TConfigSettings::PasswordKey() {
  EnsureLoaded();
  return TheConfig().passwordKey;
}

// Example: 0 and 70000 both give 50, and 1000 stays 1000.
int TConfigSettings::ClampReadBuffer(int value) { return (value <= 0 || value > 65535) ? 50 : value; }

int TConfigSettings::ReadBuffer() { return ClampReadBuffer(ReadBufferSetting()); }

bool TAppSettings::ShowLaunch = true;

void TAppSettings::Load() {
  const std::string v = ReadRegString(ProductRegKey, "NotShowLaunch");
  // Stored as the integer text of the boolean (-1 / "0"); empty means false.
  bool notShow = false;
  // Any other non-empty text, "-1" included, hides the start dialog.
  if (!v.empty()) notShow = v != "0" && v != "False" && v != "false";
  ShowLaunch = !notShow;
}

void TAppSettings::Save() { WriteRegString(ProductRegKey, "NotShowLaunch", ShowLaunch ? "0" : "-1"); }

}  // namespace qv
