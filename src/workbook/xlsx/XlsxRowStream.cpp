/*
 * Streams one sheet's rows into a deflated temporary file while they are produced. TakeRows
 * serializes the current cell store through an XML writer whose sink cuts the text into
 * kChunk-sized pieces. Each full piece goes to a compress worker, started on first use, which
 * deflates it into the file. Finish flushes the writer, sends or deflates the last partial piece,
 * syncs the deflater, and records the file, compressed size and CRC in Piece. The extent of all
 * rows taken is merged across calls.
 */
#include "workbook/xlsx/XlsxRowStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Exception.h"
#include "workbook/model/BookSheetData.h"
#include "workbook/xlsx/XlsxPartWriters.h"
#include "workbook/zip/ZipCompressWorker.h"

namespace qv {

class TXlsxRowStream::TFileOut : public TZipOutput {
 public:
  TFileOut() : File_(std::tmpfile()) {
    if (!File_) throw EInOutError(std::string("Cannot create a temporary file for sheet rows: ") + std::strerror(errno));
  }
  ~TFileOut() override { std::fclose(File_); }
  void Write(const void* data, std::size_t size) override {
    if (size && std::fwrite(data, 1, size, File_) != size)
      throw EInOutError(std::string("Cannot write the temporary file of sheet rows: ") + std::strerror(errno));
    Pos_ += size;
  }
  // Only sequential appends are supported, so any write at an earlier position throws.
  void WriteAt(std::uint64_t, const void*, std::size_t) override {
    throw EInOutError("The sheet rows are written in order");
  }
  std::uint64_t Position() const override { return Pos_; }
  std::FILE* File() const { return File_; }

 private:
  std::FILE* File_;
  std::uint64_t Pos_ = 0;
};

class TXlsxRowStream::TSink : public TByteSink {
 public:
  explicit TSink(TXlsxRowStream& s) : S_(s) {}
  // Bytes are counted before buffering, so Uncompressed includes the partial chunk still pending.
  // For example, with kChunk - 10 bytes pending, a 25-byte write fills the last 10 bytes, submits
  // the chunk, and leaves 15 pending.
  void Write(const char* data, std::size_t size) override {
    S_.Piece_.Uncompressed += size;
    while (size) {
      const std::size_t n = std::min(size, TZipWriter::kChunk - S_.Pending_.size());
      S_.Pending_.append(data, n);
      data += n;
      size -= n;
      if (S_.Pending_.size() == TZipWriter::kChunk) S_.Submit(false);
    }
  }

 private:
  TXlsxRowStream& S_;
};

TXlsxRowStream::TXlsxRowStream()
    : Out_(std::make_unique<TFileOut>()), Sink_(std::make_unique<TSink>(*this)),
      Xml_(std::make_unique<TXmlWriter>(*Sink_)) {
  Deflater_.Reset();
  Pending_.reserve(TZipWriter::kChunk);
}

TXlsxRowStream::~TXlsxRowStream() = default;

void TXlsxRowStream::Submit(bool all) {
  // Deflated on a second thread while the next rows are produced, as in a save.
  if (!Worker_) Worker_ = std::make_unique<TZipCompressWorker>(Deflater_, *Out_);
  Worker_->Submit(Pending_, false);
  // Reserves a full chunk again if Submit left Pending_ with less capacity, so later appends do
  // not grow it piecemeal.
  if (Pending_.capacity() < TZipWriter::kChunk) Pending_.reserve(TZipWriter::kChunk);
  // With all set, the worker is drained so that every chunk is deflated into the file before
  // Finish syncs the deflater and reads its totals.
  if (all) Worker_->Drain();
}

void TXlsxRowStream::TakeRows(TBookSheetData& sheet) {
  if (Finished_) throw Exception("The rows of this sheet are already complete");
  int fr = 0, lr = 0, fc = 0, lc = 0;
  // Only a store with cells changes the extent. The first one sets it and later ones widen it; for
  // example, rows 0-99 followed by rows 100-149 give 0-149.
  if (sheet.Cells.Extent(true, fr, lr, fc, lc)) {
    if (!Any_) {
      FirstRow_ = fr, LastRow_ = lr, FirstCol_ = fc, LastCol_ = lc;
    } else {
      FirstRow_ = std::min(FirstRow_, fr), LastRow_ = std::max(LastRow_, lr);
      FirstCol_ = std::min(FirstCol_, fc), LastCol_ = std::max(LastCol_, lc);
    }
    Any_ = true;
  }
  WriteSheetRows(*Xml_, sheet);
  // The cells are cleared once written so the sheet then holds only new rows. Because output is
  // appended, the next TakeRows must bring rows that come after these.
  sheet.Cells.Clear();
}

void TXlsxRowStream::Finish() {
  // Repeated calls do nothing.
  if (Finished_) return;
  Xml_->Flush();
  if (Worker_) {
    Submit(true);
  } else {
    // No worker means no full chunk was ever produced, so the whole text is deflated here on this
    // thread.
    Deflater_.Feed(Pending_.data(), Pending_.size(), false, *Out_);
  }
  Pending_.clear();
  Deflater_.Sync(*Out_);
  if (std::fflush(Out_->File()) != 0)
    throw EInOutError(std::string("Cannot write the temporary file of sheet rows: ") + std::strerror(errno));
  Piece_.File = Out_->File();
  Piece_.Compressed = Deflater_.Compressed();
  Piece_.Crc = Deflater_.Crc();
  Finished_ = true;
}

bool TXlsxRowStream::Extent(int& firstRow, int& lastRow, int& firstCol, int& lastCol) const {
  // Returns false until a TakeRows call saw cells, and the outputs are then left untouched.
  if (!Any_) return false;
  firstRow = FirstRow_, lastRow = LastRow_, firstCol = FirstCol_, lastCol = LastCol_;
  return true;
}

}  // namespace qv
