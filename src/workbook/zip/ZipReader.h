#pragma once
// The ZIP archive reader of XLSX packages: the central directory is read from
// a byte source, entries are inflated (raw deflate) in chunks with their CRC
// checked and their size held to what the directory declares.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace qv {

// Reading the archive failed: not a ZIP, truncated, damaged or unsupported.
class EZipError : public Exception {
 public:
  using Exception::Exception;
};

class TBookByteSource {
 public:
  virtual ~TBookByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly size bytes at offset; EZipError when the source ends first.
  virtual void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
};

class TBookFileSource : public TBookByteSource {
 public:
  // EInOutError when the file cannot be opened.
  explicit TBookFileSource(const std::string& fileName);
  ~TBookFileSource() override;
  std::uint64_t Size() const override { return Size_; }
  void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  std::string FileName_;
  std::FILE* File_ = nullptr;
  std::uint64_t Size_ = 0;
};

class TBookMemorySource : public TBookByteSource {
 public:
  explicit TBookMemorySource(std::string bytes) : Bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return Bytes_.size(); }
  void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  std::string Bytes_;
};

struct TZipEntryInfo {
  std::string Name;
  std::uint16_t Method = 0;
  std::uint32_t Crc = 0;
  std::uint64_t Compressed = 0, Uncompressed = 0, HeaderOffset = 0;
};

class TZipReader {
 public:
  // Largest part read whole into memory (kept parts, styles, workbook ...).
  static constexpr std::uint64_t kMaxWholePart = 256ull << 20;
  // Largest sum of the parts read whole from one archive.
  static constexpr std::uint64_t kMaxWholeTotal = 1ull << 30;

  explicit TZipReader(TBookByteSource& source);
  const std::vector<TZipEntryInfo>& Entries() const { return Entries_; }
  // Entry by name (ASCII case ignored); nullptr when missing.
  const TZipEntryInfo* Find(const std::string& name) const;
  // Inflates an entry chunk by chunk into `sink`; EZipError on a damaged
  // entry, a CRC mismatch, or more data than the directory declares.
  void Stream(const TZipEntryInfo& e, const std::function<void(const char*, std::size_t)>& sink);
  // The whole entry; refused above kMaxWholePart, or when the parts read
  // whole so far would pass MaxWholeTotal.
  std::string Read(const TZipEntryInfo& e);
  std::uint64_t MaxWholeTotal = kMaxWholeTotal;

 private:
  TBookByteSource& Src_;
  std::vector<TZipEntryInfo> Entries_;
  std::uint64_t WholeTotal_ = 0;
};

}  // namespace qv
