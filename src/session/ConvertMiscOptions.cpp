/*
 * Keeps the session's error limit and log file name. One shared key table sets their defaults,
 * saves, loads, compares and describes them.
 */
#include "session/ConvertMiscOptions.h"

#include "session/ModelKeys.h"

namespace qv {

namespace {
const TModelKeys<TConvertMiscOptions>& Keys() {
  using M = TConvertMiscOptions;
  // The table is built once on first use, with ErrorsToAllow defaulting to 50.
  static const auto keys = TModelKeys<M>().Integer("ErrorsToAllow", &M::ErrorsToAllow, 50).Text("LogFile", &M::LogFile);
  return keys;
}
}  // namespace

TConvertMiscOptions::TConvertMiscOptions() { Keys().Defaults(*this); }

void TConvertMiscOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  Keys().Save(*this, fileName, section);
}

void TConvertMiscOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Keys().Load(*this, fileName, section);
}

bool TConvertMiscOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertMiscOptions*>(&other);
  // A model of another class never compares equal.
  return o && Keys().Same(*this, *o);
}

void TConvertMiscOptions::Describe(std::string& text) const {
  TDataConvertModel::Describe(text);
  text += "\r\n" + Keys().Describe(*this);
}

}  // namespace qv
