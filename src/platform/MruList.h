#pragma once
// Most-recently-used list kept under a registry key: at most MaxItems entries,
// most recent first, compared case-insensitively. Stored as values "1".."N".
#include <string>
#include <vector>

namespace qv {

class TMruList {
 public:
  static constexpr std::size_t MaxItems = 10;
  explicit TMruList(std::string key);

  const std::string& Key() const { return Key_; }
  std::vector<std::string> Items() const;  // most recent first
  void Add(const std::string& item);       // moves an existing entry to the front
  void Remove(const std::string& item);
  void Clear();

 private:
  void Store(const std::vector<std::string>& items) const;
  std::string Key_;
};

}  // namespace qv
