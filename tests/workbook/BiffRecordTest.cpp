// The record layer: TXLSStream (records, patching, counted writes), the record
// reader (truncation, padding, CONTINUE joining), unicode strings and the dump.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "../support/Files.h"
#include "workbook/biff/BiffDump.h"
#include "workbook/biff/BiffRecordReader.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"
#include "workbook/biff/BiffStream.h"
#include "workbook/biff/BiffString.h"
#include "workbook/cfb/CompoundFile.h"

using qv::TByteBuffer;

namespace {

// Next yields each record on its own, CONTINUE records included, until it returns false at the end
// of the stream or at zero padding.
std::vector<qv::TBiffRecord> All(const TByteBuffer& stream) {
  std::vector<qv::TBiffRecord> out;
  qv::TBiffRecordReader r(stream);
  qv::TBiffRecord rec;
  while (r.Next(rec)) out.push_back(rec);
  return out;
}

}  // namespace

TEST(BiffStream, RecordsPatchesAndCountedWrites) {
  qv::TXLSStream s;
  s.WriteRecord(qv::brBOF, TByteBuffer{0x00, 0x06, 0x05, 0x00});
  // BeginRecord writes the header with a length still open and returns a handle that EndRecord
  // uses to fill in the length of the data written in between.
  const std::uint32_t len = s.BeginRecord(qv::brBOUNDSHEET);
  const std::uint32_t offsetField = s.Position();
  s.WriteU32(0);
  s.WriteU16(0);
  s.EndRecord(len);
  // The BOUNDSHEET header reads 0x0085 with length 6, the four bytes from WriteU32 plus the two
  // from WriteU16.
  EXPECT_EQ(s.Data(), (TByteBuffer{0x09, 0x08, 4, 0, 0x00, 0x06, 0x05, 0x00, 0x85, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
  s.PatchU32(offsetField, 0x11223344);
  EXPECT_EQ(s.Position(), s.Size());  // patching returns to the end
  // Little-endian: the lowest byte of 0x11223344 lands first.
  EXPECT_EQ(s.Data()[offsetField], 0x44);

  // 20000 bytes in counted mode: 8224 + 8224 + 3552, the rest in CONTINUE records.
  TByteBuffer big(20000);
  // Byte i holds i mod 256, so a chunk that is dropped or moved breaks the final comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
  // Counted mode fills records to 8224 bytes no matter where the WriteCounted calls split the
  // data, and then continues in CONTINUE records.
  s.BeginCounted(qv::brMSODRAWINGGROUP);
  s.WriteCounted(big.data(), 5000);
  s.WriteCounted(big.data() + 5000, 15000);
  s.EndCounted();
  const auto recs = All(s.Data());
  // BOF, BOUNDSHEET, the drawing record and two CONTINUE records.
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[2].Id, qv::brMSODRAWINGGROUP);
  EXPECT_EQ(recs[2].Data.size(), 8224u);
  EXPECT_EQ(recs[3].Id, qv::brCONTINUE);
  EXPECT_EQ(recs[3].Data.size(), 8224u);
  // 20000 - 2 * 8224 = 3552 bytes in the last CONTINUE.
  EXPECT_EQ(recs[4].Data.size(), 20000u - 2 * 8224);
  TByteBuffer joined;
  for (int i = 2; i < 5; ++i) joined.insert(joined.end(), recs[i].Data.begin(), recs[i].Data.end());
  EXPECT_EQ(joined, big);

  // One byte over the 8224-byte limit is refused rather than split.
  EXPECT_THROW(s.WriteRecord(qv::brLABEL, TByteBuffer(8225)), qv::Exception);
  EXPECT_THROW(s.Seek(s.Size() + 1), qv::Exception);
}

TEST(BiffRecordReader, EndsAtZeroPaddingAndRefusesCutRecords) {
  // A BOF with two data bytes and an empty EOF (0x000A), then zeros; the reader stops at the zeros
  // even though their count is not a multiple of 4.
  TByteBuffer stream{0x09, 0x08, 2, 0, 0xAA, 0xBB, 0x0A, 0x00, 0, 0};
  stream.resize(stream.size() + 1001, 0);  // padding, not a multiple of 4
  EXPECT_EQ(All(stream).size(), 2u);

  struct TCase {
    const char* Name;
    TByteBuffer Bytes;
    const char* Message;
  };
  // header_cut has one byte after a six-byte record; data_cut's header promises 16 bytes but only
  // 3 follow.
  const TCase cases[] = {
      {"header_cut", {0x09, 0x08, 2, 0, 1, 2, 0x0A}, "Truncated record header at offset 00000006"},
      {"data_cut", {0x09, 0x08, 16, 0, 1, 2, 3}, "Record 0809 at offset 00000000 has 16 data bytes but the stream ends after 3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A try/catch is used instead of EXPECT_THROW so that the exact message can be compared.
    try {
      All(c.Bytes);
      ADD_FAILURE() << "no error";
    } catch (const qv::EBiffError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

// A string whose characters go on in a CONTINUE record restarts there with an
// option byte, which may switch between 8-bit and UTF-16 characters.
TEST(BiffRecordReader, ContinuedStringChangesWidthAtTheBreak) {
  qv::TXLSStream s;
  s.WriteRecord(qv::brLABEL, TByteBuffer{7, 0, 0, 'a', 'b', 'c'});  // 7 chars, 8-bit, 3 here
  s.WriteRecord(qv::brCONTINUE, TByteBuffer{1, 0x16, 0x04, 'd', 0, 'e', 0});  // UTF-16 from here
  s.WriteRecord(qv::brCONTINUE, TByteBuffer{0, 'f', 0x99});  // 8-bit again, then other data
  s.WriteRecord(qv::brEOF, TByteBuffer{});
  qv::TBiffRecordReader r(s.Data());
  qv::TBiffRecord rec;
  // NextJoined merges the LABEL with its two CONTINUEs; Breaks holds the joined offsets where each
  // CONTINUE's data begins: 6 = LABEL data, 6 + 7 = 13.
  ASSERT_TRUE(r.NextJoined(rec));
  EXPECT_EQ(rec.Breaks, (std::vector<std::size_t>{6, 13}));
  qv::TBiffCursor c(rec);
  // 7 characters: 'abc' compressed, then U+0416, 'd', 'e' as UTF-16 after option byte 1, then 'f'
  // compressed after option byte 0.
  const qv::TBiffString str = c.String(qv::TBiffCountWidth::Bits16);
  EXPECT_EQ(str.Text, u"abc\u0416def");
  EXPECT_EQ(c.U8(), 0x99);  // data after the string flows on without an option byte
  EXPECT_TRUE(c.AtEnd());
  // Reading past the joined data reports a missing CONTINUE, not a plain bounds error.
  try {
    c.U8();
    ADD_FAILURE() << "read past the end";
  } catch (const qv::EBiffError& e) {
    EXPECT_EQ(std::string(e.what()), "CONTINUE record is missing");
  }
}

// A string is written compressed when every character fits in one byte (U+00E9 does) and as UTF-16
// otherwise or when Force is set; the count takes one or two bytes depending on Width, and the
// option byte follows it even for an empty string.
TEST(BiffString, CompressedOrUtf16ByContent) {
  struct TCase {
    std::u16string Text;
    qv::TBiffCountWidth Width;
    bool Force;
    TByteBuffer Bytes;
  };
  const TCase cases[] = {
      {u"Ab", qv::TBiffCountWidth::Bits16, false, {2, 0, 0, 'A', 'b'}},
      {u"\u00e9", qv::TBiffCountWidth::Bits8, false, {1, 0, 0xE9}},
      {u"\u0416x", qv::TBiffCountWidth::Bits8, false, {2, 1, 0x16, 0x04, 'x', 0}},
      {u"Sheet1", qv::TBiffCountWidth::Bits8, true, {6, 1, 'S', 0, 'h', 0, 'e', 0, 'e', 0, 't', 0, '1', 0}},
      {u"", qv::TBiffCountWidth::Bits16, false, {0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(qv::Utf16ToUtf8(c.Text));
    const TByteBuffer bytes = qv::BiffStringBytes(c.Text, c.Width, c.Force);
    EXPECT_EQ(bytes, c.Bytes);
    qv::TBiffRecord rec;
    rec.Data = bytes;
    qv::TBiffCursor cur(rec);
    EXPECT_EQ(cur.String(c.Width).Text, c.Text);
    EXPECT_TRUE(cur.AtEnd());
  }
  // 256 characters do not fit in an 8-bit count.
  EXPECT_THROW(qv::BiffStringBytes(std::u16string(256, u'a'), qv::TBiffCountWidth::Bits8), qv::Exception);
  // A four-byte UTF-8 sequence needs a surrogate pair in UTF-16 and must survive the round trip.
  EXPECT_EQ(qv::Utf16ToUtf8(qv::Utf8ToUtf16("\xF0\x9F\x98\x80 \xC3\xA9")), "\xF0\x9F\x98\x80 \xC3\xA9");
  // An invalid UTF-8 byte becomes the replacement character.
  EXPECT_EQ(qv::Utf8ToUtf16("\xFF"), u"\uFFFD");
}

TEST(BiffDump, ShowsDirectoryAndDecodedRecords) {
  qvtest::TempDir dir;
  qv::TXLSStream s;
  s.WriteRecord(qv::brBOF, TByteBuffer{0x00, 0x06, 0x05, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x80, 0, 0, 6, 1, 0, 0});
  s.WriteRecord(qv::brCODEPAGE, TByteBuffer{0xB0, 0x04});
  TByteBuffer sheet{0, 0, 0, 0, 0, 0};
  qv::AppendBiffString(sheet, std::string("Data"), qv::TBiffCountWidth::Bits8, true);
  s.WriteRecord(qv::brBOUNDSHEET, sheet);
  // Row 1, column 2, XF 15 and an RK value that the dump decodes to 0.01.
  s.WriteRecord(qv::brRK, TByteBuffer{1, 0, 2, 0, 15, 0, 0x01, 0x00, 0xF0, 0x3F});
  s.WriteRecord(qv::brEOF, TByteBuffer{});
  qv::TCompoundFile f;
  f.Root().CreateStream("Workbook").Data = s.Data();
  const std::string path = dir.File("dump.xls");
  f.SaveToFile(path);
  std::ostringstream out;
  qv::DumpXlsFile(path, out);
  const std::string text = out.str();
  // Each entry only has to occur somewhere in the text; the 64 bytes are 20 + 6 + 20 + 14 + 4 for
  // the five records, each 4 header bytes plus data, which also gives the offsets 0, 14, 1A, 2E
  // and 3C shown.
  for (const char* expected : {
           "Compound file: version 3.62, sector size 512",
           "  [  1] stream  Workbook                                 size=64 start=0 (mini) black\n",
           "Stream \"Workbook\":\n",
           "00000000 0809 BOF              len=16 version=0600 type=0005 (globals) build=6319 year=1997\n",
           "00000014 0042 CODEPAGE         len=2 value=1200\n",
           "0000001A 0085 BOUNDSHEET       len=16 offset=00000000 visibility=0 kind=00 name=\"Data\"\n",
           "0000002E 027E RK               len=10 row=1 col=2 xf=15 rk=3FF00001 value=0.01\n",
           "0000003C 000A EOF              len=0\n",
           "5 records, stream size 64\n",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n--- in ---\n" << text;
  }
}

// Damaged string tables: random bytes and random CONTINUE breaks either read
// or fail with our exception; the sanitizer build catches any overrun.
TEST(BiffRecordReader, RandomStringTablesNeverCrash) {
  // A fixed seed makes every round repeatable.
  std::mt19937 rng(777);
  int failures = 0;
  for (int round = 0; round < 2000; ++round) {
    qv::TBiffRecord rec;
    rec.Id = qv::brSST;
    rec.Joined = true;
    // At least 8 bytes, room for the table's two counts.
    rec.Data.resize(8 + rng() % 300);
    // Three bytes in four are 0-7, so counts and option bytes stay small and parsing goes deeper
    // before failing; the rest are fully random.
    for (auto& b : rec.Data) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : rng() % 8);
    // Breaks start past the 8-byte header and come 1 to 60 bytes apart.
    for (std::size_t pos = 8 + rng() % 40; pos < rec.Data.size(); pos += 1 + rng() % 60) rec.Breaks.push_back(pos);
    try {
      qv::ReadBiffSst(rec);
    } catch (const qv::Exception&) {
      ++failures;
    }
  }
  // At least one round must reach an error path, so the damage really exercises them.
  EXPECT_GT(failures, 0);
}
