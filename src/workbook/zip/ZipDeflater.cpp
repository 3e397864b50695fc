/*
 * Builds one of two compressors at compile time behind the same TEntryDeflater interface: igzip
 * when QUORVANE_HAVE_ISAL is set, zlib otherwise. Feed updates the CRC over the raw input, then
 * runs the compressor into a fixed output buffer until the input is used up. Each filled part is
 * written to the output and counted. Sync feeds no input in a flushing mode to close the current
 * block on a byte boundary. The constructor only allocates; Reset starts each stream and must come
 * before the first Feed.
 */
#include "workbook/zip/ZipDeflater.h"

#include <zlib.h>

#include "platform/Exception.h"
#include "workbook/zip/ZipWriter.h"

#if QUORVANE_HAVE_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif

namespace qv {

namespace {
// Size of the output buffer that each compressor pass fills, 128 KiB.
constexpr std::size_t kOutBuf = 1 << 17;
}  // namespace

#if QUORVANE_HAVE_ISAL

// igzip level 1 compresses sheet XML several times faster than zlib level 1
// and a little smaller; the stream is plain raw deflate with a 32 KB window.
struct TEntryDeflater::TState {
  isal_zstream Stream{};
  // Working memory igzip needs for level 1, sized by its default.
  std::vector<std::uint8_t> LevelBuf = std::vector<std::uint8_t>(ISAL_DEF_LVL1_DEFAULT);
};

std::uint32_t ZipCrc32(std::uint32_t crc, const void* data, std::size_t size) {
  // No input returns crc unchanged, so Sync leaves the CRC as it was.
  return size ? crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size) : crc;
}

const char* ZipDeflateEngine() { return "igzip level 1"; }

void TEntryDeflater::Reset() {
  isal_zstream& s = S_->Stream;
  isal_deflate_init(&s);
  s.level = 1;
  s.level_buf = S_->LevelBuf.data();
  s.level_buf_size = static_cast<std::uint32_t>(S_->LevelBuf.size());
  // Raw deflate with no gzip or zlib header, as a ZIP entry stores it.
  s.gzip_flag = IGZIP_DEFLATE;
  s.flush = NO_FLUSH;
  s.end_of_stream = 0;
  Crc_ = 0;
  Compressed_ = 0;
}

void TEntryDeflater::Feed(const void* data, std::size_t size, bool finish, TZipOutput& out) {
  Crc_ = ZipCrc32(Crc_, data, size);
  isal_zstream& s = S_->Stream;
  s.next_in = static_cast<std::uint8_t*>(const_cast<void*>(data));
  s.avail_in = static_cast<std::uint32_t>(size);
  s.end_of_stream = finish ? 1 : 0;
  for (;;) {
    s.next_out = OutBuf_.data();
    s.avail_out = static_cast<std::uint32_t>(OutBuf_.size());
    if (isal_deflate(&s) != COMP_OK) throw Exception("Zip compressor failed");
    const std::size_t produced = OutBuf_.size() - s.avail_out;
    if (produced) {
      out.Write(OutBuf_.data(), produced);
      Compressed_ += produced;
    }
    // Without finish, the pass ends once all input is taken and the buffer was not filled. A full
    // buffer (avail_out 0) may mean more output is pending, so the loop runs again. With finish,
    // the loop runs until the stream reaches its end state.
    if (finish ? s.internal_state.state == ZSTATE_END : (s.avail_in == 0 && s.avail_out != 0)) break;
  }
}

void TEntryDeflater::Sync(TZipOutput& out) {
  S_->Stream.flush = SYNC_FLUSH;
  Feed(nullptr, 0, false, out);
  S_->Stream.flush = NO_FLUSH;
}

TEntryDeflater::~TEntryDeflater() = default;

#else

struct TEntryDeflater::TState {
  z_stream Stream{};
  bool Open = false;
  int Flush = Z_NO_FLUSH;  // how a feed that does not finish ends
  ~TState() {
    if (Open) deflateEnd(&Stream);
  }
};

std::uint32_t ZipCrc32(std::uint32_t crc, const void* data, std::size_t size) {
  // zlib gives the initial value for no data, not crc.
  return size ? static_cast<std::uint32_t>(crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size))) : crc;
}

const char* ZipDeflateEngine() { return "zlib level 1"; }

void TEntryDeflater::Reset() {
  // A stream from an earlier entry is ended first. Open tracks this so the destructor also ends an
  // open stream.
  if (S_->Open) deflateEnd(&S_->Stream);
  S_->Stream = z_stream{};
  S_->Open = false;
  // Window bits -15 select raw deflate with a 32 KB window, at level 1 and memLevel 8.
  if (deflateInit2(&S_->Stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw Exception("Zip compressor failed");
  S_->Open = true;
  Crc_ = 0;
  Compressed_ = 0;
}

void TEntryDeflater::Feed(const void* data, std::size_t size, bool finish, TZipOutput& out) {
  Crc_ = ZipCrc32(Crc_, data, size);
  z_stream& s = S_->Stream;
  s.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  s.avail_in = static_cast<uInt>(size);
  for (;;) {
    s.next_out = OutBuf_.data();
    s.avail_out = static_cast<uInt>(OutBuf_.size());
    // Without finish, the flush mode is Z_NO_FLUSH, or Z_SYNC_FLUSH during Sync.
    const int rc = deflate(&s, finish ? Z_FINISH : S_->Flush);
    // Only Z_STREAM_ERROR is fatal; Z_BUF_ERROR just means no progress was possible in this call.
    if (rc == Z_STREAM_ERROR) throw Exception("Zip compressor failed");
    const std::size_t produced = OutBuf_.size() - s.avail_out;
    if (produced) {
      out.Write(OutBuf_.data(), produced);
      Compressed_ += produced;
    }
    if (finish ? rc == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) break;
  }
}

void TEntryDeflater::Sync(TZipOutput& out) {
  S_->Flush = Z_SYNC_FLUSH;
  Feed(nullptr, 0, false, out);
  S_->Flush = Z_NO_FLUSH;
}

TEntryDeflater::~TEntryDeflater() = default;

#endif

TEntryDeflater::TEntryDeflater() : S_(std::make_unique<TState>()), OutBuf_(kOutBuf) {}

}  // namespace qv
