#pragma once
// The bytes a table or memo reader sees: open, read at an offset, size. Files
// are read through TFileByteSource; tests feed TMemoryByteSource and cut it
// short to imitate truncated files. Readers never write through a source.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // Copies up to `count` bytes at `offset` into `buffer`; returns how many were
  // copied (fewer only at the end of the data, 0 past it).
  virtual std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) = 0;
  virtual std::int64_t Size() = 0;
};

// A file opened read-only; the constructor throws EInOutError naming the file
// when it cannot be opened. Small reads are served from one 64 KB window, so a
// scan of short records costs one system call per window, not per record.
class TFileByteSource : public TByteSource {
 public:
  explicit TFileByteSource(const std::string& fileName);
  ~TFileByteSource() override;
  TFileByteSource(const TFileByteSource&) = delete;
  TFileByteSource& operator=(const TFileByteSource&) = delete;
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
  std::int64_t Size() override;

 private:
  std::size_t ReadFile(std::int64_t offset, char* out, std::size_t count);
  int FHandle = -1;
  std::string FWindow;
  std::int64_t FWindowStart = -1;
};

// Bytes held in memory; `Limit` (when >= 0) pretends the data end there.
class TMemoryByteSource : public TByteSource {
 public:
  explicit TMemoryByteSource(std::string bytes, std::int64_t limit = -1)
      : FBytes(std::move(bytes)), FLimit(limit) {}
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count) override;
  std::int64_t Size() override;

 private:
  std::string FBytes;
  std::int64_t FLimit;
};

// How a reader turns a file name into a byte source. The default opens files;
// tests install their own to serve bytes from memory.
using TByteSourceOpener = std::function<std::unique_ptr<TByteSource>(const std::string& fileName)>;
std::unique_ptr<TByteSource> OpenFileByteSource(const std::string& fileName);

// The file's name as it is on disk: the name itself when it exists, else the
// one entry of its folder whose name equals it ignoring ASCII case (DBF tables
// copied from Windows mix "X.dbf" with "X.DBT"); the name unchanged when none.
std::string FindFileIgnoreCase(const std::string& fileName);
bool FileExists(const std::string& fileName);

}  // namespace qv
