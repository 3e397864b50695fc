/*
 * Splits a BIFF byte stream into records and reads little-endian fields from one record's data.
 * TBiffRecordReader keeps a position in a stream it refers to, treats trailing zero bytes as the
 * end, and can append the data of following CONTINUE records while noting where each piece starts.
 * TBiffCursor reads that data, using those start offsets so that string characters running into a
 * CONTINUE take up its new option byte. Both throw EBiffError on data cut off too early.
 */
#include "workbook/biff/BiffRecordReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "workbook/biff/BiffRecords.h"

namespace qv {

namespace {

std::string Hex(std::uint32_t v, int digits) {
  char buf[16];
  // %.*X pads with zeros to at least `digits` hex digits; e.g. 0x3C with 4 gives 003C.
  std::snprintf(buf, sizeof buf, "%.*X", digits, v);
  return buf;
}

}  // namespace

TBiffRecordReader::TBiffRecordReader(const TByteBuffer& stream) : Stream_(stream) {
  // Found once by walking back over zero bytes; an all-zero or empty stream gives 0, so Next
  // returns false at once.
  LastNonZero_ = stream.size();
  while (LastNonZero_ > 0 && stream[LastNonZero_ - 1] == 0) --LastNonZero_;
}

// A position at or past the last non-zero byte counts as the end, so trailing zero padding is
// never read as records.
bool TBiffRecordReader::AtPaddingOrEnd() const { return Pos_ >= Stream_.size() || Pos_ >= LastNonZero_; }

void TBiffRecordReader::Seek(std::uint32_t position) {
  if (position > Stream_.size()) throw EBiffError("Seek beyond the end of the stream to " + Hex(position, 8));
  Pos_ = position;
}

int TBiffRecordReader::PeekId() const {
  // Returns -1 rather than throwing, so JoinContinues stops at the end or before a cut-off header
  // without an error of its own.
  if (AtPaddingOrEnd() || Pos_ + 4 > Stream_.size()) return -1;
  return Stream_[Pos_] | (Stream_[Pos_ + 1] << 8);
}

bool TBiffRecordReader::Next(TBiffRecord& rec) {
  if (AtPaddingOrEnd()) return false;
  if (Pos_ + 4 > Stream_.size()) {
    throw EBiffError("Truncated record header at offset " + Hex(static_cast<std::uint32_t>(Pos_), 8));
  }
  rec.Id = static_cast<std::uint16_t>(Stream_[Pos_] | (Stream_[Pos_ + 1] << 8));
  const std::size_t len = Stream_[Pos_ + 2] | (Stream_[Pos_ + 3] << 8);
  rec.Position = static_cast<std::uint32_t>(Pos_);
  if (Pos_ + 4 + len > Stream_.size()) {
    throw EBiffError("Record " + Hex(rec.Id, 4) + " at offset " + Hex(rec.Position, 8) + " has " + std::to_string(len) +
                     " data bytes but the stream ends after " + std::to_string(Stream_.size() - Pos_ - 4));
  }
  // The data is copied out, so rec stays valid after the reader moves on or is gone.
  rec.Data.assign(Stream_.begin() + static_cast<std::ptrdiff_t>(Pos_ + 4),
                  Stream_.begin() + static_cast<std::ptrdiff_t>(Pos_ + 4 + len));
  rec.Breaks.clear();
  rec.Joined = false;
  Pos_ += 4 + len;
  return true;
}

void TBiffRecordReader::JoinContinues(TBiffRecord& rec) {
  rec.Joined = true;
  // Each CONTINUE's start offset in Data is recorded before its data is appended, so Breaks stays
  // ascending; e.g. 8224 bytes followed by a 100-byte CONTINUE gives Breaks {8224} and 8324 bytes.
  while (PeekId() == brCONTINUE) {
    TBiffRecord cont;
    Next(cont);
    rec.Breaks.push_back(rec.Data.size());
    rec.Data.insert(rec.Data.end(), cont.Data.begin(), cont.Data.end());
  }
}

bool TBiffRecordReader::NextJoined(TBiffRecord& rec) {
  if (!Next(rec)) return false;
  JoinContinues(rec);
  return true;
}

void TBiffCursor::Short() {
  // For a joined record, data that runs out means the CONTINUE the field needed was not there.
  if (Rec_.Joined) throw EBiffError("CONTINUE record is missing");
  throw EBiffError("Record " + Hex(Rec_.Id, 4) + " at offset " + Hex(Rec_.Position, 8) + " is too short (" +
                   std::to_string(Rec_.Data.size()) + " bytes)");
}

void TBiffCursor::Need(std::size_t n) {
  if (n > Remaining()) Short();
}

std::uint8_t TBiffCursor::U8() {
  Need(1);
  return Rec_.Data[Pos_++];
}

std::uint16_t TBiffCursor::U16() {
  Need(2);
  const auto v = static_cast<std::uint16_t>(Rec_.Data[Pos_] | (Rec_.Data[Pos_ + 1] << 8));
  Pos_ += 2;
  return v;
}

std::uint32_t TBiffCursor::U32() {
  // Wider values are built from little-endian halves, low half first; F64 builds on U32 the same
  // way.
  const std::uint32_t lo = U16();
  return lo | (static_cast<std::uint32_t>(U16()) << 16);
}

double TBiffCursor::F64() {
  const std::uint64_t lo = U32();
  const std::uint64_t bits = lo | (static_cast<std::uint64_t>(U32()) << 32);
  double v;
  // memcpy carries the 64 bits into the double without reading one object type through a pointer
  // to another.
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void TBiffCursor::Skip(std::size_t n) {
  Need(n);
  Pos_ += n;
}

TByteBuffer TBiffCursor::Bytes(std::size_t n) {
  Need(n);
  TByteBuffer out(Rec_.Data.begin() + static_cast<std::ptrdiff_t>(Pos_),
                  Rec_.Data.begin() + static_cast<std::ptrdiff_t>(Pos_ + n));
  Pos_ += n;
  return out;
}

std::u16string TBiffCursor::Chars(std::size_t count, bool wide) {
  std::u16string out;
  // Every character takes at least one byte, so the count is bounded by the data.
  if (count > Remaining()) Short();
  out.reserve(count);
  while (out.size() < count) {
    // First break at or after Pos_; characters are read only up to it. E.g. 5 wide characters with
    // a break 6 bytes ahead: 3 are read, then the option byte at the break sets the width for the
    // last 2.
    const auto next = std::lower_bound(Rec_.Breaks.begin(), Rec_.Breaks.end(), Pos_);
    const std::size_t limit = next == Rec_.Breaks.end() ? Rec_.Data.size() : *next;
    const std::size_t room = (limit - Pos_) / (wide ? 2 : 1);
    const std::size_t take = std::min(room, count - out.size());
    for (std::size_t i = 0; i < take; ++i) {
      if (wide) {
        out += static_cast<char16_t>(Rec_.Data[Pos_] | (Rec_.Data[Pos_ + 1] << 8));
        Pos_ += 2;
      } else {
        out += static_cast<char16_t>(Rec_.Data[Pos_++]);
      }
    }
    if (out.size() == count) break;
    if (next == Rec_.Breaks.end()) Short();
    // The characters go on in the next CONTINUE, which starts with their option byte.
    Pos_ = *next;
    wide = (U8() & 0x01) != 0;
  }
  return out;
}

TBiffString TBiffCursor::String(TBiffCountWidth width) {
  TBiffString s;
  const std::size_t count = width == TBiffCountWidth::Bits8 ? U8() : U16();
  s.ReadOptions = U8();
  // Option bit 0x08 adds a 16-bit count of formatting runs and bit 0x04 a 32-bit size of extended
  // data; both come before the characters, while the runs, 4 bytes each, and the extended bytes
  // follow them.
  const std::size_t runs = (s.ReadOptions & 0x08) ? U16() : 0;
  const std::size_t ext = (s.ReadOptions & 0x04) ? U32() : 0;
  s.Text = Chars(count, (s.ReadOptions & 0x01) != 0);
  // All run bytes are checked before the resize, so a run count larger than the data fails before
  // any runs are allocated.
  Need(runs * 4);
  s.Runs.resize(runs);
  for (auto& r : s.Runs) {
    r.Position = U16();
    r.Font = U16();
  }
  s.ExtData = Bytes(ext);
  return s;
}

}  // namespace qv
