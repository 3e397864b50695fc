#pragma once
// The per-user key/value store the program keeps its settings in: string values
// under keys such as "Software\Halvick\Quorvane". On Windows this is the
// registry (HKEY_CURRENT_USER); here a file-backed store of the same shape.
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TRegistry {
 public:
  virtual ~TRegistry() = default;
  // False when the key or value does not exist.
  virtual bool ReadValue(const std::string& key, const std::string& name, std::string& value) = 0;
  // Creates the key when missing.
  virtual void WriteValue(const std::string& key, const std::string& name, const std::string& value) = 0;
  virtual void DeleteValue(const std::string& key, const std::string& name) = 0;
  virtual std::vector<std::string> ValueNames(const std::string& key) = 0;
  virtual bool KeyExists(const std::string& key) = 0;
  // Names of the keys directly below key (without the key's own path), in
  // first-seen order; a store without subkeys answers none.
  virtual std::vector<std::string> SubKeyNames(const std::string& key) { (void)key; return {}; }

  // The store in use; by default the file store in the application-data root.
  static TRegistry& Current();
  // Replaces the store (tests, or a Windows build with the real registry).
  static void SetCurrent(std::unique_ptr<TRegistry> registry);
};

// Keys as INI sections of one file; values escaped so line breaks survive.
class TFileRegistry : public TRegistry {
 public:
  explicit TFileRegistry(std::string fileName);
  bool ReadValue(const std::string& key, const std::string& name, std::string& value) override;
  void WriteValue(const std::string& key, const std::string& name, const std::string& value) override;
  void DeleteValue(const std::string& key, const std::string& name) override;
  std::vector<std::string> ValueNames(const std::string& key) override;
  bool KeyExists(const std::string& key) override;
  std::vector<std::string> SubKeyNames(const std::string& key) override;

 private:
  std::string FileName_;
};

}  // namespace qv
