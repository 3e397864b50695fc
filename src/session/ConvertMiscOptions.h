#pragma once
// Error tolerance and the conversion log file of a session.
#include "session/DataConvertModel.h"

namespace qv {

class TConvertMiscOptions : public TDataConvertModel {
 public:
  TConvertMiscOptions();

  // An item stops when its error count exceeds this; 0 means no limit.
  int ErrorsToAllow;
  std::string LogFile;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Describe(std::string& text) const override;
};

}  // namespace qv
