// The XLSX reader: cell rules, what a round trip keeps, and damaged input
// that must end in a clear error (never a crash or unbounded memory).
#include <gtest/gtest.h>

#include <random>

#include "workbook/model/BookDump.h"
#include "workbook/model/XLSBook.h"
#include "workbook/zip/ZipWriter.h"
#include "WorkbookTestUtil.h"

namespace qv {
namespace {

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

using TPartList = std::vector<std::pair<std::string, std::string>>;

// A small package as a producer would write it, with the given sheet body.
TPartList MinimalParts(const std::string& sheetData, const std::string& sst = "") {
  // The workbook names its one sheet "One", gives it sheetId 7, and points through rId1 to
  // xl/worksheets/s1.xml, not a default part name, so the reader must follow the relationships.
  // The order matters: noWorkbook below removes element 2, xl/workbook.xml.
  TPartList parts = {
      {"[Content_Types].xml",
       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
       "<Override PartName=\"/xl/worksheets/s1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
       "</Types>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                              "\"><sheets><sheet name=\"One\" sheetId=\"7\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/s1.xml\"/>" +
           (sst.empty() ? "" : "<Relationship Id=\"rId2\" Type=\"" + kRel + "/sharedStrings\" Target=\"sst.xml\"/>") +
           "</Relationships>"},
      {"xl/worksheets/s1.xml", "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + sheetData + "</sheetData></worksheet>"},
  };
  if (!sst.empty()) parts.push_back({"xl/sst.xml", sst});
  return parts;
}

// Builds the archive in memory. Finish completes it, writing the central directory, before the
// bytes are taken.
std::string Zip(const TPartList& parts) {
  TZipMemoryOutput out;
  TZipWriter zip(out);
  for (const auto& p : parts) zip.AddEntry(p.first, p.second);
  zip.Finish();
  return out.Bytes;
}

// Reads bytes as a workbook file; returns the exception text ("" when it read).
std::string ReadBytes(const std::string& bytes, const test::TTempDir& dir, TXLSBook& book) {
  // Each call within one directory writes the same in.xlsx and replaces the previous bytes.
  const std::string file = dir.File("in.xlsx");
  qvtest::WriteAll(file, bytes);
  book.SetFilename(file);
  try {
    book.Read();
  } catch (const Exception& e) {
    // Only Exception is caught; anything else thrown escapes and fails the test.
    return e.what();
  }
  return "";
}

std::string ReadBytes(const std::string& bytes, const test::TTempDir& dir) {
  TXLSBook book;
  return ReadBytes(bytes, dir, book);
}

TEST(XlsxReader, CellTypesAsTheReaderStoresThem) {
  test::TTempDir dir;
  TXLSBook book;
  // Row 2 covers each cell type. The next row has no r attribute and its cell has no reference, so
  // they take row index 2 and column 0.
  const std::string rows =
      "<row r=\"2\" ht=\"20.25\" customHeight=\"1\"><c r=\"B2\" t=\"b\"><v>T</v></c><c r=\"C2\" t=\"b\"><v>yes</v></c>"
      "<c r=\"D2\" t=\"s\"><v>1</v></c><c r=\"E2\" t=\"str\"><v>plain</v></c>"
      "<c r=\"F2\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r><rPh><t>x</t></rPh></is></c>"
      "<c r=\"G2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"H2\" s=\"3\"/><c r=\"I2\"><v>0.333333333333333</v></c>"
      "<c r=\"J2\" t=\"d\"><v>2020-01-01</v></c><c r=\"K2\"><f>1+1</f><v>2</v></c></row>"
      "<row><c><v>5</v></c></row>";
  // Entry 1 contains _x0041_, which the dump shows unchanged.
  const std::string sst = "<sst xmlns=\"" + kMain + "\"><si><t>zero</t></si><si><t>_x0041_ one</t></si></sst>";
  ASSERT_EQ(ReadBytes(Zip(MinimalParts(rows, sst)), dir, book), "");
  // In the dump, "T" becomes true and "yes" false. The inline string is its runs joined, without
  // the rPh text. The styled empty H2 is a blank, the plain date J2 gives no cell, and K2 keeps
  // its formula with the cached 2.
  EXPECT_EQ(DumpBookJson(book),
            "{\"format\":\"xlsx\",\"sheets\":[\"One\"]}\n"
            "{\"sheet\":\"One\",\"dimensions\":{\"first_row\":1,\"last_row\":2,\"first_col\":0,\"last_col\":10}}\n"
            "[1,[1,\"b\",true],[2,\"b\",false],[3,\"s\",\"_x0041_ one\"],[4,\"s\",\"plain\"],[5,\"s\",\"inline\"],"
            "[6,\"e\",\"#DIV/0!\"],[7,\"blank\",null],[8,\"n\",0.333333333333333],[10,\"f\",2,\"1+1\"]]\n"
            "[2,[0,\"n\",5]]\n");
  const TRowRecord* r = book.Manager().Sheets[0]->Cells.RowRecord(1);
  ASSERT_NE(r, nullptr);
  // ht is in points: 20.25 × 20 = 405 twentieths of a point.
  EXPECT_EQ(r->Height, 405);
  // The row without ht keeps the unset marker.
  EXPECT_EQ(book.Manager().Sheets[0]->Cells.RowRecord(2)->Height, kRowHeightUnset);
}

TEST(XlsxReader, FormattedEmptyCellSurvivesARoundTrip) {
  test::TTempDir dir;
  TXLSBook book;
  // The cell has only a style index and no value.
  ASSERT_EQ(ReadBytes(Zip(MinimalParts("<row r=\"1\"><c r=\"A1\" s=\"2\"/></row>")), dir, book), "");
  book.SetFilename(dir.File("out.xlsx"));
  book.Write();
  const test::TParts p = test::ReadParts(dir.File("out.xlsx"));
  // The sheet part is written as sheet1.xml, with elements separated by \r. The styled empty cell
  // must still be there with s="2".
  EXPECT_NE(p.Bytes.at("xl/worksheets/sheet1.xml").find("<row r=\"1\" >\r<c r=\"A1\" s=\"2\" />\r</row>"),
            std::string::npos);
}

TEST(XlsxReader, UnsupportedFormulaCellsFailClearly) {
  // Each cell is a formula whose cached value cannot be stored, and reading must fail with this
  // exact message. The third case has no shared strings part at all, so index 9 is invalid.
  const std::pair<const char*, const char*> cases[] = {
      {"<row r=\"1\"><c r=\"A1\" t=\"d\"><f>NOW()</f><v>2020</v></c></row>", "Date cells not supported"},
      {"<row r=\"1\"><c r=\"A1\" t=\"e\"><f>1/0</f><v>#WHAT</v></c></row>", "Invalid error value"},
      {"<row r=\"1\"><c r=\"A1\" t=\"s\"><f>A2</f><v>9</v></c></row>", "Invalid shared string index \"9\" in A1"},
  };
  for (const auto& c : cases) {
    test::TTempDir dir;
    EXPECT_EQ(ReadBytes(Zip(MinimalParts(c.first)), dir), c.second) << c.first;
  }
}

// Formula cells whose cached result is an error (=1/0 saved as #DIV/0!) or a
// shared string load, keep formula and result, and save back to XLSX and XLS
// where openpyxl and xlrd read them.
TEST(XlsxReader, FormulaCellsWithErrorOrSharedStringResultsRoundTrip) {
  // A1 and B1 hold formulas with error results. C1 holds a formula whose result is shared string
  // 0, and D1 holds that string plainly.
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"B1\" t=\"e\"><f>NA()</f><v>#N/A</v></c>"
      "<c r=\"C1\" t=\"s\"><f>D1</f><v>0</v></c><c r=\"D1\" t=\"s\"><v>0</v></c></row>";
  const std::string sst = "<sst xmlns=\"" + kMain + "\"><si><t>zero</t></si></sst>";
  test::TTempDir dir;
  TXLSBook book;
  ASSERT_EQ(ReadBytes(Zip(MinimalParts(rows, sst)), dir, book), "");
  // Only the cell lines, from the first "\n[", are compared. C1 keeps the resolved text "zero"
  // together with its formula D1.
  EXPECT_EQ(DumpBookJson(book).substr(DumpBookJson(book).find("\n[")),
            "\n[0,[0,\"f\",\"#DIV/0!\",\"1/0\"],[1,\"f\",\"#N/A\",\"NA()\"],[2,\"f\",\"zero\",\"D1\"],[3,\"s\",\"zero\"]]\n");
  book.SetFilename(dir.File("out.xlsx"));
  book.Write();
  // The same model is saved again under an .xls name.
  book.SetFilename(dir.File("out.xls"));
  book.Write();
  if (!test::HaveOpenpyxl()) GTEST_SKIP() << "openpyxl not installed";
  const std::string script = dir.File("check.py");
  // The script prints the formulas and the cached values openpyxl reads from the XLSX, then xlrd's
  // (type, value) pairs for the XLS.
  qvtest::WriteAll(script,
                   "import sys, openpyxl, xlrd\n"
                   "f = openpyxl.load_workbook(sys.argv[1]).active\n"
                   "v = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
                   "print([f[c].value for c in ('A1', 'B1', 'C1')], [v[c].value for c in ('A1', 'B1', 'C1')])\n"
                   "s = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)\n"
                   "print([(s.cell(0, c).ctype, s.cell(0, c).value) for c in range(3)])\n");
  const test::TCommandResult r = test::RunCommand(std::string(test::kPython) + " '" + script + "' '" +
                                                  dir.File("out.xlsx") + "' '" + dir.File("out.xls") + "'");
  EXPECT_EQ(r.Status, 0) << r.Output;
  // In xlrd, type 5 is an error, with code 7 for #DIV/0! and 42 for #N/A, and type 1 is text. So
  // the XLS keeps the formula results.
  EXPECT_EQ(r.Output,
            "['=1/0', '=NA()', '=D1'] ['#DIV/0!', '#N/A', 'zero']\n"
            "[(5, 7), (5, 42), (1, 'zero')]\n");
}

TEST(XlsxReader, DamagedInputEndsInAClearError) {
  const std::string good = Zip(MinimalParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  std::string badCrc = good;
  {
    // The CRC of the first entry in the central directory.
    const std::size_t cd = badCrc.rfind(std::string("PK\x01\x02", 4));
    // A central directory header starts with PK\x01\x02 and holds the CRC-32 at offset 16.
    // Flipping bits there makes the first entry, [Content_Types].xml, fail its check.
    const std::size_t first = badCrc.find(std::string("PK\x01\x02", 4));
    // cd only confirms that a central directory header exists before the byte at first + 16 is
    // changed.
    ASSERT_NE(cd, std::string::npos);
    badCrc[first + 16] = static_cast<char>(badCrc[first + 16] ^ 0x55);
  }
  std::string method = good;
  // Offset 10 of the central header is the compression method; only its low byte is set.
  method[method.find(std::string("PK\x01\x02", 4)) + 10] = 12;  // bzip2
  TPartList noWorkbook = MinimalParts("");
  // Element 2 of MinimalParts is xl/workbook.xml.
  noWorkbook.erase(noWorkbook.begin() + 2);
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Expected;
  } cases[] = {
      // Not a ZIP: the XLS reader has it (its message is its own).
      {"empty_file", "", ""},
      {"not_a_zip", "this is not a workbook at all, just text", ""},
      {"zip_header_then_garbage", std::string("PK\x03\x04", 4) + std::string(100, 'x'),
       "ZIP archive is truncated: no central directory"},
      {"truncated_archive", good.substr(0, good.size() / 2), "ZIP archive is truncated: no central directory"},
      {"truncated_end_record", good.substr(0, good.size() - 5), "ZIP archive is truncated: no central directory"},
      {"bad_crc", badCrc, "CRC error in ZIP entry \"[Content_Types].xml\""},
      {"unknown_method", method, "uses the unsupported compression method 12"},
      {"no_workbook_part", Zip(noWorkbook), "The file is not an XLSX workbook: no workbook part"},
      {"malformed_sheet_xml", Zip(MinimalParts("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")),
       "E2001: XML read error: \"xl/worksheets/s1.xml: mismatched tag at line 1\""},
      {"malformed_shared_strings", Zip(MinimalParts("", "<sst xmlns=\"" + kMain + "\"><si><t>a</si></sst>")),
       "E2001: XML read error: \"xl/sst.xml: mismatched tag at line 1\""},
      {"entity_expansion",
       Zip(MinimalParts("", "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                            "<sst xmlns=\"" + kMain + "\"><si><t>&b;</t></si></sst>")),
       "document type declarations are not allowed"},
  };
  // An expected text of "" matches any message, so the first two cases only require that reading
  // fails. In the entity case, b expands to 10 × 10 = 100 a's, but the document type declaration
  // alone must be refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempDir dir;
    // err is empty only when reading succeeded.
    const std::string err = ReadBytes(c.Bytes, dir);
    EXPECT_FALSE(err.empty());
    EXPECT_NE(err.find(c.Expected), std::string::npos) << err;
  }
}

TEST(XlsxReader, DeflateStreamLongerThanDeclaredIsRefused) {
  // 64 MB of zeros compress to about 64 KB; the directory claims 1000 bytes.
  TZipMemoryOutput out;
  TZipWriter zip(out);
  for (const auto& p : MinimalParts("")) zip.AddEntry(p.first, p.second);
  zip.BeginEntry("xl/bomb.bin");
  const std::string zeros(1 << 20, '\0');
  // 64 writes of 1 << 20 zero bytes make 64 MiB.
  for (int i = 0; i < 64; ++i) zip.WriteEntry(zeros.data(), zeros.size());
  zip.EndEntry();
  zip.Finish();
  std::string bytes = out.Bytes;
  const std::string name = "xl/bomb.bin";
  // Patch the uncompressed size in the local header (the name follows it at
  // offset 30, the size is at 22) and in the central record (46 and 24).
  auto patch = [&](std::size_t header, const char* sig, std::size_t sizeAt) {
    if (bytes.compare(header, 4, std::string(sig, 4)) != 0) return;
    const char size[4] = {static_cast<char>(0xE8), 0x03, 0, 0};
    bytes.replace(header + sizeAt, 4, size, 4);
  };
  // Every occurrence of the name is tried, since it appears in the local header and again in the
  // central directory.
  for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    if (at >= 30) patch(at - 30, "PK\x03\x04", 22);
    if (at >= 46) patch(at - 46, "PK\x01\x02", 24);
  }
  test::TTempDir dir;
  const std::string err = ReadBytes(bytes, dir);
  // Reading must report the entry once its output passes the declared 1000 bytes.
  EXPECT_NE(err.find("ZIP entry \"xl/bomb.bin\" expands beyond its declared size"), std::string::npos) << err;
}

TEST(XlsxReader, TheNameOrTheSignatureChoosesTheReader) {
  test::TTempDir dir;
  const std::string xlsx = Zip(MinimalParts("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  // An XLSX package named .xls goes to the XLS reader, and fails there.
  qvtest::WriteAll(dir.File("book.xls"), xlsx);
  TXLSBook byName;
  byName.SetFilename(dir.File("book.xls"));
  EXPECT_THROW(byName.Read(), Exception);
  // The failed read leaves the version at xvExcel97, so the XLS path was taken.
  EXPECT_EQ(byName.Version(), xvExcel97);
  // Any other name: a ZIP is read as XLSX whatever the extension says.
  qvtest::WriteAll(dir.File("book.dat"), xlsx);
  TXLSBook bySignature;
  bySignature.SetFilename(dir.File("book.dat"));
  // The same ZIP bytes under a .dat name read as XLSX and find the sheet One.
  bySignature.Read();
  EXPECT_EQ(bySignature.Version(), xvExcel2007);
  EXPECT_EQ(bySignature.Items(0)->Name(), "One");
  // A compound file named .xlsx is read as XLS.
  qvtest::WriteAll(dir.File("cfb.xlsx"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
  // The file is the 8-byte compound file signature plus 504 zero bytes, one 512-byte header. It is
  // read as XLS and fails there.
  TXLSBook cfb;
  cfb.SetFilename(dir.File("cfb.xlsx"));
  EXPECT_THROW(cfb.Read(), Exception);
  EXPECT_EQ(cfb.Version(), xvExcel97);
}

TEST(XlsxReader, PartsReadWholeHaveATotalBudget) {
  TZipMemoryOutput out;
  TZipWriter zip(out);
  for (const char* n : {"a.bin", "b.bin", "c.bin"}) zip.AddEntry(n, std::string(1000, 'x'));
  zip.Finish();
  TBookMemorySource src(out.Bytes);
  TZipReader reader(src);
  // The budget covers every whole read of this reader together. 1000 + 1000 = 2000 fits within
  // 2500, but the third read would bring the total to 3000.
  reader.MaxWholeTotal = 2500;
  EXPECT_EQ(reader.Read(reader.Entries()[0]).size(), 1000u);
  EXPECT_EQ(reader.Read(reader.Entries()[1]).size(), 1000u);
  try {
    reader.Read(reader.Entries()[2]);
    FAIL();
  } catch (const EZipError& e) {
    EXPECT_STREQ(e.what(), "ZIP archive expands beyond 2500 bytes of package parts");
  }
}

TEST(XlsxReader, RandomDamageNeverCrashes) {
  const std::string good =
      Zip(MinimalParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>A1</f><v>1</v></c></row>",
                       "<sst xmlns=\"" + kMain + "\"><si><t>text</t></si></sst>"));
  // A fixed seed makes the 300 damaged inputs the same on every run.
  std::mt19937 rng(1234);
  test::TTempDir dir;
  int failed = 0;
  for (int i = 0; i < 300; ++i) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(rng() % 8);
    // Overwrites 1 to 8 bytes with random values. One input in four is also cut to a random
    // shorter length, possibly zero.
    for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    TXLSBook book;
    const std::string err = ReadBytes(bytes, dir, book);
    // Reading must end normally or with an Exception. A crash or any other exception fails the
    // test.
    if (!err.empty()) ++failed;
  }
  // At least one damaged input must be rejected, so the damage does reach the reader's checks.
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace qv
