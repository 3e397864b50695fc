/*
 * Holds a session's conversion kind and its source and destination types, stored as four text keys
 * in one section of the session file. Whenever a copy or load leaves SourceType or DestType empty,
 * it is filled from the text before or after the first "To" in the kind. The shape tests look only
 * for "Set" in those two types. ReadFromFile works out the section from the file's raw text before
 * reading the keys.
 */
#include "session/ConvertTypeOptions.h"

#include "platform/TextUtil.h"

namespace qv {

namespace {
const char* const kConvertType = "ConvertType";
const char* const kSourceType = "SourceType";
const char* const kDestType = "DestType";
const char* const kSourceStoreType = "SourceStoreType";
}  // namespace

// For example, "CsvToTableSet" gives SourceType "Csv" and DestType "TableSet"; a kind with no "To"
// leaves both empty.
TConvertTypeOptions::TConvertTypeOptions(const std::string& convertType)
    : ConvertType(convertType), SourceType(SourceHalf(convertType)), DestType(DestHalf(convertType)) {}

// The base is default-constructed and Assign supplies every field.
TConvertTypeOptions::TConvertTypeOptions(const TConvertTypeOptions& other) : TDataConvertModel() { Assign(other); }

TConvertTypeOptions& TConvertTypeOptions::operator=(const TConvertTypeOptions& other) {
  if (this != &other) Assign(other);
  return *this;
}

void TConvertTypeOptions::Assign(const TConvertTypeOptions& other) {
  ConvertType = other.ConvertType;
  // Empty halves are taken from the other's kind, so a copy of a model that holds only ConvertType
  // gains both types.
  SourceType = other.SourceType.empty() ? SourceHalf(other.ConvertType) : other.SourceType;
  DestType = other.DestType.empty() ? DestHalf(other.ConvertType) : other.DestType;
  SourceStoreType = other.SourceStoreType;
}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  f.WriteText(section, kConvertType, ConvertType);
  f.WriteText(section, kSourceType, SourceType);
  f.WriteText(section, kDestType, DestType);
  f.WriteText(section, kSourceStoreType, SourceStoreType);
}

// Each key's default is the field's current value, so a key absent from the file keeps what the
// field held.
void TConvertTypeOptions::ReadKeys(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  ConvertType = f.ReadText(section, kConvertType, ConvertType);
  SourceType = f.ReadText(section, kSourceType, SourceType);
  DestType = f.ReadText(section, kDestType, DestType);
  SourceStoreType = f.ReadText(section, kSourceStoreType, SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  ReadKeys(fileName, section);
  // A file that names only the kind still gives the session its two types
  // (the shape and the summaries' plural word follow from them).
  if (SourceType.empty()) SourceType = SourceHalf(ConvertType);
  if (DestType.empty()) DestType = DestHalf(ConvertType);
}

bool TConvertTypeOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TConvertTypeOptions*>(&other);
  // SourceStoreType takes part, so two models differing only in it are not the same.
  return o && ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
         SourceStoreType == o->SourceStoreType;
}

void TConvertTypeOptions::Describe(std::string& text) const {
  TDataConvertModel::Describe(text);
  text += "\r\n" + ToText();
}

// A set destination with a single source, such as "Excel" to "TableSet", matches none of the three
// shapes.
bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }
bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

std::string TConvertTypeOptions::ToText() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

bool TConvertTypeOptions::ReadFromFile(const std::string& fileName) {
  TModelFile f(fileName);
  const std::string section = SectionOfText(f.RawText());
  // When the text has no known section header, the fields are reset to defaults and false is
  // returned.
  if (section.empty()) {
    *this = TConvertTypeOptions();
    return false;
  }
  *this = TConvertTypeOptions();
  ReadKeys(fileName, section);
  return IsValid();
}

// The match is case-sensitive and may fall anywhere in the name.
bool TConvertTypeOptions::IsSetType(const std::string& type) { return type.find("Set") != std::string::npos; }

std::string TConvertTypeOptions::BaseType(const std::string& type) {
  // Only the text before the first "Set" is kept: "TableSet" gives "Table".
  const auto p = type.find("Set");
  return p == std::string::npos ? type : type.substr(0, p);
}

std::string TConvertTypeOptions::PluralWord(const std::string& sourceType) {
  if (sourceType == "TableSet") return "tables";
  if (sourceType == "MongoCollectionSet") return "collections";
  return "files";
}

std::string TConvertTypeOptions::SourceHalf(const std::string& convertType) {
  const auto p = convertType.find("To");
  return p == std::string::npos ? std::string() : convertType.substr(0, p);
}

std::string TConvertTypeOptions::DestHalf(const std::string& convertType) {
  const auto p = convertType.find("To");
  return p == std::string::npos ? std::string() : convertType.substr(p + 2);
}

std::string TConvertTypeOptions::SectionOfText(const std::string& fileText) {
  const std::string t = LowerCase(fileText);
  // The headers are tried in this order, so a text holding both "[export]" and "[load]" gives
  // "Load". A match may fall anywhere in the text, not only at a line start.
  static const char* const kSections[][2] = {
      {"[load]", "Load"}, {"[unload]", "Unload"}, {"[import]", "Import"}, {"[export]", "Export"}, {"[convert]", "Convert"}};
  for (const auto& s : kSections)
    if (t.find(s[0]) != std::string::npos) return s[1];
  return "";
}

}  // namespace qv
