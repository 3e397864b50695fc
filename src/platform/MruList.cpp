/*
 * Keeps the list as registry values "1" to "10" under one key, read and rewritten whole through
 * TRegistry::Current on every call.
 */
#include "platform/MruList.h"

#include <algorithm>

#include "platform/Registry.h"
#include "platform/TextUtil.h"

namespace qv {

TMruList::TMruList(std::string key) : Key_(std::move(key)) {}

std::vector<std::string> TMruList::Items() const {
  std::vector<std::string> out;
  auto& reg = TRegistry::Current();
  // Missing or empty values are skipped, so gaps close up: values 1, 3 and 4 read as a three-item
  // list.
  for (std::size_t i = 1; i <= MaxItems; ++i) {
    std::string v;
    if (reg.ReadValue(Key_, std::to_string(i), v) && !v.empty()) out.push_back(v);
  }
  return out;
}

void TMruList::Store(const std::vector<std::string>& items) const {
  auto& reg = TRegistry::Current();
  for (std::size_t i = 1; i <= MaxItems; ++i) {
    // Slots past the list's end are deleted, so a shorter list leaves no stale entries.
    if (i <= items.size()) reg.WriteValue(Key_, std::to_string(i), items[i - 1]);
    else reg.DeleteValue(Key_, std::to_string(i));
  }
}

void TMruList::Add(const std::string& item) {
  auto items = Items();
  // Case-insensitive duplicates are removed first and the caller's spelling is kept: [b, A, c]
  // plus "a" becomes [a, b, c].
  items.erase(std::remove_if(items.begin(), items.end(), [&](const std::string& s) { return SameText(s, item); }),
              items.end());
  items.insert(items.begin(), item);
  if (items.size() > MaxItems) items.resize(MaxItems);
  Store(items);
}

void TMruList::Remove(const std::string& item) {
  auto items = Items();
  items.erase(std::remove_if(items.begin(), items.end(), [&](const std::string& s) { return SameText(s, item); }),
              items.end());
  Store(items);
}

void TMruList::Clear() { Store({}); }

}  // namespace qv
