#pragma once
// The program's settings: the data folders, config.ini ("DBImport" and "DBRead"),
// the registry values under "Software\Halvick\Quorvane" and the start-dialog flag.
#include <string>

namespace qv {

// The product word: names the data folder, the registry key and window titles.
extern const char* const ProductWord;
// "Software\Halvick\Quorvane"
extern const char* const ProductRegKey;
// "Software\Halvick\"
extern const char* const CompanyRegKey;

// Roaming application-data folder + "/" + name + "/", created when missing;
// throws "Cannot create \"<folder>\"" when that fails.
std::string AppDataFolder(const std::string& name);
// The user's documents folder (not created).
std::string DocumentsFolder();

// Registry strings under HKEY_CURRENT_USER. Reading a missing value creates it
// empty and returns empty.
std::string ReadRegString(const std::string& key, const std::string& name);
void WriteRegString(const std::string& key, const std::string& name, const std::string& value);

// config.ini, read once from the product data folder (or from LoadConfig's file).
class TConfigSettings {
 public:
  // Reads the given file; a missing file gives the defaults.
  static void LoadConfig(const std::string& fileName);
  // config.ini in the product data folder; done on first use of the accessors.
  static void LoadDefaultConfig();
  static const std::string& DefaultFieldType();
  // The stored value: "DBRead"/"ReadBuffer", or "Unload"/"ReadBuffer" when that is 50.
  static int ReadBufferSetting();
  // The value at use: 0 or less, or above 65535, becomes 50.
  static int ReadBuffer();
  static int ClampReadBuffer(int value);
  // "Security"/"PasswordKey": the key the stored logon passwords are enciphered
  // with; installations that share stored passwords must share this value.
  static const std::string& PasswordKey();
  static const char* const DefaultPasswordKey;
  // "Unload"/"WorkbookLockWait": how many seconds an export waits for another
  // export of the same workbook to finish before it fails; 120 by default.
  static int WorkbookLockWait();
};

class TAppSettings {
 public:
  static bool ShowLaunch;
  static void Load();
  static void Save();
};

}  // namespace qv
