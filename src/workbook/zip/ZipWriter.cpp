/*
 * Builds a ZIP archive on a TZipOutput one entry at a time. BeginEntry writes a local header with
 * zero CRC and sizes. WriteEntry gathers input into kChunk pieces that are deflated inline, or on
 * a TZipCompressWorker once a chunk fills. WriteDeflated can splice in deflate data made
 * elsewhere, and EndEntry rewrites the header in place with the final CRC and sizes. Calls must
 * follow BeginEntry, then writes, then EndEntry for each entry, and Finish last, which appends the
 * central directory and end record. The first failure is stored in Broken_, and every later call
 * rethrows it.
 */
#include "workbook/zip/ZipWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <zlib.h>

#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "workbook/zip/ZipCompressWorker.h"

namespace qv {

namespace {

// The ceiling of the 32-bit size and offset fields; without ZIP64, larger values cannot be stored.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFull;

void Put16(std::string& b, std::uint32_t v) {
  b += char(v & 0xFF);
  b += char((v >> 8) & 0xFF);
}
// Keeps only the low 32 bits, so callers check values against kMax32 before writing.
void Put32(std::string& b, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
}

// Packs local time into the DOS fields: hour<<11 | minute<<5 | second/2, and (year-1980)<<9 |
// month<<5 | day. Example: 14:30:46 gives 28672+960+23 = 29655. Years before 1980 become 0.
void DosTime(std::uint16_t& time, std::uint16_t& date) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  const int year = tm.tm_year + 1900 < 1980 ? 0 : tm.tm_year + 1900 - 1980;
  date = static_cast<std::uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace

// ------------------------------------------------------------------ outputs

TZipFileOutput::TZipFileOutput(const std::string& fileName) : FileName_(fileName) {
  File_ = std::fopen(fileName.c_str(), "wb");
  if (!File_) throw EInOutError("Cannot create file \"" + fileName + "\": " + std::strerror(errno));
}

TZipFileOutput::~TZipFileOutput() {
  if (File_) std::fclose(File_);
}

// Pos_ counts the bytes appended, so Position works without asking the stream, and WriteAt can
// return to the end.
void TZipFileOutput::Write(const void* data, std::size_t size) {
  if (!File_) throw EInOutError("File \"" + FileName_ + "\" is closed");
  if (size && std::fwrite(data, 1, size, File_) != size)
    throw EInOutError("Cannot write file \"" + FileName_ + "\": " + std::strerror(errno));
  Pos_ += size;
}

void TZipFileOutput::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!File_) throw EInOutError("File \"" + FileName_ + "\" is closed");
  // After the patch, the stream seeks back to Pos_, so the next Write appends at the end rather
  // than over the data.
  if (std::fseek(File_, static_cast<long>(offset), SEEK_SET) != 0 || std::fwrite(data, 1, size, File_) != size ||
      std::fseek(File_, static_cast<long>(Pos_), SEEK_SET) != 0)
    throw EInOutError("Cannot write file \"" + FileName_ + "\": " + std::strerror(errno));
}

void TZipFileOutput::Close() {
  if (!File_) return;
  // Flush and error state are checked before fclose. File_ is cleared whatever the outcome, so the
  // destructor cannot close the file twice, and later writes raise "closed".
  const bool ok = std::fflush(File_) == 0 && !std::ferror(File_);
  const bool closed = std::fclose(File_) == 0;
  File_ = nullptr;
  if (!ok || !closed) throw EInOutError("Cannot write file \"" + FileName_ + "\": " + std::strerror(errno));
}

void TZipMemoryOutput::Write(const void* data, std::size_t size) { Bytes.append(static_cast<const char*>(data), size); }

void TZipMemoryOutput::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  // Replaces size bytes with size bytes, so the buffer keeps its length when the span lies inside
  // it.
  Bytes.replace(static_cast<std::size_t>(offset), size, static_cast<const char*>(data), size);
}

// ------------------------------------------------------------------ writer

TZipWriter::TZipWriter(TZipOutput& out) : Out_(out) {}

TZipWriter::~TZipWriter() = default;

bool TZipWriter::HasEntry(const std::string& name) const {
  // Names are compared in upper case against UpperNames_, which runs parallel to Entries_.
  const std::string up = UpperCase(name);
  for (const auto& n : UpperNames_)
    if (n == up) return true;
  return false;
}

void TZipWriter::CheckBroken() const {
  if (Broken_) std::rethrow_exception(Broken_);
}

void TZipWriter::CheckName(const std::string& name) {
  // A stored failure is reported before any state error. The name limit comes from the 16-bit name
  // length field.
  CheckBroken();
  if (Active_) throw Exception("There is an active zip");
  if (HasEntry(name)) throw Exception("Duplicate file \"" + name + "\" in Zip");
  if (name.size() > 0xFFFF) throw Exception("Zip entry name too long");
}

// Writes the 30-byte fixed header with version 20 and no flags. A patch rewrites only those 30
// bytes, because the name that follows is already in place and its length does not change.
void TZipWriter::WriteLocalHeader(const TEntry& e, bool patch) {
  std::string h;
  Put32(h, 0x04034B50);
  Put16(h, 20);
  Put16(h, 0);
  Put16(h, e.Method);
  Put16(h, e.Time);
  Put16(h, e.Date);
  Put32(h, e.Crc);
  Put32(h, e.Compressed);
  Put32(h, e.Uncompressed);
  Put16(h, static_cast<std::uint32_t>(e.Name.size()));
  Put16(h, 0);
  if (patch) {
    Out_.WriteAt(e.Offset, h.data(), h.size());
  } else {
    h += e.Name;
    Out_.Write(h.data(), h.size());
  }
}

void TZipWriter::BeginEntry(const std::string& name) {
  CheckName(name);
  TEntry e;
  e.Name = name;
  DosTime(e.Time, e.Date);
  // The entry's offset is taken before its header is written; EndEntry patches there and Finish
  // records it.
  e.Offset = Out_.Position();
  WriteLocalHeader(e, false);
  Entries_.push_back(e);
  UpperNames_.push_back(UpperCase(name));
  // Resets the per-entry compression and splice state, so each entry starts inline and unspliced.
  Deflater_.Reset();
  Pending_.clear();
  Pending_.reserve(kChunk);
  Threaded_ = false;
  Spliced_ = false;
  SpliceCrc_ = 0;
  SpliceCompressed_ = SegmentStart_ = 0;
  Active_ = true;
}

void TZipWriter::SubmitChunk(bool finish) {
  try {
    // The worker is created on first need and shares Deflater_ and Out_. Any failure here becomes
    // the archive's stored failure before it propagates.
    if (!Worker_) Worker_ = std::make_unique<TZipCompressWorker>(Deflater_, Out_);
    Threaded_ = true;
    Worker_->Submit(Pending_, finish);
    // Pending_ is reserved again whenever Submit leaves it with less than a chunk of capacity.
    if (Pending_.capacity() < kChunk) Pending_.reserve(kChunk);
  } catch (...) {
    Broken_ = std::current_exception();
    throw;
  }
}

void TZipWriter::WriteEntry(const void* data, std::size_t size) {
  CheckBroken();
  if (!Active_) throw Exception("OPC Item is not opened for writing.");
  TEntry& e = Entries_.back();
  // The size is counted and checked before the bytes are buffered, so an entry over 4 GB fails as
  // soon as its input goes past the limit.
  e.Uncompressed += size;
  if (e.Uncompressed > kMax32) throw Exception("Zip entry \"" + e.Name + "\" is larger than 4 GB");
  const char* p = static_cast<const char*>(data);
  while (size) {
    // Example with kChunk 524288: 500000 bytes already pending plus a 100000-byte write fills the
    // chunk with 24288. That chunk is submitted, and 75712 bytes start the next one.
    const std::size_t n = std::min(size, kChunk - Pending_.size());
    Pending_.append(p, n);
    p += n;
    size -= n;
    if (Pending_.size() == kChunk) SubmitChunk(false);
  }
}

void TZipWriter::EndEntry() {
  CheckBroken();
  if (!Active_) throw Exception("Close on not open OPC Item.");
  try {
    // An entry that ever filled a chunk finishes on the worker, and Drain waits for it. Otherwise
    // the whole entry is deflated here in one final Feed.
    if (Threaded_) {
      SubmitChunk(true);
      Worker_->Drain();
    } else {
      Deflater_.Feed(Pending_.data(), Pending_.size(), true, Out_);
    }
  } catch (...) {
    if (!Broken_) Broken_ = std::current_exception();
    throw;
  }
  Pending_.clear();
  Active_ = false;
  TEntry& e = Entries_.back();
  e.Crc = Deflater_.Crc();
  e.Compressed = Deflater_.Compressed();
  // The deflater covers only the bytes since the last splice. crc32_combine joins it to SpliceCrc_
  // using that segment's length, Uncompressed - SegmentStart_.
  if (Spliced_) {
    e.Crc = static_cast<std::uint32_t>(crc32_combine(SpliceCrc_, e.Crc, static_cast<z_off_t>(e.Uncompressed - SegmentStart_)));
    e.Compressed += SpliceCompressed_;
  }
  // Both the compressed size and the archive position must fit the 32-bit header fields before the
  // header is patched.
  if (e.Compressed > kMax32 || Out_.Position() > kMax32) throw Exception("Zip archive is larger than 4 GB");
  WriteLocalHeader(e, true);
}

void TZipWriter::WriteDeflated(const TDeflatedPiece& piece) {
  CheckBroken();
  if (!Active_) throw Exception("OPC Item is not opened for writing.");
  TEntry& e = Entries_.back();
  try {
    // What came before ends on a byte boundary, not as the last block.
    if (Threaded_) {
      SubmitChunk(false);
      Worker_->Drain();
      Threaded_ = false;
    } else {
      Deflater_.Feed(Pending_.data(), Pending_.size(), false, Out_);
    }
    Pending_.clear();
    Deflater_.Sync(Out_);
    // Folds the finished segment into the splice totals before the piece is copied after it.
    SpliceCrc_ = static_cast<std::uint32_t>(crc32_combine(SpliceCrc_, Deflater_.Crc(), static_cast<z_off_t>(e.Uncompressed - SegmentStart_)));
    SpliceCompressed_ += Deflater_.Compressed();
    std::vector<char> buf(1 << 20);
    // The piece is read from the start of its file and copied in 1 MiB blocks without
    // recompressing it.
    if (std::fseek(piece.File, 0, SEEK_SET) != 0) throw EInOutError("Cannot read the sheet data spill file");
    for (std::uint64_t left = piece.Compressed; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buf.size()));
      if (std::fread(buf.data(), 1, n, piece.File) != n) throw EInOutError("Cannot read the sheet data spill file");
      Out_.Write(buf.data(), n);
      left -= n;
    }
    SpliceCrc_ = static_cast<std::uint32_t>(crc32_combine(SpliceCrc_, piece.Crc, static_cast<z_off_t>(piece.Uncompressed)));
    SpliceCompressed_ += piece.Compressed;
    e.Uncompressed += piece.Uncompressed;
    if (e.Uncompressed > kMax32) throw Exception("Zip entry \"" + e.Name + "\" is larger than 4 GB");
    // The next deflater stream begins after the piece. Threaded_ was cleared above, so later input
    // goes inline until a chunk fills again.
    SegmentStart_ = e.Uncompressed;
    Spliced_ = true;
    Deflater_.Reset();
  } catch (...) {
    if (!Broken_) Broken_ = std::current_exception();
    throw;
  }
}

void TZipWriter::AddEntry(const std::string& name, const std::string& bytes) {
  // Only an empty entry takes the short path: it is stored, with zero CRC and sizes already
  // correct in its single header, and is never opened.
  if (!bytes.empty()) {
    BeginEntry(name);
    WriteEntry(bytes.data(), bytes.size());
    EndEntry();
    return;
  }
  CheckName(name);
  TEntry e;
  e.Name = name;
  e.Method = 0;
  DosTime(e.Time, e.Date);
  e.Offset = Out_.Position();
  WriteLocalHeader(e, false);
  Entries_.push_back(e);
  UpperNames_.push_back(UpperCase(name));
}

void TZipWriter::Finish() {
  CheckBroken();
  if (Active_) throw Exception("There is an active zip");
  const std::uint64_t start = Out_.Position();
  std::string cd;
  // Each central record repeats the local header's values, with made-by and needed versions of 20,
  // zero extra, comment, disk and internal fields, the fixed external attribute value, and the
  // local header offset.
  for (const auto& e : Entries_) {
    Put32(cd, 0x02014B50);
    Put16(cd, 20);
    Put16(cd, 20);
    Put16(cd, 0);
    Put16(cd, e.Method);
    Put16(cd, e.Time);
    Put16(cd, e.Date);
    Put32(cd, e.Crc);
    Put32(cd, e.Compressed);
    Put32(cd, e.Uncompressed);
    Put16(cd, static_cast<std::uint32_t>(e.Name.size()));
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put32(cd, 0x00000020);
    Put32(cd, e.Offset);
    cd += e.Name;
  }
  // The end record holds the entry count in 16 bits.
  if (Entries_.size() > 0xFFFF) throw Exception("Too many entries in Zip");
  const std::uint64_t cdSize = cd.size();
  Put32(cd, 0x06054B50);
  Put16(cd, 0);
  Put16(cd, 0);
  Put16(cd, static_cast<std::uint32_t>(Entries_.size()));
  Put16(cd, static_cast<std::uint32_t>(Entries_.size()));
  Put32(cd, cdSize);
  // The directory's offset is where this call began writing, so the end record points back at the
  // records just built.
  Put32(cd, start);
  Put16(cd, 0);
  Out_.Write(cd.data(), cd.size());
}

}  // namespace qv
