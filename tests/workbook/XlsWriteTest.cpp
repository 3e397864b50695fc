// The XLS writer over the workbook model: the record sequence of a new file,
// the cell record choices, the empty sheet, rows an XLS sheet cannot hold,
// and what independent readers (python3-xlrd, python3-olefile, LibreOffice)
// make of the files.
#include <gtest/gtest.h>

#include <cmath>

#include "XlsTestUtil.h"
#include "workbook/biff/BiffCells.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/model/XLSBook.h"
#include "workbook/biff/XLSWriteXLS.h"

namespace qv {
namespace {

// Registered during static initialization so the hooks wrap every test in this binary. googletest
// owns the environment object and deletes it at exit; the pointer is kept only so that the call
// runs.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new test::TXlsHooks);

// A new .xls workbook as the program makes one: template loaded, its sheet
// replaced by the caller's.
std::unique_ptr<TXLSBook> NewXlsBook(const std::vector<std::string>& sheets) {
  auto book = std::make_unique<TXLSBook>();
  // Sets the version to xvExcel97 before any sheet is rebuilt.
  book->SetVersion(xvExcel97);
  // Removes the one sheet a fresh book brings, so the book ends up with only the caller's sheets.
  // An empty list would leave a book with no sheets.
  book->Delete(0, 1);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // After i earlier inserts, inserting at position i appends, so sheet i carries sheets[i].
    book->Insert(static_cast<int>(i), 1);
    book->Items(static_cast<int>(i))->SetName(sheets[i]);
  }
  return book;
}

// Returns the record ids from index from up to, but not including, to, stopping at the end of
// recs. A file with fewer records gives a shorter list that fails the comparison, rather than an
// index past the end.
std::vector<std::uint16_t> Ids(const std::vector<TBiffRecord>& recs, std::size_t from, std::size_t to) {
  std::vector<std::uint16_t> ids;
  for (std::size_t i = from; i < to && i < recs.size(); ++i) ids.push_back(recs[i].Id);
  return ids;
}

TEST(XlsWrite, NewFileRecordSequence) {
  test::TTempDir dir;
  auto book = NewXlsBook({"Data"});
  TXLSWorksheet& s = *book->Items(0);
  s.SetAsString(0, 0, "Name");
  s.SetAsString(1, 0, "Price");
  s.SetAsString(0, 1, "caf\xC3\xA9");
  s.SetAsFloat(1, 1, 2.5);
  book->SetFilename(dir.File("new.xls"));
  book->Write();

  const auto recs = test::XlsRecords(dir.File("new.xls"));
  // The first EOF closes the workbook globals; every record after it belongs to the single
  // worksheet.
  std::size_t eof = 0;
  while (eof < recs.size() && recs[eof].Id != brEOF) ++eof;
  // Without an EOF the index equals the size, and the indexing below would run off the end.
  ASSERT_LT(eof, recs.size());
  // These are the globals in their exact order. With the inserts below (4 FONT, 8 FORMAT, 21 XF, 6
  // STYLE) and the final six ids, the list holds 21 + 39 + 6 = 66 ids.
  std::vector<std::uint16_t> globals = {brBOF, brINTERFACEHDR, brMMS, brINTERFACEEND, brWRITEACCESS, brCODEPAGE, brDSF,
                                        brTABID, brFNGROUPCOUNT, brWINDOWPROTECT, brPROTECT, brPASSWORD, brPROT4REV,
                                        brPROT4REVPASS, brWINDOW1, brBACKUP, brHIDEOBJ, brDATEMODE, brPRECISION,
                                        brREFRESHALL, brBOOKBOOL};
  globals.insert(globals.end(), 4, brFONT);
  globals.insert(globals.end(), 8, brFORMAT);
  globals.insert(globals.end(), 21, brXF);
  globals.insert(globals.end(), 6, brSTYLE);
  for (std::uint16_t id : {brUSESELFS, brBOUNDSHEET, brCOUNTRY, brSST, brEXTSST, brEOF}) globals.push_back(id);
  // The whole list matched, so a position in globals is also a position in recs. The BOUNDSHEET
  // and SST lookups further down rely on this.
  EXPECT_EQ(Ids(recs, 0, eof + 1), globals);
  // Indexes follow the list above: 0 is BOF, 4 WRITEACCESS (only its first four bytes and its
  // 112-byte length are fixed), 7 TABID and 14 WINDOW1.
  EXPECT_EQ(test::HexOf(recs[0].Data), "00060500AF18CC07C100000006000000");
  EXPECT_EQ(test::HexOf(recs[4].Data).substr(0, 8), "00000120");
  EXPECT_EQ(recs[4].Data.size(), 112u);
  EXPECT_EQ(test::HexOf(recs[14].Data), "68018700936C283238000000000001005802");
  // TABID holds one 16-bit id per sheet, here only id 1, little-endian.
  EXPECT_EQ(test::HexOf(recs[7].Data), "0100");

  // The sheet has one ROW record per used row. Three LABELSST records cover the text cells A1, B1
  // and A2, and one RK covers the number 2.5 in B2.
  const std::vector<std::uint16_t> sheet = {
      brBOF, brCALCMODE, brCALCCOUNT, brREFMODE, brITERATION, brDELTA, brSAVERECALC, brPRINTGRIDLINES,
      brPRINTHEADERS, brGRIDSET, brGUTS, brDEFAULTROWHEIGHT, brWSBOOL, brHEADER, brFOOTER, brLEFTMARGIN,
      brTOPMARGIN, brRIGHTMARGIN, brBOTTOMMARGIN, brHCENTER, brVCENTER, brSETUP, brDIMENSIONS, brROW, brROW,
      brLABELSST, brLABELSST, brLABELSST, brRK, brWINDOW2, brSELECTION, brEOF};
  EXPECT_EQ(Ids(recs, eof + 1, recs.size()), sheet);
  // Positions used below: sh + 22 is DIMENSIONS, sh + 23 the first ROW, sh + 29 WINDOW2 and sh +
  // 30 SELECTION.
  const std::size_t sh = eof + 1;
  EXPECT_EQ(test::HexOf(recs[sh].Data), "00061000AF18CD07C980000006010000");
  // BOUNDSHEET points at the sheet's BOF.
  const auto& bound = recs[std::find(globals.begin(), globals.end(), brBOUNDSHEET) - globals.begin()].Data;
  // The first four BOUNDSHEET bytes, read as a little-endian 32-bit number, must equal the stream
  // offset recorded for the worksheet's BOF.
  EXPECT_EQ(bound[0] | bound[1] << 8 | bound[2] << 16 | bound[3] << 24, static_cast<int>(recs[sh].Position));
  EXPECT_EQ(test::HexOf(recs[sh + 22].Data), "0000000002000000000002000000");
  EXPECT_EQ(test::HexOf(recs[sh + 23].Data), "000000000100" "2C01" "00000000" "0001" "0F00");
  EXPECT_EQ(test::HexOf(recs[sh + 29].Data), "B60400000000400000000000000000000000");
  EXPECT_EQ(test::HexOf(recs[sh + 30].Data), "030000000000000100000000000000");
  // Three distinct 8-bit strings.
  const auto& sst = recs[std::find(globals.begin(), globals.end(), brSST) - globals.begin()].Data;
  EXPECT_EQ(test::HexOf(sst), "03000000030000000400004E616D650500005072696365040000636166E9");
}

TEST(XlsWrite, EmptySheetAndCellRecordChoices) {
  test::TTempDir dir;
  // Sheet 0 stays empty. Sheet 1 gets numbers in A1:F1, A2 and C2, blanks in A3, B3 and D3, and a
  // boolean in A4. The setters take the column first, then the row.
  auto book = NewXlsBook({"Empty", "Numbers"});
  TXLSWorksheet& n = *book->Items(1);
  const double values[] = {1.0, 1.5, 0.01, 123456789, 3.14159, 10000000000.0};
  for (int c = 0; c < 6; ++c) n.SetAsFloat(c, 0, values[c]);
  n.SetAsFloat(0, 1, 1);
  n.SetAsFloat(2, 1, 2);
  n.SetAsBlank(0, 2);
  n.SetAsBlank(1, 2);
  n.SetAsBlank(3, 2);
  n.SetAsBoolean(0, 3, true);
  book->SetFilename(dir.File("cells.xls"));
  book->Write();

  const auto recs = test::XlsRecords(dir.File("cells.xls"));
  // Splits the stream at each BOF: sheets[0] is the globals, sheets[1] the Empty sheet and
  // sheets[2] the Numbers sheet.
  std::vector<std::vector<TBiffRecord>> sheets;
  for (const auto& r : recs) {
    if (r.Id == brBOF) sheets.emplace_back();
    sheets.back().push_back(r);
  }
  ASSERT_EQ(sheets.size(), 3u);
  auto find = [](const std::vector<TBiffRecord>& v, std::uint16_t id) {
    std::vector<TBiffRecord> out;
    for (const auto& r : v)
      if (r.Id == id) out.push_back(r);
    return out;
  };
  // The empty sheet: DIMENSIONS 0, 1, 0, 1, 0 and no rows or cells.
  ASSERT_EQ(find(sheets[1], brDIMENSIONS).size(), 1u);
  EXPECT_EQ(test::HexOf(find(sheets[1], brDIMENSIONS)[0].Data), "0000000001000000000001000000");
  EXPECT_TRUE(find(sheets[1], brROW).empty());
  EXPECT_TRUE(find(sheets[1], brLABELSST).empty());

  // Row 1 has six numbers, and the NUMBER count below puts E1 and F1 in their own records. That
  // leaves the run A1:D1 for this single MULRK.
  const auto mulrk = find(sheets[2], brMULRK);
  ASSERT_EQ(mulrk.size(), 1u);
  EXPECT_EQ(test::HexOf(mulrk[0].Data),
            "00000000" "0F000000F03F" "0F000000F83F" "0F000100F03F" "0F00" "56346F1D" "0300");
  const auto numbers = find(sheets[2], brNUMBER);
  ASSERT_EQ(numbers.size(), 3u);  // E1, F1 and C2
  // A NUMBER record begins with the 16-bit row and then the 16-bit column. Bytes 0 and 2 therefore
  // give row 1, column 2, which is C2.
  EXPECT_EQ(numbers[2].Data[0], 1);
  EXPECT_EQ(numbers[2].Data[2], 2);
  // C2 is a NUMBER, so A2 is the only number left for the lone RK record.
  const auto rk = find(sheets[2], brRK);
  ASSERT_EQ(rk.size(), 1u);
  EXPECT_EQ(test::HexOf(rk[0].Data), "010000000F000000F03F");
  // A3 and B3 are adjacent blanks and share one MULBLANK. D3 stands apart and gets a BLANK record
  // of its own.
  EXPECT_EQ(test::HexOf(find(sheets[2], brMULBLANK).at(0).Data), "0200" "0000" "0F000F00" "0100");
  EXPECT_EQ(test::HexOf(find(sheets[2], brBLANK).at(0).Data), "020003000F00");
  // The boolean in A4 is written as a BOOLERR record.
  EXPECT_EQ(test::HexOf(find(sheets[2], brBOOLERR).at(0).Data), "030000000F000100");
  EXPECT_EQ(test::HexOf(find(sheets[2], brDIMENSIONS).at(0).Data), "0000000004000000000006000000");
}

TEST(XlsWrite, ThousandStringsSplitIntoContinueRecordsWithExtSst) {
  test::TTempDir dir;
  auto book = NewXlsBook({"S"});
  // Writes 1000 distinct strings in column A, rows 0 to 999, so the shared string data overflows a
  // single record.
  for (int i = 0; i < 1000; ++i) book->Items(0)->SetAsString(0, i, "distinct string number " + std::to_string(i));
  book->SetFilename(dir.File("sst.xls"));
  book->Write();
  const auto recs = test::XlsRecords(dir.File("sst.xls"));
  std::size_t sst = 0;
  while (sst < recs.size() && recs[sst].Id != brSST) ++sst;
  ASSERT_LT(sst, recs.size());
  std::size_t k = sst + 1;
  // Each CONTINUE after the SST must stay within the BIFF8 limit of 8224 data bytes per record.
  for (; k < recs.size() && recs[k].Id == brCONTINUE; ++k) EXPECT_LE(recs[k].Data.size(), 8224u);
  // k - sst - 1 counts the CONTINUE records, and at least two are required.
  EXPECT_GE(k - sst - 1, 2u);
  ASSERT_EQ(recs[k].Id, brEXTSST);
  // EXTSST starts with the number of strings per bucket, here 8. For 1000 strings that gives 1000
  // / 8 = 125 buckets of 8 bytes after the 2-byte count: 1002 bytes.
  EXPECT_EQ(recs[k].Data[0] | recs[k].Data[1] << 8, 8);
  EXPECT_EQ(recs[k].Data.size(), 2u + 8u * 125u);
}

TEST(XlsWrite, RowsBeyondTheSheetLimitAreRefused) {
  test::TTempDir dir;
  auto book = NewXlsBook({"Big"});
  // Row index 65535 is the last row an XLS sheet has (rows 0 to 65535), so this write must
  // succeed.
  book->Items(0)->SetAsFloat(0, 65535, 1);
  book->SetFilename(dir.File("ok.xls"));
  ASSERT_NO_THROW(book->Write());
  // Column 1, row 65536 is one row past the limit. The same book is written again, so the earlier
  // cell is still in it.
  book->Items(0)->SetAsString(1, 65536, "lost?");
  book->SetFilename(dir.File("big.xls"));
  try {
    book->Write();
    // Reaching this line means Write returned normally, which counts as a failure.
    FAIL() << "a row beyond 65535 was written";
  } catch (const Exception& e) {
    // Only a substring is checked, so the message may carry more text around it.
    EXPECT_NE(std::string(e.what()).find("Row index 65536 is beyond the last row of an XLS sheet"), std::string::npos)
        << e.what();
  }
  auto wide = NewXlsBook({"Wide"});
  // Column 256 is one past the last XLS column index, 255. Here only the exception type is
  // checked.
  wide->Items(0)->SetAsFloat(256, 0, 1);
  wide->SetFilename(dir.File("wide.xls"));
  EXPECT_THROW(wide->Write(), Exception);
}

TEST(XlsWrite, MissingFileNameAndUnknownError) {
  auto book = NewXlsBook({"A"});
  try {
    // An empty file name must be refused with exactly this message.
    WriteXLSBook(*book, "");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Filename is missing");
  }
  test::TTempDir dir;
  // Cells.SetError also takes the column first (column 2, row 4). The message puts the row before
  // the column, which gives 4:2.
  book->Items(0)->Data().Cells.SetError(2, 4, errUnknown, 0);
  try {
    WriteXLSBook(*book, dir.File("e.xls"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid error value in cell 4:2");
  }
}

// Values of many kinds in several sheets, read back by xlrd, olefile and
// LibreOffice, and by our own reader.
TEST(XlsWrite, IndependentReadersSeeTheValues) {
  test::TTempDir dir;
  // Three sheets: texts, numbers under a Cyrillic sheet name, and a sheet that is made hidden.
  auto book = NewXlsBook({"Texts", "Zahlen \xD0\x96", "Hidden"});
  TXLSWorksheet& t = *book->Items(0);
  std::string expected;
  // i % 4 picks column 0 to 3 and i / 4 the row, giving 250 rows. Each index that is a multiple of
  // 3 gets a CJK character, so those strings need 16-bit characters. For example, i = 999 lands in
  // column 3, row 249, and carries the suffix.
  for (int i = 0; i < 1000; ++i) t.SetAsString(i % 4, i / 4, "text " + std::to_string(i) + (i % 3 ? "" : " \xE4\xB8\xAD"));
  std::string longText;
  // 10000 CJK characters take 20000 bytes as 16-bit characters. That is more than one 8224-byte
  // record holds, so the text must span records and still come back whole.
  for (int i = 0; i < 10000; ++i) longText += "\xE4\xB8\xAD";
  t.SetAsString(5, 0, longText);
  TXLSWorksheet& n = *book->Items(1);
  const double values[] = {0, -0.5, 1e15, 3.14159265358979, 0.1, -123456.75, 1e-20, 2147483647, -2147483648.0, 1e300};
  // Value i goes to row i, column i % 3. The values cover zero, negatives, fractions with no exact
  // binary form, the 32-bit integer limits, and very large and very small magnitudes.
  for (int i = 0; i < 10; ++i) n.SetAsFloat(i % 3, i, values[i]);
  n.SetAsBoolean(4, 0, false);
  n.Data().Cells.SetError(4, 1, errDiv0, 0);
  book->Items(2)->SetAsString(0, 0, "secret");
  book->Items(2)->Data().State = ssHidden;
  const std::string file = dir.File("values.xls");
  book->SetFilename(file);
  book->Write();

  // Our reader.
  TXLSBook back;
  back.SetFilename(file);
  back.Read();
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Items(1)->Name(), "Zahlen \xD0\x96");
  EXPECT_EQ(back.Items(2)->Data().State, ssHidden);
  EXPECT_EQ(back.Items(0)->GetAsString(5, 0), longText);
  EXPECT_EQ(back.Items(0)->GetAsString(3, 249), "text 999 \xE4\xB8\xAD");
  // Exact equality: each double must come back with no rounding at all.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(back.Items(1)->GetAsFloat(i % 3, i), n.GetAsFloat(i % 3, i)) << i;
  EXPECT_EQ(back.Items(1)->GetAsString(4, 1), "#DIV/0!");

  // Every check above needs only our reader. The rest needs the Python libraries, and the last
  // part also needs LibreOffice.
  if (!test::HaveXlrd()) GTEST_SKIP() << "python3-xlrd/olefile not installed";
  const auto x = test::XlrdDump(file, dir.Path.string());
  ASSERT_EQ(x.Status, 0) << x.Output;
  EXPECT_NE(x.Output.find("S\tTexts\t0\n"), std::string::npos);
  EXPECT_NE(x.Output.find("S\tHidden\t1\n"), std::string::npos);
  // xlrd lines hold the sheet, then row,column, then the cell type and the value. Type 1 is text.
  EXPECT_NE(x.Output.find("Texts\t249,3\t1\t'text 999 \xE4\xB8\xAD'\n"), std::string::npos);
  EXPECT_NE(x.Output.find("Texts\t0,5\t1\t'" + longText + "'\n"), std::string::npos);
  for (int i = 0; i < 10; ++i) {
    char line[128];
    // The expected value text is what Python's repr prints for the same double. The double is
    // passed with %.17g so that Python parses exactly that value. Type 2 is xlrd's number type.
    std::snprintf(line, sizeof line, "%d,%d\t2\t%s\n", i, i % 3,
                  test::RunCommand(std::string(test::kPython) + " -c 'print(repr(float(" +
                                   [&] { char b[40]; std::snprintf(b, sizeof b, "%.17g", n.GetAsFloat(i % 3, i)); return std::string(b); }() +
                                   ")), end=\"\")'").Output.c_str());
    EXPECT_NE(x.Output.find(line), std::string::npos) << line << x.Output.substr(x.Output.find("Zahlen"), 600);
  }
  // Type 4 is xlrd's boolean, shown as 0 for false. In the next line, type 5 is an error and 7 is
  // xlrd's code for #DIV/0!.
  EXPECT_NE(x.Output.find("0,4\t4\t0\n"), std::string::npos);
  EXPECT_NE(x.Output.find("1,4\t5\t7\n"), std::string::npos);
  const auto ole = test::OlefileList(file);
  ASSERT_EQ(ole.Status, 0) << ole.Output;
  EXPECT_NE(ole.Output.find("Workbook\t"), std::string::npos);
  // The template's property sets, as olefile decodes them.
  const auto props = test::RunCommand(std::string(test::kPython) +
                                      " -c \"import sys, olefile\n"
                                      "o = olefile.OleFileIO(sys.argv[1])\n"
                                      "m = o.get_metadata()\n"
                                      "print(repr(m.author), m.create_time, m.codepage, m.security, m.codepage_doc, m.version)\n"
                                      "print(o.getproperties('\\x05DocumentSummaryInformation'))\n"
                                      "\" '" + file + "'");
  ASSERT_EQ(props.Status, 0) << props.Output;
  // These are fixed property values, so any change to the property streams in the written file
  // shows up here.
  EXPECT_NE(props.Output.find("b'            ' 2013-03-19 16:38:19 1252 0 1252 528490"), std::string::npos) << props.Output;
  EXPECT_NE(props.Output.find("23: 528490, 11: False, 16: False, 19: False, 22: False"), std::string::npos) << props.Output;

  if (!std::filesystem::exists(test::kSoffice)) GTEST_SKIP() << "LibreOffice not installed";
  const auto csv = test::SofficeCsvUtf8(file, dir.Path.string());
  ASSERT_EQ(csv.Status, 0) << csv.Output;
  // This is the first CSV row of Texts: i = 0 and i = 3 are multiples of 3 and carry the CJK
  // suffix, while 1 and 2 do not.
  EXPECT_NE(csv.Output.find("text 0 \xE4\xB8\xAD,text 1,text 2,text 3 \xE4\xB8\xAD"), std::string::npos) << csv.Output.substr(0, 300);
}

}  // namespace
}  // namespace qv
