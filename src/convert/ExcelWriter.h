#pragma once
// The row writer that puts converted rows into one sheet of an XLS or XLSX
// workbook. Rows are kept in the workbook object and the file is written once,
// after the last row; a conversion that stops earlier leaves the file alone.
// From opening the workbook to putting the new one in its place the writer
// holds the workbook's lock, so exports of one file run one after the other
// and none loses what another wrote.
#include <memory>
#include <string>
#include <vector>

#include "convert/FileWriter.h"

namespace qv {

class TFileLock;
class TXLSBook;
class TXLSWorksheet;
class TCellTyper;
struct TTypedCell;

// True when the extension (from the last dot) is exactly ".xlsx", ".xlsb" or
// ".xlsm"; every other name, those in capitals included, is an XLS file.
bool IsXlsxFile(const std::string& fileName);

// The most rows a sheet of each format holds.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsxMaxRows = 1048576;

class TExcelWriter : public TFileWriter {
 public:
  TExcelWriter();
  ~TExcelWriter() override;

  std::string BaseSheetName;
  int SheetCounter = 1;
  std::string SheetName;
  int RecordsPerSheet = 0;  // header row included; <= 0: the format's maximum
  std::string SaveType;
  bool IsNewFile = false;
  bool NeedNewSheet = false;
  bool HasFieldTypes = false;
  int RowsInSheet = 0;      // header row included
  bool TypedCells = false;  // the destination's "CellTypes" is "Typed"

  void BeforeWork() override;
  void AfterWork() override;
  void Abandon() override { UnlockWorkbook(); }
  void SetValue(int index, const std::string& value) override;
  void Write() override;

  virtual void AppendToSheet() = 0;
  virtual void DeleteSheet() = 0;
  virtual void AddSheet() = 0;
  virtual void DeleteAllSheets() {}
  virtual void SelectSheet() = 0;
  virtual void WriteCell(int index, const std::string& text) = 0;
  virtual void AfterRow() = 0;
  virtual void OpenWorkbook() = 0;
  virtual void SaveWorkbook() = 0;

  // Keeps the first 28 characters; starts the spill-over numbering again.
  void SetSheetName(const std::string& name);
  void SetRecordsPerSheet(int count) { RecordsPerSheet = count; }
  void SetSaveType(const std::string& text) { SaveType = text; }
  void SetTypedCells(bool typed) { TypedCells = typed; }
  bool WantsDateTimeSerials() const override { return TypedCells; }
  // A new workbook is made even when the file exists (by the time the export
  // starts), instead of adding to it.
  void SetReplaceExistFile(bool replace) { MakeNewFile_ = replace; }
  // For an existing FileName: it becomes the ".bak" in place of an older one;
  // with replaceExistFile a new workbook is made, else the workbook is opened
  // and added to. The workbook itself stays until the new one replaces it.
  void BackupFile(bool replaceExistFile);
  // Refuses more than 255 columns for an ".xls" file.
  void CheckColumnCount();
  // Begins the next spill-over sheet: BaseSheetName + "_" + counter.
  void NextSheet();

 protected:
  // While NextSheet adds a sheet: the name of the sheet it continues.
  std::string ContinuedSheet;
  // True when the numeric text reads as a finite number with the regional
  // decimal separator.
  static bool ReadNumber(const std::string& text, double& value);
  // True when the destination column at index comes from a numeric source column.
  bool IsNumericColumn(int index) const;
  // Waits for the workbook's lock (up to the configured time); fails naming
  // the workbook and the export that holds it.
  void LockWorkbook();
  void UnlockWorkbook();
  // A line for the log and the run page.
  void Notice(const std::string& text);
  // BeforeWork under the lock: opens the workbook and chooses the sheet.
  void OpenAndChooseSheet();

 private:
  std::vector<char> NumericColumns_;  // by source column, set at BeforeWork
  std::unique_ptr<TFileLock> Lock_;
  bool MakeNewFile_ = false;  // BackupFile(true): the existing workbook is not read
};

class TDirectExcelWriter : public TExcelWriter {
 public:
  TDirectExcelWriter();
  ~TDirectExcelWriter() override;

  std::unique_ptr<TXLSBook> Workbook;  // while open
  std::vector<std::string> SheetNames;
  int SheetIndex = -1;

  void AppendToSheet() override;
  void DeleteSheet() override;
  void AddSheet() override;
  void DeleteAllSheets() override;
  void SelectSheet() override;
  void WriteCell(int index, const std::string& text) override;
  // Every kRowsPerTake rows a streamed sheet writes out the rows it holds.
  void AfterRow() override;
  // A row that failed part-way is removed before the next one, so none of its
  // values can mix with the row written in its place.
  void NewRecord() override;
  void OpenWorkbook() override;
  void SaveWorkbook() override;
  // The rows held in memory and in the sheets' temporary streams are dropped;
  // the workbook file is not touched.
  void Abandon() override;

  void RefreshSheetNames();
  void WriteHeaderRow();

 private:
  int IndexOfSheet(const std::string& name) const;
  void DiscardUnwrittenRow();
  void WriteText(TXLSWorksheet& sheet, int index, const std::string& text);
  // Typed mode: stores what the typer makes of the value; false when the
  // value goes the text mode's way.
  bool WriteTypedCell(TXLSWorksheet& sheet, int index, const std::string& text);

  static constexpr int kRowsPerTake = 256;
  bool RowStarted_ = false;
  int RowsHeld_ = 0;
  std::unique_ptr<TCellTyper> Typer_;  // typed mode, while open
  std::unique_ptr<TTypedCell> Cell_;
  std::vector<int> FormatXF_;          // cell XF by the typer's format, -1 until used
};

}  // namespace qv
