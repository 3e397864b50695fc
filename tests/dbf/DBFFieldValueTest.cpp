// Field values, nulls and dialect detection, on tables built byte by byte.
#include <gtest/gtest.h>

#include <cstring>

#include "DBFTestUtil.h"
#include "dbf/DBFDialects.h"

using namespace qv;
using namespace qvtest;

namespace {

// Writes the low n bytes of v with the most significant first. BE(0x0102, 2) shifts by 8, then by
// 0, and gives bytes 01 02. Bits above the n bytes are dropped.
std::string BE(std::uint64_t v, int n) {
  std::string s(static_cast<std::size_t>(n), '\0');
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * (n - 1 - i))) & 0xFF);
  return s;
}
// Gives the same bytes as BE in reverse order, least significant first: LE(0x0102, 2) gives 02 01.
// The VFP integer, currency, double and datetime cases below use this order.
std::string LE(std::uint64_t v, int n) {
  std::string s(static_cast<std::size_t>(n), '\0');
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// Copies the bit pattern of d into an integer with memcpy, so no numeric conversion takes place:
// Bits(1.5) is 0x3FF8000000000000.
std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
// dBase 7 stores doubles so that bytes sort like numbers.
std::string Db7Double(double d) {
  const std::uint64_t b = Bits(d);
  // Positives get the sign bit set and negatives are inverted whole. 1.5 becomes
  // 0xBFF8000000000000, and -2.25 (0xC002000000000000) becomes 0x3FFDFFFFFFFFFFFF. So every
  // negative sorts below every positive, and among negatives a larger magnitude sorts lower. The
  // result is written big-endian.
  return BE(d >= 0 ? b | 0x8000000000000000ull : ~b, 8);
}
// Milliseconds counted from day 1 = 0001-01-01, as dBase 7 timestamps hold
// them. Plain arithmetic: the case table is built before main().
std::string Db7Timestamp(std::int64_t dayNumber, std::int64_t ms) {
  // For kDay20200101 and 43200123 ms the sum is 63713563200123, well under 2^53, so the double
  // holds it exactly. Its raw bits go out big-endian with no sign flipping, unlike Db7Double.
  return BE(Bits(static_cast<double>(dayNumber * 86400000LL + ms)), 8);
}
constexpr std::int64_t kDay20200101 = 737425;  // 2020-01-01 counted from 0001-01-01 as day 1

// One decoding case: a table with one field and one record is built from it, and the field's text
// form is compared with Expected.
struct ValueCase {
  const char* Name;
  // Written as the header's version byte. ReadOne opens with dfAuto, so this byte picks the
  // dialect, and 0x30 also reserves 263 extra header bytes.
  std::uint8_t Version;
  FieldSpec Field;
  std::string Bytes;  // the field's bytes; padded with blanks
  // Copied into TDBFOptions. When false, an undecodable value reads as the kDataError text instead
  // of a fallback value.
  bool IgnoreDataErrors;
  // The text form produced by ValueText, such as "float:12.5" or "null".
  std::string Expected;
};

// Builds the table in memory and reads field 0 of the first record. Metadata errors are always
// ignored, so a type letter the dialect would reject still decodes; only data errors follow the
// case.
std::string ReadOne(const ValueCase& c) {
  DbfBuilder b;
  b.Version = c.Version;
  b.Fields = {c.Field};
  std::string bytes = c.Bytes;
  // resize pads short Bytes with blanks and cuts longer ones to the field length, so the record is
  // always 1 + Length bytes.
  bytes.resize(static_cast<std::size_t>(c.Field.Length), ' ');
  // The leading blank is the deletion byte and marks the record live.
  b.Records = {" " + bytes};
  if (c.Version == 0x30) b.ExtraHeaderBytes = 263;
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  TDBFOptions options;
  options.IgnoreDataErrors = c.IgnoreDataErrors;
  options.IgnoreMetadataErrors = true;
  auto table = OpenDBFTable("/mem/t.dbf", options, dfAuto, files.Opener());
  table->First();
  // EXPECT_TRUE does not stop the test, so ValueText still runs after a failed read.
  EXPECT_TRUE(table->ReadRecord());
  return ValueText(*table, 0);
}

// Expected text for the strict cases: the field name, then CRLF and the in-memory path ReadOne
// uses.
const std::string kDataError = "error:Invalid data for the field \"F\".\r\n/mem/t.dbf";

// Blank handling depends on the dialect: dBase (0x03) reads blank C, N, D and L fields as null,
// while VFP (0x30) reads them as '', 0 and false. Undecodable dates fall back to 1899-12-30 when
// data errors are ignored. In dBase 7 integers, 80000001 reads as 1 and 7FFFFFFF as -1. VFP T
// rounds milliseconds to whole seconds with ties to even: 43200500 ms is 12:00:00.5 and goes down,
// and 43201500 ms is 12:00:01.5 and goes up to 12:00:02.
const ValueCase kValueCases[] = {
    {"C keeps leading blanks", 0x03, {"F", 'C', 8}, "  ab  ", true, "'  ab'"},
    {"C all blank is null in dBase", 0x03, {"F", 'C', 4}, "    ", true, "null"},
    {"C with a NUL is not null", 0x03, {"F", 'C', 4}, std::string("\0   ", 4), true, "''"},
    {"C all blank is empty in VFP", 0x30, {"F", 'C', 4}, "    ", true, "''"},
    {"N comma decimal", 0x03, {"F", 'N', 8, 2}, " 12,50", true, "float:12.5"},
    {"N right aligned", 0x03, {"F", 'N', 8, 0}, "     -42", true, "float:-42"},
    {"N left aligned", 0x03, {"F", 'N', 8, 0}, "42      ", true, "float:42"},
    {"N blank is null", 0x03, {"F", 'N', 5, 0}, "     ", true, "null"},
    {"N NUL padded", 0x03, {"F", 'N', 10, 0}, std::string("1234.\0\0\0\0\0", 10), true, "float:1234"},
    {"N exponent", 0x03, {"F", 'N', 10, 0}, "  1.5E+3", true, "float:1500"},
    {"N inner blanks", 0x03, {"F", 'N', 8, 1}, "0  600.0", true, "float:0"},
    {"N blank in VFP not nullable is 0", 0x30, {"F", 'N', 5, 0}, "     ", true, "int:0"},
    {"D", 0x03, {"F", 'D', 8}, "20200101", true, "date:2020-01-01"},
    {"D blank is null", 0x03, {"F", 'D', 8}, "        ", true, "null"},
    {"D NULs decode to NULL", 0x03, {"F", 'D', 8}, std::string(8, '\0'), true, "NULL"},
    {"D 30 February", 0x03, {"F", 'D', 8}, "20200230", true, "date:1899-12-30"},
    {"D 30 February strict", 0x03, {"F", 'D', 8}, "20200230", false, kDataError},
    {"D year 0", 0x03, {"F", 'D', 8}, "00000101", true, "date:1899-12-30"},
    {"L X", 0x03, {"F", 'L', 1}, "X", true, "unassigned"},
    {"L X strict", 0x03, {"F", 'L', 1}, "X", false, kDataError},
    {"D letters", 0x03, {"F", 'D', 8}, "NotAYear", true, "date:1899-12-30"},
    {"L T", 0x03, {"F", 'L', 1}, "T", true, "true"},
    {"L F", 0x03, {"F", 'L', 1}, "F", true, "false"},
    {"L blank is null", 0x03, {"F", 'L', 1}, " ", true, "null"},
    {"L blank in VFP is false", 0x30, {"F", 'L', 1}, " ", true, "false"},
    {"dBase 7 I 80000001", 0x04, {"F", 'I', 4}, BE(0x80000001u, 4), true, "int:1"},
    {"dBase 7 I 7FFFFFFF", 0x04, {"F", 'I', 4}, BE(0x7FFFFFFFu, 4), true, "int:-1"},
    {"dBase 7 I zero", 0x04, {"F", 'I', 4}, BE(0, 4), true, "int:0"},
    {"dBase 7 autoinc", 0x04, {"F", '+', 4}, BE(0x80000005u, 4), true, "int:5"},
    {"dBase 7 O positive", 0x04, {"F", 'O', 8}, Db7Double(1.5), true, "float:1.5"},
    {"dBase 7 O negative", 0x04, {"F", 'O', 8}, Db7Double(-2.25), true, "float:-2.25"},
    {"dBase 7 O zero bytes", 0x04, {"F", 'O', 8}, std::string(8, '\0'), true, "float:0"},
    {"dBase 7 timestamp", 0x04, {"F", '@', 8}, Db7Timestamp(kDay20200101, 43200123), true,
     "dt:2020-01-01T12:00:00.123"},
    {"dBase 7 timestamp zero is null", 0x04, {"F", '@', 8}, std::string(8, '\0'), true, "null"},
    {"VFP I", 0x30, {"F", 'I', 4}, LE(static_cast<std::uint32_t>(-5), 4), true, "int:-5"},
    {"VFP Y", 0x30, {"F", 'Y', 8, 4}, LE(12345678, 8), true, "cur:12345678"},
    {"VFP B", 0x30, {"F", 'B', 8}, LE(Bits(2.25), 8), true, "float:2.25"},
    {"VFP T 2020-01-01 12:00:00.499", 0x30, {"F", 'T', 8}, LE(2458850, 4) + LE(43200499, 4), true,
     "dt:2020-01-01T12:00:00"},
    {"VFP T ties to even down", 0x30, {"F", 'T', 8}, LE(2458850, 4) + LE(43200500, 4), true,
     "dt:2020-01-01T12:00:00"},
    {"VFP T ties to even up", 0x30, {"F", 'T', 8}, LE(2458850, 4) + LE(43201500, 4), true,
     "dt:2020-01-01T12:00:02"},
    {"VFP T day 0 with a time", 0x30, {"F", 'T', 8}, LE(0, 4) + LE(43200000, 4), true, "dt:1899-12-30T12:00:00"},
    {"VFP T day out of range", 0x30, {"F", 'T', 8}, LE(0x7FFFFFFF, 4) + LE(0, 4), true, "dt:1899-12-30T00:00:00"},
    {"VFP V without length bit", 0x30, {"F", 'V', 6}, "abc   ", true, "'abc'"},
    {"VFP memo pointer 0 is null", 0x30, {"F", 'M', 4}, LE(0, 4), true, "null"},
};

// What other writers leave in fields: overflow and missing-number asterisks,
// "no date" zeros, the "unknown" logical and lower-case or Y/N logicals, and
// FoxPro 2 tables whose F or G fields must not make them Visual FoxPro.
const ValueCase kOtherWritersCases[] = {
    {"N asterisks are NULL", 0x03, {"F", 'N', 10, 0}, "**********", true, "NULL"},
    {"N asterisks are not a data error", 0x03, {"F", 'N', 5, 0}, "*****", false, "NULL"},
    {"N asterisks right aligned", 0x03, {"F", 'N', 8, 2}, "   *****", false, "NULL"},
    {"N asterisks in VFP", 0x30, {"F", 'N', 6, 0}, "******", false, "NULL"},
    {"F asterisks in dBase V", 0x0B, {"F", 'F', 8, 2}, "********", false, "NULL"},
    {"D eight zeros", 0x03, {"F", 'D', 8}, "00000000", true, "NULL"},
    {"D eight zeros strict", 0x03, {"F", 'D', 8}, "00000000", false, "NULL"},
    {"D blank in VFP not nullable", 0x30, {"F", 'D', 8}, "        ", false, "NULL"},
    {"D eight zeros in VFP", 0x30, {"F", 'D', 8}, "00000000", false, "NULL"},
    {"VFP T zero bytes", 0x30, {"F", 'T', 8}, LE(0, 8), false, "NULL"},
    {"VFP T blanks", 0x30, {"F", 'T', 8}, "        ", false, "NULL"},
    {"L question mark", 0x03, {"F", 'L', 1}, "?", false, "NULL"},
    {"L question mark in VFP", 0x30, {"F", 'L', 1}, "?", false, "NULL"},
    {"L lower t", 0x03, {"F", 'L', 1}, "t", false, "true"},
    {"L lower f", 0x03, {"F", 'L', 1}, "f", false, "false"},
    {"L lower y", 0x03, {"F", 'L', 1}, "y", false, "true"},
    {"L lower n", 0x03, {"F", 'L', 1}, "n", false, "false"},
    {"L upper Y", 0x03, {"F", 'L', 1}, "Y", false, "true"},
    {"L upper N", 0x03, {"F", 'L', 1}, "N", false, "false"},
    {"FoxPro 2 0x75 F blank stays NULL", 0x75, {"F", 'F', 8, 2}, "        ", true, "null"},
};

// Fixture shared by both case tables; it adds nothing to the gtest base.
class FieldValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FieldValue, Decodes) { EXPECT_EQ(ReadOne(GetParam()), GetParam().Expected); }

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_'. For example, "L blank in VFP is false" becomes "L_blank_in_VFP_is_false". Names
// must still be unique within one table after this mapping.
std::string CaseName(const ::testing::TestParamInfo<ValueCase>& info) {
  std::string n = info.param.Name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldValue, ::testing::ValuesIn(kValueCases), CaseName);
// The second instantiation prefix keeps the OtherWriters names apart from the Cases names.
INSTANTIATE_TEST_SUITE_P(OtherWriters, FieldValue, ::testing::ValuesIn(kOtherWritersCases), CaseName);

// --- Dialect detection -------------------------------------------------------

struct DetectCase {
  // Written as the header's version byte; together with the field types it decides the detected
  // format.
  std::uint8_t Version;
  // One field per letter, in order. An empty string builds a table with no fields.
  const char* Letters;
  TDBFFormat Expected;
};

// The version byte alone does not decide the format. 0x03 with an F or X field detects as Visual
// FoxPro. 0x8B gives dBase VII with B, dBase V with N and Visual FoxPro with F. The FoxPro 2 bytes
// 0xF5 and 0x75 stay FoxPro 2 even with F or G. Version 0x02 with no fields stays dfAuto.
const DetectCase kDetectCases[] = {
    {0x03, "CDLMN", dfdBaseIII}, {0x03, "CNF", dfVisualFoxPro}, {0x83, "CM", dfdBaseIII},
    {0x8B, "CB", dfdBaseVII},    {0x8B, "CN", dfdBaseV},        {0x8B, "CF", dfVisualFoxPro},
    {0x02, "CN", dfdBaseIII},    {0x02, "", dfAuto},            {0x30, "C", dfVisualFoxPro},
    {0x32, "CV", dfVisualFoxPro}, {0xF5, "CM", dfFoxPro2},      {0x75, "C", dfFoxPro2},
    {0xE5, "CM", dfHiPerSix},    {0x04, "CI", dfdBaseVII},      {0x8C, "C@", dfdBaseVII},
    {0x03, "CX", dfVisualFoxPro}, {0xF5, "CNF", dfFoxPro2},    {0xF5, "CMG", dfFoxPro2},
    {0x75, "CFG", dfFoxPro2},
};

TEST(DBFDetect, VersionByteThenFieldTypes) {
  for (const auto& c : kDetectCases) {
    // to_string prints the version in decimal, so 0x8B shows as 139 in failure messages.
    SCOPED_TRACE(std::to_string(c.Version) + " " + c.Letters);
    DbfBuilder b;
    b.Version = c.Version;
    for (const char* p = c.Letters; *p; ++p) b.Fields.push_back({std::string("F") + *p, *p, *p == 'I' ? 4 : 8});
    MemoryFiles files;
    files.Files["/mem/t.dbf"] = b.Build();
    // Given dfAuto, the result is whatever the file's bytes decide.
    EXPECT_EQ(GetDBFFormat("/mem/t.dbf", dfAuto, files.Opener()), c.Expected);
  }
}

// Version 0x02 without fields is the undecided case from kDetectCases. Opening it must throw
// rather than fall back to a dialect, and the message names dfAuto.
TEST(DBFDetect, UndecidedFormatFailsNamingDfAuto) {
  DbfBuilder b;
  b.Version = 0x02;
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  try {
    OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown DBFFormat dfAuto");
  }
}

TEST(DBFDetect, MissingFileKeepsTheGivenFormat) {
  MemoryFiles files;
  // With no file there is nothing to detect, so the format passed in comes back unchanged, dfAuto
  // included.
  EXPECT_EQ(GetDBFFormat("/mem/none.dbf", dfClipper, files.Opener()), dfClipper);
  EXPECT_EQ(GetDBFFormat("/mem/none.dbf", dfAuto, files.Opener()), dfAuto);
}

TEST(DBFDetect, ExplicitFormatWins) {
  DbfBuilder b;
  b.Fields = {{"A", 'C', 3}};
  b.Records = {b.Record({"abc"})};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  // Passing dfClipper instead of dfAuto skips detection. Both the reported format and the dynamic
  // type of the object follow it.
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfClipper, files.Opener());
  EXPECT_EQ(table->DBFFormat(), dfClipper);
  EXPECT_NE(dynamic_cast<TDBFClipper*>(table.get()), nullptr);
}

// --- Records, navigation, deleted flag ----------------------------------------

TEST(DBFRecords, EmptyTableFirstIsMinusOne) {
  DbfBuilder b;
  b.Fields = {{"A", 'C', 3}};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  table->First();
  // With no records, First leaves the position at -1 and there is nothing to read.
  EXPECT_EQ(table->RecNo(), -1);
  EXPECT_FALSE(table->ReadRecord());
}

TEST(DBFRecords, DeletedRecordsAndRecordNumbers) {
  DbfBuilder b;
  b.Fields = {{"A", 'C', 3}, {"N", 'N', 4}};
  // The second record carries '*' as its deletion byte.
  b.Records = {b.Record({"one", "1"}), b.Record({"two", "2"}, '*'), b.Record({"thr", "3"})};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  // The count includes the deleted record.
  EXPECT_EQ(table->GetRecordCount(), 3);
  std::vector<std::string> live;
  // The scan visits deleted records too; the loop filters them with RecordDeleted after reading.
  for (table->First(); !table->Eof(); table->Next()) {
    ASSERT_TRUE(table->ReadRecord());
    if (!table->RecordDeleted()) live.push_back(ValueText(*table, 0));
  }
  EXPECT_EQ(live, (std::vector<std::string>{"'one'", "'thr'"}));
  // Record numbers start at 0, so 1 is the deleted second record, and its values still decode.
  table->SetRecNo(1);
  ASSERT_TRUE(table->ReadRecord());
  EXPECT_TRUE(table->RecordDeleted());
  EXPECT_EQ(ValueText(*table, 1), "float:2");
  // Field lookup ignores case: "n" finds N at index 1, and an unknown name gives -1.
  EXPECT_EQ(table->GetFieldNo("n"), 1);
  EXPECT_EQ(table->GetFieldNo("X"), -1);
}

TEST(DBFRecords, CodebaseHasNoDeletionByte) {
  DbfBuilder b;
  // Without a deletion byte the record starts with field data. The leading '*' is therefore text
  // and must not mark the record deleted; dfCodebase is passed explicitly.
  b.DeletionByte = false;
  b.Fields = {{"A", 'C', 3}};
  b.Records = {b.Record({"*ab"})};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfCodebase, files.Opener());
  table->First();
  ASSERT_TRUE(table->ReadRecord());
  EXPECT_FALSE(table->RecordDeleted());
  EXPECT_EQ(ValueText(*table, 0), "'*ab'");
}

TEST(DBFRecords, DescriptorsEndingAtDataOffsetWithoutTerminator) {
  DbfBuilder b;
  // No terminator byte follows the descriptors. The reader must stop at the data offset instead
  // and still find both fields.
  b.Terminator = false;
  b.Fields = {{"A", 'C', 2}, {"B", 'N', 3}};
  b.Records = {b.Record({"xy", "7"})};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  ASSERT_EQ(table->GetFieldCount(), 2);
  table->First();
  ASSERT_TRUE(table->ReadRecord());
  EXPECT_EQ(ValueText(*table, 1), "float:7");
}

TEST(DBFRecords, LongCharacterFieldsUseTheDecimalByteWhenTheRecordSaysSo) {
  DbfBuilder b;
  b.Version = 0x75;
  // A decimal count of 1 on a C field adds 1 * 256 to its length of 44.
  b.Fields = {{"NOTE", 'C', 44, 1}, {"N", 'N', 3}};  // 44 + 256 = 300 bytes
  // 1 deletion byte + 300 + 3 = 304. The record length agreeing with the 300-byte reading is what
  // makes the decimal byte count toward the length.
  b.RecordLengthOverride = 1 + 300 + 3;
  // 299 'x' and one 'y' fill NOTE exactly, so N starts at offset 301 and reads "  5". Had NOTE
  // been read as 44 bytes, N would land inside the run of 'x'.
  std::string rec = " " + std::string(299, 'x') + "y" + "  5";
  b.Records = {rec};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  EXPECT_EQ(table->GetFieldLength(0), 300);
  table->First();
  ASSERT_TRUE(table->ReadRecord());
  EXPECT_EQ(ValueText(*table, 1), "float:5");
}

// A numeric column written both flush left and flush right: a value is NULL
// only when the field is blank, whichever alignment the field met first.
TEST(DBFRecords, MixedAlignmentNumbersAreNotNull) {
  DbfBuilder b;
  b.Fields = {{"N", 'N', 5}};
  // Left-aligned, then right-aligned, then blank.
  b.Records = {b.Record({"12   "}), b.Record({"    5"}), b.Record({"     "})};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  std::vector<std::string> got;
  for (table->First(); !table->Eof(); table->Next()) {
    ASSERT_TRUE(table->ReadRecord());
    got.push_back(ValueText(*table, 0));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"float:12", "float:5", "null"}));
}

// dBase 7: the field properties block after the descriptors is loaded on open.
TEST(DBFRecords, DBase7FieldPropertiesAreLoaded) {
  DbfBuilder b;
  b.Version = 0x04;
  b.LangDrvName = "DBWINUS0";
  b.Fields = {{"A", 'C', 3}};
  // A 16-byte properties head: LE16 at 0 is the number of standard descriptors, and LE16 at 2 is
  // where they begin.
  std::string props(16, '\0');
  PutLE16(props, 0, 2);   // two standard descriptors
  PutLE16(props, 2, 16);  // right after the head
  for (int i = 0; i < 2; ++i) {
    // Each 15-byte descriptor holds 1 at 0, field offset i + 1 at 2, property 1 or 4 at byte 4,
    // type 'C' at byte 5, data offset 100 at 11 and data length 3 at 13. The test reads back the
    // offset, property, data offset and length.
    std::string d(15, '\0');
    PutLE16(d, 0, 1);
    PutLE16(d, 2, static_cast<unsigned>(i + 1));
    d[4] = static_cast<char>(i == 0 ? 1 : 4);
    d[5] = 'C';
    PutLE16(d, 11, 100);
    PutLE16(d, 13, 3);
    props += d;
  }
  // Reserves 16 + 2 * 15 = 46 bytes after the descriptors for the block copied in below.
  b.ExtraHeaderBytes = static_cast<int>(props.size());
  b.Records = {b.Record({"abc"})};
  std::string bytes = b.Build();
  // 68 + 48 + 1 = 117 is where the props block is copied in, overwriting the 46 bytes reserved
  // above.
  const std::size_t at = 68 + 48 + 1;
  bytes.replace(at, props.size(), props);
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = bytes;
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  auto* db7 = dynamic_cast<TDBFDBaseVII*>(table.get());
  ASSERT_NE(db7, nullptr);
  ASSERT_EQ(db7->Constraints().size(), 2u);
  EXPECT_EQ(db7->Constraints()[1].Offset, 2);
  EXPECT_EQ(db7->Constraints()[1].Prop, 4);
  EXPECT_EQ(db7->Constraints()[0].DataOffset, 100);
  EXPECT_EQ(db7->Constraints()[0].DataLength, 3);
  EXPECT_EQ(table->TableCodePage(), 0);
  // A properties head promising more descriptors than the file holds.
  PutLE16(bytes, at, 60000);
  // The head now claims 60000 descriptors. Reading them must run out of file and throw.
  files.Files["/mem/t.dbf"] = bytes;
  try {
    OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
    FAIL() << "opened";
  } catch (const Exception& e) {
    // rfind starting at position 0 can only match at the start, so this checks that the message
    // begins with the prefix.
    EXPECT_EQ(e.Message().rfind("error: readed ", 0), 0u) << e.Message();
  }
}

// --- Visual FoxPro null flags -----------------------------------------------

TEST(DBFVisualFoxPro, NullFlagsAndVariableLengths) {
  DbfBuilder b;
  // Version 0x32 with a V field is detected as Visual FoxPro.
  b.Version = 0x32;
  b.ExtraHeaderBytes = 263;
  // Bits: V gets has-length bit 1 and null bit 2; N null bit 3.
  b.Fields = {{"V", 'V', 6, 0, 0x02}, {"N", 'N', 4, 0, 0x02}, {"C", 'C', 2}, {"_NullFlags", '0', 1, 0, 0x05}};
  const auto rec = [&](const std::string& v, const std::string& n, char flags) {
    return " " + v + n + "ab" + std::string(1, flags);
  };
  // Flags 0x01 mark V as carrying its own length, read from its last byte: 3 gives "abc". Flags
  // 0x06 set the null bits of V and N. Flags 0x02 set V's null bit, yet the value still reads as
  // 'xyz'.
  b.Records = {rec(std::string("abc\0\0\x03", 6), "  12", 0x01),  // has-length: "abc"
               rec(std::string("\0\0\0\0\0\0", 6), "    ", 0x06),  // V and N null
               rec("xyz   ", "   1", 0x02)};                       // null bit of V set, last byte not 0
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  // Three flag bits fit in one byte, the length of _NullFlags.
  EXPECT_EQ(table->GetNullableFieldCount(), 3);
  EXPECT_EQ(table->GetNullFlagsLength(), 1);
  std::vector<std::string> got;
  for (table->First(); !table->Eof(); table->Next()) {
    ASSERT_TRUE(table->ReadRecord());
    for (int i = 0; i < 4; ++i) got.push_back(ValueText(*table, i));
  }
  // The flags field itself reads as raw bytes, one per record.
  EXPECT_EQ(got, (std::vector<std::string>{"'abc'", "float:12", "'ab'", "bytes:01",             //
                                           "null", "null", "'ab'", "bytes:06",                  //
                                           "'xyz'", "float:1", "'ab'", "bytes:02"}));
  TDBFFieldDesc desc;
  int idx = 1;
  table->DescribeField(3, idx, desc);
  // _NullFlags is described as hidden, with a zero-length VARBYTES type.
  EXPECT_TRUE(desc.Hidden);
  EXPECT_EQ(DeclaredSqlType(desc), "VARBYTES(0)");
}

// --- Column descriptions -------------------------------------------------------

TEST(DBFDescribe, DataTypesAndDeclaredTypes) {
  DbfBuilder b;
  b.Version = 0x30;
  b.ExtraHeaderBytes = 263;
  b.Fields = {{"C", 'C', 10}, {"N2", 'N', 12, 2}, {"N0", 'N', 9}, {"I", 'I', 4}, {"Y", 'Y', 8, 4},
              {"D", 'D', 8},  {"T", 'T', 8},      {"L", 'L', 1},  {"M", 'M', 4}, {"G", 'G', 4},
              {"B", 'B', 8},  {"AI", 'I', 4, 0, 0x08}};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  TDBFOptions options = LogonOptions();
  // icLower lowers the names in the descriptions, for example "N2" to "n2".
  options.IdentifierCase = icLower;
  auto table = OpenDBFTable("/mem/t.dbf", options, dfAuto, files.Opener());
  std::vector<std::string> types;
  int idx = 1;
  for (int i = 0; i < table->GetFieldCount(); ++i) {
    TDBFFieldDesc d;
    table->DescribeField(i, idx, d);
    // Builds "name type", adding NOT NULL for required fields and AUTO for auto-increment ones.
    types.push_back(d.Name + " " + DeclaredSqlType(d) + (d.Required ? " NOT NULL" : "") + (d.IsAutoInc ? " AUTO" : ""));
  }
  // No field carries flag 0x02, and every one is NOT NULL. N with 0 decimals maps to BIGINT and
  // with decimals to NUMERIC. Flag 0x08 on AI makes it AUTO.
  EXPECT_EQ(types, (std::vector<std::string>{"c VARCHAR(10) NOT NULL", "n2 NUMERIC(12, 2) NOT NULL",
                                             "n0 BIGINT NOT NULL", "i INTEGER NOT NULL", "y MONEY NOT NULL",
                                             "d DATE NOT NULL", "t DATETIME NOT NULL", "l BOOLEAN NOT NULL",
                                             "m TEXT NOT NULL", "g BLOB NOT NULL", "b DOUBLE NOT NULL",
                                             "ai INTEGER NOT NULL AUTO"}));
}

TEST(DBFDescribe, DBaseFieldsAreNullable) {
  DbfBuilder b;
  b.Fields = {{"NAME", 'C', 10}, {"D", 'D', 8}};
  MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  auto table = OpenDBFTable("/mem/t.dbf", LogonOptions(), dfAuto, files.Opener());
  TDBFFieldDesc d;
  int idx = 1;
  table->DescribeField(0, idx, d);
  EXPECT_EQ(d.Name, "NAME");
  // Unlike the VFP fields in the previous test, this dBase field is not Required.
  EXPECT_FALSE(d.Required);
  EXPECT_EQ(d.Length, 10);
}

}  // namespace
