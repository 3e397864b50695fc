#pragma once
// How the tables of an N-to-N session are placed: one workbook per table in a
// folder, or one sheet per table in a single workbook.
#include <memory>
#include <string>

#include "session/DestOptions.h"
#include "session/ExcelExportOptions.h"

namespace qv {

// The names of the item being converted: the source table and its destination.
struct TItemNamePair {
  std::string SourceName;
  std::string DestName;
};

class TDestSetContainOptions : public TDataConvertModel {
 public:
  // Prepares the destination model for one item.
  virtual void ConfigOne(TDestOptions&, const TItemNamePair&) {}
  virtual void Target(std::string& text) const { text.clear(); }
  // Name with every "\" and "/" replaced by "_".
  virtual void ItemFileName(const std::string& name, std::string& text) const;
};

// The documents folder + "/export_tables".
std::string DefaultExportFolder();

class TExcelDestSetContainOptions : public TDestSetContainOptions {
 public:
  TExcelDestSetContainOptions();

  std::string DestFolder;
  std::string DestFile;
  std::string Encoding;
  std::string FileType;                     // "Xls (Excel)" or "Xlsx (Excel 2007)"
  std::string StoreType = "1 Table 1 File";  // or "1 Table 1 Sheet"
  int RecordLimit = 0;                      // 65536 when absent on loading
  std::string CellTypes = kCellTypesText;    // handed to every item, see TExcelExportOptions

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // "Encoding", "FileType", "StoreType", "RecordLimit", "CellTypes" and the target.
  bool SameAs(const TDataConvertModel& other) const override;

  // File mode: DestFolder/<item file name>.<ext>, replacing the file; sheet
  // mode: DestFile, adding the sheet. The sheet is named after the item.
  void ConfigOne(TDestOptions& dest, const TItemNamePair& items) override;
  // DestFolder in the file mode, DestFile in the sheet mode.
  void Target(std::string& text) const override;

  bool IsFileMode() const;
  // "xls", "xlsx" or empty by FileType.
  std::string Extension() const;
};

class TDestFolderOptions : public TDataConvertModel {
 public:
  TDestFolderOptions();
  std::string DestFolder;
  std::string Encoding;

  // "DestFolder" (legacy "DataFolder"), "Encoding" (legacy "UseUnicode").
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

// The container of a destination type that registers none of its own.
class TFolderContainOptions : public TDestSetContainOptions {
 public:
  explicit TFolderContainOptions(std::string destType = "Excel", std::unique_ptr<TFileExportOptions> exportModel = nullptr);
  ~TFolderContainOptions() override;

  std::string DestType;
  std::unique_ptr<TDestFolderOptions> Folder;
  std::unique_ptr<TFileExportOptions> Export;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Folder/<item file name>.<export extension>, with the folder's encoding.
  void ConfigOne(TDestOptions& dest, const TItemNamePair& items) override;
  void Target(std::string& text) const override { text = Folder->DestFolder; }
};

// Folder + "/" + name, and + "." + extension when there is one.
std::string ItemFilePath(const std::string& folder, const std::string& name, const std::string& extension);

}  // namespace qv
