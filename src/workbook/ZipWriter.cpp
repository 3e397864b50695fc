/*
 * Writes a zip archive to a file or a memory buffer through TZipOutput, one entry at a time.
 * BeginEntry writes a local header before any data, and WriteEntry passes data through a small
 * pending buffer into a raw deflate stream. EndEntry finishes compression and patches that header
 * in place with the final CRC and sizes, and Finish then appends the central directory and end
 * record. Only one entry may be open at a time, names must be unique ignoring case, and sizes,
 * offsets and the entry count must fit the 32- and 16-bit fields, since no Zip64 records are
 * written.
 */
#include "workbook/ZipWriter.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <zlib.h>

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// WriteEntry gathers writes up to this many bytes, so many small writes reach deflate as larger
// blocks.
constexpr std::size_t kPendingLimit = 8191;
constexpr std::uint64_t kMax32 = 0xFFFFFFFFull;

void Put16(std::string& b, std::uint32_t v) {
  b += char(v & 0xFF);
  b += char((v >> 8) & 0xFF);
}
// Writes the low 32 bits little-endian; any higher bits are dropped.
void Put32(std::string& b, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
}

// Current local time in MS-DOS form: hour, minute and seconds/2 in 5/6/5 bits, and years since
// 1980, month and day in 7/4/5 bits; e.g. 14:30:10 gives (14<<11)|(30<<5)|5 = 0x73C5.
void DosTime(std::uint16_t& time, std::uint16_t& date) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  // Years before 1980 are clamped to 1980.
  const int year = tm.tm_year + 1900 < 1980 ? 0 : tm.tm_year + 1900 - 1980;
  date = static_cast<std::uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace

// ------------------------------------------------------------------ outputs

TZipFileOutput::TZipFileOutput(const std::string& fileName) : FileName_(fileName) {
  // Mode "wb" truncates an existing file of the same name.
  File_ = std::fopen(fileName.c_str(), "wb");
  if (!File_) throw EInOutError("Cannot create file \"" + fileName + "\": " + std::strerror(errno));
}

TZipFileOutput::~TZipFileOutput() {
  if (File_) std::fclose(File_);
}

void TZipFileOutput::Write(const void* data, std::size_t size) {
  if (!File_) throw EInOutError("File \"" + FileName_ + "\" is closed");
  if (size && std::fwrite(data, 1, size, File_) != size)
    throw EInOutError("Cannot write file \"" + FileName_ + "\": " + std::strerror(errno));
  // Pos_ counts appended bytes; WriteAt seeks back to it after patching.
  Pos_ += size;
}

void TZipFileOutput::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!File_) throw EInOutError("File \"" + FileName_ + "\" is closed");
  // Seeks back to Pos_ after the write so that later Write calls keep appending at the end.
  if (std::fseek(File_, static_cast<long>(offset), SEEK_SET) != 0 || std::fwrite(data, 1, size, File_) != size ||
      std::fseek(File_, static_cast<long>(Pos_), SEEK_SET) != 0)
    throw EInOutError("Cannot write file \"" + FileName_ + "\": " + std::strerror(errno));
}

// Both flush and close are attempted, and the handle is cleared before any throw, so neither the
// destructor nor a second Close closes it again.
void TZipFileOutput::Close() {
  if (!File_) return;
  const bool ok = std::fflush(File_) == 0 && !std::ferror(File_);
  const bool closed = std::fclose(File_) == 0;
  File_ = nullptr;
  if (!ok || !closed) throw EInOutError("Cannot write file \"" + FileName_ + "\": " + std::strerror(errno));
}

void TZipMemoryOutput::Write(const void* data, std::size_t size) { Bytes.append(static_cast<const char*>(data), size); }

// Overwrites bytes already appended, used to patch a local header once an entry's sizes are known.
void TZipMemoryOutput::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  Bytes.replace(static_cast<std::size_t>(offset), size, static_cast<const char*>(data), size);
}

// ------------------------------------------------------------------ writer

struct TZipWriter::TZState {
  z_stream Stream{};
  bool Open = false;
  // deflateEnd runs only for an initialized stream, so zlib state is freed even if an exception
  // leaves an entry open.
  ~TZState() {
    if (Open) deflateEnd(&Stream);
  }
};

TZipWriter::TZipWriter(TZipOutput& out) : Out_(out), Z_(std::make_unique<TZState>()) {}

TZipWriter::~TZipWriter() = default;

// Case-insensitive duplicate check against the upper-cased names kept in step with Entries_;
// linear in the entry count.
bool TZipWriter::HasEntry(const std::string& name) const {
  const std::string up = UpperCase(name);
  for (const auto& n : UpperNames_)
    if (n == up) return true;
  return false;
}

// Refuses a new entry while another is open, a name already used in any case, or a name too long
// for the 16-bit length field.
void TZipWriter::CheckName(const std::string& name) {
  if (Active_) throw Exception("There is an active zip");
  if (HasEntry(name)) throw Exception("Duplicate file \"" + name + "\" in Zip");
  if (name.size() > 0xFFFF) throw Exception("Zip entry name too long");
}

// Fixed 30-byte local header: version 20, no flags, method, time, date, CRC, both sizes, name
// length and no extra field. With patch, only these 30 bytes are rewritten at e.Offset, and the
// name written after them stays untouched.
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

// The header goes out before any data, so EndEntry must patch it with the real CRC and sizes.
void TZipWriter::BeginEntry(const std::string& name) {
  CheckName(name);
  TEntry e;
  e.Name = name;
  DosTime(e.Time, e.Date);
  e.Offset = Out_.Position();
  WriteLocalHeader(e, false);
  Entries_.push_back(e);
  UpperNames_.push_back(UpperCase(name));
  *Z_ = TZState();
  // Level 1 favours speed, and window bits -15 give raw deflate data with no zlib header or
  // trailer, as zip entries need.
  if (deflateInit2(&Z_->Stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw Exception("Zip compressor failed");
  Z_->Open = true;
  Pending_.clear();
  Active_ = true;
}

// Each filled 32 KiB output chunk goes straight to Out_ and is added to the entry's compressed
// size.
void TZipWriter::Deflate(const unsigned char* data, std::size_t size, bool finish) {
  TEntry& e = Entries_.back();
  unsigned char out[32768];
  z_stream& s = Z_->Stream;
  s.next_in = const_cast<unsigned char*>(data);
  s.avail_in = static_cast<uInt>(size);
  for (;;) {
    s.next_out = out;
    s.avail_out = sizeof out;
    const int rc = deflate(&s, finish ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) throw Exception("Zip compressor failed");
    const std::size_t produced = sizeof out - s.avail_out;
    if (produced) {
      Out_.Write(out, produced);
      e.Compressed += produced;
    }
    // Without finish, the loop stops once all input is taken and output space is left over,
    // meaning deflate has nothing more to emit yet; with finish, it runs until Z_STREAM_END.
    if (finish ? rc == Z_STREAM_END : (s.avail_in == 0 && s.avail_out != 0)) break;
  }
}

void TZipWriter::WriteEntry(const void* data, std::size_t size) {
  if (!Active_) throw Exception("OPC Item is not opened for writing.");
  TEntry& e = Entries_.back();
  const auto* p = static_cast<const unsigned char*>(data);
  // CRC and uncompressed size cover every byte at once, whether it is buffered or deflated.
  e.Crc = static_cast<std::uint32_t>(crc32(e.Crc, p, static_cast<uInt>(size)));
  e.Uncompressed += size;
  if (e.Uncompressed > kMax32) throw Exception("Zip entry \"" + e.Name + "\" is larger than 4 GB");
  // e.g. with 8000 bytes pending, a 500-byte write exceeds 8191, so the 8000 are deflated and the
  // 500 are buffered; a single write over 8191 bytes is deflated directly.
  if (Pending_.size() + size <= kPendingLimit) {
    Pending_.append(static_cast<const char*>(data), size);
    return;
  }
  if (!Pending_.empty()) {
    Deflate(reinterpret_cast<const unsigned char*>(Pending_.data()), Pending_.size(), false);
    Pending_.clear();
  }
  if (size <= kPendingLimit)
    Pending_.append(static_cast<const char*>(data), size);
  else
    Deflate(p, size, false);
}

void TZipWriter::EndEntry() {
  if (!Active_) throw Exception("Close on not open OPC Item.");
  // Z_FINISH is sent even when nothing is pending, so the final deflate block is always emitted.
  Deflate(reinterpret_cast<const unsigned char*>(Pending_.data()), Pending_.size(), true);
  Pending_.clear();
  deflateEnd(&Z_->Stream);
  Z_->Open = false;
  Active_ = false;
  TEntry& e = Entries_.back();
  // The 4 GB check runs after the data is written but before the header is patched.
  if (e.Compressed > kMax32 || Out_.Position() > kMax32) throw Exception("Zip archive is larger than 4 GB");
  WriteLocalHeader(e, true);
}

// A non-empty payload goes through the deflate path; an empty one is stored (method 0) as a bare
// header with no data and no patch.
void TZipWriter::AddEntry(const std::string& name, const std::string& bytes) {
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

// One central record per entry, in write order: versions 20, no extra field, comment, disk number
// or internal attributes, external attributes 0x20, then the local header offset.
void TZipWriter::Finish() {
  if (Active_) throw Exception("There is an active zip");
  const std::uint64_t start = Out_.Position();
  std::string cd;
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
  // The count is checked before the end record, so its 16-bit count fields never hold a truncated
  // value.
  if (Entries_.size() > 0xFFFF) throw Exception("Too many entries in Zip");
  const std::uint64_t cdSize = cd.size();
  // End record: disk numbers 0, the entry count twice, then the directory size and its start
  // offset, followed by an empty comment.
  Put32(cd, 0x06054B50);
  Put16(cd, 0);
  Put16(cd, 0);
  Put16(cd, static_cast<std::uint32_t>(Entries_.size()));
  Put16(cd, static_cast<std::uint32_t>(Entries_.size()));
  Put32(cd, cdSize);
  Put32(cd, start);
  Put16(cd, 0);
  Out_.Write(cd.data(), cd.size());
}

}  // namespace qv
