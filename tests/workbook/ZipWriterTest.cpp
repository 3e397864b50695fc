// The archive writer: entries of every size class (compressed by the caller,
// exactly one chunk, many chunks on the worker thread) read back by our reader
// and by an independent one; failures of the output surface in the caller and
// leave no thread behind.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/Exception.h"
#include "workbook/zip/ZipDeflater.h"
#include "workbook/zip/ZipReader.h"
#include "workbook/zip/ZipWriter.h"
#include "WorkbookTestUtil.h"

namespace qv {
namespace {

constexpr std::size_t kChunk = TZipWriter::kChunk;

// Sheet-like text with a noisy tail per line, so that it compresses but not to nothing.
std::string SampleBytes(std::size_t size, unsigned seed) {
  std::string s;
  s.reserve(size + 64);
  for (unsigned row = 1; s.size() < size; ++row) {
    seed = seed * 1103515245u + 12345u;
    s += "<c r=\"A" + std::to_string(row) + "\" t=\"s\" ><v>" + std::to_string(seed % 100000) + "</v></c>\r";
    s += static_cast<char>(seed >> 24);
  }
  s.resize(size);
  return s;
}

// Writes the bytes in pieces of the given size (0: all at once).
void WriteInPieces(TZipWriter& zip, const std::string& bytes, std::size_t piece) {
  if (piece == 0) piece = bytes.size() ? bytes.size() : 1;
  for (std::size_t pos = 0; pos < bytes.size(); pos += piece)
    zip.WriteEntry(bytes.data() + pos, std::min(piece, bytes.size() - pos));
}

std::uint32_t ZlibCrc(const std::string& s) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

TEST(ZipWriter, CrcAgreesWithZlib) {
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(63), std::size_t(4096 + 7), kChunk + 3}) {
    const std::string s = SampleBytes(size, 7);
    std::uint32_t crc = 0;
    // Continued over two pieces, as the writer feeds it.
    crc = ZipCrc32(crc, s.data(), s.size() / 3);
    crc = ZipCrc32(crc, s.data() + s.size() / 3, s.size() - s.size() / 3);
    EXPECT_EQ(crc, ZlibCrc(s)) << size;
  }
}

TEST(ZipWriter, EntriesOfEverySizeReadBack) {
  struct TCase {
    const char* Name;
    std::size_t Size;
    std::size_t Piece;
  } cases[] = {
      {"empty.xml", 0, 0},
      {"one.xml", 1, 0},
      {"below-chunk.xml", kChunk - 1, 65536},
      {"chunk.xml", kChunk, 0},
      {"chunk-plus-one.xml", kChunk + 1, 7},
      {"many-chunks.xml", 5 * kChunk + 12345, 65536},
      {"after-many.xml", 300, 0},
      {"many-again.xml", 3 * kChunk, 1 << 20},
  };
  TZipMemoryOutput out;
  std::vector<std::string> contents;
  {
    TZipWriter zip(out);
    unsigned seed = 1;
    for (const auto& c : cases) {
      contents.push_back(SampleBytes(c.Size, seed++));
      zip.BeginEntry(c.Name);
      WriteInPieces(zip, contents.back(), c.Piece);
      zip.EndEntry();
    }
    zip.Finish();
  }
  TBookMemorySource src(out.Bytes);
  TZipReader reader(src);
  ASSERT_EQ(reader.Entries().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TZipEntryInfo& e = reader.Entries()[i];
    SCOPED_TRACE(e.Name);
    EXPECT_EQ(e.Name, cases[i].Name);
    EXPECT_EQ(e.Method, 8);
    EXPECT_EQ(e.Uncompressed, contents[i].size());
    EXPECT_EQ(e.Crc, ZlibCrc(contents[i]));
    // The reader checks the CRC and the declared size itself.
    EXPECT_EQ(reader.Read(e), contents[i]);
    if (contents[i].size() > 4096) {
      EXPECT_LT(e.Compressed, e.Uncompressed);
    }
  }
}

TEST(ZipWriter, IndependentReaderAcceptsThreadedArchive) {
  test::TTempDir dir;
  if (test::RunCommand(std::string(test::kPython) + " -c 'import zipfile'").Status != 0) GTEST_SKIP();
  const std::string file = dir.File("a.zip");
  {
    TZipFileOutput out(file);
    TZipWriter zip(out);
    zip.AddEntry("small.xml", "<a/>");
    zip.AddEntry("empty.bin", "");
    zip.BeginEntry("big.xml");
    WriteInPieces(zip, SampleBytes(4 * kChunk + 99, 3), 65536);
    zip.EndEntry();
    zip.Finish();
    out.Close();
  }
  const auto r = test::RunCommand(std::string(test::kPython) +
                                  " -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                                  "print(z.testzip(), [i.file_size for i in z.infolist()])\" '" + file + "'");
  EXPECT_EQ(r.Status, 0) << r.Output;
  EXPECT_EQ(r.Output, "None [4, 0, " + std::to_string(4 * kChunk + 99) + "]\n");
}

// An output that fails once it holds `Limit` bytes, as a full disk does.
class TFailingOutput : public TZipMemoryOutput {
 public:
  explicit TFailingOutput(std::size_t limit) : Limit(limit) {}
  void Write(const void* data, std::size_t size) override {
    if (Bytes.size() + size > Limit) throw EInOutError("Cannot write file \"x.xlsx\": No space left on device");
    TZipMemoryOutput::Write(data, size);
  }
  std::size_t Limit;
};

TEST(ZipWriter, OutputFailureReachesTheCallerAndSticks) {
  struct TCase {
    std::size_t Limit;
    std::size_t Size;
  } cases[] = {
      {200, 5000},                  // small entry, compressed by the caller at EndEntry
      {20000, 8 * kChunk},          // fails on the worker, early
      {10, 8 * kChunk},             // the local header itself cannot be written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Limit);
    TFailingOutput out(c.Limit);
    TZipWriter zip(out);
    const std::string bytes = SampleBytes(c.Size, 5);
    std::string message;
    try {
      zip.BeginEntry("a.xml");
      WriteInPieces(zip, bytes, 65536);
      zip.EndEntry();
      zip.Finish();
    } catch (const EInOutError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "Cannot write file \"x.xlsx\": No space left on device");
    if (c.Limit < 100) continue;  // BeginEntry failed: no entry open, nothing stuck
    // The archive is unusable now: every further call fails the same way.
    EXPECT_THROW(zip.WriteEntry("x", 1), EInOutError);
    EXPECT_THROW(zip.EndEntry(), EInOutError);
    EXPECT_THROW(zip.Finish(), EInOutError);
  }
}

TEST(ZipWriter, AbandonedEntryStopsTheWorker) {
  // The producer fails mid-entry: the writer goes away with chunks queued.
  TZipMemoryOutput out;
  for (int round = 0; round < 3; ++round) {
    TZipWriter zip(out);
    zip.BeginEntry("a.xml");
    WriteInPieces(zip, SampleBytes(6 * kChunk + round, 9), kChunk);
  }
  SUCCEED();
}

TEST(ZipWriter, EntryStateErrors) {
  TZipMemoryOutput out;
  TZipWriter zip(out);
  EXPECT_THROW(zip.WriteEntry("x", 1), Exception);
  EXPECT_THROW(zip.EndEntry(), Exception);
  zip.BeginEntry("a.xml");
  WriteInPieces(zip, SampleBytes(2 * kChunk, 1), 0);
  EXPECT_THROW(zip.BeginEntry("b.xml"), Exception);
  EXPECT_THROW(zip.Finish(), Exception);
  zip.EndEntry();
  EXPECT_THROW(zip.BeginEntry("A.XML"), Exception);
  zip.Finish();
  TBookMemorySource src(out.Bytes);
  TZipReader reader(src);
  ASSERT_EQ(reader.Entries().size(), 1u);
  EXPECT_EQ(reader.Read(reader.Entries()[0]), SampleBytes(2 * kChunk, 1));
}

}  // namespace
}  // namespace qv
