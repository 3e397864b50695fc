// The package a new workbook becomes, byte for byte where the format is fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "platform/RegionalSettings.h"
#include "workbook/model/XLSBook.h"
#include "workbook/zip/ZipWriter.h"
#include "WorkbookTestUtil.h"

namespace qv {
namespace {

using test::CrLines;

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const std::string kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Namespace attributes are separated by " \r\n", and the root tag's ">" follows the last
// separator.
const std::string kSheetRoot = "<worksheet xmlns=\"" + kMainNs + "\" \r\nxmlns:r=\"" + kRelNs + "\" \r\n>";

// Saves under `name` in the folder and reads every stored part back, in package order.
test::TParts Save(TXLSBook& book, const test::TTempDir& dir, const std::string& name = "out.xlsx") {
  book.SetFilename(dir.File(name));
  book.Write();
  return test::ReadParts(dir.File(name));
}

// Without strings, no sharedStrings part is written, and neither content types nor relationships
// mention one.
TEST(XlsxWriter, NumbersOnlyWorkbookHasNoSharedStrings) {
  test::TTempDir dir;
  TXLSBook book;
  // Paper size 9 appears as pageSetup paperSize="9". With size 1, in EmptySheetAndOtherCellKinds,
  // sheet1.xml has no pageSetup at all.
  book.Manager().DefaultPaperSize = 9;
  book.Items(0)->SetName("Data");
  book.Items(0)->SetAsFloat(0, 0, 1.5);
  book.Items(0)->SetAsFloat(1, 1, 1e20);
  const test::TParts p = Save(book, dir);
  EXPECT_EQ(p.Names, (std::vector<std::string>{"docProps/core.xml", "docProps/app.xml", "xl/styles.xml",
                                                "xl/worksheets/sheet1.xml", "xl/workbook.xml", "xl/theme/theme1.xml",
                                                "[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels"}));
  // The Default entries are written even when no part has that extension, while Overrides list
  // only the parts present.
  EXPECT_EQ(p.Bytes.at("[Content_Types].xml"),
            CrLines({kDecl,
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\" \r\n>",
                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\" />",
                     "<Default Extension=\"xml\" ContentType=\"application/xml\" />",
                     "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\" />",
                     "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\" />",
                     "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\" />",
                     "<Default Extension=\"png\" ContentType=\"image/png\" />",
                     "<Default Extension=\"wmf\" ContentType=\"image/x-wmf\" />",
                     "<Default Extension=\"emf\" ContentType=\"image/x-emf\" />",
                     "<Override ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\" PartName=\"/docProps/core.xml\" />",
                     "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\" PartName=\"/xl/workbook.xml\" />",
                     "<Override ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\" PartName=\"/docProps/app.xml\" />",
                     "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\" PartName=\"/xl/styles.xml\" />",
                     "<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\" PartName=\"/xl/worksheets/sheet1.xml\" />",
                     "<Override ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\" PartName=\"/xl/theme/theme1.xml\" />",
                     "</Types>"}));
  EXPECT_EQ(p.Bytes.at("_rels/.rels"),
            CrLines({kDecl,
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\" \r\n>",
                     "<Relationship Target=\"docProps/core.xml\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Id=\"rId1\" />",
                     "<Relationship Target=\"xl/workbook.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Id=\"rId2\" />",
                     "<Relationship Target=\"docProps/app.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Id=\"rId3\" />",
                     "</Relationships>"}));
  // The worksheet's rId2 here is the r:id that its sheet entry in workbook.xml points to.
  EXPECT_EQ(p.Bytes.at("xl/_rels/workbook.xml.rels"),
            CrLines({kDecl,
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\" \r\n>",
                     "<Relationship Target=\"styles.xml\" Type=\"" + kRelNs + "/styles\" Id=\"rId1\" />",
                     "<Relationship Target=\"worksheets/sheet1.xml\" Type=\"" + kRelNs + "/worksheet\" Id=\"rId2\" />",
                     "<Relationship Target=\"theme/theme1.xml\" Type=\"" + kRelNs + "/theme\" Id=\"rId3\" />",
                     "</Relationships>"}));
  EXPECT_EQ(p.Bytes.at("xl/workbook.xml"),
            CrLines({kDecl, "<workbook xmlns=\"" + kMainNs + "\" \r\nxmlns:r=\"" + kRelNs + "\" \r\n>",
                     "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"5246\" />",
                     "<workbookPr defaultThemeVersion=\"124226\" />", "<sheets>",
                     "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId2\" />", "</sheets>",
                     "<calcPr calcId=\"125725\" iterateDelta=\"0.001\" />", "</workbook>"}));
  // The dimension spans from the first to the last used cell, A1 to B2. Only used rows get a row
  // element, and 1e20 is written as "1e+20".
  EXPECT_EQ(p.Bytes.at("xl/worksheets/sheet1.xml"),
            CrLines({kDecl, kSheetRoot, "<dimension ref=\"A1:B2\" />", "<sheetData>", "<row r=\"1\" ht=\"15\" >",
                     "<c r=\"A1\" >", "<v>1.5</v>", "</c>", "</row>", "<row r=\"2\" ht=\"15\" >", "<c r=\"B2\" >",
                     "<v>1e+20</v>", "</c>", "</row>", "</sheetData>",
                     "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\" />",
                     "<pageSetup paperSize=\"9\" />", "</worksheet>"}));
  // The heading pair gives the sheet count, 1, and the titles list each sheet name, here Data.
  EXPECT_EQ(p.Bytes.at("docProps/app.xml"),
            CrLines({kDecl,
                     "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" \r\n"
                     "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\" \r\n>",
                     "<HeadingPairs>", "<vt:vector baseType=\"variant\" size=\"2\" >", "<vt:variant>",
                     "<vt:lpstr>Worksheets</vt:lpstr>", "</vt:variant>", "<vt:variant>", "<vt:i4>1</vt:i4>",
                     "</vt:variant>", "</vt:vector>", "</HeadingPairs>", "<TitlesOfParts>",
                     "<vt:vector baseType=\"lpstr\" size=\"1\" >", "<vt:lpstr>Data</vt:lpstr>", "</vt:vector>",
                     "</TitlesOfParts>", "<Application>Microsoft Excel</Application>", "<AppVersion>12.000</AppVersion>",
                     "</Properties>"}));
  // The created and modified times are masked to "T", so the comparison does not depend on the
  // clock.
  const std::string core = std::regex_replace(p.Bytes.at("docProps/core.xml"),
                                              std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"), "T");
  EXPECT_EQ(core, CrLines({kDecl,
                           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" >",
                           "<dc:creator/>", "<cp:lastModifiedBy/>",
                           "<dcterms:created xsi:type=\"dcterms:W3CDTF\" >T</dcterms:created>",
                           "<dcterms:modified xsi:type=\"dcterms:W3CDTF\" >T</dcterms:modified>",
                           "</cp:coreProperties>"}));
  // Only the theme's start is pinned: it must begin with the a:theme tag, have no \n at all, and
  // indent with \r\t.
  const std::string& theme = p.Bytes.at("xl/theme/theme1.xml");
  EXPECT_EQ(theme.compare(0, 9, "<a:theme "), 0);
  EXPECT_EQ(theme.find('\n'), std::string::npos);
  EXPECT_NE(theme.find("\r\t<a:themeElements>"), std::string::npos);
}

TEST(XlsxWriter, DefaultStyleSheet) {
  test::TTempDir dir;
  TXLSBook book;
  const test::TParts p = Save(book, dir);
  // Each of the seven border sides gets an opening tag, an automatic color and a closing tag,
  // inside one outline="0" border.
  std::vector<std::string> border = {"<border outline=\"0\" >"};
  for (const char* side : {"left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"}) {
    border.push_back(std::string("<") + side + ">");
    border.push_back("<color auto=\"1\" />");
    border.push_back(std::string("</") + side + ">");
  }
  border.push_back("</border>");
  // The default sheet has one font, two fills (an empty pattern and gray125), one border, and one
  // xf in each of the style and cell lists.
  std::vector<std::string> lines = {kDecl, "<styleSheet xmlns=\"" + kMainNs + "\" \r\n>", "<fonts count=\"1\" >", "<font>",
                                    "<name val=\"Calibri\" />", "<family val=\"2\" />", "<color theme=\"1\" />",
                                    "<sz val=\"11\" />", "<scheme val=\"minor\" />", "</font>", "</fonts>",
                                    "<fills count=\"2\" >", "<fill>", "<patternFill>", "<fgColor auto=\"1\" />",
                                    "<bgColor auto=\"1\" />", "</patternFill>", "</fill>", "<fill>",
                                    "<patternFill patternType=\"gray125\" >", "<fgColor auto=\"1\" />",
                                    "<bgColor auto=\"1\" />", "</patternFill>", "</fill>", "</fills>",
                                    "<borders count=\"1\" >"};
  lines.insert(lines.end(), border.begin(), border.end());
  for (const char* l : {"</borders>", "<cellStyleXfs count=\"1\" >",
                        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" />", "</cellStyleXfs>",
                        "<cellXfs count=\"1\" >", "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" />",
                        "</cellXfs>", "<cellStyles count=\"1\" >", "<cellStyle name=\"Normal\" xfId=\"0\" />",
                        "</cellStyles>", "</styleSheet>"})
    lines.push_back(l);
  EXPECT_EQ(p.Bytes.at("xl/styles.xml"), CrLines(lines));
}

TEST(XlsxWriter, SharedStringsPreserveSpacesAndEscape) {
  test::TTempDir dir;
  TXLSBook book;
  TXLSWorksheet* s = book.Items(0);
  s->SetAsString(0, 0, " lead");
  s->SetAsString(1, 0, "tab\t");
  s->SetAsString(2, 0, "a&b<c>\"d\"'e'");
  s->SetAsString(0, 1, "");
  s->SetAsString(1, 1, "end\n");
  s->SetAsString(2, 1, "tab\t");
  const test::TParts p = Save(book, dir);
  // Six strings are set but count is 5, because "tab\t" is used twice and shares one entry.
  // xml:space="preserve" appears for the leading space and the trailing newline but not for the
  // trailing tab. The empty string becomes <t/>, and all five XML specials are escaped.
  EXPECT_EQ(p.Bytes.at("xl/sharedStrings.xml"),
            CrLines({kDecl, "<sst xmlns=\"" + kMainNs + "\" \r\ncount=\"5\" >", "<si>",
                     "<t xml:space=\"preserve\" > lead</t>", "</si>", "<si>", "<t>tab\t</t>", "</si>", "<si>",
                     "<t>a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;</t>", "</si>", "<si>", "<t/>", "</si>", "<si>",
                     "<t xml:space=\"preserve\" >end\n</t>", "</si>", "</sst>"}));
  // The shared strings override comes directly before the theme override.
  EXPECT_NE(p.Bytes.at("[Content_Types].xml")
                .find("<Override ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\" "
                      "PartName=\"/xl/sharedStrings.xml\" />\r<Override ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\""),
            std::string::npos);
  const std::string& rels = p.Bytes.at("xl/_rels/workbook.xml.rels");
  // Shared strings take rId3, which moves the theme to rId4.
  EXPECT_NE(rels.find("<Relationship Target=\"sharedStrings.xml\" Type=\"" + kRelNs + "/sharedStrings\" Id=\"rId3\" />\r"
                      "<Relationship Target=\"theme/theme1.xml\" Type=\"" + kRelNs + "/theme\" Id=\"rId4\" />"),
            std::string::npos);
  // A1 holds " lead", the first string used, so its index is 0.
  EXPECT_NE(p.Bytes.at("xl/worksheets/sheet1.xml").find("<c r=\"A1\" t=\"s\" >\r<v>0</v>\r</c>\r"), std::string::npos);
}

TEST(XlsxWriter, EmptySheetAndOtherCellKinds) {
  test::TTempDir dir;
  TXLSBook book;
  book.Manager().DefaultPaperSize = 1;
  // Add makes a second sheet, while sheet1 stays empty.
  book.Add();
  TXLSWorksheet* s = book.Items(1);
  s->SetAsBoolean(0, 0, true);
  s->SetAsBlank(1, 0);
  // The error is set directly on the second sheet's cell store at column 2, row 0.
  book.Manager().Sheets[1]->Cells.SetError(2, 0, errNA, 0);
  s->SetAsFloat(3, 0, std::nan(""));
  const test::TParts p = Save(book, dir);
  // An untouched sheet still gets a dimension of A1 and an empty sheetData. Paper size 1 adds no
  // pageSetup.
  EXPECT_EQ(p.Bytes.at("xl/worksheets/sheet1.xml"),
            CrLines({kDecl, kSheetRoot, "<dimension ref=\"A1\" />", "<sheetData>", "</sheetData>",
                     "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\" />",
                     "</worksheet>"}));
  // true is written as 1 with t="b", and a blank cell as a self-closing c. A NaN number is written
  // as the error #NUM!.
  EXPECT_NE(p.Bytes.at("xl/worksheets/sheet2.xml")
                .find(CrLines({"<row r=\"1\" ht=\"15\" >", "<c r=\"A1\" t=\"b\" >", "<v>1</v>", "</c>", "<c r=\"B1\" />",
                               "<c r=\"C1\" t=\"e\" >", "<v>#N/A</v>", "</c>", "<c r=\"D1\" t=\"e\" >", "<v>#NUM!</v>",
                               "</c>", "</row>"})),
            std::string::npos);
}

TEST(XlsxWriter, NumbersUseAPointWhateverTheRegionalSettings) {
  test::TTempDir dir;
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  // The comma decimal and point thousands setting must not reach the XML.
  SetRegionalSettings(fs);
  TXLSBook book;
  book.Items(0)->SetAsFloat(0, 0, 1234.5);
  const test::TParts p = Save(book, dir);
  // The settings are restored right after the save, so the tests that follow see the defaults
  // again.
  ResetRegionalSettings();
  // The value must show a point and no thousands separator.
  EXPECT_NE(p.Bytes.at("xl/worksheets/sheet1.xml").find("<v>1234.5</v>"), std::string::npos);
}

TEST(XlsxWriter, SheetsAreNumberedByPosition) {
  test::TTempDir dir;
  TXLSBook book;
  book.Items(0)->SetName("First");
  book.Items(0)->SetAsString(0, 0, "first");
  // Insert(0, 1) puts a new sheet in front. Parts and sheetIds follow position, so the original
  // sheet becomes sheet2.xml, and its string keeps index 0.
  book.Insert(0, 1);
  book.Items(0)->SetName("Front");
  const test::TParts p = Save(book, dir);
  EXPECT_NE(p.Bytes.at("xl/worksheets/sheet2.xml").find("<v>0</v>"), std::string::npos);
  const std::string& wb = p.Bytes.at("xl/workbook.xml");
  // The sheet rIds start at rId2 because styles take rId1.
  EXPECT_NE(wb.find("<sheet name=\"Front\" sheetId=\"1\" r:id=\"rId2\" />\r<sheet name=\"First\" sheetId=\"2\" r:id=\"rId3\" />"),
            std::string::npos);
}

TEST(XlsxWriter, LongTextSavesWhole) {
  // What a long memo becomes: 32767 characters that need three bytes each.
  test::TTempDir dir;
  TXLSBook book;
  std::string text;
  // The text is 32767 two-byte sequences plus one three-byte sequence: 32768 characters in 65537
  // bytes. It must be saved whole, with no escaping needed.
  for (int i = 0; i < 32767; ++i) text += "\xD0\x96";  // Ж
  text += "\xE2\x82\xAC";
  book.Items(0)->SetAsString(0, 0, text);
  // A second long string, 20000 bytes, gives the shared-string table another large entry.
  book.Items(0)->SetAsString(0, 1, std::string(20000, 'a'));
  const test::TParts p = Save(book, dir);
  EXPECT_NE(p.Bytes.at("xl/sharedStrings.xml").find("<t>" + text + "</t>"), std::string::npos);
}

TEST(XlsxWriter, UnwritableFileIsAnError) {
  TXLSBook book;
  book.SetFilename("/nonexistent-folder/x.xlsx");
  // Saving into a folder that does not exist throws EInOutError.
  EXPECT_THROW(book.Write(), EInOutError);
}

TEST(XlsxWriter, DuplicateEntryAndEntryStateErrors) {
  TZipMemoryOutput out;
  TZipWriter zip(out);
  // Entry names collide regardless of case, so "A/b.xml" counts as a duplicate of "a/B.xml", and
  // the message quotes the second name.
  zip.AddEntry("a/B.xml", "x");
  try {
    zip.AddEntry("A/b.xml", "y");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Duplicate file \"A/b.xml\" in Zip");
  }
  zip.BeginEntry("c.xml");
  try {
    // Only one entry may be open at a time, so a second BeginEntry throws.
    zip.BeginEntry("d.xml");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "There is an active zip");
  }
  zip.EndEntry();
  // With no entry open, both EndEntry and WriteEntry throw.
  EXPECT_THROW(zip.EndEntry(), Exception);
  EXPECT_THROW(zip.WriteEntry("x", 1), Exception);
}

}  // namespace
}  // namespace qv
