#pragma once
// Saves the workbook model as an XLSX package: the parts in a fixed order,
// then the parts kept from a read file, the content types and the
// relationship parts.
#include "workbook/model/BookManager.h"
#include "workbook/zip/ZipWriter.h"

namespace qv {

class TXLSWriteXLSX {
 public:
  explicit TXLSWriteXLSX(TBookManager& manager) : M_(manager) {}
  void Write(TZipOutput& out);

 private:
  TBookManager& M_;
};

}  // namespace qv
