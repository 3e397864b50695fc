// Sheet data written the fast way reads as the serializer would write it:
// numbers as FloatToXml gives them, rows with every attribute in order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "workbook/model/XLSBook.h"
#include "workbook/xlsx/XlsxPartWriters.h"
#include "WorkbookTestUtil.h"

namespace qv {
namespace {

// Saves the book as out.xlsx in the folder, so each call overwrites the last, and returns the
// first worksheet part as raw bytes.
std::string SheetXml(TXLSBook& book, const test::TTempDir& dir) {
  book.SetFilename(dir.File("out.xlsx"));
  book.Write();
  return test::ReadParts(dir.File("out.xlsx")).Bytes.at("xl/worksheets/sheet1.xml");
}

// The fixed list covers negative zero, 15-digit bounds, large and tiny magnitudes, repeating
// fractions, the smallest and largest doubles and long fractional values. Random values are added
// to these.
TEST(XlsxSheetData, NumbersAreWrittenAsFloatToXml) {
  std::vector<double> values = {1,
                                -1,
                                0.5,
                                -0.0,
                                42,
                                39619.26,
                                999999999999999.0,
                                -999999999999999.0,
                                1e15,
                                -1e15,
                                1e15 + 2,
                                123456789012345.6,
                                1e20,
                                1e-7,
                                0.1,
                                1.0 / 3,
                                9007199254740993.0,
                                4.9e-324,
                                std::numeric_limits<double>::max(),
                                -710706197.299555,
                                40155449.8549};
  // The fixed seed gives the same random values on every run.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 300; ++i) {
    // The exponent is rng() % 40 - 20, so the scale runs from 1e-20 to 1e19.
    const double scale = std::pow(10.0, static_cast<int>(rng() % 40) - 20);
    // The signed mantissa lies in [-1e9, 1e9]. A draw of 0, for example, gives -1e9 × scale.
    values.push_back((static_cast<double>(rng() % 2000000001) - 1e9) * scale);
    // Rounding yields whole numbers. Subtracting 7 makes the small ones negative, for example
    // round(3.0) - 7 = -4.
    values.push_back(std::round(static_cast<double>(rng() % 2000000001) * scale) - 7);
  }
  test::TTempDir dir;
  TXLSBook book;
  // Each value goes into column A, in row i, so the sheet has one value per row.
  for (std::size_t i = 0; i < values.size(); ++i) book.Items(0)->SetAsFloat(0, static_cast<int>(i), values[i]);
  const std::string xml = SheetXml(book, dir);
  // pos moves past each match, so the cells must also appear in row order.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The store rounds some values on the way in: expect what it holds.
    const double held = book.Items(0)->GetAsFloat(0, static_cast<int>(i));
    // Rows count from 1 in the XML, so i = 0 gives A1. A cell with no t attribute holds a number,
    // and every line ends in \r.
    const std::string want = "<c r=\"A" + std::to_string(i + 1) + "\" >\r<v>" + FloatToXml(held) + "</v>\r</c>\r";
    const std::size_t at = xml.find(want, pos);
    ASSERT_NE(at, std::string::npos) << "value " << held << " wants " << want;
    pos = at + want.size();
  }
}

TEST(XlsxSheetData, StringIndexesRowsAndEmptySheet) {
  test::TTempDir dir;
  TXLSBook book;
  // Column 27 is "AB"; an empty sheet keeps its start and end tag.
  book.Items(0)->SetAsString(27, 70000, "x");
  book.Items(0)->SetAsString(0, 70000, "y");
  book.Items(0)->SetAsString(1, 70000, "x");
  const std::string xml = SheetXml(book, dir);
  // The three cells are set AB first, but the expected XML lists them by column: A, B, AB. "x" is
  // the first string used, so it gets index 0 and "y" gets 1. Row index 70000 becomes r="70001",
  // beyond 65536.
  EXPECT_NE(xml.find(test::CrLines({"<sheetData>", "<row r=\"70001\" ht=\"15\" >", "<c r=\"A70001\" t=\"s\" >",
                                    "<v>1</v>", "</c>", "<c r=\"B70001\" t=\"s\" >", "<v>0</v>", "</c>",
                                    "<c r=\"AB70001\" t=\"s\" >", "<v>0</v>", "</c>", "</row>", "</sheetData>"})),
            std::string::npos)
      << xml;
  TXLSBook empty;
  // The whole tag pair is matched, including each trailing \r.
  EXPECT_NE(SheetXml(empty, dir).find("<sheetData>\r</sheetData>\r"), std::string::npos);
}

}  // namespace
}  // namespace qv
