#pragma once
// Read-only look into an existing workbook: its sheets, how many rows each
// holds and their header rows, for choosing where an export goes.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "workbook/model/XLSBook.h"

namespace qv {

class TExcelObject : public TObject {
 public:
  TExcelObject();
  ~TExcelObject() override;

  std::string FileName;
  int SheetIndex = 0;
  std::vector<std::string> SheetNames;
  std::map<std::string, int> RowCounts;
  std::map<std::string, std::vector<std::string>> Headers;
  int TotalRows = 0;

  // Reads the file and lists its non-empty sheets with their row counts and
  // header rows.
  void Load(const std::string& fileName);

  virtual void ReadFile() = 0;
  virtual bool IsEmptySheet(int i);
  virtual void ListSheets() = 0;
  virtual void AfterListSheets() {}
  virtual int RowCount(int i) = 0;
  virtual std::vector<std::string> HeaderOf(int i) = 0;
  virtual void SetSheetIndex(int i) { SheetIndex = i; }
  // Rows and columns count from 1.
  virtual TXLSVariant CellVariant(int row, int col) = 0;
  virtual std::string CellText(int row, int col) = 0;
  virtual std::string CellFormattedText(int row, int col) = 0;
};

class TNativeExcelObject : public TExcelObject {
 public:
  TNativeExcelObject();
  ~TNativeExcelObject() override;

  std::unique_ptr<TXLSBook> Workbook;

  void ReadFile() override;
  void ListSheets() override;
  int RowCount(int i) override;
  std::vector<std::string> HeaderOf(int i) override;
  TXLSVariant CellVariant(int row, int col) override;
  std::string CellText(int row, int col) override;
  std::string CellFormattedText(int row, int col) override;

 private:
  TXLSWorksheet& Sheet(int i) const;
};

}  // namespace qv
