#pragma once
// The file-export model: the destination file's writer and its settings; for
// workbooks the sheet, records per sheet, save type and replacing a file.
#include <memory>
#include <string>
#include <vector>

#include "convert/FileWriter.h"
#include "dbaccess/TableStruct.h"
#include "session/DataConvertModel.h"

namespace qv {

class TNameValues;

extern const char* const kCellTypesText;   // "Text"
extern const char* const kCellTypesTyped;  // "Typed"
// True for "Typed" in any letter case; anything else is the text mode.
bool IsTypedCells(const std::string& cellTypes);

class TFileExportOptions : public TDataConvertModel {
 public:
  TFileExportOptions();
  ~TFileExportOptions() override;

  std::string FileName;
  std::unique_ptr<TFileWriter> Writer;
  std::unique_ptr<TTableStruct> TableStruct;  // the destination structure
  bool BatchItem = false;                     // set by the N-to-N item map; no effect here

  virtual void Assign(const TFileExportOptions& other);
  virtual void CreateWriter() {}
  virtual void ConfigureWriter() {}
  virtual void Description(std::string& text) const { text.clear(); }
  // The extension (without dot) of files this export writes; empty in the base.
  virtual std::string FileExtension() const { return ""; }

  // Names become the structure's Fields and FieldNames, the date formats its
  // DateFormats; the null-if texts go to StructList1 (name=text) and the
  // numeric columns to StructList2 (name=1).
  void SetColumns(const std::vector<std::string>& names, const TNameValues& dateFormats,
                  const std::vector<std::string>& numericColumns, const TNameValues& nullIfs);
};

class TExcelExportOptions : public TFileExportOptions {
 public:
  TExcelExportOptions();

  std::string SheetName;
  std::string SaveType;
  int RecordLimit;
  bool ReplaceExistFile;
  // "Text": every value as the reader's text, as sessions always had it;
  // "Typed": dates, times, logicals and numbers as cells of their kind.
  std::string CellTypes = kCellTypesText;

  // "SheetName", "SaveType", "RecordLimit", "ReplaceExistFile" (-1/"0"),
  // "CellTypes" (absent: "Text").
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  void Assign(const TFileExportOptions& other) override;
  // A TDirectExcelWriter.
  void CreateWriter() override;
  // Sheet name, records per sheet, save type; ReplaceExistFile only for an
  // existing file; then the destination structure.
  void ConfigureWriter() override;
  // "Sheet: " + SheetName.
  void Description(std::string& text) const override;
  std::string FileExtension() const override { return "xls"; }
};

}  // namespace qv
