#pragma once
// The compressor of one archive entry: a raw deflate stream (fast igzip level
// when the build has it, zlib level 1 otherwise) plus the CRC-32 of what was
// fed, writing the compressed bytes to the archive output as they come.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class TZipOutput;

// CRC-32 (the ZIP/gzip polynomial), continued from crc; 0 starts a new one.
std::uint32_t ZipCrc32(std::uint32_t crc, const void* data, std::size_t size);
// Which compressor the build uses, for the log.
const char* ZipDeflateEngine();

class TEntryDeflater {
 public:
  TEntryDeflater();
  ~TEntryDeflater();
  TEntryDeflater(const TEntryDeflater&) = delete;
  TEntryDeflater& operator=(const TEntryDeflater&) = delete;

  // Starts a new stream; counters back to zero.
  void Reset();
  // Compresses the bytes (finish ends the stream) and writes what is produced
  // to out. "Zip compressor failed" when the compressor refuses.
  void Feed(const void* data, std::size_t size, bool finish, TZipOutput& out);
  // Ends what was fed on a byte boundary without ending the stream, so other
  // deflate blocks may follow it in the same entry.
  void Sync(TZipOutput& out);
  std::uint32_t Crc() const { return Crc_; }
  std::uint64_t Compressed() const { return Compressed_; }

 private:
  struct TState;
  std::unique_ptr<TState> S_;
  std::vector<unsigned char> OutBuf_;
  std::uint32_t Crc_ = 0;
  std::uint64_t Compressed_ = 0;
};

}  // namespace qv
