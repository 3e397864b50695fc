/*
 * Load drives a fixed series of virtual steps: read the file, list sheets, an after-listing hook,
 * then row counts and header rows for each sheet. After that it drops empty sheets and sums the
 * rows. The native subclass fills these steps from an in-memory workbook object, and its cell
 * accessors read the sheet chosen by SheetIndex.
 */
#include "convert/ExcelObject.h"

#include "base/Log.h"
#include "platform/Exception.h"

namespace qv {

TExcelObject::TExcelObject() = default;
TExcelObject::~TExcelObject() = default;

void TExcelObject::Load(const std::string& fileName) {
  // Emptied first, so a second Load keeps nothing of the previous file.
  RowCounts.clear();
  Headers.clear();
  SheetNames.clear();
  FileName = fileName;
  ReadFile();
  ListSheets();
  AfterListSheets();
  for (std::size_t i = 0; i < SheetNames.size(); ++i) RowCounts[SheetNames[i]] = RowCount(int(i));
  for (std::size_t i = 0; i < SheetNames.size(); ++i) Headers[SheetNames[i]] = HeaderOf(int(i));
  // Counts and headers are stored by name before this loop, so removed sheets keep their entries
  // in RowCounts and Headers. Walking backward keeps each index i matching a sheet not yet
  // removed.
  for (int i = int(SheetNames.size()) - 1; i >= 0; --i)
    if (IsEmptySheet(i)) SheetNames.erase(SheetNames.begin() + i);
  TotalRows = 0;
  // The sum includes header rows, since RowCount counts every used row.
  for (const auto& name : SheetNames) TotalRows += RowCounts[name];
}

bool TExcelObject::IsEmptySheet(int i) {
  const auto it = RowCounts.find(SheetNames[std::size_t(i)]);
  return it == RowCounts.end() || it->second == 0;
}

TNativeExcelObject::TNativeExcelObject() : Workbook(std::make_unique<TXLSBook>()) {}
TNativeExcelObject::~TNativeExcelObject() = default;

void TNativeExcelObject::ReadFile() {
  try {
    Workbook->SetFilename(FileName);
    Workbook->Read();
  } catch (const std::exception& e) {
    throw Exception("Can not read file \"" + FileName + "\" as Excel file: " + e.what());
  }
}

void TNativeExcelObject::ListSheets() {
  for (int i = 0; i < Workbook->Count(); ++i) SheetNames.push_back(Workbook->Items(i)->Name());
}

TXLSWorksheet& TNativeExcelObject::Sheet(int i) const {
  TXLSWorksheet* s = Workbook->Items(i);
  if (!s) throw Exception("No sheet " + std::to_string(i) + " in " + FileName);
  return *s;
}

int TNativeExcelObject::RowCount(int i) {
  TXLSWorksheet& s = Sheet(i);
  s.CalcDimensions();
  // LastRow is zero-based and negative for an empty sheet. For example, LastRow 9 gives 10 rows,
  // the header included.
  return s.LastRow() < 0 ? 0 : s.LastRow() + 1;
}

std::vector<std::string> TNativeExcelObject::HeaderOf(int i) {
  TXLSWorksheet& s = Sheet(i);
  s.CalcDimensions();
  std::vector<std::string> header;
  // The header is row 0. A sheet with a negative LastCol yields an empty header.
  for (int c = 0; c <= s.LastCol(); ++c) header.push_back(s.GetAsString(c, 0));
  return header;
}

// The 1-based row and column become zero-based, and the worksheet takes the column first.
TXLSVariant TNativeExcelObject::CellVariant(int row, int col) { return Sheet(SheetIndex).GetAsVariant(col - 1, row - 1); }

std::string TNativeExcelObject::CellText(int row, int col) { return Sheet(SheetIndex).GetAsString(col - 1, row - 1); }

std::string TNativeExcelObject::CellFormattedText(int row, int col) {
  return Sheet(SheetIndex).GetAsFmtString(col - 1, row - 1);
}

}  // namespace qv
