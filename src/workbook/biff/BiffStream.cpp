/*
 * Implements TXLSStream, which keeps the unflushed tail of a workbook stream in Data_. Base_ is
 * the stream position of the first byte in Data_, and Pos_ is the write offset inside Data_.
 * Writes append or overwrite at Pos_. When a sink is set and a write ending at the end leaves at
 * least a mebibyte held, the bytes go to the sink and Base_ advances. Patches below Base_ go to
 * the sink, the rest into Data_, and the record helpers build on these calls.
 */
#include "workbook/biff/BiffStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "workbook/biff/BiffRecords.h"

namespace qv {

namespace {

// Bytes gathered before they are handed to a sink.
constexpr std::size_t kSinkChunk = 1u << 20;

}  // namespace

void TXLSStream::StreamTo(TXLSStreamSink* sink) {
  Sink_ = sink;
  // Reserves room for a full chunk plus one more full record and its header, because a flush
  // happens only after a write has pushed the buffer to the chunk size.
  if (Sink_) Data_.reserve(kSinkChunk + BiffMaxRecordData + 4);
}

void TXLSStream::Flush() {
  if (!Sink_ || Data_.empty()) return;
  // Clearing Data_ resets Pos_ to 0, and that stands for the end only when writing was at the end.
  if (Pos_ != Data_.size()) throw Exception("TXLSStream.Flush away from the end of the stream");
  Sink_->Append(Data_.data(), Data_.size());
  Base_ += Data_.size();
  Pos_ = 0;
  Data_.clear();
}

void TXLSStream::Seek(std::uint32_t position) {
  if (position < Base_ || position > Base_ + Data_.size()) {
    throw Exception("Seek to " + std::to_string(position) + " beyond the end of the stream (" +
                    std::to_string(Base_ + Data_.size()) + " bytes)");
  }
  // Example: with Base_ at 1048600 and 100 bytes held, Seek(1048650) sets Pos_ to 50. Bytes
  // already flushed can no longer be sought.
  Pos_ = position - Base_;
}

void TXLSStream::Write(const std::uint8_t* bytes, std::size_t n) {
  if (n == 0) return;
  if (Pos_ == Data_.size()) {
    Data_.insert(Data_.end(), bytes, bytes + n);
  } else {
    if (Pos_ + n > Data_.size()) Data_.resize(Pos_ + n);
    std::memcpy(Data_.data() + Pos_, bytes, n);
  }
  Pos_ += n;
  // A write made after seeking back never flushes, so positions inside Data_ stay valid until
  // writing returns to the end.
  if (Sink_ && Data_.size() >= kSinkChunk && Pos_ == Data_.size()) Flush();
}

void TXLSStream::Patch(std::uint32_t position, const std::uint8_t* bytes, std::size_t n) {
  if (position + n > Base_ + Data_.size()) {
    throw Exception("Seek to " + std::to_string(position) + " beyond the end of the stream (" +
                    std::to_string(Base_ + Data_.size()) + " bytes)");
  }
  // The part already handed on is patched in the sink, the rest here.
  std::size_t i = 0;
  if (position < Base_) {
    // Example: with Base_ 1000, position 998 and n 4, the sink gets 2 bytes at 998, and Data_[0]
    // and Data_[1] get the last 2. Without a sink Base_ stays 0, so this branch is not reached.
    i = std::min<std::size_t>(n, Base_ - position);
    Sink_->Patch(position, bytes, i);
  }
  if (i < n) std::memcpy(Data_.data() + (position + i - Base_), bytes + i, n - i);
}

void TXLSStream::WriteU16(std::uint16_t v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  Write(b, 2);
}

void TXLSStream::WriteU32(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  Write(b, 4);
}

void TXLSStream::PatchU16(std::uint32_t position, std::uint16_t v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  Patch(position, b, 2);
}

void TXLSStream::PatchU32(std::uint32_t position, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  Patch(position, b, 4);
}

void TXLSStream::WriteRecord(std::uint16_t id, const TByteBuffer& data) { WriteRecord(id, data.data(), data.size()); }

void TXLSStream::WriteRecord(std::uint16_t id, const std::uint8_t* data, std::size_t n) {
  if (n > BiffMaxRecordData) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Record %.4X too long (%zu bytes, at most %u)", id, n, BiffMaxRecordData);
    throw Exception(buf);
  }
  WriteU16(id);
  WriteU16(static_cast<std::uint16_t>(n));
  Write(data, n);
}

std::uint32_t TXLSStream::BeginRecord(std::uint16_t id) {
  WriteU16(id);
  const std::uint32_t lengthPos = Position();
  WriteU16(0);
  return lengthPos;
}

void TXLSStream::EndRecord(std::uint32_t lengthPos) {
  // Example: lengthPos 100 with the position now at 130 gives a length of 28, counted after the
  // 2-byte length field.
  const std::size_t len = Position() - (lengthPos + 2);
  if (len > BiffMaxRecordData) {
    throw Exception("Record at " + std::to_string(lengthPos - 2) + " too long (" + std::to_string(len) + " bytes)");
  }
  PatchU16(lengthPos, static_cast<std::uint16_t>(len));
}

void TXLSStream::BeginCounted(std::uint16_t id) {
  CountedLengthPos_ = BeginRecord(id);
  CountedBytes_ = 0;
  Counted_ = true;
}

void TXLSStream::WriteCounted(const std::uint8_t* bytes, std::size_t n) {
  if (!Counted_) throw Exception("TXLSStream.WriteCounted outside counted-write mode");
  while (n > 0) {
    // A new CONTINUE opens only when more bytes arrive after a full record, so exactly 8224 bytes
    // leave no empty CONTINUE. 10000 bytes give 8224 in the first record and 1776 in a CONTINUE,
    // which EndCounted then patches in.
    if (CountedBytes_ == BiffMaxRecordData) {
      PatchU16(CountedLengthPos_, static_cast<std::uint16_t>(BiffMaxRecordData));
      CountedLengthPos_ = BeginRecord(brCONTINUE);
      CountedBytes_ = 0;
    }
    const std::size_t take = std::min(n, BiffMaxRecordData - CountedBytes_);
    Write(bytes, take);
    bytes += take;
    n -= take;
    CountedBytes_ += take;
  }
}

void TXLSStream::EndCounted() {
  if (!Counted_) return;
  PatchU16(CountedLengthPos_, static_cast<std::uint16_t>(CountedBytes_));
  Counted_ = false;
}

}  // namespace qv
