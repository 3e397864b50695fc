// Malformed files end in the engine's own message or a clear error naming the
// file: never a crash, a hang or an allocation the file does not justify.
// The files are read from disk; the original bytes must stay untouched.
#include <gtest/gtest.h>

#include "DBFTestUtil.h"
#include "base/Log.h"
#include "dbf/DBFDialects.h"

using namespace qv;
using namespace qvtest;

namespace {

DbfBuilder Simple(int records = 2) {
  DbfBuilder b;
  b.Fields = {{"NAME", 'C', 4}, {"N", 'N', 3}};
  for (int i = 0; i < records; ++i) b.Records.push_back(b.Record({"r" + std::to_string(i), std::to_string(i)}));
  return b;
}

// Opens and scans every record; the first error's message, or "ok" + the live values of field 0.
std::string Scan(const std::string& path, TDBFFormat format = dfAuto, TDBFOptions options = LogonOptions()) {
  try {
    auto table = OpenDBFTable(path, options, format);
    std::string out = "ok";
    for (table->First(); !table->Eof(); table->Next()) {
      if (!table->ReadRecord() || table->RecordDeleted()) continue;
      out += " " + ValueText(*table, 0);
    }
    return out;
  } catch (const Exception& e) {
    return e.Message();
  }
}

struct MalformedCase {
  const char* Name;  // named for the fault
  std::function<std::string()> Bytes;
  TDBFFormat Format;
  std::string Expected;  // "%s" stands for the file name
};

std::string Replace(std::string text, const std::string& file) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, file);
  return text;
}

const MalformedCase kCases[] = {
    {"truncated_header", [] { return Simple().Build().substr(0, 20); }, dfAuto, "Invalid header size (20): %s"},
    {"truncated_header_explicit_format", [] { return Simple().Build().substr(0, 20); }, dfdBaseIII,
     "Invalid header size (20): %s"},
    {"record_length_zero",
     [] {
       DbfBuilder b = Simple();
       b.RecordLengthOverride = 0;
       return b.Build();
     },
     dfAuto, "Invalid record size (0): %s"},
    {"descriptors_past_the_file",
     [] {
       DbfBuilder b = Simple(0);
       b.DataOffsetOverride = 400;  // promises more descriptors than the 97 bytes hold
       b.EofMark = false;
       return b.Build().substr(0, 80);
     },
     dfdBaseIII, "error: readed 16"},
    {"descriptors_past_the_header",
     [] {
       DbfBuilder b = Simple(1);
       b.DataOffsetOverride = 32 + 32 + 1;  // room for one descriptor only
       return b.Build();
     },
     dfAuto, "ok 'r0'"},
    {"fields_longer_than_the_record",
     [] {
       DbfBuilder b = Simple(1);
       b.RecordLengthOverride = 5;  // NAME fits, N reads as blanks
       return b.Build();
     },
     dfAuto, "ok 'r0'"},
    {"unknown_type_letter", [] {
       DbfBuilder b;
       b.Fields = {{"X", 'X', 4}};
       return b.Build();
     },
     dfdBaseIII, "Unknown type X\r\n%s"},
    {"type_letter_not_allowed_strict",
     [] {
       DbfBuilder b;
       b.Fields = {{"X", 'T', 8}};
       return b.Build();
     },
     dfdBaseIII, "Type \"T\" of the field \"X\" is not allowed for a table of type dfdBaseIII (%s)."},
    {"type_byte_zero",
     [] {
       DbfBuilder b;
       b.Fields = {{"X", '\0', 4}};
       return b.Build();
     },
     dfdBaseIII, "Type \"#0\" of the field \"X\" is not allowed for a table of type dfdBaseIII (%s)."},
    {"picture_field", [] {
       DbfBuilder b;
       b.Version = 0x30;
       b.Fields = {{"P", 'P', 4}};
       return b.Build();
     },
     dfAuto, "Type P not implemented yet\r\n%s"},
    {"date_field_too_short",
     [] {
       DbfBuilder b;
       b.Fields = {{"D", 'D', 4}};
       return b.Build();
     },
     dfdBaseIII, "Field \"D\" of type \"D\" has a wrong size 4 (%s)."},
    {"record_count_far_beyond_the_file",
     [] {
       DbfBuilder b = Simple(2);
       b.HeaderRecords = 2000000000;
       b.EofMark = false;
       return b.Build();
     },
     dfAuto, "Read 0 bytes instead of 8"},
    {"record_cut_short",
     [] {
       DbfBuilder b = Simple(2);
       b.EofMark = false;
       std::string s = b.Build();
       return s.substr(0, s.size() - 3);
     },
     dfAuto, "Read 5 bytes instead of 8"},
    {"header_says_more_records",
     [] {
       DbfBuilder b = Simple(2);
       b.HeaderRecords = 5;
       return b.Build();
     },
     dfAuto, "ok 'r0' 'r1'"},
    {"data_offset_beyond_the_file",
     [] {
       DbfBuilder b = Simple(2);
       std::string s = b.Build();
       PutLE16(s, 8, 60000);
       return s;
     },
     dfdBaseIII, "DBFData seek error"},
};

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, EndsInAClearError) {
  TempFolder folder;
  const std::string path = folder.File("bad.dbf");
  const std::string bytes = GetParam().Bytes();
  WriteAll(path, bytes);
  TDBFOptions options = LogonOptions();
  if (std::string(GetParam().Name).find("strict") != std::string::npos) options.IgnoreMetadataErrors = false;
  EXPECT_EQ(Scan(path, GetParam().Format, options), Replace(GetParam().Expected, path));
  EXPECT_EQ(ReadAll(path), bytes) << "a reader must never change the file";
}

INSTANTIATE_TEST_SUITE_P(Files, Malformed, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.Name; });

// The header promised 5 records, the end-of-file mark stands after 2: the
// table ends there in memory, says so in the debug log, and the file keeps
// its header.
TEST(DBFMalformed, HeaderSaysMoreRecordsEndsInMemoryOnly) {
  TempFolder folder;
  const std::string path = folder.File("more.dbf");
  DbfBuilder b = Simple(2);
  b.HeaderRecords = 5;
  const std::string bytes = b.Build();
  WriteAll(path, bytes);
  TMemoryLogAppender log;
  TLog::Global().AddAppender(&log);
  auto table = OpenDBFTable(path, LogonOptions());
  EXPECT_EQ(table->GetRecordCount(), 5);
  table->SetRecNo(2);
  EXPECT_FALSE(table->ReadRecord());
  EXPECT_EQ(table->GetRecordCount(), 2);
  EXPECT_TRUE(table->Eof());
  TLog::Global().RemoveAppender(&log);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("TDBFDBase.ReadRecord end-of-file mark at record 2, header says 5 records: " + path),
            std::string::npos)
      << log.Lines()[0];
  table.reset();
  EXPECT_EQ(ReadAll(path), bytes);
}

// Preparing without detection reads the header itself.
TEST(DBFMalformed, TruncatedHeaderWhilePreparing) {
  TempFolder folder;
  WriteAll(folder.File("short.dbf"), Simple().Build().substr(0, 20));
  TDBFDBase table;
  table.Create(folder.Path, "short.dbf");
  try {
    table.Prepare();
    FAIL() << "prepared";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Error reading file header: " + folder.File("short.dbf") + "\r\nFile size: 20, readed: 20");
  }
}

TEST(DBFMalformed, MissingFileFailsNamingIt) {
  TempFolder folder;
  try {
    TDBFDBase table;
    table.Create(folder.Path, "nothere");
    table.Prepare();
    FAIL() << "prepared";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message().find(folder.File("nothere.DBF")), std::string::npos) << e.Message();
  }
}

// A truncated copy served from memory behaves like the truncated file.
TEST(DBFMalformed, TruncationInjectedThroughTheByteSource) {
  DbfBuilder b = Simple(3);
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  files.Limits["/mem/t.dbf"] = 97 + 8 + 4;  // header, one record, half of the next
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  table->SetRecNo(0);
  EXPECT_TRUE(table->ReadRecord());
  table->SetRecNo(1);
  try {
    table->ReadRecord();
    FAIL() << "read";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Read 4 bytes instead of 8");
  }
  table->SetRecNo(7);
  EXPECT_THROW(table->ReadRecord(), Exception);  // "DBFData seek error"
}

}  // namespace
