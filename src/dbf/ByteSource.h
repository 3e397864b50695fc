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
  // Forgets buffered bytes; called after the file was written through another handle.
  virtual void Invalidate() {}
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
  void Invalidate() override { FWindowStart = -1; }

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

// A file opened for writing (the table engine's only way to change files).
// Every write goes straight to the file; readers of the same file must be
// told to Invalidate their buffers afterwards.
class TWritableFile {
 public:
  // Opens an existing file for reading and writing, or creates it empty
  // (replacing any file of that name) when `create`. Throws EInOutError with
  // the system's message (a read-only file fails here, before any change).
  TWritableFile(const std::string& fileName, bool create);
  ~TWritableFile();
  TWritableFile(const TWritableFile&) = delete;
  TWritableFile& operator=(const TWritableFile&) = delete;

  // Writes `count` bytes at `offset`; returns how many were written (fewer on
  // a full disk or an I/O error).
  std::size_t WriteAt(std::int64_t offset, const void* data, std::size_t count);
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t count);
  std::int64_t Size();
  // Cuts or extends the file; throws EInOutError.
  void Truncate(std::int64_t size);
  void Flush();
  const std::string& FileName() const { return FFileName; }

  // Tests imitate a full disk: writes past this many bytes in all (>= 0) come back short.
  static void SetWriteBudgetForTests(std::int64_t bytes);

 private:
  int FHandle = -1;
  std::string FFileName;
};

// Deletes a file; false when it did not exist. Other failures throw
// Exception "Cannot delete file, error \"<system message>\"".
bool DeleteFileIfExists(const std::string& fileName);
// Renames (replacing the target); throws "Cannot rename file, error \"%s\"".
void RenameFileOrFail(const std::string& from, const std::string& to);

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
