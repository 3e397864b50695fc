#pragma once
// TVirtualDBFIndex: the in-memory sorted index of one column, built by reading
// every record once, for tables read with IndexOnReading = ikLocal. Keys are
// the values the SQL engine sees (TDBFData::GetSQLValue), so a lookup picks
// exactly the records a full scan would take for the same comparison.
#include <cstdint>
#include <utility>
#include <vector>

#include "dbf/DBFData.h"

namespace qv {

class TVirtualDBFIndex {
 public:
  explicit TVirtualDBFIndex(int columnNo) : FColumnNo(columnNo) {}
  int ColumnNo() const { return FColumnNo; }
  // NULL keys are left out: they satisfy no comparison.
  void Add(TDAValue key, std::int64_t recNo);
  // Sorts the keys; call once after the last Add.
  void Build();
  std::size_t Count() const { return FEntries.size(); }
  // Ascending record numbers whose key compares with `value` as `op` says.
  std::vector<std::int64_t> Find(TVirtualOperator op, const TDAValue& value) const;

 private:
  int FColumnNo;
  std::vector<std::pair<TDAValue, std::int64_t>> FEntries;
  bool FBuilt = false;
};

}  // namespace qv
