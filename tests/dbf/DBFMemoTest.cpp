// Memo files of every dialect, written byte by byte into a temporary folder
// and read through a table with one memo field.
#include <gtest/gtest.h>

#include "DBFTestUtil.h"
#include "dbf/DBFDialects.h"
#include "dbf/DBFMemoFile.h"
#include "platform/CodePage.h"

using namespace qv;
using namespace qvtest;

namespace {

// Right-aligns a block number in ten characters with leading blanks, the decimal memo pointer of a
// 10-byte M field; 1 becomes nine blanks and "1". A uint32 has at most ten digits, so the blank
// count never goes negative.
std::string Digits(std::uint32_t block) {
  std::string s = std::to_string(block);
  return std::string(10 - s.size(), ' ') + s;
}

// A table with one memo field per record pointer; returns its path.
std::string WriteTable(const TempFolder& folder, std::uint8_t version, const FieldSpec& memoField,
                       const std::vector<std::string>& pointers, std::uint8_t tableFlags = 0,
                       std::uint8_t langDrv = 0, const std::string& name = "t.dbf") {
  DbfBuilder b;
  b.Version = version;
  b.TableFlags = tableFlags;
  b.LangDrv = langDrv;
  // Versions whose high nibble is 3, such as 0x30, get 263 extra header bytes from the builder;
  // all other versions get none.
  if ((version & 0xF0) == 0x30) b.ExtraHeaderBytes = 263;
  b.Fields = {memoField};
  // Each record is the pointer behind a blank deletion flag, so every pointer must already have
  // the memo field's width.
  for (const auto& p : pointers) b.Records.push_back(" " + p);
  const std::string path = folder.File(name);
  WriteAll(path, b.Build());
  return path;
}

// Reads field 0 of each record that ReadRecord accepts. ValueText turns a thrown memo error into
// an "error:" string, so one bad memo does not stop the loop and the result keeps one entry per
// readable record. LogonOptions ignores data and metadata errors.
std::vector<std::string> ReadAll(const std::string& path, TDBFFormat format = dfAuto,
                                 TDBFOptions options = LogonOptions()) {
  auto table = OpenDBFTable(path, options, format);
  std::vector<std::string> out;
  for (table->First(); !table->Eof(); table->Next()) {
    if (!table->ReadRecord()) continue;
    out.push_back(ValueText(*table, 0));
  }
  return out;
}

// Pads the content with zero bytes up to size; content longer than size is cut to it.
std::string Block(const std::string& content, std::size_t size) {
  std::string s = content;
  s.resize(size, '\0');
  return s;
}

TEST(DBFMemo, DBaseIIIBlocksEndAtTheFirst1A) {
  TempFolder folder;
  const std::string memo512(512, 'a');
  std::string dbt = Block(LE32(5), 512);                // header; next free block 5
  dbt += memo512 + Block("\x1A", 512);                  // block 1: exactly 512 bytes, 0x1A in block 2
  dbt += Block("\x1A" "ignored", 512);                  // block 3: empty memo
  dbt += "short tail\x1A";                              // block 4: last block not padded
  WriteAll(folder.File("T.DBT"), dbt);                 // other case than the table: found anyway
  // The fourth record's pointer is all blanks and reads as "null" rather than as block 0.
  const std::string path = WriteTable(folder, 0x83, {"M", 'M', 10}, {Digits(1), Digits(3), Digits(4), "          "});
  EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"blob:" + memo512, "blob:", "blob:short tail", "null"}));
}

TEST(DBFMemo, DBaseIIIBlockCutShortWithoutEndMark) {
  TempFolder folder;
  // The header says the next free block is 2, but block 1 holds only the 11 bytes of "no end mark"
  // and no 0x1A, so the read of a full 512-byte block comes back short: 11 bytes instead of 512.
  WriteAll(folder.File("t.dbt"), Block(LE32(2), 512) + "no end mark");
  const std::string path = WriteTable(folder, 0x83, {"M", 'M', 10}, {Digits(1)});
  EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"error:Error when reading BLOB data: 11 bytes instead of 512"}));
}

// Builds a dBASE IV memo header: next free block 1 at offset 0, the byte "T" at offset 8, bytes 16
// to 19 set to 0, 0, 2, 1, and the block size as LE16 at offset 20, all padded to one whole block,
// so the tests place memo block n at n times blockSize.
std::string IVHeader(unsigned blockSize) {
  std::string h = Block(LE32(1), 22);
  h.replace(8, 1, "T");
  h[16] = 0;
  h[17] = 0;
  h[18] = 2;
  h[19] = 1;
  PutLE16(h, 20, blockSize);
  return Block(h, blockSize);
}

// Builds a block head of four signature bytes and an LE32 length that counts the 8 head bytes too,
// so 100 bytes of text take the length 108.
std::string IVMemo(const std::string& data, std::uint32_t length,
                   const std::string& sign = std::string("\xFF\xFF\x08\x00", 4)) {
  return sign + LE32(length) + data;
}

TEST(DBFMemo, DBaseIVBlockHeads) {
  TempFolder folder;
  const std::string text(100, 'x');
  std::string dbt = IVHeader(64);
  dbt += Block(IVMemo(text, 108), 128);            // blocks 1-2: 100 bytes across a block boundary
  dbt += Block(IVMemo("", 8), 64);                 // block 3: empty memo
  dbt += Block(IVMemo("", 7), 64);                 // block 4: length below 8
  dbt += Block(IVMemo("abc", 11, "ABCD"), 64);     // block 5: wrong signature
  WriteAll(folder.File("t.dbt"), dbt);
  const std::string path =
      WriteTable(folder, 0x8B, {"M", 'M', 10}, {Digits(1), Digits(3), Digits(4), Digits(5)});
  // Length 7 is below the head's own 8 bytes and is refused. The signature "ABCD", read as a
  // little-endian 32-bit value, prints as 44434241.
  EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"blob:" + text, "blob:", "error:Wrong DBT BlockHeader Size 00000007",
                                                     "error:Wrong DBT BlockHeader Sign 44434241"}));
}

// Builds a 512-byte FoxPro memo header with the next free block big-endian at offset 0 and the
// block size big-endian in bytes 6 and 7. With 64-byte blocks the header fills blocks 0 to 7, so
// the first memo sits in block 8.
std::string FptHeader(unsigned blockSize, std::uint32_t next) {
  std::string h(512, '\0');
  PutBE32(h, 0, next);
  h[6] = static_cast<char>(blockSize >> 8);
  h[7] = static_cast<char>(blockSize & 0xFF);
  return h;
}

// Builds a FoxPro block head of a big-endian type and a big-endian length, where the length counts
// the data alone and not the 8 head bytes.
std::string FptMemo(std::uint32_t type, const std::string& data) { return BE32(type) + BE32(static_cast<std::uint32_t>(data.size())) + data; }

TEST(DBFMemo, FoxProMemosSpanBlocksWhateverTheirType) {
  TempFolder folder;
  const std::string text(150, 't');
  std::string fpt = FptHeader(64, 12);
  // 150 bytes plus the 8-byte head make 158, padded to 192, which is three 64-byte blocks, so the
  // next memo starts at block 11.
  fpt += Block(FptMemo(1, text), 192);  // blocks 8-10
  fpt += FptMemo(0, text);              // block 11, a "picture": same bytes
  WriteAll(folder.File("t.fpt"), fpt);
  // The pointer is a 4-byte binary LE32. Pointer 0 reads as null, and block 40 starts at byte
  // 2560, past the end of the 862-byte file, so not even the 8-byte head can be read.
  const std::string path = WriteTable(folder, 0x30, {"M", 'M', 4}, {LE32(8), LE32(11), LE32(0), LE32(40)}, 0x02);
  EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"blob:" + text, "blob:" + text, "null",
                                                     "error:DBT read error, 0 bytes instead of 8"}));
}

TEST(DBFMemo, MemoLengthRunningPastTheEndFails) {
  TempFolder folder;
  // Block 8 claims 1000 bytes, but only the 13 bytes of "only a little" follow. The reader gets
  // the 8-byte head, then asks for the data in 64-byte pieces, and the first piece finds just 13.
  std::string fpt = FptHeader(64, 9) + BE32(1) + BE32(1000) + "only a little";
  WriteAll(folder.File("t.fpt"), fpt);
  const std::string path = WriteTable(folder, 0xF5, {"M", 'M', 10}, {Digits(8)});
  EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"error:DBT read error, 13 bytes instead of 64"}));
}

TEST(DBFMemo, ClipperHeads) {
  TempFolder folder;
  // Clipper heads are FF FF 00 00 followed by an LE32 length that includes the 8 head bytes, so 13
  // leaves the 5 bytes of "hello".
  std::string dbt = Block(LE32(3), 512);
  dbt += Block(std::string("\xFF\xFF\0\0", 4) + LE32(8 + 5) + "hello", 512);
  dbt += Block("no mark", 512);
  WriteAll(folder.File("t.dbt"), dbt);
  const std::string path = WriteTable(folder, 0x83, {"M", 'M', 10}, {Digits(1), Digits(2)});
  // ReadAll is given dfClipper explicitly, since version byte 0x83 is also what the dBASE III
  // tables above carry. Block 2 has no head and fails as an invalid format.
  EXPECT_EQ(ReadAll(path, dfClipper), (std::vector<std::string>{"blob:hello", "error:Invalid DBT format"}));
}

// HiPer-Six ".SMT": 16-byte header (next free block, block size, "SIxMemo"),
// raw memo bytes; the record holds mark 1, the length and the block number.
TEST(DBFMemo, HiPerSixLengthComesFromTheRecord) {
  TempFolder folder;
  std::string smt = LE32(10) + LE16(64) + LE16(0) + std::string("SIxMemo\0", 8);
  // The header is padded to 512 bytes, so with 64-byte blocks the memo data starts at block 8.
  smt.resize(512, '\0');
  std::string memo;
  for (int i = 0; i < 130; ++i) memo += static_cast<char>('a' + i % 26);
  smt += memo;  // block 8 onwards, 130 bytes: more than asked for
  WriteAll(folder.File("t.smt"), smt);
  // Builds a 10-byte pointer: LE16 mark, LE32 length, LE32 block.
  const auto pointer = [](unsigned mark, std::uint32_t length, std::uint32_t block) {
    return LE16(mark) + LE32(length) + LE32(block);
  };
  // Mark 0 reads as null, and length 0 at block 0 as unassigned. A length of 200 from block 8
  // needs four 64-byte pieces, but only 130 bytes remain, so the third piece gets 2 and fails.
  const std::string path = WriteTable(folder, 0xE5, {"M", 'M', 10},
                                      {pointer(1, 100, 8), pointer(0, 100, 8), pointer(1, 0, 0), pointer(1, 200, 8)});
  EXPECT_EQ(ReadAll(path), (std::vector<std::string>{"blob:" + memo.substr(0, 100), "null", "unassigned",
                                                     "error:DBT read error, 2 bytes instead of 64"}));
}

TEST(DBFMemo, HiPerSixMemoFieldMustBeTenBytes) {
  TempFolder folder;
  std::string smt = LE32(10) + LE16(64) + LE16(0) + std::string("SIxMemo\0", 8);
  WriteAll(folder.File("t.smt"), smt);
  // Mark, length and block need 2 + 4 + 4 = 10 bytes, so the 8-byte field itself is reported.
  // rfind at position 0 checks only that the message starts with the text.
  const std::string path = WriteTable(folder, 0xE5, {"M", 'M', 8}, {LE16(1) + LE32(3) + LE16(0)});
  ASSERT_EQ(ReadAll(path).size(), 1u);
  EXPECT_EQ(ReadAll(path)[0].rfind("error:Field \"M\" of type \"M\" has a wrong size 8 (", 0), 0u);
}

TEST(DBFMemo, MissingMemoFileCannotBeOpened) {
  TempFolder folder;
  // With no memo file, opening the table fails at once rather than per record, and the message
  // names the memo path with the upper-case extension t.DBT.
  const std::string path = WriteTable(folder, 0x83, {"M", 'M', 10}, {Digits(1)});
  try {
    OpenDBFTable(path, LogonOptions());
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("t.DBT"), std::string::npos) << e.Message();
  }
}

TEST(DBFMemo, ShortMemoHeaderFailsNamingTheFile) {
  TempFolder folder;
  // 100 bytes are shorter than the 512-byte FoxPro memo header, so opening fails, and the message
  // holds the memo path with the extension in upper case.
  WriteAll(folder.File("t.fpt"), std::string(100, '\0'));
  const std::string path = WriteTable(folder, 0xF5, {"M", 'M', 10}, {Digits(1)});
  try {
    OpenDBFTable(path, LogonOptions());
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error opening memo file\r\n" + folder.File("t.FPT"));
  }
}

// Table code page 866 with a system ANSI code page of 1252: C fields keep the
// Cyrillic letters, memo text is converted to 1252 and loses them; binary
// memos pass unchanged.
// Memo text is decoded with the table's code page like the record's text,
// never narrowed through the system ANSI code page (which turned Cyrillic into "?").
TEST(DBFMemo, MemoTextIsDecodedWithTheTableCodePage) {
  TempFolder folder;
  const std::string cyrillic = Utf8ToCodePage("Привет", 866);
  std::string fpt = FptHeader(64, 10) + FptMemo(1, cyrillic + " ok");
  // Pads to 512 + 64 bytes so that the second memo lands in block 9, right after the first one in
  // block 8.
  fpt.resize(512 + 64, '\0');
  fpt += FptMemo(1, cyrillic);
  WriteAll(folder.File("t.fpt"), fpt);
  DbfBuilder b;
  b.Version = 0x30;
  b.TableFlags = 0x02;
  b.LangDrv = 0x65;  // 866
  b.ExtraHeaderBytes = 263;
  b.Fields = {{"C", 'C', 6}, {"M", 'M', 4}, {"G", 'G', 4}};
  // The one record holds a blank deletion flag, the 6 Cyrillic bytes of C, then LE32 block 8 for M
  // and LE32 block 9 for G.
  b.Records = {" " + cyrillic + LE32(8) + LE32(9)};
  WriteAll(folder.File("t.dbf"), b.Build());
  // The system ANSI code page becomes 1252, which has no Cyrillic letters, so any conversion
  // through it would show in the results. It is put back at the end.
  const int savedAnsi = SystemAnsiCodePage();
  SetSystemAnsiCodePage(1252);
  auto table = OpenDBFTable(folder.File("t.dbf"), LogonOptions());
  table->First();
  ASSERT_TRUE(table->ReadRecord());
  EXPECT_EQ(table->TableCodePage(), 866);
  EXPECT_EQ(ValueText(*table, 0), "'Привет'");
  // ValueText shows memo and binary contents as the raw 866 bytes; only GetFieldAsString decodes
  // the memo text to UTF-8.
  EXPECT_EQ(ValueText(*table, 1), "blob:" + cyrillic + " ok");
  EXPECT_EQ(ValueText(*table, 2), "blob:" + cyrillic);
  EXPECT_EQ(table->GetFieldAsString(1), "Привет ok");
  SetSystemAnsiCodePage(savedAnsi);
}

}  // namespace
