/*
 * Holds one column's non-NULL keys paired with record numbers: Add collects them, Build sorts them
 * once, and Find answers one comparison with two binary searches over the sorted keys. Find throws
 * until Build has run after the last Add.
 */
#include "dbf/IndexLocal.h"

#include <algorithm>

#include "platform/Exception.h"

namespace qv {

void TVirtualDBFIndex::Add(TDAValue key, std::int64_t recNo) {
  if (key.IsNull()) return;
  FEntries.emplace_back(std::move(key), recNo);
  FBuilt = false;
}

void TVirtualDBFIndex::Build() {
  // Stable, so equal keys keep the order in which they were added.
  std::stable_sort(FEntries.begin(), FEntries.end(), [](const auto& a, const auto& b) {
    bool comparable = false;
    return CompareSQLValues(a.first, b.first, comparable) < 0;
  });
  FBuilt = true;
}

std::vector<std::int64_t> TVirtualDBFIndex::Find(TVirtualOperator op, const TDAValue& value) const {
  if (!FBuilt) throw Exception("TVirtualDBFIndex.Find before Build");
  std::vector<std::int64_t> recs;
  if (value.IsNull()) return recs;
  // Keys of one column compare with a value monotonically, so the matches of
  // any operator form one run of the sorted keys.
  const auto cmp = [&](const TDAValue& key) {
    bool comparable = false;
    return CompareSQLValues(key, value, comparable);
  };
  // lower is the first key not below value and upper the first key above it, so [lower, upper)
  // holds the equal keys.
  const auto lower = std::partition_point(FEntries.begin(), FEntries.end(), [&](const auto& e) { return cmp(e.first) < 0; });
  const auto upper = std::partition_point(lower, FEntries.end(), [&](const auto& e) { return cmp(e.first) == 0; });
  auto from = FEntries.begin(), to = FEntries.end();
  switch (op) {
    case voEqual: from = lower; to = upper; break;
    case voGreater: from = upper; break;
    case voGreaterEqual: from = lower; break;
    case voLess: to = lower; break;
    case voLessEqual: to = upper; break;
  }
  for (auto it = from; it != to; ++it) recs.push_back(it->second);
  // The matches come out in key order; callers get them by record number.
  std::sort(recs.begin(), recs.end());
  return recs;
}

}  // namespace qv
