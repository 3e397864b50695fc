// quorvane-dbfdump on a small Visual FoxPro table with a memo file: the
// exact JSON Lines it prints, its options and its failure exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "DBFTestUtil.h"
#include "platform/CodePage.h"

using namespace qvtest;

namespace {

// The tool binary is expected under the build folder; SetUp skips every test when it is absent.
const std::string kTool = std::string(QUORVANE_BINARY_DIR) + "/tools/quorvane-dbfdump";

struct RunResult {
  int Exit = -1;
  std::string Out;
};

// The tool's stderr is merged into Out, so error messages are searched in the same text. Exit
// stays -1 when popen fails or when the process did not exit normally.
RunResult RunTool(const std::string& args) {
  RunResult r;
  FILE* p = ::popen((kTool + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  const int status = ::pclose(p);
  r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Writes the low n bytes of v, least significant first. A negative value cast to uint64 gives its
// two's-complement bytes, so LE(-5, 8) is an 8-byte -5.
std::string LE(std::uint64_t v, int n) {
  std::string s(static_cast<std::size_t>(n), '\0');
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

class DumpTool : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat st {};
    if (::stat(kTool.c_str(), &st) != 0) GTEST_SKIP() << "quorvane-dbfdump not built";
    // The header takes the 263 extra bytes that Visual FoxPro headers carry after the field
    // descriptors. The duplicate field NAME is kept and printed twice.
    DbfBuilder b;
    b.Version = 0x30;
    b.TableFlags = 0x02;
    b.LangDrv = 0x03;
    b.ExtraHeaderBytes = 263;
    b.Fields = {{"NAME", 'C', 5},  {"N", 'N', 6, 2, 0x02}, {"D", 'D', 8},         {"T", 'T', 8},
                {"L", 'L', 1},     {"Y", 'Y', 8, 4},       {"MEMO", 'M', 4},      {"PIC", 'G', 4},
                {"NAME", 'C', 2},  {"_NullFlags", '0', 1, 0, 0x05}};
    // The value 43200123 ms is 12 h (43200000 ms) plus 123 ms; the output shows it as 12:00:00.
    const std::string t = LE(2458850, 4) + LE(43200123, 4);  // 2020-01-01 12:00:00.123 -> rounded
    // Each record starts with a flag, ' ' for live and '*' for deleted. NAME takes 5 bytes ("abc
    // ") and N takes 6 (" 12.50"). Y is an 8-byte integer scaled by 10^4, so 123456 prints as
    // 12.3456 and -5 as -0.0005. MEMO and PIC hold the 4-byte block numbers 8 and 9, or 0 for
    // none.
    b.Records = {" abc   12.50" + std::string("20200101") + t + "T" + LE(123456, 8) + LE(8, 4) + LE(9, 4) + "xy" + std::string(1, '\0'),
                 "*gone   1.00" + std::string("20200102") + t + "F" + LE(0, 8) + LE(0, 4) + LE(0, 4) + "zz" + std::string(1, '\0'),
                 " \"q\"        " + std::string("        ") + LE(0, 8) + " " + LE(static_cast<std::uint64_t>(-5), 8) +
                     LE(0, 4) + LE(0, 4) + "  " + "\x01"};
    WriteAll(Folder.File("t.dbf"), b.Build());
    // The memo header is big-endian: bytes 0–3 give the next free block (10), and bytes 6–7 give
    // the block size (64). Block 8 therefore starts at 8 × 64 = 512, right after the header.
    std::string fpt(512, '\0');
    fpt[3] = 10;
    fpt[7] = 64;
    // The block header gives type 1 and length 10, which matches "line1\r\nend" (5 + 2 + 3 bytes).
    // Padding to 64 bytes puts block 9 at offset 576.
    std::string memo = std::string("\0\0\0\1\0\0\0\x0A", 8) + "line1\r\nend";
    memo.resize(64, '\0');
    // Block 9 has type 0 and length 3; its bytes 01 02 FF print as base64 "AQL/".
    fpt += memo + std::string("\0\0\0\0\0\0\0\3\x01\x02\xFF", 11);
    WriteAll(Folder.File("t.fpt"), fpt);
  }
  TempFolder Folder;
};

TEST_F(DumpTool, PrintsHeaderAndLiveRecords) {
  const RunResult r = RunTool(Folder.File("t.dbf"));
  EXPECT_EQ(r.Exit, 0);
  // Only live records are printed, so the '*' record is absent. In the third row, the blank D, the
  // zero T and the zero memo pointers print as null, and the blank L prints as false.
  EXPECT_EQ(r.Out,
            "{\"dialect\": \"dfVisualFoxPro\", \"version\": \"0x30\", \"langdrv\": \"0x03\", \"codepage\": 1252, "
            "\"records\": 3, \"fields\": [{\"name\": \"NAME\", \"type\": \"C\", \"length\": 5, \"decimals\": 0, "
            "\"flags\": 0}, {\"name\": \"N\", \"type\": \"N\", \"length\": 6, \"decimals\": 2, \"flags\": 2}, "
            "{\"name\": \"D\", \"type\": \"D\", \"length\": 8, \"decimals\": 0, \"flags\": 0}, {\"name\": \"T\", "
            "\"type\": \"T\", \"length\": 8, \"decimals\": 0, \"flags\": 0}, {\"name\": \"L\", \"type\": \"L\", "
            "\"length\": 1, \"decimals\": 0, \"flags\": 0}, {\"name\": \"Y\", \"type\": \"Y\", \"length\": 8, "
            "\"decimals\": 4, \"flags\": 0}, {\"name\": \"MEMO\", \"type\": \"M\", \"length\": 4, \"decimals\": 0, "
            "\"flags\": 0}, {\"name\": \"PIC\", \"type\": \"G\", \"length\": 4, \"decimals\": 0, \"flags\": 0}, "
            "{\"name\": \"NAME\", \"type\": \"C\", \"length\": 2, \"decimals\": 0, \"flags\": 0}, {\"name\": "
            "\"_NullFlags\", \"type\": \"0\", \"length\": 1, \"decimals\": 0, \"flags\": 5}]}\n"
            "[\"abc\", 12.5, \"2020-01-01\", \"2020-01-01T12:00:00\", true, 12.3456, \"line1\\r\\nend\", "
            "{\"base64\": \"AQL/\"}, \"xy\", {\"base64\": \"AA==\"}]\n"
            "[\"\\\"q\\\"\", null, null, null, false, -0.0005, null, null, \"\", "
            "{\"base64\": \"AQ==\"}]\n");
}

TEST_F(DumpTool, DeletedLimitAndStrict) {
  RunResult r = RunTool("--deleted --limit 2 " + Folder.File("t.dbf"));
  EXPECT_EQ(r.Exit, 0);
  const std::size_t first = r.Out.find('\n');
  EXPECT_EQ(r.Out.substr(first + 1, 4), "[\"ab");
  EXPECT_NE(r.Out.find("\n\"*\"\n[\"gone\""), std::string::npos) << r.Out;
  // --limit 2 counts records. The deleted record is preceded by a "*" line, giving four lines: the
  // header, a row, "*" and a row.
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 4);
  // The logon's options accept the T field, which Clipper cannot decode; --strict refuses it at once.
  r = RunTool("--format dfClipper " + Folder.File("t.dbf"));
  // Without --strict, forcing dfClipper still fails, but at the T field's value and with a
  // different message.
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Out.find("Unknown type T"), std::string::npos) << r.Out;
  r = RunTool("--strict --format dfClipper " + Folder.File("t.dbf"));
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Out.find("Type \"T\" of the field \"T\" is not allowed for a table of type dfClipper"), std::string::npos)
      << r.Out;
}

TEST_F(DumpTool, CodePageOption) {
  // --limit 0 prints only the header line, which shows the overriding code page.
  RunResult r = RunTool("--codepage 866 --limit 0 " + Folder.File("t.dbf"));
  EXPECT_EQ(r.Exit, 0);
  EXPECT_NE(r.Out.find("\"codepage\": 866,"), std::string::npos) << r.Out;
  r = RunTool("--codepage 12345 " + Folder.File("t.dbf"));
  EXPECT_NE(r.Exit, 0);
  // UTF-8 text in a table whose header names no code page; the field is one
  // byte short of the emoji, which is left out whole.
  DbfBuilder b;
  b.Fields = {{"NAME", 'C', 16}};
  // "Привет 🙂" is 6 × 2 + 1 + 4 = 17 UTF-8 bytes, one more than the field holds. The expected
  // "Привет" also lacks the trailing space.
  b.Records = {b.Record({"Привет 🙂"})};
  WriteAll(Folder.File("u.dbf"), b.Build());
  r = RunTool("--codepage 65001 " + Folder.File("u.dbf"));
  EXPECT_EQ(r.Exit, 0) << r.Out;
  EXPECT_NE(r.Out.find("\"codepage\": 65001,"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\n[\"Привет\"]\n"), std::string::npos) << r.Out;
}

// Memo text is decoded with the table's code page, as the SQL path does.
TEST_F(DumpTool, MemoTextFollowsTheTableCodePage) {
  const struct {
    std::uint8_t LangDrv;
    int CodePage;
  } cases[] = {{0x65, 866}, {0xC9, 1251}, {0x26, 866}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CodePage);
    DbfBuilder b;
    b.Version = 0x83;
    b.LangDrv = c.LangDrv;
    b.Fields = {{"NAME", 'C', 6}, {"NOTE", 'M', 10}};
    // The memo field holds block number 1 as right-aligned ASCII digits.
    b.Records = {b.Record({qv::Utf8ToCodePage("Дом", c.CodePage), "         1"})};
    WriteAll(Folder.File("m.dbf"), b.Build());
    std::string dbt(512, '\0');
    // In this dBase III layout, the memo text starts at block 1 (offset 512) and ends at the two
    // 0x1A bytes; the file is padded to two 512-byte blocks.
    dbt[0] = 2;  // next free block
    dbt += qv::Utf8ToCodePage("Привет, мир", c.CodePage) + "\x1A\x1A";
    dbt.resize(1024, '\0');
    WriteAll(Folder.File("m.dbt"), dbt);
    const RunResult r = RunTool(Folder.File("m.dbf"));
    EXPECT_EQ(r.Exit, 0) << r.Out;
    // The C field and the memo must both decode with the code page of the language byte.
    EXPECT_NE(r.Out.find("\n[\"Дом\", \"Привет, мир\"]\n"), std::string::npos) << r.Out;
  }
}

TEST_F(DumpTool, UnreadableFileExitsWithOne) {
  RunResult r = RunTool(Folder.File("missing.dbf"));
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Out.find("missing.dbf"), std::string::npos);
  // A file of two bytes is shorter than any header, and the message reports that size.
  WriteAll(Folder.File("short.dbf"), "\x03\x01");
  r = RunTool(Folder.File("short.dbf"));
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Out.find("Invalid header size (2)"), std::string::npos) << r.Out;
}

}  // namespace
