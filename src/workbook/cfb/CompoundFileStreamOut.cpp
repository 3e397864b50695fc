#include "workbook/cfb/CompoundFileStreamOut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/TempFile.h"
#include "workbook/cfb/CompoundFileReader.h"

namespace qv {

namespace {

constexpr std::uint64_t kSector = 512;
constexpr std::size_t kMoveChunk = 4u << 20;

std::uint64_t SectorFileOffset(std::uint32_t sector) { return (static_cast<std::uint64_t>(sector) + 1) * kSector; }

}  // namespace

TCompoundFileStreamOut::TCompoundFileStreamOut(const TCompoundStorage& root, const TCompoundStream& stream,
                                               std::string fileName)
    : Root_(root), Stream_(stream), FileName_(std::move(fileName)) {
  // Where the stream starts when it is as small as a large stream can be: its
  // real place is never before this, so the bytes only ever move forward.
  std::vector<const TByteBuffer*> big;
  std::uint32_t start = 0;
  TCompoundFileWriter(Root_).BuildHead({&Stream_, cfb::MiniStreamCutoff, nullptr}, big, start);
  Base_ = SectorFileOffset(start);

  struct stat st {};
  const bool exists = ::stat(FileName_.c_str(), &st) == 0;
  // A file that may not be written stays as it is, as when it is written in place.
  if (exists && ::access(FileName_.c_str(), W_OK) != 0) Fail("Can not create file");
  // A link is written through, as a file written in place would be.
  std::error_code ec;
  if (std::filesystem::is_symlink(FileName_, ec)) {
    const auto target = std::filesystem::weakly_canonical(FileName_, ec);
    if (!ec) Target_ = target.string();
  }
  if (Target_.empty()) Target_ = FileName_;
  // A name of its own, created exclusively: two saves of one file never share it.
  errno = 0;
  Fd_ = CreateTempFileBeside(Target_, TempName_);
  if (Fd_ < 0) Fail("Can not create file");
}

TCompoundFileStreamOut::~TCompoundFileStreamOut() {
  if (Fd_ < 0) return;
  ::close(Fd_);
  ::unlink(TempName_.c_str());
}

void TCompoundFileStreamOut::Fail(const std::string& what) const {
  throw ECompoundFileError(what + " \"" + FileName_ + "\": " + std::strerror(errno));
}

void TCompoundFileStreamOut::WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    errno = 0;
    const ssize_t done = ::pwrite(Fd_, bytes, n, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) Fail("Can not write file");
    bytes += done;
    n -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
}

void TCompoundFileStreamOut::ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    errno = 0;
    const ssize_t done = ::pread(Fd_, bytes, n, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) Fail("Can not write file");
    bytes += done;
    n -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
}

void TCompoundFileStreamOut::Append(const std::uint8_t* bytes, std::size_t n) {
  WriteAt(Base_ + Size_, bytes, n);
  Size_ += n;
}

void TCompoundFileStreamOut::Patch(std::uint64_t position, const std::uint8_t* bytes, std::size_t n) {
  if (position + n > Size_) throw ECompoundFileError("Patch beyond the end of the stream");
  WriteAt(Base_ + position, bytes, n);
}

void TCompoundFileStreamOut::MoveStream(std::uint64_t to) {
  // Forward only (to > Base_): copying from the end keeps every byte read
  // before the copy overwrites it.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(kMoveChunk, Size_)));
  std::uint64_t end = Size_;
  while (end > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), end));
    end -= n;
    ReadAt(Base_ + end, buf.data(), n);
    WriteAt(to + end, buf.data(), n);
  }
  Base_ = to;
}

void TCompoundFileStreamOut::Finish() {
  if (Fd_ < 0) throw ECompoundFileError("The file \"" + FileName_ + "\" is already complete");
  TCompoundFileWriter writer(Root_);
  std::uint64_t fileSize = 0;
  if (Size_ < cfb::MiniStreamCutoff) {
    // A small stream belongs in the mini stream: the file is laid out anew.
    TByteBuffer bytes(static_cast<std::size_t>(Size_));
    ReadAt(Base_, bytes.data(), bytes.size());
    const TByteBuffer image = writer.Build({&Stream_, Size_, &bytes});
    WriteAt(0, image.data(), image.size());
    fileSize = image.size();
  } else {
    std::vector<const TByteBuffer*> big;
    std::uint32_t start = 0;
    const TByteBuffer head = writer.BuildHead({&Stream_, Size_, nullptr}, big, start);
    const std::uint64_t at = SectorFileOffset(start);
    if (at < Base_) throw ECompoundFileError("Stream placed before its reserved place");
    if (at != Base_) MoveStream(at);
    WriteAt(0, head.data(), head.size());
    static const std::uint8_t kZeros[kSector] = {};
    std::uint64_t offset = head.size();
    for (const TByteBuffer* data : big) {
      const std::uint64_t size = data ? data->size() : Size_;
      if (data) {
        WriteAt(offset, data->data(), data->size());
      } else if (offset != at) {
        throw ECompoundFileError("Stream layout mismatch");
      }
      const std::uint64_t tail = size % kSector;
      if (tail) WriteAt(offset + size, kZeros, static_cast<std::size_t>(kSector - tail));
      offset += (size + kSector - 1) / kSector * kSector;
    }
    fileSize = offset;
  }
  errno = 0;
  if (::ftruncate(Fd_, static_cast<off_t>(fileSize)) != 0) Fail("Can not write file");
  const int fd = Fd_;
  Fd_ = -1;
  errno = 0;
  if (::close(fd) != 0 || std::rename(TempName_.c_str(), Target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(TempName_.c_str());
    errno = err;
    Fail("Can not write file");
  }
}

}  // namespace qv
