#pragma once
// Saves the workbook model as an XLSX package: the parts in a fixed order,
// then the parts kept from a read file, the content types and the
// relationship parts.
#include <functional>

#include "workbook/model/BookManager.h"
#include "workbook/zip/ZipWriter.h"

namespace qv {

class TXlsxRowStream;

class TXLSWriteXLSX {
 public:
  // Gives the streamed rows of a sheet, or null for a sheet whose rows are stored.
  using TRowStreams = std::function<const TXlsxRowStream*(const TBookSheetData&)>;

  explicit TXLSWriteXLSX(TBookManager& manager, TRowStreams streams = nullptr)
      : M_(manager), Streams_(std::move(streams)) {}
  void Write(TZipOutput& out);

 private:
  TBookManager& M_;
  TRowStreams Streams_;
};

}  // namespace qv
