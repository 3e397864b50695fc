/*
 * Gives positioned reads over a file or an in-memory buffer, positioned reads and writes over a
 * writable file, and small file helpers that turn POSIX errors into exceptions. Reads and writes
 * loop until the count is done, retrying on EINTR and stopping short at end of file or on error,
 * so callers check the returned count. TFileByteSource serves small reads from a 64 KiB window;
 * writes can be capped by a process-wide budget set for tests.
 */
#include "dbf/ByteSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

TFileByteSource::TFileByteSource(const std::string& fileName) {
  FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FHandle < 0) {
    const int err = errno;
    throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(err));
  }
  struct stat st {};
  // A read-only open succeeds on a directory, so it is rejected here with the handle closed first.
  if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EInOutError("Cannot open file \"" + fileName + "\". Is a directory");
  }
}

TFileByteSource::~TFileByteSource() {
  if (FHandle >= 0) ::close(FHandle);
}

std::size_t TFileByteSource::ReadFile(std::int64_t offset, char* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(FHandle, out + done, count - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TFileByteSource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  constexpr std::size_t kWindow = 64 * 1024;
  if (offset < 0) return 0;
  char* out = static_cast<char*>(buffer);
  // Reads over 16 KiB go straight to the file; smaller ones are served from a window that starts
  // at the requested offset.
  if (count > kWindow / 4) return ReadFile(offset, out, count);
  const auto inWindow = [&] {
    // A negative FWindowStart means no window has been read yet.
    return FWindowStart >= 0 && offset >= FWindowStart &&
           offset + static_cast<std::int64_t>(count) <= FWindowStart + static_cast<std::int64_t>(FWindow.size());
  };
  // A request that does not fit wholly refills the window: after a window at 0, 100 bytes at 70000
  // load a new window from 70000.
  if (!inWindow()) {
    FWindow.resize(kWindow);
    FWindow.resize(ReadFile(offset, &FWindow[0], kWindow));
    FWindowStart = offset;
  }
  // At the end of the file the window holds what there is.
  const std::size_t start = static_cast<std::size_t>(offset - FWindowStart);
  // With a 1000-byte file, 16 bytes at 990 refill a 10-byte window and return 10.
  const std::size_t n = start >= FWindow.size() ? 0 : std::min(count, FWindow.size() - start);
  std::memcpy(out, FWindow.data() + start, n);
  return n;
}

std::int64_t TFileByteSource::Size() {
  struct stat st {};
  // A failing fstat reports size 0.
  if (::fstat(FHandle, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

std::size_t TMemoryByteSource::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  const std::int64_t size = Size();
  if (offset < 0 || offset >= size) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(count)));
  std::memcpy(buffer, FBytes.data() + offset, n);
  return n;
}

std::int64_t TMemoryByteSource::Size() {
  const auto size = static_cast<std::int64_t>(FBytes.size());
  // A non-negative FLimit smaller than the buffer hides the rest: 100 bytes with FLimit 40 read as
  // 40 bytes, and reads at 40 or beyond return 0.
  return FLimit >= 0 && FLimit < size ? FLimit : size;
}

namespace {
// -1 means unlimited; shared by every TWritableFile in the process.
std::int64_t gWriteBudget = -1;
}

void TWritableFile::SetWriteBudgetForTests(std::int64_t bytes) { gWriteBudget = bytes; }

TWritableFile::TWritableFile(const std::string& fileName, bool create) : FFileName(fileName) {
  // Creating truncates an existing file; the 0666 mode is reduced by the process umask.
  const int flags = create ? O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDWR | O_CLOEXEC;
  FHandle = ::open(fileName.c_str(), flags, 0666);
  if (FHandle < 0) {
    const int err = errno;
    throw EInOutError("Cannot open file \"" + fileName + "\" for writing. " + std::strerror(err));
  }
}

TWritableFile::~TWritableFile() {
  if (FHandle >= 0) ::close(FHandle);
}

std::size_t TWritableFile::WriteAt(std::int64_t offset, const void* data, std::size_t count) {
  const char* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    std::size_t want = count - done;
    // With a budget of 10, a 25-byte write stores 10 bytes and returns 10; later writes return 0
    // until the budget is set again.
    if (gWriteBudget >= 0) {
      if (gWriteBudget == 0) break;
      want = std::min<std::size_t>(want, static_cast<std::size_t>(gWriteBudget));
    }
    const ssize_t n = ::pwrite(FHandle, p + done, want, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
    if (gWriteBudget >= 0) gWriteBudget -= n;
  }
  return done;
}

std::size_t TWritableFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count) {
  char* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(FHandle, out + done, count - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::int64_t TWritableFile::Size() {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

void TWritableFile::Truncate(std::int64_t size) {
  if (::ftruncate(FHandle, static_cast<off_t>(size)) != 0) {
    const int err = errno;
    throw EInOutError("Cannot change the size of \"" + FFileName + "\". " + std::strerror(err));
  }
}

void TWritableFile::Flush() { ::fsync(FHandle); }

// True when deleted, false when there was no such file; any other error throws.
bool DeleteFileIfExists(const std::string& fileName) {
  if (::unlink(fileName.c_str()) == 0) return true;
  const int err = errno;
  if (err == ENOENT) return false;
  throw Exception(std::string("Cannot delete file, error \"") + std::strerror(err) + "\"");
}

void RenameFileOrFail(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    throw Exception(std::string("Cannot rename file, error \"") + std::strerror(err) + "\"");
  }
}

std::unique_ptr<TByteSource> OpenFileByteSource(const std::string& fileName) {
  return std::make_unique<TFileByteSource>(fileName);
}

bool FileExists(const std::string& fileName) {
  struct stat st {};
  // Directories do not count as existing files.
  return ::stat(fileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string FindFileIgnoreCase(const std::string& fileName) {
  if (FileExists(fileName)) return fileName;
  const std::size_t slash = fileName.find_last_of('/');
  // A name directly under the root uses "/" as its folder; a name without a slash is searched for
  // in the current folder.
  const std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return fileName;
  std::string found;
  // The first case-insensitive match in directory order is taken: "data/Orders.DBF" finds
  // "data/orders.dbf"; an unreadable folder or no match returns the name unchanged.
  while (const dirent* entry = ::readdir(dir)) {
    if (SameText(entry->d_name, name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  if (found.empty()) return fileName;
  return slash == std::string::npos ? found : fileName.substr(0, slash + 1) + found;
}

}  // namespace qv
