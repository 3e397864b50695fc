#pragma once
// Which rows of each item are converted: all, or a range after skipped rows.
#include "session/DataConvertModel.h"

namespace qv {

class TConvertRowsSelectOptions : public TDataConvertModel {
 public:
  TConvertRowsSelectOptions();

  std::string LoadRowsType;  // "All" (or empty) or "Part"
  int LoadRows;              // with "Part": rows to convert
  int SkipRows;              // with "Part": leading rows to skip

  // "Part" compared case-insensitively.
  bool IsPart() const;
  // The row count as stored: LoadRows with "Part", 0 otherwise.
  int StoredLoadRows() const { return IsPart() ? LoadRows : 0; }

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Describe(std::string& text) const override;
};

}  // namespace qv
