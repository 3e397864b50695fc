/*
 * Writes the shared string table as an SST record followed by CONTINUE records and an EXTSST
 * index, and reads a joined SST back into strings. A private cursor opens each record with a zero
 * length and counts the room left of the 8224 data bytes. It patches in the real length when the
 * record is closed or the next one begins. The writer makes a bucket entry at the start of every
 * BucketSize-th string header, then turns the buckets into EXTSST after the last record is closed.
 */
#include "workbook/biff/BiffSst.h"

#include <algorithm>
#include <cstdio>

#include "workbook/biff/BiffRecords.h"

namespace qv {

namespace {

// Tracks the record being filled: its length field and the room left in it.
class TSstRecordCursor {
 public:
  // The cursor starts the SST record at once. Write does not check Room_, so every caller keeps n
  // within Room() or calls NextRecord first.
  explicit TSstRecordCursor(TXLSStream& s) : S_(s) {
    LengthPos_ = S_.BeginRecord(brSST);
    Room_ = BiffMaxRecordData;
  }
  std::size_t Room() const { return Room_; }
  // The length field follows the two-byte identifier, so the record header begins two bytes before
  // it.
  std::uint32_t RecordStart() const { return LengthPos_ - 2; }
  void Write(const std::uint8_t* b, std::size_t n) {
    S_.Write(b, n);
    Room_ -= n;
  }
  void U8(std::uint8_t v) { Write(&v, 1); }
  void U16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    Write(b, 2);
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Close() { S_.PatchU16(LengthPos_, static_cast<std::uint16_t>(BiffMaxRecordData - Room_)); }
  void NextRecord() {
    Close();
    LengthPos_ = S_.BeginRecord(brCONTINUE);
    Room_ = BiffMaxRecordData;
  }

 private:
  TXLSStream& S_;
  std::uint32_t LengthPos_ = 0;
  std::size_t Room_ = 0;
};

}  // namespace

std::uint16_t BiffExtSstBucketSize(std::size_t slotCount) {
  // Example: 20000 slots give 20000 / 1027 + 1 = 20 strings per bucket; 5000 slots give 5, which
  // is raised to the minimum of 8.
  return static_cast<std::uint16_t>(std::max<std::size_t>(8, slotCount / 1027 + 1));
}

TBiffSstLayout WriteBiffSst(TXLSStream& stream, const std::vector<TBiffSstSlot>& slots) {
  return WriteBiffSst(stream, static_cast<std::uint32_t>(slots.size()),
                      [&](std::uint32_t i, TBiffSstSlot& slot) { slot = slots[i]; });
}

TBiffSstLayout WriteBiffSst(TXLSStream& stream, std::uint32_t count,
                            const std::function<void(std::uint32_t, TBiffSstSlot&)>& slotAt) {
  TBiffSstLayout layout;
  TSstRecordCursor rec(stream);
  rec.U32(count);
  const std::uint32_t uniquePos = stream.Position();
  rec.U32(count);
  layout.BucketSize = BiffExtSstBucketSize(count);
  TBiffSstSlot slot;

  for (std::uint32_t i = 0; i < count; ++i) {
    // A string header (at most 9 bytes) always starts in a record with room for it.
    if (rec.Room() <= 15) rec.NextRecord();
    if (i % layout.BucketSize == 0) {
      // The offset counts from the record header. For the first string of the table it is 4 header
      // bytes plus 8 count bytes, which is 12.
      layout.Buckets.push_back({stream.Position(), static_cast<std::uint16_t>(stream.Position() - rec.RecordStart())});
    }
    slot = TBiffSstSlot();
    slotAt(i, slot);
    if (slot.Free) {
      // A free slot becomes a 3-byte empty string: a zero length and a narrow option byte.
      rec.U16(0);
      rec.U8(0);
      continue;
    }
    const TBiffString& str = slot.String;
    if ((str.ReadOptions & ~0x0D) != 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "STT: Unhandled string type in Write (%.2X) # %u", str.ReadOptions, i);
      throw Exception(buf);
    }
    if (str.Text.size() > 0xFFFF || str.Runs.size() > 0xFFFF) {
      throw Exception("SST string # " + std::to_string(i) + " is too long for an XLS file (" +
                      std::to_string(str.Text.size()) + " characters)");
    }
    const bool wide = BiffNeedsWide(str.Text);
    std::uint8_t options = wide ? 0x01 : 0x00;
    if (!str.Runs.empty()) options |= 0x08;
    if (!str.ExtData.empty()) options |= 0x04;
    rec.U16(static_cast<std::uint16_t>(str.Text.size()));
    rec.U8(options);
    if (!str.Runs.empty()) rec.U16(static_cast<std::uint16_t>(str.Runs.size()));
    if (!str.ExtData.empty()) rec.U32(static_cast<std::uint32_t>(str.ExtData.size()));

    TByteBuffer chars;
    chars.reserve(str.Text.size() * (wide ? 2 : 1));
    for (char16_t c : str.Text) {
      chars.push_back(static_cast<std::uint8_t>(c));
      if (wide) chars.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    std::size_t done = 0;
    while (done < chars.size()) {
      std::size_t fit = std::min(rec.Room(), chars.size() - done);
      // Example: with 100 bytes of room, a wide string of 80 characters (160 bytes) writes 100
      // bytes, opens a CONTINUE, writes the option byte 1 and then the remaining 60 bytes.
      if (wide) fit &= ~static_cast<std::size_t>(1);  // never cut a character
      rec.Write(chars.data() + done, fit);
      done += fit;
      if (done < chars.size()) {
        rec.NextRecord();
        rec.U8(wide ? 1 : 0);
      }
    }
    for (const TBiffRichRun& run : str.Runs) {
      // The two fields of a run are never split across records.
      if (rec.Room() < 4) rec.NextRecord();
      rec.U16(run.Position);
      rec.U16(run.Font);
    }
    done = 0;
    while (done < str.ExtData.size()) {
      // Extended data may be cut at any byte, with no option byte in the next record.
      if (rec.Room() == 0) rec.NextRecord();
      const std::size_t fit = std::min(rec.Room(), str.ExtData.size() - done);
      rec.Write(str.ExtData.data() + done, fit);
      done += fit;
    }
  }
  rec.Close();
  stream.PatchU32(uniquePos, count);

  TByteBuffer ext;
  auto put16 = [&](std::uint32_t v) {
    ext.push_back(static_cast<std::uint8_t>(v));
    ext.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put16(layout.BucketSize);
  for (const TBiffExtSstBucket& b : layout.Buckets) {
    // Each bucket takes 8 bytes: the stream position as its low half then its high half, the
    // offset within its record, and a zero field.
    put16(b.StreamPosition & 0xFFFF);
    put16(b.StreamPosition >> 16);
    put16(b.RecordOffset);
    put16(0);
  }
  stream.WriteRecord(brEXTSST, ext);
  return layout;
}

std::vector<TBiffString> ReadBiffSst(const TBiffRecord& sst) {
  TBiffCursor c(sst);
  c.U32();  // total references
  const std::uint32_t unique = c.U32();
  std::vector<TBiffString> out;
  // Each string takes at least 3 bytes; never trust the count for the reserve.
  out.reserve(std::min<std::size_t>(unique, c.Remaining() / 3));
  while (out.size() < unique && !c.AtEnd()) out.push_back(c.String(TBiffCountWidth::Bits16));
  return out;
}

}  // namespace qv
