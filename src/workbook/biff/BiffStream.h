#pragma once
// TXLSStream: writes BIFF records (16-bit identifier, 16-bit length, data, all
// little-endian) into the bytes of a workbook stream. It can seek back to patch
// a field and return to the end, and has a counted-write mode that splits data
// longer than a record may hold into CONTINUE records. Given a sink, it hands
// its bytes on in large pieces instead of keeping them.
#include <cstdint>
#include <string>

#include "workbook/cfb/CompoundFile.h"

namespace qv {

// Where a streaming TXLSStream puts its bytes.
class TXLSStreamSink {
 public:
  virtual ~TXLSStreamSink() = default;
  virtual void Append(const std::uint8_t* bytes, std::size_t n) = 0;
  // Overwrites bytes already appended.
  virtual void Patch(std::uint64_t position, const std::uint8_t* bytes, std::size_t n) = 0;
};

class TXLSStream {
 public:
  // The bytes not yet handed to a sink (all of them without one).
  const TByteBuffer& Data() const { return Data_; }
  TByteBuffer TakeData() { return std::move(Data_); }
  std::uint32_t Position() const { return static_cast<std::uint32_t>(Base_ + Pos_); }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(Base_ + Data_.size()); }
  // From now on the bytes go to `sink` whenever about a mebibyte has gathered;
  // patches of bytes already handed on go to the sink too.
  void StreamTo(TXLSStreamSink* sink);
  // Hands every byte still held to the sink.
  void Flush();
  // Moves the write position within the written bytes still held.
  void Seek(std::uint32_t position);

  // Raw writes at the current position (overwriting, or extending at the end).
  void Write(const std::uint8_t* bytes, std::size_t n);
  void Write(const TByteBuffer& bytes) { Write(bytes.data(), bytes.size()); }
  void WriteU16(std::uint16_t v);
  void WriteU32(std::uint32_t v);
  // Writes the value at `position` and returns to where writing was.
  void PatchU16(std::uint32_t position, std::uint16_t v);
  void PatchU32(std::uint32_t position, std::uint32_t v);

  // A whole record; data longer than 8224 bytes fails.
  void WriteRecord(std::uint16_t id, const TByteBuffer& data);
  void WriteRecord(std::uint16_t id, const std::uint8_t* data, std::size_t n);
  // Writes a header with length 0 and returns the position of its length field,
  // for records whose length is known only at their end.
  std::uint32_t BeginRecord(std::uint16_t id);
  // Patches the length of a record begun at `lengthPos` to end at the current position.
  void EndRecord(std::uint32_t lengthPos);

  // Counted-write mode: the record `id` takes data until 8224 bytes, then
  // CONTINUE records take the rest under the same limit.
  void BeginCounted(std::uint16_t id);
  void WriteCounted(const std::uint8_t* bytes, std::size_t n);
  void WriteCounted(const TByteBuffer& bytes) { WriteCounted(bytes.data(), bytes.size()); }
  void EndCounted();

 private:
  void Patch(std::uint32_t position, const std::uint8_t* bytes, std::size_t n);

  TByteBuffer Data_;
  std::size_t Pos_ = 0;
  TXLSStreamSink* Sink_ = nullptr;
  std::size_t Base_ = 0;  // stream position of Data_[0]
  bool Counted_ = false;
  std::uint32_t CountedLengthPos_ = 0;
  std::size_t CountedBytes_ = 0;
};

}  // namespace qv
