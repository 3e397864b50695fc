// Damaged compound files built from the bytes of a good one: every case must
// end in ECompoundFileError naming the problem, never in a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "workbook/cfb/CompoundFile.h"
#include "workbook/cfb/CompoundFileReader.h"

using qv::TByteBuffer;

namespace {

// These helpers write and read little-endian values in place; the caller must keep the offset
// inside the buffer.
void SetU16(TByteBuffer& b, std::size_t o, std::uint16_t v) {
  b[o] = static_cast<std::uint8_t>(v);
  b[o + 1] = static_cast<std::uint8_t>(v >> 8);
}

void SetU32(TByteBuffer& b, std::size_t o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const TByteBuffer& b, std::size_t o) {
  // The top byte is cast before shifting so that a shift by 24 stays in unsigned 32-bit
  // arithmetic.
  return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (static_cast<std::uint32_t>(b[o + 3]) << 24);
}

// Root with stream "A" (5000 bytes, own sectors) and "B" (100 bytes, mini stream).
TByteBuffer GoodFile() {
  // At 5000 bytes, "A" needs ceil(5000 / 512) = 10 regular sectors; the damage cases "1 of 10
  // sectors" and the cut at AStart + 9 rely on this count.
  qv::TCompoundFile f;
  f.Root().CreateStream("A").Data.assign(5000, 0x41);
  f.Root().CreateStream("B").Data.assign(100, 0x42);
  return f.SaveToBytes();
}

struct TLayout {
  std::size_t Fat0;     // offset of the first FAT sector
  std::size_t Dir;      // offset of the first directory sector
  std::size_t MiniFat;  // offset of the first mini FAT sector
  // DirSector is the sector number of the directory. AStart is A's first regular sector and BStart
  // is B's first mini sector. AId and BId are directory entry ids.
  std::uint32_t DirSector, AStart, BStart, AId, BId;
};

// Reads the header fields at offsets 76 (first FAT sector), 48 (first directory sector) and 60
// (first mini FAT sector). Sector n starts at (n + 1) * 512 because the header fills the first 512
// bytes, so directory sector 1 starts at byte 1024. This assumes the 512-byte sectors of the file
// GoodFile writes.
TLayout Layout(const TByteBuffer& b) {
  qv::TCompoundFileReader r(b);
  TLayout l{};
  l.Fat0 = (GetU32(b, 76) + 1) * 512;
  l.DirSector = GetU32(b, 48);
  l.Dir = (l.DirSector + 1) * 512;
  l.MiniFat = (GetU32(b, 60) + 1) * 512;
  l.AId = r.FindChild(0, "A");
  l.BId = r.FindChild(0, "B");
  l.AStart = r.Directory()[l.AId].StartSector;
  l.BStart = r.Directory()[l.BId].StartSector;
  return l;
}

// One damage case: a name for the trace, a mutation applied to a fresh copy of the good bytes, and
// a substring the error message must contain.
struct TDamage {
  const char* Name;
  std::function<void(TByteBuffer&, const TLayout&)> Apply;
  const char* Expected;
};

}  // namespace

TEST(CompoundFileReader, GoodFileReadsBack) {
  qv::TCompoundFile f;
  f.LoadFromBytes(GoodFile());
  EXPECT_EQ(f.Root().OpenStream("a").Data, TByteBuffer(5000, 0x41));
  EXPECT_EQ(f.Root().OpenStream("B").Data, TByteBuffer(100, 0x42));
}

TEST(CompoundFileReader, DamagedFilesFailWithAClearMessage) {
  const TByteBuffer good = GoodFile();
  const TLayout l = Layout(good);
  // Directory entries are 128 bytes each, so four fit in a 512-byte sector; this offset is right
  // only for ids 0 to 3 of the first directory sector.
  auto dirEntry = [&](std::uint32_t id) { return l.Dir + id * 128; };
  // The entry offsets used below are 64 (name length), 66 (type), 68 and 72 (left and right
  // sibling), 76 (child), 116 (start sector) and 120 (size). The FAT values are 0xFFFFFFFE for end
  // of chain and 0xFFFFFFFF for a free sector. Renaming "B" to "a" collides with "A" because names
  // compare without case. Entry 3 is the spare slot after root, A and B.
  const std::vector<TDamage> cases = {
      {"header_cut_short", [](TByteBuffer& b, const TLayout&) { b.resize(100); }, "file too short for a header"},
      {"bad_signature", [](TByteBuffer& b, const TLayout&) { b[0] = 0; }, "bad signature"},
      {"bad_sector_shift", [](TByteBuffer& b, const TLayout&) { SetU16(b, 30, 10); }, "unsupported version 3"},
      {"fat_count_absurd", [](TByteBuffer& b, const TLayout&) { SetU32(b, 44, 0x7FFFFFFF); },
       "FAT sectors but the file has only"},
      {"fat_sector_out_of_range", [](TByteBuffer& b, const TLayout&) { SetU32(b, 76, 5000); },
       "FAT sector number 5000 out of range"},
      {"file_cut_inside_stream", [](TByteBuffer& b, const TLayout& x) { b.resize((x.AStart + 9) * 512); },
       "stream \"A\": sector number"},
      {"file_cut_mid_sector", [](TByteBuffer& b, const TLayout&) { b.resize(b.size() - 300); },
       "stream \"A\" continues beyond the end of the file"},
      {"fat_chain_loop", [](TByteBuffer& b, const TLayout& x) { SetU32(b, x.Fat0 + 4 * (x.AStart + 1), x.AStart); },
       "stream \"A\": FAT chain loop at sector"},
      {"chain_shorter_than_size",
       [](TByteBuffer& b, const TLayout& x) { SetU32(b, x.Fat0 + 4 * x.AStart, 0xFFFFFFFE); },
       "sector chain ends after 1 of 10 sectors"},
      {"chain_into_free_sector",
       [](TByteBuffer& b, const TLayout& x) { SetU32(b, x.Fat0 + 4 * x.AStart, 0xFFFFFFFF); },
       "sector number FREESECT out of range"},
      {"stream_start_out_of_range",
       [&](TByteBuffer& b, const TLayout& x) { SetU32(b, dirEntry(x.AId) + 116, 0x00FFFFFF); },
       "sector number 16777215 out of range"},
      {"stream_size_absurd",
       [&](TByteBuffer& b, const TLayout& x) { SetU32(b, dirEntry(x.AId) + 120, 0xFFFFFF00); },
       "exceeds the file size"},
      {"sibling_points_to_itself",
       [&](TByteBuffer& b, const TLayout& x) { SetU32(b, dirEntry(x.AId) + 68, x.AId); }, "directory cycle at entry"},
      {"sibling_points_to_root", [&](TByteBuffer& b, const TLayout& x) { SetU32(b, dirEntry(x.AId) + 72, 0); },
       "directory cycle at entry 0"},
      {"child_out_of_range", [&](TByteBuffer& b, const TLayout&) { SetU32(b, dirEntry(0) + 76, 9999); },
       "directory entry 9999 out of range"},
      {"unused_entry_linked", [&](TByteBuffer& b, const TLayout&) { SetU32(b, dirEntry(0) + 76, 3); },
       "directory entry 3 of type 0 is linked into the tree"},
      {"directory_chain_loop",
       [](TByteBuffer& b, const TLayout& x) { SetU32(b, x.Fat0 + 4 * x.DirSector, x.DirSector); },
       "directory: FAT chain loop"},
      {"root_not_first", [&](TByteBuffer& b, const TLayout&) { b[dirEntry(0) + 66] = 1; },
       "directory entry 0 is not the root entry"},
      {"mini_chain_loop", [](TByteBuffer& b, const TLayout& x) { SetU32(b, x.MiniFat + 4 * x.BStart, x.BStart); },
       "stream \"B\": mini FAT chain loop"},
      {"mini_stream_size_absurd", [&](TByteBuffer& b, const TLayout&) { SetU32(b, dirEntry(0) + 120, 0xFFFFFFF0); },
       "mini stream size 4294967280 exceeds the file size"},
      {"duplicate_names", [&](TByteBuffer& b, const TLayout& x) { b[dirEntry(x.BId)] = 'a'; },
       "storage \"Root Entry\" holds two elements named \"a\""},
      {"name_length_absurd", [&](TByteBuffer& b, const TLayout& x) { SetU16(b, dirEntry(x.AId) + 64, 200); },
       "has a name length of 200 bytes"},
  };
  // Each case must throw ECompoundFileError with the common prefix and its own detail. Any other
  // exception type escapes the loop and errors the whole test.
  for (const TDamage& c : cases) {
    SCOPED_TRACE(c.Name);
    TByteBuffer bytes = good;
    c.Apply(bytes, l);
    try {
      qv::TCompoundFile f;
      f.LoadFromBytes(bytes);
      ADD_FAILURE() << "no error";
    } catch (const qv::ECompoundFileError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.rfind("Invalid compound file", 0), 0u) << msg;
      EXPECT_NE(msg.find(c.Expected), std::string::npos) << msg;
    }
  }
}

// 7,600,000 bytes is about 14,844 sectors, which need about 116 FAT sectors of 128 entries each.
// That is more than the 109 slots in the header, so the rest spill into a DIFAT sector.
TEST(CompoundFileReader, DamagedDifatFailsClearly) {
  qv::TCompoundFile f;
  f.Root().CreateStream("Workbook").Data.assign(7600000, 7);
  const TByteBuffer good = f.SaveToBytes();
  const std::uint32_t difat = GetU32(good, 68);
  const std::uint32_t fatCount = GetU32(good, 44);
  ASSERT_GT(fatCount, 109u);
  const std::size_t base = (difat + 1) * 512;
  // Ask for more FAT sectors than the DIFAT lists, with valid fillers in its slots.
  TByteBuffer ends = good;
  // With 200 extra FAT sectors claimed, the DIFAT must run out. Slots from fatCount - 109 up to
  // 126 get sector 0 as a valid filler, and slot 127 is the link to the next DIFAT sector.
  // Together that gives 109 + 127 = 236 entries before the chain ends.
  SetU32(ends, 44, fatCount + 200);
  for (std::uint32_t i = fatCount - 109; i < 127; ++i) SetU32(ends, base + 4 * i, 0);
  TByteBuffer loops = ends;
  // The next-DIFAT link points back at the same sector.
  SetU32(loops, base + 4 * 127, difat);
  for (const auto& [bytes, expected] : {std::pair{ends, "DIFAT ends after 236 of"},
                                        std::pair{loops, "DIFAT chain loop at sector"}}) {
    SCOPED_TRACE(expected);
    try {
      qv::TCompoundFileReader r(bytes);
      ADD_FAILURE() << "no error";
    } catch (const qv::ECompoundFileError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

// Random byte damage anywhere in the file: reading either succeeds or raises
// our exception; the sanitizer build turns any overrun into a failure.
TEST(CompoundFileReader, RandomDamageNeverCrashes) {
  const TByteBuffer good = GoodFile();
  // A fixed seed makes every run damage the same bytes, so a failure can be reproduced.
  std::mt19937 rng(12345);
  int failures = 0;
  for (int round = 0; round < 1500; ++round) {
    TByteBuffer bytes = good;
    const int hits = 1 + static_cast<int>(rng() % 4);
    for (int h = 0; h < hits; ++h) {
      // Aim at the interesting parts (header, FAT, directory) most of the time.
      const std::size_t span = rng() % 4 == 0 ? bytes.size() : 512 * 3;
      bytes[rng() % span] = static_cast<std::uint8_t>(rng());
    }
    // Every 50th round, 30 of the 1500, also truncates the file to a random shorter length.
    if (round % 50 == 0) bytes.resize(rng() % bytes.size());
    try {
      qv::TCompoundFile f;
      f.LoadFromBytes(bytes);
    } catch (const qv::Exception&) {
      ++failures;
    }
  }
  // At least one round must be rejected, which shows that the damage is being detected at all.
  EXPECT_GT(failures, 0);
}

// Version 4 files (4096-byte sectors) are read too: a hand-built one with a
// 5000-byte stream in two sectors.
TEST(CompoundFileReader, ReadsVersion4Files) {
  const std::size_t ss = 4096;
  // The file has five 4096-byte sectors: the header, then sector 0 (FAT), sector 1 (directory),
  // and sectors 2 and 3 (the stream).
  TByteBuffer b(ss * 5, 0);
  const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(sig, sig + 8, b.begin());
  // The header fields are the minor version, major version 4, the byte-order mark, a sector shift
  // of 12 (4096 bytes) and a mini sector shift of 6 (64 bytes).
  SetU16(b, 24, 0x3E);
  SetU16(b, 26, 4);
  SetU16(b, 28, 0xFFFE);
  SetU16(b, 30, 12);
  SetU16(b, 32, 6);
  SetU32(b, 40, 1);  // directory sectors
  SetU32(b, 44, 1);  // FAT sectors
  SetU32(b, 48, 1);  // first directory sector
  // The mini-stream cutoff is 4096, so a 5000-byte stream goes into regular sectors. There is no
  // mini FAT and no DIFAT.
  SetU32(b, 56, 4096);
  SetU32(b, 60, 0xFFFFFFFE);
  SetU32(b, 68, 0xFFFFFFFE);
  SetU32(b, 76, 0);
  for (int i = 1; i < 109; ++i) SetU32(b, 76 + 4 * i, 0xFFFFFFFF);
  const std::size_t fat = ss;
  for (std::size_t i = 0; i < ss / 4; ++i) SetU32(b, fat + 4 * i, 0xFFFFFFFF);
  // FAT sector 0 marks itself as a FAT sector (0xFFFFFFFD). Sector 1 ends the directory chain, and
  // the stream runs from sector 2 to 3 and then ends, holding 4096 + 904 bytes.
  SetU32(b, fat + 0, 0xFFFFFFFD);
  SetU32(b, fat + 4, 0xFFFFFFFE);
  SetU32(b, fat + 8, 3);
  SetU32(b, fat + 12, 0xFFFFFFFE);
  auto entry = [&](std::size_t id, const std::u16string& name, std::uint8_t type, std::uint32_t child,
                   std::uint32_t start, std::uint32_t size) {
    // The directory starts at 2 * ss, which is sector 1, because sector n sits at (n + 1) * ss.
    const std::size_t o = 2 * ss + id * 128;
    for (std::size_t i = 0; i < name.size(); ++i) SetU16(b, o + 2 * i, name[i]);
    // The name length counts the terminating null, so "Big" is stored as 8 bytes.
    SetU16(b, o + 64, static_cast<std::uint16_t>((name.size() + 1) * 2));
    b[o + 66] = type;
    // Every entry is black and has no siblings.
    b[o + 67] = 1;
    SetU32(b, o + 68, 0xFFFFFFFF);
    SetU32(b, o + 72, 0xFFFFFFFF);
    SetU32(b, o + 76, child);
    SetU32(b, o + 116, start);
    SetU32(b, o + 120, size);
  };
  // The root (type 5) has entry 1 as its child and no mini stream. "Big" is a stream (type 2)
  // starting at sector 2.
  entry(0, u"Root Entry", 5, 1, 0xFFFFFFFE, 0);
  entry(1, u"Big", 2, 0xFFFFFFFF, 2, 5000);
  // Writing at 3 * ss places the data in sector 2. The pattern uses i % 251, so it does not repeat
  // every 256 bytes and a misplaced sector would show up.
  for (std::size_t i = 0; i < 5000; ++i) b[3 * ss + i] = static_cast<std::uint8_t>(i % 251);
  qv::TCompoundFileReader r(b);
  EXPECT_EQ(r.MajorVersion(), 4);
  EXPECT_EQ(r.SectorSize(), 4096u);
  // The lookup "big" finds "Big" because names compare without case.
  const TByteBuffer data = r.ReadStream(r.FindChild(0, "big"));
  ASSERT_EQ(data.size(), 5000u);
  for (std::size_t i = 0; i < 5000; ++i) ASSERT_EQ(data[i], i % 251) << i;
}

// Storages nested absurdly deep are refused rather than risking the stack.
TEST(CompoundFileReader, DeepNestingIsRefused) {
  // A depth of 200 must load and 300 must be refused; the message names 256 as the limit.
  for (const auto& [depth, ok] : {std::pair{200, true}, std::pair{300, false}}) {
    SCOPED_TRACE(depth);
    qv::TCompoundFile f;
    qv::TCompoundStorage* s = &f.Root();
    for (int i = 0; i < depth; ++i) s = &s->CreateStorage("S" + std::to_string(i));
    s->CreateStream("Leaf").Data = {1, 2, 3};
    const TByteBuffer bytes = f.SaveToBytes();
    qv::TCompoundFile back;
    if (ok) {
      back.LoadFromBytes(bytes);
      // CountElements counts the whole tree below the root: 200 storages plus the leaf stream
      // gives 201.
      EXPECT_EQ(back.Root().CountElements(), static_cast<std::size_t>(depth) + 1);
    } else {
      try {
        back.LoadFromBytes(bytes);
        ADD_FAILURE() << "no error";
      } catch (const qv::ECompoundFileError& e) {
        EXPECT_NE(std::string(e.what()).find("storages nested deeper than 256 levels"), std::string::npos);
      }
    }
  }
}
