#pragma once
// The conversion type of a session: source type, destination type and the
// shape (1-to-1, N-to-1, N-to-N) that decides every class the session uses.
#include <memory>
#include <string>

#include "session/DataConvertModel.h"

namespace qv {

class TConvertTypeOptions : public TDataConvertModel {
 public:
  TConvertTypeOptions() = default;
  // From a kind name ("TableSetToExcel"): the two halves around "To".
  explicit TConvertTypeOptions(const std::string& convertType);
  // A copy fills an empty SourceType or DestType from the halves of ConvertType.
  TConvertTypeOptions(const TConvertTypeOptions& other);
  TConvertTypeOptions& operator=(const TConvertTypeOptions& other);
  void Assign(const TConvertTypeOptions& other);

  std::string ConvertType;
  std::string SourceType;
  std::string DestType;
  std::string SourceStoreType;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Absent keys keep the current values; an empty SourceType or DestType is
  // then filled from the halves of ConvertType.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Describe(std::string& text) const override;

  bool Is1To1() const;
  bool IsNTo1() const;
  bool IsNToN() const;
  // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
  std::string ToText() const;
  // True when both SourceType and DestType are set.
  bool IsValid() const { return !SourceType.empty() && !DestType.empty(); }

  // Reads the type from the section recognised in the file's text; false (and
  // the fields as read) when SourceType or DestType stays empty.
  bool ReadFromFile(const std::string& fileName);

  static bool IsSetType(const std::string& type);
  // The text before "Set" ("TableSet" -> "Table"); the type itself otherwise.
  static std::string BaseType(const std::string& type);
  // "tables" for "TableSet", "collections" for "MongoCollectionSet", else "files".
  static std::string PluralWord(const std::string& sourceType);
  // The part of a kind name before / after "To" (empty when there is no "To").
  static std::string SourceHalf(const std::string& convertType);
  static std::string DestHalf(const std::string& convertType);
  // "Load", "Unload", "Import", "Export" or "Convert" by the first of
  // "[load]", "[unload]", "[import]", "[export]", "[convert]" found in the
  // lower-cased text; empty when none is.
  static std::string SectionOfText(const std::string& fileText);

 private:
  // The four keys as stored; an absent key keeps the current value.
  void ReadKeys(const std::string& fileName, const std::string& section);
};

}  // namespace qv
