#pragma once
// Reads an XLSX package into the workbook model and keeps every part the
// model does not interpret, so that the writer can put it back.
#include "workbook/model/BookManager.h"
#include "workbook/model/XLSErrorManager.h"
#include "workbook/zip/ZipReader.h"

namespace qv {

class TXLSReadXLSX {
 public:
  TXLSReadXLSX(TBookManager& manager, TXLSErrorManager& errors) : M_(manager), Errors_(errors) {}
  // Fills the cleared model; a damaged archive or part that is not
  // well-formed XML ends in an exception ("E2001: XML read error: ...").
  void Read(TBookByteSource& source);

 private:
  TBookManager& M_;
  TXLSErrorManager& Errors_;
};

}  // namespace qv
