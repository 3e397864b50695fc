// XLS workbooks: the input is a compound file's bytes. The compound file is
// read and its storage tree walked with every stream read; then the BIFF
// reader loads the workbook into a fresh book and every cell is read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Exception.h"
#include "workbook/cfb/CompoundFileReader.h"
#include "workbook/model/XLSBook.h"
#include "workbook/biff/XLSReadXLS.h"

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
  const qv::TByteBuffer bytes(data, data + size);
  try {
    qv::TCompoundFileReader reader(bytes, "fuzz.xls");
    (void)reader.ReadTree();
  } catch (const qv::Exception&) {
  }
  qv::TXLSBook book;
  try {
    book.SetVersion(qv::xvExcel97);
    book.Clear(0);
    qv::TXLSReadBIFF(book).ReadBytes(bytes, "fuzz.xls");
    book.RebuildSheets();
    ReadCells(book);
  } catch (const qv::Exception&) {
    // A damaged workbook ends in a message.
  }
  return 0;
}
