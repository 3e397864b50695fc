// The shared string table written in SST and CONTINUE records: record limits,
// split rules, EXTSST buckets, and read back by our reader and by xlrd's SST
// decoder (python3-xlrd) as an independent one.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "../support/Files.h"
#include "workbook/biff/BiffRecordReader.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"

using qv::TBiffSstSlot;
using qv::TBiffString;
using qv::TByteBuffer;

namespace {

const char* kPython = "/usr/bin/python3";

// Prints the table's strings, each as hexadecimal UTF-8 on its own line, after
// "maxlen <largest record data>".
const char* kXlrdScript = R"PY(
import sys, struct
from xlrd.book import unpack_SST_table
data = open(sys.argv[1], 'rb').read()
pos, tab, maxlen = 0, [], 0
while pos + 4 <= len(data):
    rid, ln = struct.unpack('<HH', data[pos:pos + 4])
    maxlen = max(maxlen, ln)
    if rid in (0xFC, 0x3C):
        tab.append(data[pos + 4:pos + 4 + ln])
    pos += 4 + ln
strings, runs = unpack_SST_table(tab, struct.unpack('<i', tab[0][4:8])[0])
print('maxlen %d' % maxlen)
for s in strings:
    print(s.encode('utf-8').hex())
)PY";

// Two lowercase digits per byte, the same form as Python's bytes.hex().
std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Plain text only: no runs, no extended data, not free.
TBiffSstSlot Slot(const std::u16string& text) {
  TBiffSstSlot s;
  s.String.Text = text;
  return s;
}

// 1000 distinct strings: short 8-bit ones, UTF-16 ones, and long ones of both
// kinds that must be split inside their characters.
std::vector<TBiffSstSlot> ThousandStrings() {
  std::vector<TBiffSstSlot> slots;
  for (int i = 0; i < 1000; ++i) {
    std::u16string t;
    const std::string n = std::to_string(i);
    // i = 5, 102, 199 and so on give 3000 + i UTF-16 characters, over 6000 bytes each; this branch
    // is checked first.
    if (i % 97 == 5) {
      t.assign(3000 + i, u'\u0416');  // long UTF-16
    } else if (i % 89 == 7) {
      t.assign(9000 + i, u'x');  // long 8-bit
    } else if (i % 3 == 0) {
      t = u"\u0421\u0442\u0440\u043e\u043a\u0430 ";  // UTF-16
    } else {
      t = u"caf\u00e9 string number ";  // 8-bit, with a character above 127
    }
    // The decimal index makes every string distinct.
    for (char c : n) t += static_cast<char16_t>(c);
    slots.push_back(Slot(t));
  }
  // Slot 500 would be a short compressed string; its 10000 UTF-16 characters are 20000 bytes and
  // span at least three records.
  slots[500].String.Text.assign(10000, u'\u4e2d');  // 10000 UTF-16 characters
  return slots;
}

// ExtSst stays default-constructed when the stream holds no EXTSST record.
struct TSstRecords {
  std::vector<qv::TBiffRecord> Parts;  // SST and each CONTINUE as read
  qv::TBiffRecord Joined;
  qv::TBiffRecord ExtSst;
};

// Two passes over the stream: every record separately, then the first record joined with its
// CONTINUEs, so the stream must begin with the SST.
TSstRecords ReadBack(const TByteBuffer& stream) {
  TSstRecords out;
  qv::TBiffRecordReader r(stream);
  qv::TBiffRecord rec;
  while (r.Next(rec)) {
    if (rec.Id == qv::brSST || rec.Id == qv::brCONTINUE) out.Parts.push_back(rec);
    if (rec.Id == qv::brEXTSST) out.ExtSst = rec;
  }
  qv::TBiffRecordReader j(stream);
  // Only the first record is joined, so callers pass a stream that starts at the SST.
  j.NextJoined(out.Joined);
  return out;
}

// Little-endian reads from the raw bytes.
std::uint16_t U16(const TByteBuffer& d, std::size_t o) { return static_cast<std::uint16_t>(d[o] | (d[o + 1] << 8)); }
std::uint32_t U32(const TByteBuffer& d, std::size_t o) {
  return U16(d, o) | (static_cast<std::uint32_t>(U16(d, o + 2)) << 16);
}

}  // namespace

TEST(BiffSst, ThousandStringsSplitByTheRules) {
  const auto slots = ThousandStrings();
  qv::TXLSStream s;
  // The COUNTRY record takes 8 bytes (4 header + 4 data), so the table's stream positions start at
  // 8, not 0.
  s.WriteRecord(qv::brCOUNTRY, TByteBuffer{1, 0, 46, 0});  // the table need not start the stream
  const qv::TBiffSstLayout layout = qv::WriteBiffSst(s, slots);
  const TByteBuffer& stream = s.Data();
  qv::TBiffRecordReader skip(stream);
  qv::TBiffRecord first;
  skip.Next(first);
  // The tail drops those 8 bytes so that ReadBack's joined record is the SST.
  const TByteBuffer tail(stream.begin() + 8, stream.end());
  const TSstRecords recs = ReadBack(tail);

  // The long strings alone need several records.
  ASSERT_GT(recs.Parts.size(), 5u);
  EXPECT_EQ(recs.Parts[0].Id, qv::brSST);
  for (const auto& p : recs.Parts) EXPECT_LE(p.Data.size(), qv::BiffMaxRecordData);
  // Both counts at the start of the table equal 1000; xlrd takes the second as the number of
  // strings.
  EXPECT_EQ(U32(recs.Joined.Data, 0), 1000u);
  EXPECT_EQ(U32(recs.Joined.Data, 4), 1000u);

  // Walk the strings: no header crosses a record boundary; where characters
  // continue, the new record starts with the option byte of their width.
  qv::TBiffCursor c(recs.Joined);
  // Skip the two 32-bit counts.
  c.Skip(8);
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::size_t start = c.Pos();
    starts.push_back(start);
    const std::uint8_t options = recs.Joined.Data[start + 2];
    // The option byte follows the 16-bit character count; flag 0x08 adds a 2-byte run count and
    // 0x04 a 4-byte extended size, so headers are 3, 5, 7 or 9 bytes.
    const std::size_t header = 3 + ((options & 0x08) ? 2 : 0) + ((options & 0x04) ? 4 : 0);
    // A break strictly inside the header would split it; a break at its very start is allowed.
    for (std::size_t b : recs.Joined.Breaks) EXPECT_FALSE(b > start && b < start + header) << "header split, #" << i;
    const TBiffString str = c.String(qv::TBiffCountWidth::Bits16);
    ASSERT_EQ(str.Text, slots[i].String.Text) << "#" << i;
    EXPECT_EQ((options & 0x01) != 0, qv::BiffNeedsWide(str.Text)) << "#" << i;
    // segment is where the current run of characters began; each break inside the characters
    // starts a new one just past its option byte.
    std::size_t segment = start + header;
    for (std::size_t b : recs.Joined.Breaks) {
      if (b > start + header && b < c.Pos()) {
        // The continued characters restart with an option byte whose width flag matches the
        // string's.
        EXPECT_EQ(recs.Joined.Data[b], options & 0x01) << "continued characters of #" << i;
        if (options & 0x01) {
          // Since the new segment begins after the option byte, an odd byte count would cut a
          // UTF-16 character in half.
          EXPECT_EQ((b - segment) % 2, 0u) << "UTF-16 character cut, #" << i;
        }
        segment = b + 1;
      }
    }
  }
  // All bytes must be used: nothing extra after the 1000th string.
  EXPECT_TRUE(c.AtEnd());
  EXPECT_EQ(qv::ReadBiffSst(recs.Joined).size(), 1000u);

  // EXTSST: bucket size 8, one bucket per 8 strings, each pointing at its string.
  EXPECT_EQ(layout.BucketSize, 8);
  // 1000 strings / 8 per bucket = 125.
  ASSERT_EQ(layout.Buckets.size(), 125u);
  // A 2-byte bucket size, then 8 bytes per bucket.
  ASSERT_EQ(recs.ExtSst.Data.size(), 2u + 8 * 125);
  EXPECT_EQ(U16(recs.ExtSst.Data, 0), 8);
  for (std::size_t k = 0; k < 125; ++k) {
    SCOPED_TRACE(k);
    // Each entry holds the absolute stream position of the bucket's first string, its offset
    // within its record counted from the record header, and a zero 16-bit field.
    const std::uint32_t pos = U32(recs.ExtSst.Data, 2 + 8 * k);
    const std::uint16_t offset = U16(recs.ExtSst.Data, 6 + 8 * k);
    EXPECT_EQ(U16(recs.ExtSst.Data, 8 + 8 * k), 0);
    EXPECT_EQ(pos, layout.Buckets[k].StreamPosition);
    // Stepping back by the offset lands on the record header, so its id must be SST or CONTINUE.
    const std::uint16_t recordId = U16(stream, pos - offset);
    EXPECT_TRUE(recordId == qv::brSST || recordId == qv::brCONTINUE);
    // The bytes at the position are that string's character count, showing that the entry points
    // at string 8k.
    const std::uint16_t count = U16(stream, pos);
    EXPECT_EQ(count, slots[8 * k].String.Text.size());
  }
}

TEST(BiffSst, XlrdReadsTheSameStrings) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no " << kPython;
  auto slots = ThousandStrings();
  qvtest::TempDir dir;
  qv::TXLSStream s;
  // Here the table starts the stream, with no record before it.
  qv::WriteBiffSst(s, slots);
  const std::string bin = dir.File("sst.bin");
  // Only raw records are written, without a compound file; the script walks the record headers
  // itself.
  qvtest::WriteAll(bin, std::string(s.Data().begin(), s.Data().end()));
  const std::string script = dir.File("sst.py");
  qvtest::WriteAll(script, kXlrdScript);
  const std::string out = dir.File("sst.out");
  ASSERT_EQ(std::system((std::string(kPython) + " " + script + " " + bin + " > " + out + " 2>&1").c_str()), 0)
      << qvtest::ReadAll(out);
  // Records are filled right up to the 8224-byte limit.
  std::string expected = "maxlen 8224\n";
  for (const auto& slot : slots) expected += Hex(qv::Utf16ToUtf8(slot.String.Text)) + "\n";
  EXPECT_EQ(qvtest::ReadAll(out), expected);
}

TEST(BiffSst, BucketSizeGrowsPast8216Strings) {
  struct TCase {
    std::size_t Count;
    std::uint16_t Bucket;
    std::size_t Buckets;
  };
  // The bucket size stays 8 up to 8215 strings (ceil(8215 / 8) = 1027 buckets); at 8216, bucket 9
  // gives 913; these cases never exceed 1027 buckets, and 2 + 8 * 1027 = 8218 still fits in 8224
  // bytes.
  for (const TCase& c : {TCase{0, 8, 0}, TCase{1, 8, 1}, TCase{8000, 8, 1000}, TCase{8215, 8, 1027},
                         TCase{8216, 9, 913}, TCase{20000, 20, 1000}}) {
    SCOPED_TRACE(c.Count);
    EXPECT_EQ(qv::BiffExtSstBucketSize(c.Count), c.Bucket);
    std::vector<TBiffSstSlot> slots(c.Count);
    // Texts "sa" to "sz" repeat, so the table holds duplicates.
    for (std::size_t i = 0; i < c.Count; ++i) slots[i] = Slot(u"s" + std::u16string(1, static_cast<char16_t>('a' + i % 26)));
    qv::TXLSStream s;
    const auto layout = qv::WriteBiffSst(s, slots);
    EXPECT_EQ(layout.BucketSize, c.Bucket);
    EXPECT_EQ(layout.Buckets.size(), c.Buckets);
    const TSstRecords recs = ReadBack(s.Data());
    EXPECT_EQ(recs.ExtSst.Data.size(), 2 + 8 * c.Buckets);
    EXPECT_LE(recs.ExtSst.Data.size(), qv::BiffMaxRecordData);
    if (c.Count == 0) {
      // An empty table is just the two zero counts.
      EXPECT_EQ(recs.Joined.Data, (TByteBuffer{0, 0, 0, 0, 0, 0, 0, 0}));
    }
  }
}

TEST(BiffSst, RichRunsExtendedDataAndFreeSlotsSurvive) {
  std::vector<TBiffSstSlot> slots;
  // Push the rich string to the end of the first record so its runs and
  // extended data are split too.
  slots.push_back(Slot(std::u16string(8224 - 8 - 3 - 9 - 30, u'a')));
  // The first string is 8174 compressed characters: 8 + 3 + 8174 = 8185 bytes, then this string's
  // 9-byte header leaves 30 bytes in the first record, so the rest of this string goes into
  // CONTINUE.
  TBiffSstSlot rich = Slot(u"Bold and \u0436 plain, and a longer tail of text");
  // 12 runs, each a pair of 16-bit values.
  for (std::uint16_t i = 0; i < 12; ++i) rich.String.Runs.push_back({static_cast<std::uint16_t>(i * 3), static_cast<std::uint16_t>(i + 5)});
  for (int i = 0; i < 40; ++i) rich.String.ExtData.push_back(static_cast<std::uint8_t>(i * 7));
  slots.push_back(rich);
  // A free slot is written as an empty string and reads back with option byte 0.
  TBiffSstSlot freeSlot;
  freeSlot.Free = true;
  slots.push_back(freeSlot);
  slots.push_back(Slot(u"last"));
  qv::TXLSStream s;
  qv::WriteBiffSst(s, slots);
  const TSstRecords recs = ReadBack(s.Data());
  EXPECT_GE(recs.Joined.Breaks.size(), 1u);
  const auto strings = qv::ReadBiffSst(recs.Joined);
  ASSERT_EQ(strings.size(), 4u);
  EXPECT_EQ(strings[0], slots[0].String);
  EXPECT_EQ(strings[1], rich.String);
  // 0x0D = 0x01 | 0x04 | 0x08: UTF-16, extended data and runs.
  EXPECT_EQ(strings[1].ReadOptions, 0x0D);
  EXPECT_TRUE(strings[2].Text.empty());
  EXPECT_EQ(strings[2].ReadOptions, 0);
  EXPECT_EQ(strings[3].Text, u"last");
}

TEST(BiffSst, UnknownStringKindIsRefused) {
  std::vector<TBiffSstSlot> slots{Slot(u"a"), Slot(u"b")};
  // Option 0x02 is not a kind the writer handles; the message gives it in hex and names slot 1.
  slots[1].String.ReadOptions = 0x02;
  qv::TXLSStream s;
  try {
    qv::WriteBiffSst(s, slots);
    ADD_FAILURE() << "no error";
  } catch (const qv::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "STT: Unhandled string type in Write (02) # 1");
  }
}

TEST(BiffSst, MissingContinueIsReported) {
  // An SST that promises two strings, the second cut off where a CONTINUE should follow.
  qv::TXLSStream s;
  // The second string's declared length runs past the end of the record, and the next record is
  // EXTSST, so there is nothing to join it with.
  const TByteBuffer data{2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 'a', 5, 0, 1, 'b', 0};
  s.WriteRecord(qv::brSST, data);
  s.WriteRecord(qv::brEXTSST, TByteBuffer{8, 0});
  qv::TBiffRecordReader r(s.Data());
  qv::TBiffRecord rec;
  ASSERT_TRUE(r.NextJoined(rec));
  try {
    qv::ReadBiffSst(rec);
    ADD_FAILURE() << "no error";
  } catch (const qv::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "CONTINUE record is missing");
  }
}
