#pragma once
// A file as the destination: the file, its encoding, the export model of the
// destination type and the destination columns stored as "Fields".
#include <memory>
#include <string>

#include "session/DestOptions.h"
#include "session/ExcelExportOptions.h"

namespace qv {

// "Encoding" as stored. Only a file without the key (written before it
// existed) falls back to "UseUnicode": "Unicode", else "ANSI". A stored empty
// value stays empty, so a session reads back what it wrote.
std::string ReadEncodingKey(const TModelFile& file, const std::string& section);

class TDestFileOptions : public TDataConvertModel {
 public:
  std::string DestFile;
  std::string Encoding;

  // "DestFile" (legacy "DataFile"), "Encoding" (legacy "UseUnicode": "Unicode"/"ANSI").
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

// The export model of a destination type ("U" + type + "ExportOptions"; the
// workbook export for "Excel" also unregistered), or nullptr for another type
// whose class is not registered.
std::unique_ptr<TFileExportOptions> NewFileExportOptions(const std::string& destType);

class TFileDestOptions : public TDestOptions {
 public:
  // exportModel: the type's export model as the session object factory made it;
  // without one it is created by name from the type.
  explicit TFileDestOptions(std::string destType = "Excel", std::unique_ptr<TFileExportOptions> exportModel = nullptr);
  ~TFileDestOptions() override;

  std::string DestType;
  std::unique_ptr<TDestFileOptions> DestFile;
  std::unique_ptr<TFileExportOptions> Export;

  // The file keys, the export model's keys, then "Fields".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Fails with "TFileDestOptions.LoadFromFile, Parse Fields Error." for a
  // "Fields" entry of fewer than four "#"-separated parts.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Describe(std::string& text) const override;

  void FreeWriter() override;
  void CreateDataWriter() override;
  // "File: " + file + " " + the export model's description.
  void Description(std::string& text) const override;
  // The file name without its folder.
  void DestItemName(std::string& text) const override;

  TFileExportOptions& ExportModel() const;
  // The "Fields" value of the current columns.
  std::string FieldsText() const;
};

}  // namespace qv
