// XLSX packages: the input is the package's bytes, read from memory into a
// fresh workbook; then every stored cell of every sheet is read back as text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Exception.h"
#include "workbook/model/XLSBook.h"
#include "workbook/xlsx/XLSReadXLSX.h"
#include "workbook/zip/ZipReader.h"

namespace {

void ReadCells(qv::TXLSBook& book) {
  std::vector<qv::TCellValue> cells;
  for (int s = 0; s < book.Count(); ++s) {
    qv::TXLSWorksheet* sheet = book.Items(s);
    sheet->CalcDimensions();
    sheet->Data().Cells.ForEachRow([&](int row, const qv::TXLSCellStore::TRow& r) {
      qv::TXLSCellStore::DecodeRow(r, cells);
      for (const auto& c : cells) {
        (void)sheet->GetAsString(c.Col, row);
        (void)sheet->GetAsFmtString(c.Col, row);
      }
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::QuietLog();
  qv::TXLSBook book;
  try {
    book.Clear(0);
    qv::TBookMemorySource source(std::string(reinterpret_cast<const char*>(data), size));
    qv::TXLSReadXLSX(book.Manager(), book.Errors()).Read(source);
    book.RebuildSheets();
    ReadCells(book);
  } catch (const qv::Exception&) {
    // A damaged package ends in a message.
  }
  return 0;
}
