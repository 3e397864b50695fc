#pragma once
// The shared string table of a BIFF8 workbook: SST with its CONTINUE records
// (at most 8224 data bytes each, string headers never split, split characters
// continued after a fresh option byte) and the EXTSST index of buckets.
#include <cstdint>
#include <functional>
#include <vector>

#include "workbook/biff/BiffRecordReader.h"
#include "workbook/biff/BiffStream.h"
#include "workbook/biff/BiffString.h"

namespace qv {

struct TBiffSstSlot {
  bool Free = false;  // a released slot: written as an empty string
  TBiffString String;
};

struct TBiffExtSstBucket {
  std::uint32_t StreamPosition = 0;  // where the bucket's first string header begins
  std::uint16_t RecordOffset = 0;    // same place, counted from its record's header
};

struct TBiffSstLayout {
  std::uint16_t BucketSize = 8;
  std::vector<TBiffExtSstBucket> Buckets;
};

// Strings per EXTSST bucket for a table of `slotCount` slots: count / 1027 + 1, at least 8.
std::uint16_t BiffExtSstBucketSize(std::size_t slotCount);

// Writes SST, its CONTINUE records and EXTSST at the stream's position.
// A string with option bits other than 0x01, 0x04 and 0x08 fails with
// "STT: Unhandled string type in Write (%.2X) # %d".
TBiffSstLayout WriteBiffSst(TXLSStream& stream, const std::vector<TBiffSstSlot>& slots);
// The same, with slot i filled by slotAt(i, slot) just before it is written, so
// a large table is never held twice.
TBiffSstLayout WriteBiffSst(TXLSStream& stream, std::uint32_t count,
                            const std::function<void(std::uint32_t, TBiffSstSlot&)>& slotAt);

// The strings of an SST record whose CONTINUE records were joined to it. Reading
// stops at the table's unique count or at the end of the data, whichever comes
// first: some files state a count larger than the strings they hold
// (gh548_incorrect_sst_unique_count.xls).
std::vector<TBiffString> ReadBiffSst(const TBiffRecord& sst);

}  // namespace qv
