#pragma once
// TXlsxRowStream: the rows of one worksheet of an XLSX save, serialized and
// deflated while the sheet is filled instead of being kept until the save. The
// rows go to an anonymous temporary file as raw deflate blocks; the save puts
// them into the sheet's part between the head it writes then (the dimension
// is known only at the end) and the tail, without compressing them again.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "workbook/xml/XmlWriter.h"
#include "workbook/zip/ZipDeflater.h"
#include "workbook/zip/ZipWriter.h"

namespace qv {

class TBookSheetData;
class TZipCompressWorker;

class TXlsxRowStream {
 public:
  TXlsxRowStream();
  ~TXlsxRowStream();
  TXlsxRowStream(const TXlsxRowStream&) = delete;
  TXlsxRowStream& operator=(const TXlsxRowStream&) = delete;

  // Writes the rows stored in the sheet, which must follow those taken before,
  // and empties its cell store.
  void TakeRows(TBookSheetData& sheet);
  // Ends the rows; none may follow.
  void Finish();
  bool Finished() const { return Finished_; }
  // The extent of the rows taken (as the cell store gives it); false for none.
  bool Extent(int& firstRow, int& lastRow, int& firstCol, int& lastCol) const;
  const TDeflatedPiece& Piece() const { return Piece_; }

 private:
  class TFileOut;
  class TSink;
  void Submit(bool all);

  std::unique_ptr<TFileOut> Out_;
  TEntryDeflater Deflater_;
  std::unique_ptr<TSink> Sink_;
  std::unique_ptr<TXmlWriter> Xml_;
  std::string Pending_;
  std::unique_ptr<TZipCompressWorker> Worker_;  // after Deflater_ and Out_: joined first
  bool Finished_ = false;
  bool Any_ = false;
  int FirstRow_ = 0, LastRow_ = 0, FirstCol_ = 0, LastCol_ = 0;
  TDeflatedPiece Piece_;
};

}  // namespace qv
