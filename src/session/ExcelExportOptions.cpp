/*
 * Holds the settings for writing a file export and hands them to the writer. SetColumns copies the
 * destination columns into the export's table structure. The workbook model keeps its keys in one
 * shared table that drives its defaults, saving, loading and comparing. CreateWriter makes the
 * workbook writer. ConfigureWriter then passes it the sheet, limits, cell mode, replace flag and
 * table structure, and it expects the writer's file name to be set already.
 */
#include "session/ExcelExportOptions.h"

#include <filesystem>

#include "base/Log.h"
#include "convert/ExcelWriter.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "session/DestOptions.h"
#include "session/ModelKeys.h"

namespace qv {

const char* const kCellTypesText = "Text";
const char* const kCellTypesTyped = "Typed";

// "Typed" in any letter case gives true. Any other text, including empty, means the text mode.
bool IsTypedCells(const std::string& cellTypes) { return SameText(cellTypes, kCellTypesTyped); }

TFileExportOptions::TFileExportOptions() : TableStruct(std::make_unique<TTableStruct>()) {}

TFileExportOptions::~TFileExportOptions() = default;

void TFileExportOptions::Assign(const TFileExportOptions& other) { FileName = other.FileName; }

// The structure is cleared first, so columns, date formats and markers from an earlier item do not
// remain. Numeric columns are marked with the value "1" in StructList2.
void TFileExportOptions::SetColumns(const std::vector<std::string>& names, const TNameValues& dateFormats,
                                    const std::vector<std::string>& numericColumns, const TNameValues& nullIfs) {
  TableStruct->Clear();
  TableStruct->FieldNames = names;
  TableStruct->SetFields(names);
  for (std::size_t i = 0; i < dateFormats.Count(); ++i)
    TableStruct->DateFormats.SetValue(dateFormats.Name(i), dateFormats.ValueAt(i));
  for (std::size_t i = 0; i < nullIfs.Count(); ++i) TableStruct->StructList1.SetValue(nullIfs.Name(i), nullIfs.ValueAt(i));
  for (const auto& n : numericColumns) TableStruct->StructList2.SetValue(n, "1");
}

namespace {
// Built once on first use and shared by every instance. Adding a key here adds it to the defaults,
// saving, loading and comparing together. Absent values give RecordLimit 65536, ReplaceExistFile
// false and CellTypes "Text".
const TModelKeys<TExcelExportOptions>& ExcelKeys() {
  using M = TExcelExportOptions;
  static const auto keys = TModelKeys<M>()
                               .Text("SheetName", &M::SheetName)
                               .Text("SaveType", &M::SaveType)
                               .Integer("RecordLimit", &M::RecordLimit, 65536)
                               .IntTextFlag("ReplaceExistFile", &M::ReplaceExistFile, false)
                               .Text("CellTypes", &M::CellTypes, kCellTypesText);
  return keys;
}
}  // namespace

TExcelExportOptions::TExcelExportOptions() { ExcelKeys().Defaults(*this); }

void TExcelExportOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  ExcelKeys().Save(*this, fileName, section);
}

// Any stored CellTypes other than "Typed" in some case is read as "Text". For example, "typed"
// becomes "Typed" and "Number" becomes "Text".
void TExcelExportOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  ExcelKeys().Load(*this, fileName, section);
  CellTypes = IsTypedCells(CellTypes) ? kCellTypesTyped : kCellTypesText;
}

bool TExcelExportOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TExcelExportOptions*>(&other);
  return o && ExcelKeys().Same(*this, *o);
}

// From a non-workbook export only FileName is copied, and the workbook fields keep their values.
void TExcelExportOptions::Assign(const TFileExportOptions& other) {
  TFileExportOptions::Assign(other);
  if (const auto* o = dynamic_cast<const TExcelExportOptions*>(&other)) {
    SheetName = o->SheetName;
    SaveType = o->SaveType;
    RecordLimit = o->RecordLimit;
    ReplaceExistFile = o->ReplaceExistFile;
    CellTypes = o->CellTypes;
  }
}

void TExcelExportOptions::CreateWriter() { Writer = std::make_unique<TDirectExcelWriter>(); }

void TExcelExportOptions::ConfigureWriter() {
  // Only a spreadsheet writer takes these settings, so a writer of another kind ends with an
  // exception.
  auto* writer = dynamic_cast<TExcelWriter*>(Writer.get());
  if (!writer) throw Exception("TExcelExportOptions.ConfigureWriter, the writer is no spreadsheet writer");
  writer->SetSheetName(SheetName);
  writer->SetRecordsPerSheet(RecordLimit);
  writer->SetSaveType(SaveType);
  writer->SetTypedCells(IsTypedCells(CellTypes));
  writer->SetReplaceExistFile(ReplaceExistFile);
  // The error_code form of exists does not throw. A path that cannot be checked is treated as
  // missing, so no backup is made.
  std::error_code ec;
  if (!writer->FileName.empty() && std::filesystem::exists(writer->FileName, ec)) {
    TLog::Global().Debug("TExcelExportOptions.ConfigureWriter, BackupFile, ReplaceExistFile: " +
                         std::string(ReplaceExistFile ? "True" : "False"));
    writer->BackupFile(ReplaceExistFile);
  }
  // The structure stays owned by this model, and the writer gets only a pointer to it.
  writer->SetTableStruct(TableStruct.get());
}

void TExcelExportOptions::Description(std::string& text) const { text = "Sheet: " + SheetName; }

}  // namespace qv
