// Independent readers open what we write: openpyxl reads back every cell
// value, LibreOffice converts the file. Skipped when the reader is missing.
#include <gtest/gtest.h>

#include <sstream>

#include "workbook/model/XLSBook.h"
#include "WorkbookTestUtil.h"

namespace qv {
namespace {

// A workbook with numbers, texts of every awkward kind, booleans and an empty sheet.
// Returns the openpyxl dump lines we expect.
std::string MakeTestBook(const std::string& file) {
  TXLSBook book;
  // A new book already holds one sheet, which becomes Numbers; the other sheets are added with
  // Add.
  book.Items(0)->SetName("Numbers");
  // Type and Repr are what openpyxl should report for each value written to column B.
  struct {
    double Value;
    const char* Type;
    const char* Repr;
  } numbers[] = {{1.5, "float", "1.5"},       {-7, "int", "-7"},          {0.1, "float", "0.1"},
                 {1e20, "float", "1e+20"},    {123456789012.0, "int", "123456789012"},
                 {3.14159265358979, "float", "3.14159265359"}, {-0.25, "float", "-0.25"}, {1e-7, "float", "1e-07"}};
  std::ostringstream expected;
  expected << "S\tNumbers\n";
  int row = 0;
  for (const auto& n : numbers) {
    book.Items(0)->SetAsFloat(1, row, n.Value);
    expected << "Numbers\tB" << row + 1 << "\t" << n.Type << "\t" << n.Repr << "\n";
    ++row;
  }
  TXLSWorksheet* t = book.Add();
  t->SetName("Texts & <more>");
  std::string longText;
  // 32767 two-byte UTF-8 characters make the longest text an Excel cell holds, 65534 bytes of
  // UTF-8.
  for (int i = 0; i < 32767; ++i) longText += "\xD0\x96";
  // The cases cover a leading space, XML-special characters and a 4-byte UTF-8 character. The
  // second "plain" repeats the first, so the same text sits in two cells.
  const std::pair<std::string, std::string> texts[] = {
      {"plain", "'plain'"},
      {" leading space", "' leading space'"},
      {"a&b<c>\"d\"", "'a&b<c>\"d\"'"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "'\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80'"},
      {"plain", "'plain'"},
      {longText, "'" + longText + "'"},
  };
  expected << "S\tTexts & <more>\n";
  row = 0;
  for (const auto& x : texts) {
    t->SetAsString(0, row, x.first);
    expected << "Texts & <more>\tA" << row + 1 << "\tstr\t" << x.second << "\n";
    ++row;
  }
  t->SetAsBoolean(1, 0, true);
  book.Add()->SetName("Empty");
  // The lines built in the loops are thrown away. The dump lists cells row by row, so B1, set
  // after the text loop, must come right after A1.
  expected.str("");
  // Rebuild in openpyxl's row-major order: A1 then B1 on the first row.
  expected << "S\tNumbers\n";
  row = 0;
  // Incrementing row inside the output numbers the rows 1 to 8.
  for (const auto& n : numbers) expected << "Numbers\tB" << ++row << "\t" << n.Type << "\t" << n.Repr << "\n";
  expected << "S\tTexts & <more>\n";
  row = 0;
  for (const auto& x : texts) {
    expected << "Texts & <more>\tA" << row + 1 << "\tstr\t" << x.second << "\n";
    if (row == 0) expected << "Texts & <more>\tB1\tbool\tTrue\n";
    ++row;
  }
  // The empty sheet appears as its header line alone.
  expected << "S\tEmpty\n";
  book.SetFilename(file);
  book.Write();
  return expected.str();
}

TEST(XlsxOracle, OpenpyxlReadsEveryCellBack) {
  if (!test::HaveOpenpyxl()) GTEST_SKIP() << "openpyxl missing";
  test::TTempDir dir;
  const std::string file = dir.File("oracle.xlsx");
  const std::string expected = MakeTestBook(file);
  const test::TCommandResult r = test::OpenpyxlDump(file, dir.Path.string());
  ASSERT_EQ(r.Status, 0) << r.Output;
  // The whole dump must match, including its order.
  EXPECT_EQ(r.Output, expected);
}

TEST(XlsxOracle, LibreOfficeConvertsTheFile) {
  if (!test::fs::exists(test::kSoffice)) GTEST_SKIP() << "soffice missing";
  test::TTempDir dir;
  const std::string file = dir.File("oracle.xlsx");
  MakeTestBook(file);
  const test::TCommandResult r = test::SofficeConvert(file, dir.Path.string());
  ASSERT_EQ(r.Status, 0) << r.Output;
  // The converted output must contain the first number and pi in its 12-digit form.
  EXPECT_NE(r.Output.find("1.5"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("3.14159265359"), std::string::npos) << r.Output;
}

}  // namespace
}  // namespace qv
