#pragma once
// The ZIP archive writer of XLSX packages: entries compressed with raw deflate,
// a local header written in front of the data and rewritten in place once
// sizes and CRC are known, then the central directory. An entry larger than
// one input chunk is compressed on a second thread while the caller produces
// the rest of it (see TZipCompressWorker).
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "workbook/xml/XmlWriter.h"
#include "workbook/zip/ZipDeflater.h"

namespace qv {

class TZipCompressWorker;

// A seekable output: appends, and patches bytes already written.
class TZipOutput {
 public:
  virtual ~TZipOutput() = default;
  virtual void Write(const void* data, std::size_t size) = 0;
  virtual void WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
  virtual std::uint64_t Position() const = 0;
};

class TZipFileOutput : public TZipOutput {
 public:
  // Creates or truncates the file; EInOutError when that fails.
  explicit TZipFileOutput(const std::string& fileName);
  ~TZipFileOutput() override;
  void Write(const void* data, std::size_t size) override;
  void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;
  std::uint64_t Position() const override { return Pos_; }
  // Flushes and closes; EInOutError when the data did not reach the disk.
  void Close();

 private:
  std::string FileName_;
  std::FILE* File_ = nullptr;
  std::uint64_t Pos_ = 0;
};

class TZipMemoryOutput : public TZipOutput {
 public:
  void Write(const void* data, std::size_t size) override;
  void WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;
  std::uint64_t Position() const override { return Bytes.size(); }
  std::string Bytes;
};

// Raw deflate data made apart from the archive (non-final blocks that end on a
// byte boundary, see TEntryDeflater::Sync), with the CRC-32 and the size of
// what it holds; read from File's start.
struct TDeflatedPiece {
  std::FILE* File = nullptr;
  std::uint64_t Compressed = 0, Uncompressed = 0;
  std::uint32_t Crc = 0;
};

class TZipWriter {
 public:
  // Input is compressed in chunks of this size; an entry that fills one goes
  // to the worker thread, smaller ones are compressed by the caller.
  static constexpr std::size_t kChunk = 1 << 19;

  explicit TZipWriter(TZipOutput& out);
  ~TZipWriter();

  // Starts an entry: "There is an active zip" while another one is open,
  // "Duplicate file \"%s\" in Zip" for a name already written (ignoring case).
  void BeginEntry(const std::string& name);
  // Fails with what the compressor or the output failed with; after such a
  // failure every further call fails the same way.
  void WriteEntry(const void* data, std::size_t size);
  void EndEntry();
  // Puts the piece into the open entry after what was written so far, without
  // compressing it again; writing may go on after it.
  void WriteDeflated(const TDeflatedPiece& piece);
  // A whole entry at once; an empty one is stored, not deflated.
  void AddEntry(const std::string& name, const std::string& bytes);
  // The central directory and the end record.
  void Finish();
  bool HasEntry(const std::string& name) const;

 private:
  struct TEntry {
    std::string Name;
    std::uint16_t Method = 8, Time = 0, Date = 0;
    std::uint32_t Crc = 0;
    std::uint64_t Compressed = 0, Uncompressed = 0, Offset = 0;
  };
  void WriteLocalHeader(const TEntry& e, bool patch);
  void CheckName(const std::string& name);
  void CheckBroken() const;
  void SubmitChunk(bool finish);

  TZipOutput& Out_;
  std::vector<TEntry> Entries_;
  std::vector<std::string> UpperNames_;
  bool Active_ = false;
  bool Threaded_ = false;          // the open entry went to the worker
  std::exception_ptr Broken_;      // the failure that ended the archive
  std::string Pending_;            // input gathered up to one chunk
  // Of the open entry, once a piece went in: the CRC-32 and compressed size of
  // everything before the deflater's present stream, and where that began.
  bool Spliced_ = false;
  std::uint32_t SpliceCrc_ = 0;
  std::uint64_t SpliceCompressed_ = 0, SegmentStart_ = 0;
  TEntryDeflater Deflater_;
  std::unique_ptr<TZipCompressWorker> Worker_;  // after Deflater_: joined first
};

// Feeds an XML serializer straight into the open entry.
class TZipEntrySink : public TByteSink {
 public:
  explicit TZipEntrySink(TZipWriter& zip) : Zip_(zip) {}
  void Write(const char* data, std::size_t size) override { Zip_.WriteEntry(data, size); }

 private:
  TZipWriter& Zip_;
};

}  // namespace qv
