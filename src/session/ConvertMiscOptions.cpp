#include "session/ConvertMiscOptions.h"

namespace qv {

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  f.WriteInteger(section, "ErrorsToAllow", ErrorsToAllow);
  f.WriteText(section, "LogFile", LogFile);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  ErrorsToAllow = f.ReadInteger(section, "ErrorsToAllow", 50);
  LogFile = f.ReadText(section, "LogFile");
}

bool TConvertMiscOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  return o && ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}

void TConvertMiscOptions::Describe(std::string& text) const {
  TDataConvertModel::Describe(text);
  text += "\r\nErrorsToAllow: " + std::to_string(ErrorsToAllow) + ", LogFile: " + LogFile;
}

}  // namespace qv
