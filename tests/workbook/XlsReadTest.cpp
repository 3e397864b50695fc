// The BIFF reader: small workbooks built here from bytes, the font and XF
// positions, cells of every kind, the encrypted case, and malformed input,
// which must end in a clear error (never a crash, hang or huge allocation).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "XlsTestUtil.h"
#include "workbook/biff/BiffCrypt.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"
#include "workbook/biff/BiffStream.h"
#include "workbook/biff/BiffString.h"
#include "workbook/model/XLSBook.h"
#include "workbook/biff/XLSWriteXLS.h"

namespace qv {
namespace {

// Registers the shared TXlsHooks environment with gtest, which sets it up before any test in the
// program runs.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new test::TXlsHooks);

// Body of a BOF record: the version in the first two bytes and the substream type in the third,
// both little-endian, then fixed bytes. In a stream the body follows a 4-byte record header. That
// is why the malformed-input test changes stream byte 5 for the version's high byte and bytes 6
// and 7 for the type.
TByteBuffer Bof(std::uint16_t type, std::uint16_t version = 0x0600) {
  return {static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8), static_cast<std::uint8_t>(type), 0,
          0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x80, 0, 0, 6, 1, 0, 0};
}

// Body of a FONT record: the height little-endian, fixed attribute bytes, then the name as a
// string with an 8-bit count. Stream writes heights 200 to 280 in steps of 20. The fifth font, at
// 280, reads back as size 14.0, so the reader divides the height by 20.
TByteBuffer Font(const std::u16string& name, std::uint16_t height) {
  TByteBuffer b{static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0, 0, 0xFF, 0x7F, 0x90, 0x01,
                0, 0, 0, 0, 0, 0};
  AppendBiffString(b, name, TBiffCountWidth::Bits8, true);
  return b;
}

// Body of an XF record: the font index in the first byte and the number format index in the third,
// with the rest fixed. Only indices below 256 fit.
TByteBuffer Xf(std::uint16_t font, std::uint16_t fmt) {
  return {static_cast<std::uint8_t>(font), 0, static_cast<std::uint8_t>(fmt), 0, 0x01, 0x00, 0x20, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20};
}

// One worksheet substream to build: its BOUNDSHEET name, its visibility byte and its records. The
// tests use visibility 0, 1 and 2 and expect visible, hidden and very hidden.
struct TSheetSpec {
  std::string Name;
  std::uint8_t Visibility = 0;
  std::vector<std::pair<std::uint16_t, TByteBuffer>> Records;  // between BOF and EOF
};

// A workbook stream: globals (fonts, XFs, extra records, sheet list, SST) and the sheets.
TByteBuffer Stream(const std::vector<TSheetSpec>& sheets, const std::vector<std::u16string>& strings = {},
                   const std::vector<std::pair<std::uint16_t, TByteBuffer>>& globals = {}) {
  // Records go in the order the reader meets them. First come the globals BOF, the caller's extra
  // globals, five fonts, sixteen XFs, one BOUNDSHEET per sheet, the SST and EOF. Then each sheet
  // follows with its BOF, records and EOF.
  TXLSStream s;
  s.WriteRecord(brBOF, Bof(bofGlobals));
  for (const auto& g : globals) s.WriteRecord(g.first, g.second);
  for (int i = 0; i < 5; ++i) s.WriteRecord(brFONT, Font(i == 4 ? u"Courier" : u"Arial", static_cast<std::uint16_t>(200 + 20 * i)));
  // Only XF 3 names font 5 and format 14; the font test expects it as model XF 4. All other XFs
  // use font 0 and format 0.
  for (int i = 0; i < 16; ++i) s.WriteRecord(brXF, Xf(i == 3 ? 5 : 0, i == 3 ? 14 : 0));
  std::vector<std::uint32_t> pos;
  for (const auto& sh : sheets) {
    TByteBuffer b{0, 0, 0, 0, sh.Visibility, 0};
    AppendBiffString(b, Utf8ToUtf16(sh.Name), TBiffCountWidth::Bits8, true);
    // The BOUNDSHEET body starts 4 bytes after the record start and opens with the sheet's stream
    // offset. That offset is written as zero here and patched once the sheet's BOF position is
    // known.
    pos.push_back(s.Position() + 4);
    s.WriteRecord(brBOUNDSHEET, b);
  }
  std::vector<TBiffSstSlot> slots(strings.size());
  for (std::size_t i = 0; i < strings.size(); ++i) slots[i].String.Text = strings[i];
  // The SST is written even when there are no strings.
  WriteBiffSst(s, slots);
  s.WriteRecord(brEOF, TByteBuffer{});
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // Writes the current position, where this sheet's BOF is about to go, into the offset
    // placeholder of the sheet's BOUNDSHEET.
    s.PatchU32(pos[i], s.Position());
    s.WriteRecord(brBOF, Bof(bofWorksheet));
    for (const auto& r : sheets[i].Records) s.WriteRecord(r.first, r.second);
    s.WriteRecord(brEOF, TByteBuffer{});
  }
  return s.TakeData();
}

// Wraps a workbook stream in a compound file next to a _VBA_PROJECT_CUR storage holding a 3-byte
// stream. The model does not know that storage and must keep it across a save. streamName lets a
// caller store the bytes under another name.
std::string SaveCompound(const test::TTempDir& dir, const std::string& name, const TByteBuffer& workbook,
                         const char* streamName = "Workbook") {
  TCompoundFile cf;
  cf.Root().CreateStream(streamName).Data = workbook;
  cf.Root().CreateStorage("_VBA_PROJECT_CUR").CreateStream("dir").Data = {1, 2, 3};
  const std::string file = dir.File(name);
  cf.SaveToFile(file);
  return file;
}

// Starts a cell record body: row, column and XF index, each two bytes little-endian, followed by
// the tail for that kind of cell.
TByteBuffer Cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf, const TByteBuffer& tail) {
  TByteBuffer b{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8), static_cast<std::uint8_t>(col),
                static_cast<std::uint8_t>(col >> 8), static_cast<std::uint8_t>(xf), static_cast<std::uint8_t>(xf >> 8)};
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

// The 8 bytes of v, least significant first; memcpy copies the bit pattern without breaking
// aliasing rules.
TByteBuffer Double(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  TByteBuffer b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  return b;
}

// A workbook of three sheets (visible, hidden, very hidden) with a cell of
// every record kind, a shared and an inline string, formulas with cached
// results, unknown records, five fonts and a storage the model does not know.
class XlsReadCells : public ::testing::Test {
 protected:
  // Builds three sheets, saves them and reads them back, so every test starts from a book that was
  // already read. Sheet First holds one cell of each record kind. Its formula at row 4, column 1
  // gets its text result from the STRING record that follows. Record 0x0862 sits both in the
  // globals and in First, so its copies can be counted after a save.
  void SetUp() override {
    TByteBuffer label = Cell(3, 0, 15, {});
    AppendBiffString(label, std::u16string(u"inline \u0416"), TBiffCountWidth::Bits16);
    TByteBuffer formula = Cell(4, 0, 15, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 2, 0, 0x1D, 0x01});
    TByteBuffer strFormula = Cell(4, 1, 15, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0});
    TByteBuffer strResult;
    AppendBiffString(strResult, std::u16string(u"result"), TBiffCountWidth::Bits16);
    TSheetSpec a{"First", 0, {{brDIMENSIONS, {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 3, 0, 0, 0}},
                              {brLABELSST, Cell(0, 0, 15, {1, 0, 0, 0})},
                              {brLABELSST, Cell(0, 1, 3, {0, 0, 0, 0})},
                              {brMULRK, Cell(1, 0, 15, {0x00, 0x00, 0xF0, 0x3F, 15, 0, 0x01, 0x00, 0xF0, 0x3F, 1, 0})},
                              {brNUMBER, Cell(2, 2, 15, Double(-123.456))},
                              {brBOOLERR, Cell(2, 0, 15, {1, 0})},
                              {brBOOLERR, Cell(2, 1, 15, {0x2A, 1})},
                              {brLABEL, label},
                              {brFORMULA, formula},
                              {brFORMULA, strFormula},
                              {brSTRING, strResult},
                              {0x0862, {1, 2, 3, 4}},
                              {brWINDOW2, {0xB6, 0x06, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}};
    TSheetSpec b{"Zweite \xC3\xBC", 1, {}};
    // Sheet Deep is very hidden and holds one RK cell, which reads back as 0.0.
    TSheetSpec c{"Deep", 2, {{brRK, Cell(0, 0, 15, {0x02, 0x00, 0x00, 0x00})}}};
    file =
        SaveCompound(dir, "cells.xls", Stream({a, b, c}, {u"alpha", u"\u4e2d\u6587"}, {{0x0862, {9, 9}}}));
    book.SetFilename(file);
    book.Read();
    ASSERT_EQ(book.Version(), xvExcel97);
    ASSERT_EQ(book.Count(), 3);
  }

  test::TTempDir dir;
  std::string file;
  TXLSBook book;
};

// The worksheet API takes column then row, while Cell takes row then column. The LABELSST at row
// 0, column 0 names SST index 1, the second string, and the one at column 1 names index 0, alpha.
TEST_F(XlsReadCells, EveryRecordKindGivesItsValue) {
  TXLSWorksheet& s = *book.Items(0);
  EXPECT_EQ(s.GetAsString(0, 0), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(s.GetAsString(1, 0), "alpha");
  EXPECT_EQ(s.GetAsFloat(0, 1), 1.0);
  // The MULRK record gives two cells in row 1, which read back as 1.0 and 0.01.
  EXPECT_EQ(s.GetAsFloat(1, 1), 0.01);
  EXPECT_EQ(s.GetAsFloat(2, 2), -123.456);
  EXPECT_EQ(s.GetAsString(0, 2), "TRUE");
  EXPECT_EQ(s.GetAsString(1, 2), "#N/A");
  EXPECT_EQ(s.GetAsString(0, 3), "inline \xD0\x96");
  // Formula cells report formula types: the first cached result is a boolean, the second a string
  // taken from the STRING record.
  EXPECT_EQ(s.CellType(0, 4), xctBooleanFormula);
  EXPECT_EQ(s.GetAsString(0, 4), "TRUE");
  EXPECT_EQ(s.CellType(1, 4), xctStringFormula);
  EXPECT_EQ(s.GetAsString(1, 4), "result");
  EXPECT_EQ(book.Items(2)->GetAsFloat(0, 0), 0.0);
  EXPECT_EQ(s.Data().Dimensions.LastRow, 4);
  EXPECT_EQ(s.Data().Dimensions.LastCol, 2);
}

TEST_F(XlsReadCells, SheetNamesAndVisibility) {
  EXPECT_EQ(book.Items(0)->Data().State, ssVisible);
  EXPECT_EQ(book.Items(1)->Name(), "Zweite \xC3\xBC");
  EXPECT_EQ(book.Items(1)->Data().State, ssHidden);
  EXPECT_EQ(book.Items(2)->Data().State, ssVeryHidden);
}

// Five FONT records: BIFF fonts 0-3 are model fonts 1-4, BIFF font 5 is model font 6.
TEST_F(XlsReadCells, FontsAndFormatsMapToTheModel) {
  const TBookStyleSheet& st = book.Manager().StyleSheet;
  ASSERT_EQ(st.Fonts.size(), 7u);
  EXPECT_EQ(st.Fonts[6].Name, "Courier");
  EXPECT_EQ(st.Fonts[6].Size, 14.0);
  EXPECT_EQ(st.CellXFs.at(4).FontId, 6);  // BIFF XF 3 names BIFF font 5
  EXPECT_EQ(st.CellXFs.at(4).NumFmtId, 14);
}

// Saved back: the unknown records, the other storage and all values come back.
TEST_F(XlsReadCells, SavedBackKeepsUnknownRecordsStreamsAndValues) {
  EXPECT_EQ(book.BIFF()->KeptObjects.size(), 3u);  // root, the storage and its stream
  const std::string saved = dir.File("saved.xls");
  book.SetFilename(saved);
  book.Write();
  TCompoundFile cf;
  cf.LoadFromFile(saved);
  EXPECT_EQ(cf.Root().OpenStorage("_VBA_PROJECT_CUR").OpenStream("dir").Data, (TByteBuffer{1, 2, 3}));
  std::vector<std::uint16_t> ids;
  for (const auto& r : test::XlsRecords(saved)) ids.push_back(r.Id);
  // 0x0862 was written once in the globals and once in First, so two copies show that both places
  // keep it. STRING appears once, after its formula.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0862), 2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), brSTRING), 1);
  TXLSBook again;
  again.SetFilename(saved);
  again.Read();
  // Compares the new read with the original book, cell by cell, as text.
  TXLSWorksheet& s = *book.Items(0);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(again.Items(0)->GetAsString(col, row), s.GetAsString(col, row));
  EXPECT_EQ(again.Items(1)->Data().State, ssHidden);
  // xlrd, an independent reader, must find three things in the save: the string formula result,
  // the boolean formula and the very hidden sheet Deep.
  if (!test::HaveXlrd()) GTEST_SKIP() << "python3-xlrd not installed";
  const auto x = test::XlrdDump(saved, dir.Path.string());
  ASSERT_EQ(x.Status, 0) << x.Output;
  EXPECT_NE(x.Output.find("First\t4,1\t1\t'result'"), std::string::npos) << x.Output;
  EXPECT_NE(x.Output.find("First\t4,0\t4\t1"), std::string::npos) << x.Output;
  EXPECT_NE(x.Output.find("S\tDeep\t2"), std::string::npos) << x.Output;
}

// A book written with the default password must be encrypted on disk and read back with that
// password found without being given.
TEST(XlsRead, DefaultPasswordWorkbookWrittenBackEncrypted) {
  test::TTempDir dir;
  TXLSBook book;
  book.SetVersion(xvExcel97);
  book.Items(0)->SetName("Secret");
  book.Items(0)->SetAsString(0, 0, "hidden text");
  book.Items(0)->SetAsFloat(1, 0, 42.5);
  book.BIFF()->Password = BiffDefaultPassword;
  const std::string file = dir.File("enc.xls");
  book.SetFilename(file);
  book.Write();
  const auto recs = test::XlsRecords(file);
  ASSERT_GE(recs.size(), 2u);
  // The second record must be FILEPASS, and the cell text must not appear anywhere in the file
  // bytes.
  EXPECT_EQ(recs[1].Id, brFILEPASS);
  EXPECT_EQ(qvtest::ReadAll(file).find("hidden text"), std::string::npos);

  TXLSBook back;
  back.SetFilename(file);
  back.Read();
  EXPECT_EQ(back.BIFF()->Password, BiffDefaultPassword);
  EXPECT_EQ(back.Items(0)->Name(), "Secret");
  EXPECT_EQ(back.Items(0)->GetAsString(0, 0), "hidden text");
  EXPECT_EQ(back.Items(0)->GetAsFloat(1, 0), 42.5);

  // The name does not decide for ".xlsx": the signature does.
  std::filesystem::copy_file(file, dir.File("really_xls.xlsx"));
  TXLSBook byName;
  byName.SetFilename(dir.File("really_xls.xlsx"));
  byName.Read();
  EXPECT_EQ(byName.Version(), xvExcel97);
  EXPECT_EQ(byName.Items(0)->GetAsFloat(1, 0), 42.5);

  // Another password: the reader has none to try.
  TXLSBook other;
  other.SetVersion(xvExcel97);
  // Reading this file fails with E1003, and the message names the default password.
  other.BIFF()->Password = "not the default";
  other.SetFilename(dir.File("other.xls"));
  other.Write();
  TXLSBook fails;
  fails.SetFilename(dir.File("other.xls"));
  try {
    fails.Read();
    FAIL();
  } catch (const EXLSError& e) {
    EXPECT_STREQ(e.what(), "E1003: File is encrypted, password missing. If you think the file is unencrypted, try "
                           "\"VelvetSweatshop\"");
  }
  // LibreOffice, converting to CSV, must decrypt the first file and show its text and number in
  // one row.
  if (!std::filesystem::exists(test::kSoffice)) GTEST_SKIP() << "LibreOffice not installed";
  const auto csv = test::SofficeCsvUtf8(file, dir.Path.string());
  ASSERT_EQ(csv.Status, 0) << csv.Output;
  EXPECT_NE(csv.Output.find("hidden text,42.5"), std::string::npos) << csv.Output;
}

// Stores the bytes as the Workbook stream of a compound file, or raw when compound is false, then
// reads the file. It returns the exception text, or an empty string when reading succeeded. The
// book is built inside the try, so a throw from any step is caught.
std::string ReadError(const TByteBuffer& bytes, const test::TTempDir& dir, bool compound = true) {
  std::string file = dir.File("bad.xls");
  if (compound) {
    file = SaveCompound(dir, "bad.xls", bytes);
  } else {
    qvtest::WriteAll(file, std::string(bytes.begin(), bytes.end()));
  }
  try {
    TXLSBook book;
    book.SetFilename(file);
    book.Read();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Records no reader knows: an id with the top bit set (0xFFFF, length 0, as a
// spreadsheet program leaves between conditional formats; 0x8031) is skipped
// and reading goes on; an unknown ordinary id is kept and written back.
TEST(XlsRead, UnknownAndInvalidRecordIdsDoNotStopReading) {
  // Each id goes into both the globals and sheet A. Reading must still find the string before it
  // and the number after it.
  const std::pair<std::uint16_t, TByteBuffer> cases[] = {{0xFFFF, {}}, {0x8031, {1, 2}}};
  for (const auto& [id, data] : cases) {
    SCOPED_TRACE(id);
    test::TTempDir dir;
    TSheetSpec a{"A", 0, {{brLABELSST, Cell(0, 0, 15, {0, 0, 0, 0})},
                          {0x01B0, {0, 0, 0, 0}},
                          {id, data},
                          {0x0899, {7, 7}},
                          {brNUMBER, Cell(1, 0, 15, Double(2.5))}}};
    const std::string file = SaveCompound(dir, "odd.xls", Stream({a}, {u"text"}, {{id, data}}));
    TXLSBook book;
    book.SetFilename(file);
    ASSERT_NO_THROW(book.Read());
    EXPECT_EQ(book.Items(0)->GetAsString(0, 0), "text");
    EXPECT_EQ(book.Items(0)->GetAsFloat(0, 1), 2.5);
    const std::string saved = dir.File("saved.xls");
    book.SetFilename(saved);
    book.Write();
    std::vector<std::uint16_t> ids;
    for (const auto& r : test::XlsRecords(saved)) ids.push_back(r.Id);
    // The skipped id is not written back at all, while 0x0899 keeps exactly its one copy from
    // sheet A.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0899), 1);
    if (!test::HaveXlrd()) continue;
    const auto x = test::XlrdDump(saved, dir.Path.string());
    ASSERT_EQ(x.Status, 0) << x.Output;
    EXPECT_NE(x.Output.find("A\t1,0\t2\t2.5"), std::string::npos) << x.Output;
  }
}

// Each case checks only for a fragment of the message, so codes or context around it may vary.
TEST(XlsRead, MalformedInputGivesClearErrors) {
  test::TTempDir dir;
  TByteBuffer good = Stream({TSheetSpec{"A", 0, {{brLABELSST, Cell(0, 0, 15, {0, 0, 0, 0})}}}}, {u"x"});
  auto with = [&](std::size_t at, std::uint8_t v) {
    TByteBuffer b = good;
    b[at] = v;
    return b;
  };
  // Sets the globals BOF length to 260 and inserts 244 zero bytes after its 16-byte body, which
  // ends at stream offset 20 (4 header + 16). The record stays consistent but is longer than the
  // reader accepts for a BOF.
  TByteBuffer bigBof = good;
  bigBof[2] = 0x04;
  bigBof[3] = 0x01;  // length 260
  bigBof.insert(bigBof.begin() + 20, 244, 0);
  // The LABELSST names index 5 while the SST holds one string.
  TByteBuffer badIndex = Stream({TSheetSpec{"A", 0, {{brLABELSST, Cell(0, 0, 15, {5, 0, 0, 0})}}}}, {u"x"});
  // A FILEPASS record in the globals whose encryption type the reader rejects.
  TByteBuffer xorPass = Stream({TSheetSpec{"A", 0, {}}}, {}, {{brFILEPASS, {0, 0, 1, 2, 3, 4}}});
  TByteBuffer farSheet = Stream({TSheetSpec{"A", 0, {}}});
  TByteBuffer biff5 = good;
  biff5[5] = 0x05;
  TByteBuffer workspace = good;
  workspace[6] = 0x00;
  workspace[7] = 0x01;
  struct TCase {
    const char* Name;
    TByteBuffer Bytes;
    bool Compound;
    const char* Expected;
  } cases[] = {
      {"text_file", TByteBuffer{'h', 'e', 'l', 'l', 'o'}, false, "The file is not an Excel workbook"},
      {"empty_file", TByteBuffer{}, false, "The file is not an Excel workbook"},
      {"zip_named_xls", TByteBuffer{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0}, false, "The file is not an Excel workbook"},
      {"biff2_file", TByteBuffer{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}, false, "Excel 2.1 files are not supported"},
      {"biff4_file", TByteBuffer{0x09, 0x04, 0x06, 0x00, 0x00, 0x00, 0x10, 0x00}, false, "Excel 4.0 files are not supported"},
      {"biff5_workbook", biff5, true, "Excel 5.0/95 workbooks are not supported"},
      {"workspace", workspace, true, "BIFF4 Workbook unhandled"},
      {"globals_bof_too_long", bigBof, true, "Invalid BOF size"},
      {"string_index", badIndex, true, "String index 5 is beyond the shared string table (1 strings)"},
      {"xor_obfuscation", xorPass, true, "E1002: Unknown type of encryption"},
      {"truncated_stream", TByteBuffer(good.begin(), good.end() - 7), true, "Error on reading record"},
      {"not_a_bof", with(0, 0x0A), true, "The file is not an Excel workbook"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string err = ReadError(c.Bytes, dir, c.Compound);
    EXPECT_NE(err.find(c.Expected), std::string::npos) << err;
  }
  // A sheet offset beyond the stream.
  for (std::size_t i = 0; i + 4 < farSheet.size(); ++i)
    if (farSheet[i] == 0x85 && farSheet[i + 1] == 0x00) {
      // The scan finds the BOUNDSHEET id 0x85 0x00; bytes i+4 and i+5 are then the low half of its
      // sheet offset. Setting them to 0xFFFF points past the end of this short stream.
      farSheet[i + 4] = 0xFF;
      farSheet[i + 5] = 0xFF;
      break;
    }
  EXPECT_NE(ReadError(farSheet, dir).find("starts beyond the end of the workbook stream"), std::string::npos);
  // No workbook stream at all.
  TCompoundFile cf;
  // A valid compound file that has no Workbook stream must still be refused as not a workbook.
  cf.Root().CreateStream("Other").Data = {1};
  cf.SaveToFile(dir.File("nowb.xls"));
  try {
    ReadXLSBook(*std::make_unique<TXLSBook>(), dir.File("nowb.xls"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "The file is not an Excel workbook");
  }
}

// Damaged streams (cut, bytes changed) either read or fail with an exception.
TEST(XlsRead, DamagedStreamsNeverCrash) {
  // A stream with fifty strings and several record kinds is damaged 300 ways. Each read must
  // either succeed or throw, since a crash would end the test program.
  test::TTempDir dir;
  TByteBuffer label = Cell(3, 0, 15, {});
  AppendBiffString(label, std::u16string(u"x\u0416y"), TBiffCountWidth::Bits16);
  std::vector<std::u16string> strings;
  for (int i = 0; i < 50; ++i) strings.push_back(u"string " + Utf8ToUtf16(std::to_string(i)));
  const TByteBuffer good = Stream({TSheetSpec{"A", 0, {{brLABELSST, Cell(0, 0, 15, {3, 0, 0, 0})},
                                                       {brMULRK, Cell(1, 0, 15, {0, 0, 0xF0, 0x3F, 15, 0, 1, 0, 0xF0, 0x3F, 1, 0})},
                                                       {brLABEL, label},
                                                       {brMULBLANK, Cell(4, 0, 15, {15, 0, 1, 0})}}}},
                                  strings);
  std::mt19937 rng(12345);
  int failures = 0;
  for (int round = 0; round < 300; ++round) {
    TByteBuffer b = good;
    if (round < 60) {
      // Rounds 0 to 59 cut the stream to round/60 of its length, from empty up to 59/60; round 30
      // keeps half.
      b.resize(b.size() * static_cast<std::size_t>(round) / 60);
    } else {
      // Later rounds overwrite three random bytes; the fixed seed 12345 makes every run damage the
      // same bytes.
      for (int k = 0; k < 3; ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    }
    if (!ReadError(b, dir).empty()) ++failures;
  }
  // More than 30 of the 300 damaged reads must end in an error.
  EXPECT_GT(failures, 30);
}

}  // namespace
}  // namespace qv
