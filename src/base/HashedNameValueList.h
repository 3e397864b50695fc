#pragma once
// An ordered list of name=value pairs with hashed lookup by name (exact case).
// Order is the order of first insertion.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

class THashedNameValueList {
 public:
  // Sets the value of a name; a name already present keeps its place.
  void SetValue(const std::string& name, const std::string& value);
  // The value of a name, empty when the name is absent.
  std::string Value(const std::string& name) const;
  bool Contains(const std::string& name) const { return Index_.count(name) != 0; }

  std::size_t Count() const { return Items_.size(); }
  const std::string& Name(std::size_t i) const { return Items_[i].first; }
  const std::string& ValueFromIndex(std::size_t i) const { return Items_[i].second; }
  std::vector<std::string> Names() const;
  void Clear();

 private:
  std::vector<std::pair<std::string, std::string>> Items_;
  std::unordered_map<std::string, std::size_t> Index_;
};

}  // namespace qv
