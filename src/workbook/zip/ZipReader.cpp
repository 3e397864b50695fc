/*
 * Opens a ZIP archive held in a TBookByteSource (a file or a memory buffer) and lists its entries,
 * then inflates them on demand. The constructor finds the end record near the tail, reads the
 * whole central directory in one call and keeps one TZipEntryInfo per non-folder entry. Stream
 * checks each entry's local header, then passes stored or raw-deflate data to a sink in chunks of
 * at most 64 KiB, checking size and CRC-32 as it goes. Read builds on Stream and keeps a running
 * total of the bytes it has returned whole, so that one reader stays within MaxWholeTotal.
 */
#include "workbook/zip/ZipReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <zlib.h>

#include "platform/TextUtil.h"

namespace qv {

namespace {

// Little-endian field reads; ZIP stores every multi-byte number least significant byte first.
std::uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t Get32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The local header, central directory entry and end record signatures; kEndSize is the fixed
// length of the end record before its comment.
constexpr std::uint32_t kLocalSig = 0x04034B50, kCentralSig = 0x02014B50, kEndSig = 0x06054B50;
constexpr std::size_t kEndSize = 22;

}  // namespace

TBookFileSource::TBookFileSource(const std::string& fileName) : FileName_(fileName) {
  File_ = std::fopen(fileName.c_str(), "rb");
  if (!File_) throw EInOutError("Cannot open file \"" + fileName + "\": " + std::strerror(errno));
  if (std::fseek(File_, 0, SEEK_END) == 0) {
    const long n = std::ftell(File_);
    Size_ = n > 0 ? static_cast<std::uint64_t>(n) : 0;
  }
}

TBookFileSource::~TBookFileSource() {
  if (File_) std::fclose(File_);
}

// The bounds check runs before any seek, so a short file raises the same "truncated" error as a
// short read.
void TBookFileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset + size > Size_ || std::fseek(File_, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fread(buffer, 1, size, File_) != size)
    throw EZipError("ZIP archive is truncated");
}

void TBookMemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  // Checking offset first keeps the subtraction from wrapping, so a huge size cannot pass the
  // test.
  if (offset > Bytes_.size() || size > Bytes_.size() - offset) throw EZipError("ZIP archive is truncated");
  std::memcpy(buffer, Bytes_.data() + offset, size);
}

TZipReader::TZipReader(TBookByteSource& source) : Src_(source) {
  const std::uint64_t size = Src_.Size();
  if (size < kEndSize) throw EZipError("The file is not a ZIP archive");
  // The end record sits within the last 64 KB + 22 bytes (its comment).
  const std::uint64_t tail = std::min<std::uint64_t>(size, 0xFFFF + kEndSize);
  std::vector<unsigned char> buf(static_cast<std::size_t>(tail));
  Src_.ReadAt(size - tail, buf.data(), buf.size());
  std::ptrdiff_t at = -1;
  // Scans backward from the last position a whole end record could start, so the match nearest the
  // end wins. With a 1000-byte file, tail is 1000 and the scan starts at index 978.
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(buf.size() - kEndSize); i >= 0; --i)
    if (Get32(&buf[static_cast<std::size_t>(i)]) == kEndSig) {
      at = i;
      break;
    }
  if (at < 0) {
    // No end record was found: a local header signature at offset 0 means a ZIP archive that lost
    // its end, anything else is not a ZIP at all.
    unsigned char sig[4] = {0, 0, 0, 0};
    Src_.ReadAt(0, sig, 4);
    throw EZipError(Get32(sig) == kLocalSig ? "ZIP archive is truncated: no central directory"
                                            : "The file is not a ZIP archive");
  }
  const unsigned char* end = &buf[static_cast<std::size_t>(at)];
  // Offset 10 holds the total entry count, 12 the directory size and 16 its offset; all-ones
  // values there mark ZIP64, which is refused.
  const std::uint32_t count = Get16(end + 10);
  const std::uint64_t cdSize = Get32(end + 12), cdOffset = Get32(end + 16);
  if (count == 0xFFFF || cdOffset == 0xFFFFFFFFu) throw EZipError("ZIP64 archives are not supported");
  // The absolute position of the end record; the central directory must end at or before it.
  const std::uint64_t endPos = size - tail + static_cast<std::uint64_t>(at);
  if (cdOffset + cdSize > endPos) throw EZipError("ZIP archive is truncated: central directory out of bounds");
  std::vector<unsigned char> cd(static_cast<std::size_t>(cdSize));
  if (cdSize) Src_.ReadAt(cdOffset, cd.data(), cd.size());
  std::size_t p = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each entry has a 46-byte fixed part followed by the name, extra field and comment. Both the
    // fixed part and the variable part are checked against the buffer before they are read.
    if (p + 46 > cd.size() || Get32(&cd[p]) != kCentralSig) throw EZipError("ZIP central directory is damaged");
    TZipEntryInfo e;
    const std::uint32_t flags = Get16(&cd[p + 8]);
    e.Method = static_cast<std::uint16_t>(Get16(&cd[p + 10]));
    e.Crc = Get32(&cd[p + 16]);
    e.Compressed = Get32(&cd[p + 20]);
    e.Uncompressed = Get32(&cd[p + 24]);
    const std::size_t nameLen = Get16(&cd[p + 28]), extraLen = Get16(&cd[p + 30]), commentLen = Get16(&cd[p + 32]);
    e.HeaderOffset = Get32(&cd[p + 42]);
    if (p + 46 + nameLen + extraLen + commentLen > cd.size()) throw EZipError("ZIP central directory is damaged");
    e.Name.assign(reinterpret_cast<const char*>(&cd[p + 46]), nameLen);
    p += 46 + nameLen + extraLen + commentLen;
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (flags & 1) throw EZipError("ZIP entry \"" + e.Name + "\" is encrypted");
    if (e.Compressed == 0xFFFFFFFFu || e.Uncompressed == 0xFFFFFFFFu || e.HeaderOffset == 0xFFFFFFFFu)
      throw EZipError("ZIP64 archives are not supported");
    // A local header is at least 30 bytes and must lie wholly before the central directory.
    if (e.HeaderOffset + 30 > cdOffset) throw EZipError("ZIP entry \"" + e.Name + "\" lies outside the archive");
    // Folder entries are skipped, but p has already moved past them, so the walk stays aligned.
    if (!e.Name.empty() && e.Name.back() == '/') continue;  // a folder
    Entries_.push_back(e);
  }
}

const TZipEntryInfo* TZipReader::Find(const std::string& name) const {
  // A leading slash is dropped, so "/xl/workbook.xml" matches "xl/workbook.xml". An exact match is
  // preferred, and SameText is only the fallback.
  const std::string n = !name.empty() && name[0] == '/' ? name.substr(1) : name;
  for (const auto& e : Entries_)
    if (e.Name == n) return &e;
  for (const auto& e : Entries_)
    if (SameText(e.Name, n)) return &e;
  return nullptr;
}

void TZipReader::Stream(const TZipEntryInfo& e, const std::function<void(const char*, std::size_t)>& sink) {
  unsigned char lh[30];
  Src_.ReadAt(e.HeaderOffset, lh, sizeof lh);
  if (Get32(lh) != kLocalSig) throw EZipError("ZIP entry \"" + e.Name + "\" is damaged: bad local header");
  // The data starts after the local header's own name and extra lengths (offsets 26 and 28), which
  // may differ from the central directory's. Example: header at 100, 19-byte name, no extra field:
  // data at 149.
  std::uint64_t pos = e.HeaderOffset + 30 + Get16(lh + 26) + Get16(lh + 28);
  if (pos + e.Compressed > Src_.Size()) throw EZipError("ZIP archive is truncated in entry \"" + e.Name + "\"");
  std::uint32_t crc = 0;
  std::uint64_t produced = 0;
  std::vector<unsigned char> in(65536), out(65536);
  std::uint64_t left = e.Compressed;
  // Every output chunk passes through emit, which checks the running total before the sink sees
  // the chunk. The sink therefore never receives more than the declared size, and the CRC is built
  // up piece by piece.
  auto emit = [&](const unsigned char* d, std::size_t n) {
    produced += n;
    if (produced > e.Uncompressed)
      throw EZipError("ZIP entry \"" + e.Name + "\" expands beyond its declared size");
    crc = static_cast<std::uint32_t>(crc32(crc, d, static_cast<uInt>(n)));
    if (n) sink(reinterpret_cast<const char*>(d), n);
  };
  if (e.Method == 0) {
    if (e.Compressed != e.Uncompressed) throw EZipError("ZIP entry \"" + e.Name + "\" is damaged: stored sizes differ");
    while (left) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
      Src_.ReadAt(pos, in.data(), n);
      pos += n;
      left -= n;
      emit(in.data(), n);
    }
  } else if (e.Method == 8) {
    z_stream z{};
    // Window bits of -15 select raw deflate with no zlib header or trailer, the form ZIP stores.
    if (inflateInit2(&z, -15) != Z_OK) throw EZipError("ZIP decompressor failed");
    // Calls inflateEnd on every exit from this block, including each throw.
    struct TEnd {
      z_stream* Z;
      ~TEnd() { inflateEnd(Z); }
    } guard{&z};
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      // New input is read only once zlib has used up the previous block; running out while the
      // stream is still unfinished means the data is cut short.
      if (z.avail_in == 0) {
        if (left == 0) throw EZipError("ZIP entry \"" + e.Name + "\" is damaged: deflate data ends early");
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
        Src_.ReadAt(pos, in.data(), n);
        pos += n;
        left -= n;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
      }
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = inflate(&z, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress this round and is not fatal by itself. It counts as a
      // truncation below only when all compressed bytes are already used.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        throw EZipError("ZIP entry \"" + e.Name + "\" is damaged: " + (z.msg ? z.msg : "bad deflate data"));
      emit(out.data(), out.size() - z.avail_out);
      if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0)
        throw EZipError("ZIP entry \"" + e.Name + "\" is damaged: deflate data ends early");
    }
  } else {
    throw EZipError("ZIP entry \"" + e.Name + "\" uses the unsupported compression method " + std::to_string(e.Method));
  }
  // These checks run after the whole entry is streamed: a short entry or a wrong checksum is
  // reported only at the end, after the sink already has the data.
  if (produced != e.Uncompressed) throw EZipError("ZIP entry \"" + e.Name + "\" is damaged: size mismatch");
  if (crc != e.Crc) throw EZipError("CRC error in ZIP entry \"" + e.Name + "\"");
}

std::string TZipReader::Read(const TZipEntryInfo& e) {
  // Both limits are checked against the declared size before any data is inflated. Stream then
  // enforces that the entry does not grow beyond that size.
  if (e.Uncompressed > kMaxWholePart)
    throw EZipError("ZIP entry \"" + e.Name + "\" is too large (" + std::to_string(e.Uncompressed) + " bytes)");
  if (WholeTotal_ + e.Uncompressed > MaxWholeTotal)
    throw EZipError("ZIP archive expands beyond " + std::to_string(MaxWholeTotal) + " bytes of package parts");
  // The total is charged before streaming, so a part that fails still counts. Example: with the 1
  // GiB default, three 400 MiB parts fail on the third, since 1200 MiB > 1024 MiB.
  WholeTotal_ += e.Uncompressed;
  std::string out;
  out.reserve(static_cast<std::size_t>(e.Uncompressed));
  Stream(e, [&](const char* d, std::size_t n) { out.append(d, n); });
  return out;
}

}  // namespace qv
