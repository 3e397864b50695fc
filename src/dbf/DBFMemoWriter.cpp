// Writing memo files: creating an empty one, appending values, emptying it.
// Every value is appended after the last used block; blocks of earlier values
// are never reused, so a failed write never damages a value already stored.
#include <algorithm>

#include "dbf/DBFMemoFile.h"
#include "platform/Exception.h"

namespace qv {
namespace {

// Low byte first into s[at..at+3]; s must already hold those four positions, as nothing here grows
// it.
void PutLE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
// High byte first; otherwise the same as PutLE32.
void PutBE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = char((v >> (8 * (3 - i))) & 0xFF);
}

// Drops the folder, then the last four characters whenever more than four remain, then keeps at
// most eight: "/data/CUSTOMERS.DBF" gives "CUSTOMERS" and then "CUSTOMER", while "AB" stays whole.
std::string BaseName8(const std::string& tableFileName) {
  const std::size_t slash = tableFileName.find_last_of('/');
  std::string name = slash == std::string::npos ? tableFileName : tableFileName.substr(slash + 1);
  if (name.size() > 4) name.resize(name.size() - 4);
  if (name.size() > 8) name.resize(8);
  return name;
}

}  // namespace

// Builds the header block for the format and writes it at offset 0 of a newly created file,
// throwing on a short write. The value at offset 0 is the next free block that StoreNextBlock
// later rewrites: little-endian for dBase and HiPer-Six, big-endian for the FoxPro group.
void CreateMemoFile(TDBFFormat format, const std::string& memoFileName, const std::string& tableFileName) {
  std::string block;
  switch (format) {
    case dfdBaseIV:
    case dfdBaseV:
    case dfdBaseVII: {
      block.assign(1024, '\0');
      PutLE32(block, 0, 1);
      const std::string name = BaseName8(tableFileName);
      std::copy(name.begin(), name.end(), block.begin() + 8);
      block[16] = 0; block[17] = 0; block[18] = 2; block[19] = 1;
      block[20] = char(1024 & 0xFF);
      block[21] = char(1024 >> 8);
      break;
    }
    case dfFoxPro2:
    case dfVisualFoxPro:
    case dfCodebase:
      block.assign(512, '\0');
      PutBE32(block, 0, 8);
      block[6] = 0;
      block[7] = 64;
      break;
    case dfHiPerSix:
      block.assign(512, '\0');
      PutLE32(block, 0, 8);
      PutLE32(block, 4, 64);
      std::copy_n("SIxMemo", 7, block.begin() + 8);
      break;
    default:  // dBase III, Clipper
      block.assign(512, '\0');
      PutLE32(block, 0, 1);
      break;
  }
  TWritableFile file(memoFileName, true);
  const std::size_t n = file.WriteAt(0, block.data(), block.size());
  if (n != block.size())
    throw Exception(Fmt("Write error, written %d instead of %d", int(n), int(block.size())));
}

// The writer is opened on first use and kept, so every later write and truncate goes through the
// same handle.
TWritableFile& TDBFMemoFile::Writer() {
  if (!FWriter) FWriter = std::make_unique<TWritableFile>(FFileName, false);
  return *FWriter;
}

// The read stream is invalidated before the length check, so it also hears of a partial write that
// then throws.
void TDBFMemoFile::WriteExact(std::int64_t offset, const std::string& bytes) {
  const std::size_t n = Writer().WriteAt(offset, bytes.data(), bytes.size());
  if (FFileStream) FFileStream->Invalidate();
  if (n != bytes.size()) throw Exception(Fmt("Written %d bytes instead of %d", int(n), int(bytes.size())));
}

// Keeps FNextBlock and the header copy in step; the header reaches the file only through
// WriteHeader.
void TDBFMemoFile::StoreNextBlock(std::uint32_t block) {
  FNextBlock = block;
  std::string h(FHeader.begin(), FHeader.end());
  PutLE32(h, 0, block);
  FHeader.assign(h.begin(), h.end());
}

void TDBFFoxProMemo::StoreNextBlock(std::uint32_t block) {
  FNextBlock = block;
  std::string h(FHeader.begin(), FHeader.end());
  PutBE32(h, 0, block);
  FHeader.assign(h.begin(), h.end());
}

void TDBFMemoFile::WriteHeader() { WriteExact(0, std::string(FHeader.begin(), FHeader.end())); }

// dBase III: the bytes ended by two end-of-file marks.
std::string TDBFMemoFile::BlockImage(const std::string& bytes) const { return bytes + "\x1A\x1A"; }

// An eight-byte head with four fixed bytes, then a length that counts the head itself: a 100-byte
// value gives 108.
std::string TDBFClipperMemo::BlockImage(const std::string& bytes) const {
  std::string head("\xFF\xFF\x80\x00\0\0\0\0", 8);
  PutLE32(head, 4, std::uint32_t(bytes.size() + 8));
  return head + bytes;
}

std::string TDBFIVMemo::BlockImage(const std::string& bytes) const {
  std::string head("\xFF\xFF\x08\x00\0\0\0\0", 8);
  PutLE32(head, 4, std::uint32_t(bytes.size() + 8));
  return head + bytes;
}

// Unlike the dBase heads, the big-endian length at offset 4 leaves out the eight head bytes.
std::string TDBFFoxProMemo::BlockImage(const std::string& bytes) const {
  std::string head(8, '\0');
  PutBE32(head, 0, 1);
  PutBE32(head, 4, std::uint32_t(bytes.size()));
  return head + bytes;
}

// Example with a block size of 512, a 1300-byte file and FNextBlock 2: block is max(2, 3) = 3. A
// 600-byte dBase III value becomes 602 bytes, is padded to 1024 and written at 1536, and the next
// block becomes 5. The data goes out before the header, so a failing write throws while the header
// still shows the old next block.
std::uint32_t TDBFMemoFile::Write(const std::string& bytes) {
  const std::int64_t size = Writer().Size();
  const std::int64_t bs = FBlockSize;
  // A header that lags behind the file would make us overwrite stored values.
  const std::uint32_t block =
      std::max<std::uint32_t>(std::max<std::uint32_t>(FNextBlock, 1), std::uint32_t((size + bs - 1) / bs));
  std::string image = BlockImage(bytes);
  const std::size_t padded = std::size_t((std::int64_t(image.size()) + bs - 1) / bs * bs);
  image.resize(std::max<std::size_t>(padded, std::size_t(bs)), '\0');
  WriteExact(std::int64_t(block) * bs, image);
  StoreNextBlock(block + std::uint32_t(std::int64_t(image.size()) / bs));
  WriteHeader();
  return block;
}

// Values are stored raw, with no block head, starting no lower than block 8; any gap between the
// end of the file and the start is filled with zeros. Example with a block size of 32 and a
// 300-byte file: block 10, start 320, 20 zero bytes, a 50-byte value ends at 370, and the next
// block becomes 12.
std::uint32_t TDBFHiPerSixMemo::Write(const std::string& bytes) {
  const std::int64_t size = Writer().Size();
  const std::int64_t bs = FBlockSize;
  const std::uint32_t block = std::max<std::uint32_t>(8, std::uint32_t((size + bs - 1) / bs));
  const std::int64_t start = std::int64_t(block) * bs;
  if (start > size) WriteExact(size, std::string(std::size_t(start - size), '\0'));
  WriteExact(start, bytes);
  const std::int64_t end = start + std::int64_t(bytes.size());
  StoreNextBlock(std::uint32_t((end + bs - 1) / bs));
  WriteHeader();
  return block;
}

// The header is reset to EmptyNextBlock and written before the file is cut at FirstBlockEnd, so
// every stored value is lost.
void TDBFMemoFile::Zap() {
  StoreNextBlock(EmptyNextBlock());
  WriteHeader();
  Writer().Truncate(FirstBlockEnd());
  if (FFileStream) FFileStream->Invalidate();
}

}  // namespace qv
