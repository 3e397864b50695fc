/*
 * Provides the process-wide store and a file-backed one that maps each key to an INI section and
 * each value name to an INI key. Every TFileRegistry call opens and parses the file anew, and each
 * write saves it at once, so nothing is held beyond the file name. Values are escaped on write and
 * unescaped on read. They are read through RawValue, so the profile length limit does not apply.
 */
#include "platform/Registry.h"

#include <filesystem>
#include <mutex>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

std::mutex gRegistryMutex;
std::unique_ptr<TRegistry> gRegistry;

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      // Unknown escapes keep the next character, and a lone trailing backslash stays: "a\nb"
      // becomes a, a line break, and b.
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Reads the value whole: the base class limit is for profile strings, not this store.
class TRawIni : public TIniFile {
 public:
  using TIniFile::TIniFile;
  bool Get(const std::string& s, const std::string& k, std::string& v) const { return RawValue(s, k, v); }
};

}  // namespace

TRegistry& TRegistry::Current() {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  // The lock only covers choosing the store; the reference returned must not be used after
  // SetCurrent replaces it.
  if (!gRegistry) gRegistry = std::make_unique<TFileRegistry>(RoamingAppDataRoot() + "/Halvick/registry.ini");
  return *gRegistry;
}

void TRegistry::SetCurrent(std::unique_ptr<TRegistry> registry) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  gRegistry = std::move(registry);
}

TFileRegistry::TFileRegistry(std::string fileName) : FileName_(std::move(fileName)) {}

bool TFileRegistry::ReadValue(const std::string& key, const std::string& name, std::string& value) {
  TRawIni ini(FileName_);
  std::string raw;
  // An empty value name is stored under the key "@".
  if (!ini.Get(key, name.empty() ? "@" : name, raw)) return false;
  value = Unescape(raw);
  return true;
}

void TFileRegistry::WriteValue(const std::string& key, const std::string& name, const std::string& value) {
  // The folder is created only on write; reads and deletes against a missing file find nothing and
  // create nothing.
  std::filesystem::create_directories(std::filesystem::path(FileName_).parent_path());
  TIniFile ini(FileName_);
  ini.WriteString(key, name.empty() ? "@" : name, Escape(value));
}

void TFileRegistry::DeleteValue(const std::string& key, const std::string& name) {
  TIniFile ini(FileName_);
  // Only the value's line goes; the section header stays, so KeyExists still answers true for an
  // emptied key.
  ini.DeleteKey(key, name.empty() ? "@" : name);
}

std::vector<std::string> TFileRegistry::ValueNames(const std::string& key) {
  return TIniFile(FileName_).ReadSection(key);
}

bool TFileRegistry::KeyExists(const std::string& key) { return TIniFile(FileName_).SectionExists(key); }

// Keys are sections named by their full path, so a subkey is any section below
// key + "\"; a deeper section also makes its first level exist.
std::vector<std::string> TFileRegistry::SubKeyNames(const std::string& key) {
  std::string prefix = key;
  while (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
  prefix += '\\';
  std::vector<std::string> out;
  for (const auto& section : TIniFile(FileName_).ReadSections()) {
    // Example for key Software\A: sections Software\A\B, Software\A\B\C and Software\A\D\E give B
    // and D.
    if (section.size() <= prefix.size() || !StartsText(prefix, section)) continue;
    std::string name = section.substr(prefix.size());
    const auto cut = name.find('\\');
    if (cut != std::string::npos) name.erase(cut);
    if (name.empty()) continue;
    bool seen = false;
    for (const auto& n : out) seen = seen || SameText(n, name);
    if (!seen) out.push_back(name);
  }
  return out;
}

}  // namespace qv
