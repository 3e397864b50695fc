#pragma once
// Walks the records of a BIFF stream (16-bit identifier, 16-bit length, data)
// and reads record fields. CONTINUE records can be joined to the record before
// them; a cursor over joined data applies the string rule of the format: a
// string's characters that go on in the next CONTINUE start with a fresh
// option byte there (so the width may change), while other data just flows on.
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/biff/BiffString.h"
#include "workbook/cfb/CompoundFile.h"

namespace qv {

class EBiffError : public Exception {
 public:
  using Exception::Exception;
};

struct TBiffRecord {
  std::uint16_t Id = 0;
  std::uint32_t Position = 0;       // stream offset of the record header
  TByteBuffer Data;                 // with joined CONTINUE data appended
  std::vector<std::size_t> Breaks;  // where each joined CONTINUE's data starts in Data
  bool Joined = false;              // CONTINUE records were looked for
};

class TBiffRecordReader {
 public:
  // Reads `stream`, which must outlive the reader.
  explicit TBiffRecordReader(const TByteBuffer& stream);
  // The next record; false at the end of the stream. Zero bytes that fill the
  // rest of a stream (padding some writers add) count as its end. A header or
  // data cut off by the stream's end fails with EBiffError.
  bool Next(TBiffRecord& rec);
  // As Next, then appends the data of the CONTINUE records that follow.
  bool NextJoined(TBiffRecord& rec);
  // Appends the data of the CONTINUE records that follow the current position.
  void JoinContinues(TBiffRecord& rec);
  std::uint32_t Position() const { return static_cast<std::uint32_t>(Pos_); }
  // Continues reading at a record header; a position past the end fails.
  void Seek(std::uint32_t position);
  std::uint32_t Size() const { return static_cast<std::uint32_t>(Stream_.size()); }
  // Identifier of the next record, or -1 at the end.
  int PeekId() const;

 private:
  bool AtPaddingOrEnd() const;
  const TByteBuffer& Stream_;
  std::size_t Pos_ = 0;
  std::size_t LastNonZero_ = 0;  // one past the last non-zero byte
};

// Reads fields of one record. Reading past the data fails: with "CONTINUE
// record is missing" for joined records, else naming the record as too short.
class TBiffCursor {
 public:
  explicit TBiffCursor(const TBiffRecord& rec) : Rec_(rec) {}
  std::size_t Pos() const { return Pos_; }
  std::size_t Remaining() const { return Rec_.Data.size() - Pos_; }
  bool AtEnd() const { return Pos_ >= Rec_.Data.size(); }
  std::uint8_t U8();
  std::uint16_t U16();
  std::uint32_t U32();
  double F64();
  void Skip(std::size_t n);
  TByteBuffer Bytes(std::size_t n);
  // A whole unicode string: count, option byte, run count, extended size,
  // characters (continuation-aware), runs and extended data.
  TBiffString String(TBiffCountWidth width);
  // `count` characters starting with the given width (option bit 0x01),
  // following the continuation rule.
  std::u16string Chars(std::size_t count, bool wide);

 private:
  void Need(std::size_t n);
  [[noreturn]] void Short();
  const TBiffRecord& Rec_;
  std::size_t Pos_ = 0;
};

}  // namespace qv
