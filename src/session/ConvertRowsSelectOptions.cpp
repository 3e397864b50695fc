/*
 * Holds which rows each item converts and persists them through one shared key table of defaults,
 * save, load, compare and describe.
 */
#include "session/ConvertRowsSelectOptions.h"

#include "platform/TextUtil.h"
#include "session/ModelKeys.h"

namespace qv {

namespace {
const TModelKeys<TConvertRowsSelectOptions>& Keys() {
  using M = TConvertRowsSelectOptions;
  static const auto keys = TModelKeys<M>()
                               .Text("LoadRowsType", &M::LoadRowsType)
                               .Integer("LoadRows", &M::LoadRows, 0, &M::StoredLoadRows)
                               .Integer("SkipRows", &M::SkipRows, 0);
  return keys;
}
}  // namespace

TConvertRowsSelectOptions::TConvertRowsSelectOptions() { Keys().Defaults(*this); }

// Any case of "part" counts. Every other value, including empty, means all rows.
bool TConvertRowsSelectOptions::IsPart() const { return SameText(LoadRowsType, "part"); }

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  Keys().Save(*this, fileName, section);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Keys().Load(*this, fileName, section);
}

bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  // The result is false when other is a different model class.
  return o && Keys().Same(*this, *o);
}

void TConvertRowsSelectOptions::Describe(std::string& text) const {
  TDataConvertModel::Describe(text);
  text += "\r\n" + Keys().Describe(*this);
}

}  // namespace qv
