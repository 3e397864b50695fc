#pragma once
// The workbook object: an ordered list of worksheets over the workbook model,
// read from and written to XLSX packages (and BIFF8 files through the XLS
// reader and writer once those are plugged in).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/RttiUtil.h"
#include "workbook/model/BookManager.h"
#include "workbook/biff/XLSBiffStorage.h"
#include "workbook/model/XLSErrorManager.h"
#include "workbook/model/XLSTypes.h"

namespace qv {

class TXLSBook;
class TXLSSheetSpill;
class TXlsxRowStream;

// A cell as a variant: the integer 0 for a missing or blank cell.
using TXLSVariant = std::variant<int, bool, double, std::string>;

class TXLSWorksheet {
 public:
  TXLSWorksheet(TXLSBook& book, TBookSheetData& data) : Book_(&book), Data_(&data) {}

  const std::string& Name() const { return Data_->Name; }
  // Cuts to 31 characters; an existing name (ignoring case) gives warning 3003.
  void SetName(const std::string& name);

  void SetAsString(int col, int row, const std::string& text);
  void SetAsFloat(int col, int row, double value);
  void SetAsBoolean(int col, int row, bool value);
  void SetAsBlank(int col, int row);
  std::string GetAsString(int col, int row) const;
  std::string GetAsFmtString(int col, int row) const;
  double GetAsFloat(int col, int row) const;
  TXLSVariant GetAsVariant(int col, int row) const;
  TXLSCellType CellType(int col, int row) const { return Data_->Cells.CellType(col, row); }

  void CalcDimensions() { Data_->CalcDimensions(); }
  int LastRow() const { return Data_->Dimensions.LastRow; }
  int LastCol() const { return Data_->Dimensions.LastCol; }
  bool IsEmpty() const { return Data_->Cells.FirstRowIsEmpty(); }

  TBookSheetData& Data() { return *Data_; }
  const TBookSheetData& Data() const { return *Data_; }

 private:
  TXLSBook* Book_;
  TBookSheetData* Data_;
};

class TXLSWorkbook : public TComponent {
 public:
  using TComponent::TComponent;
};

// Readers and writers of the BIFF side, plugged in by the XLS layer.
struct TXLSFormatHooks {
  // Reads a BIFF workbook from a file by its name into a cleared xvExcel97 book.
  std::function<void(TXLSBook&, const std::string& fileName)> ReadBiffFile;
  // Writes an xvExcel97 book to its file name.
  std::function<void(TXLSBook&)> WriteBiff;
  // Loads the built-in template into a book that has just become xvExcel97.
  std::function<void(TXLSBook&)> LoadTemplate;
};

class TXLSBook : public TXLSWorkbook {
 public:
  explicit TXLSBook(TComponent* owner = nullptr);
  ~TXLSBook() override;

  static TXLSFormatHooks& FormatHooks();

  std::string ComponentVersion() const { return "1.0"; }
  void SetComponentVersion(const std::string&) {}
  TExcelVersion Version() const { return BIFF_ ? xvExcel97 : xvExcel2007; }
  void SetVersion(TExcelVersion v);
  const std::string& Filename() const { return Manager_->FileName; }
  void SetFilename(const std::string& f) { Manager_->FileName = f; }
  bool DirectRead() const { return Manager_->DirectRead; }
  void SetDirectRead(bool v) { Manager_->DirectRead = v; }
  bool DirectWrite() const { return Manager_->DirectWrite; }
  void SetDirectWrite(bool v) { Manager_->DirectWrite = v; }
  TXLSErrorManager& Errors() { return *Errors_; }

  void Read();
  void Write();
  void Clear(int sheetCount = 1);
  int Count() const { return static_cast<int>(Sheets_.size()); }
  TXLSWorksheet* Items(int i) const;
  TXLSWorksheet* SheetByName(const std::string& name) const;
  TXLSWorksheet* Add();
  void Insert(int index, int count);
  void Delete(int index, int count);

  // Shows formula texts instead of cached results in GetAsString.
  bool ShowFormulas = false;

  TBookManager& Manager() { return *Manager_; }
  TBIFF5* BIFF() { return BIFF_.get(); }
  // Rebuilds the sheet wrappers from the model's sheets (after a read).
  void RebuildSheets();
  // Sets the dimensions of every sheet and dates the document properties, as
  // a save does before writing.
  void PreSave();

  // XLS only: writes the records of a finished sheet ahead to a temporary
  // file and frees its cells, so a long export holds one sheet's cells at a
  // time; the save copies the records in. The sheet must not change any more
  // (its cells read as empty afterwards, and what is set later is not saved).
  // False, with nothing done, when the book is not XLS, is encrypted, or the
  // sheet was kept whole from a file or written ahead already. A book with
  // such sheets can only be saved as XLS.
  bool FlushSheet(int index);
  // The records written ahead for a sheet, or null.
  const TXLSSheetSpill* SheetSpill(const TBookSheetData& d) const;
  // XLSX only: the rows of the sheet are written out and deflated as they are
  // taken (TakeSheetRows, FlushSheet, the save) instead of being kept to the
  // save, so only the rows since the last take are in memory. Rows must be
  // taken in order. False, with nothing done, for an XLS book, a kept sheet or
  // a sheet that has rows already.
  bool StreamSheet(int index);
  // Writes out the rows stored in a streamed sheet; nothing for other sheets.
  void TakeSheetRows(int index);

 private:
  std::string UniqueSheetName() const;
  void SetVersionOnly(TExcelVersion v);

  std::unique_ptr<TXLSErrorManager> Errors_;
  std::unique_ptr<TBookManager> Manager_;
  std::unique_ptr<TBIFF5> BIFF_;
  std::vector<std::unique_ptr<TXLSWorksheet>> Sheets_;
  std::map<const TBookSheetData*, std::unique_ptr<TXLSSheetSpill>> Spills_;
  std::map<const TBookSheetData*, std::unique_ptr<TXlsxRowStream>> RowStreams_;
};

// Upper case for sheet-name comparison: ASCII, Latin-1, Greek and Cyrillic.
std::string SheetNameUpper(const std::string& utf8);
// "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ" of the current UTC time.
std::string W3CDTFNow();

}  // namespace qv
