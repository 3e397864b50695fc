/*
 * Keeps the pairs in a vector for order and a hash map from name to vector position for lookup.
 * The two always change together, so Clear empties both.
 */
#include "base/HashedNameValueList.h"

namespace qv {

void THashedNameValueList::SetValue(const std::string& name, const std::string& value) {
  const auto it = Index_.find(name);
  if (it != Index_.end()) {
    Items_[it->second].second = value;
    return;
  }
  // The position recorded is the current size, which is the slot emplace_back fills next.
  Index_.emplace(name, Items_.size());
  Items_.emplace_back(name, value);
}

std::string THashedNameValueList::Value(const std::string& name) const {
  const auto it = Index_.find(name);
  return it == Index_.end() ? std::string() : Items_[it->second].second;
}

std::vector<std::string> THashedNameValueList::Names() const {
  std::vector<std::string> out;
  out.reserve(Items_.size());
  for (const auto& item : Items_) out.push_back(item.first);
  return out;
}

void THashedNameValueList::Clear() {
  Items_.clear();
  Index_.clear();
}

}  // namespace qv
