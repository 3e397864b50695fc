#include "session/ConvertRowsSelectOptions.h"

#include "platform/TextUtil.h"

namespace qv {

bool TConvertRowsSelectOptions::IsPart() const { return SameText(LoadRowsType, "part"); }

void TConvertRowsSelectOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  f.WriteText(section, "LoadRowsType", LoadRowsType);
  f.WriteInteger(section, "LoadRows", StoredLoadRows());
  f.WriteInteger(section, "SkipRows", SkipRows);
}

void TConvertRowsSelectOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  LoadRowsType = f.ReadText(section, "LoadRowsType");
  LoadRows = f.ReadInteger(section, "LoadRows", 0);
  SkipRows = f.ReadInteger(section, "SkipRows", 0);
}

bool TConvertRowsSelectOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertRowsSelectOptions*>(&other);
  return o && LoadRowsType == o->LoadRowsType && StoredLoadRows() == o->StoredLoadRows() &&
         SkipRows == o->SkipRows;
}

void TConvertRowsSelectOptions::Describe(std::string& text) const {
  TDataConvertModel::Describe(text);
  text += "\r\nLoadRowsType: " + LoadRowsType + ", LoadRows: " + std::to_string(LoadRows) +
          ", SkipRows: " + std::to_string(SkipRows);
}

}  // namespace qv
