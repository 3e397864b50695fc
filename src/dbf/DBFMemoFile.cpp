#include "dbf/DBFMemoFile.h"

#include <algorithm>

#include "dbf/DBFCodePage.h"
#include "dbf/DBFDBase.h"
#include "dbf/DBFTypes.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"

namespace qv {
namespace {
// Reads larger than one block are fine: the result does not depend on the
// piece size, and files with 1-byte blocks exist (a FoxPro writer's option).
constexpr std::uint64_t kMinPiece = 64 * 1024;
}  // namespace

TDBFMemoFile::TDBFMemoFile(TDBFDBase* parent, const std::string& fileName) : FDBF(parent), FFileName(fileName) {
  FFileStream = parent->SourceOpener()(fileName);
  if (!FFileStream) throw EInOutError("Cannot open file \"" + fileName + "\"");
}

TDBFMemoFile::~TDBFMemoFile() = default;

void TDBFMemoFile::Open() {
  FHeader.assign(static_cast<std::size_t>(HeaderSize()), 0);
  const std::size_t n = FFileStream->ReadAt(0, FHeader.data(), FHeader.size());
  if (n < FHeader.size()) throw Exception("Error opening memo file\r\n" + FFileName);
  ParseHeader();
  FBuffer.assign(FBlockSize, 0);
}

void TDBFMemoFile::ParseHeader() {
  FNextBlock = GetLE32(FHeader.data());
  FBlockSize = 512;
}

void TDBFMemoFile::Close() {
  FWriter.reset();
  FFileStream.reset();
}

void TDBFMemoFile::Read(std::string& blob, std::uint32_t startIndex, std::uint32_t len, bool translate) {
  if (!FFileStream) throw Exception("Error opening memo file\r\n" + FFileName);
  std::string memo;
  ReadMemo(memo, static_cast<std::int64_t>(startIndex) * FBlockSize, len);
  // Text memos stay in the table's code page and are decoded whole with it
  // later, so no character is lost to a narrower code page on the way and a
  // double-byte character is never split at a block boundary.
  (void)translate;
  blob += memo;
}

void TDBFMemoFile::AppendPieces(std::string& out, std::int64_t offset, std::uint64_t count) {
  const std::uint64_t piece = std::max<std::uint64_t>(FBlockSize, kMinPiece);
  std::uint64_t done = 0;
  while (done < count) {
    const std::size_t want = static_cast<std::size_t>(std::min(count - done, piece));
    const std::size_t old = out.size();
    out.resize(old + want);
    const std::size_t n = FFileStream->ReadAt(offset, &out[old], want);
    if (n < want) {
      out.resize(old + n);
      // Reported as the block-sized piece that came back short.
      const std::uint64_t available = done + n;
      const std::uint64_t pieceStart = available / FBlockSize * FBlockSize;
      const std::uint64_t asked = std::min<std::uint64_t>(count - pieceStart, FBlockSize);
      throw Exception(Fmt("DBT read error, %d bytes instead of %d", static_cast<int>(available - pieceStart),
                          static_cast<int>(asked)));
    }
    offset += static_cast<std::int64_t>(n);
    done += n;
  }
}

// dBase III: whole 512-byte blocks up to the first 0x1A. The last block of a
// file is often not padded (a 1,565-byte test.dbt of DBD-XBase); a short block
// that holds the 0x1A still ends the memo properly.
void TDBFMemoFile::ReadMemo(std::string& out, std::int64_t offset, std::uint32_t) {
  for (;;) {
    const std::size_t n = FFileStream->ReadAt(offset, FBuffer.data(), FBuffer.size());
    const auto end = FBuffer.begin() + static_cast<std::ptrdiff_t>(n);
    const auto mark = std::find(FBuffer.begin(), end, static_cast<std::uint8_t>(0x1A));
    out.append(FBuffer.begin(), mark);
    if (mark != end) return;
    if (n < FBuffer.size())
      throw Exception(Fmt("Error when reading BLOB data: %d bytes instead of %d", static_cast<int>(n),
                          static_cast<int>(FBuffer.size())));
    offset += static_cast<std::int64_t>(n);
  }
}

void TDBFClipperMemo::ReadMemo(std::string& out, std::int64_t offset, std::uint32_t) {
  std::uint8_t head[8];
  const std::size_t n = FFileStream->ReadAt(offset, head, sizeof head);
  if (n < sizeof head) throw Exception(Fmt("DBT read error, %d bytes instead of %d", static_cast<int>(n), 8));
  if (head[0] != 0xFF && head[1] != 0xFF) throw Exception("Invalid DBT format");
  const std::uint32_t length = GetLE32(head + 4);
  if (length <= 8) return;
  AppendPieces(out, offset + 8, length - 8u);
}

void TDBFIVMemo::ParseHeader() {
  FNextBlock = GetLE32(FHeader.data());
  FBlockSize = GetLE16(&FHeader[20]);
  // A zero block size would put every memo at offset 0; files written by
  // dBase III-style tools leave it 0 and mean 512.
  if (FBlockSize == 0) FBlockSize = 512;
}

void TDBFIVMemo::ReadMemo(std::string& out, std::int64_t offset, std::uint32_t) {
  std::uint8_t head[8];
  const std::size_t n = FFileStream->ReadAt(offset, head, sizeof head);
  if (n < sizeof head) throw Exception(Fmt("DBT read error, %d bytes instead of %d", static_cast<int>(n), 8));
  if (!(head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00))
    throw Exception(Fmt("Wrong DBT BlockHeader Sign %.8X", GetLE32(head)));
  const std::uint32_t length = GetLE32(head + 4);
  if (length < 8) throw Exception(Fmt("Wrong DBT BlockHeader Size %.8X", length));
  AppendPieces(out, offset + 8, length - 8u);
}

void TDBFFoxProMemo::ParseHeader() {
  FNextBlock = GetBE32(FHeader.data());
  FBlockSize = GetBE16(&FHeader[6]);
  if (FBlockSize == 0) FBlockSize = 512;
}

void TDBFFoxProMemo::ReadMemo(std::string& out, std::int64_t offset, std::uint32_t) {
  std::uint8_t head[8];
  const std::size_t n = FFileStream->ReadAt(offset, head, sizeof head);
  if (n < sizeof head) throw Exception(Fmt("DBT read error, %d bytes instead of %d", static_cast<int>(n), 8));
  AppendPieces(out, offset + 8, GetBE32(head + 4));
}

void TDBFHiPerSixMemo::ParseHeader() {
  FNextBlock = GetLE32(FHeader.data());
  FBlockSize = GetLE16(&FHeader[4]);
  if (FBlockSize == 0) FBlockSize = 512;
}

void TDBFHiPerSixMemo::ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) {
  AppendPieces(out, offset, len);
}

}  // namespace qv
