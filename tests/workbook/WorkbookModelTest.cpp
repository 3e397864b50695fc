// The workbook model: number rule, shared strings, sheet operations, names,
// dimensions and the error manager.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/RegionalSettings.h"
#include "workbook/model/XLSBook.h"

namespace qv {
namespace {

// One row of the number-rule table: the input, the storage code EncodeNumber must choose for it,
// and the value DecodeNumber must give back from the bytes it wrote.
struct TNumberCase {
  double Value;
  std::uint8_t Code;
  double ReadBack;
};

// Pins the limit of each code. 5 and -128 take xcInt8, 128 needs xcInt16 and -32769 needs xcInt32.
// -2147483646 still fits xcInt32, but -2147483647 already falls back to xcFloat64. Two decimals
// (12.34) use xcInt32Div100 and four decimals (1.2345) use xcInt32Div10000. Zero, tiny fractions
// and five decimals stay float. The pi row reads back as 3.14159265359, so the float path rounds
// before it stores.
TEST(NumberRule, SmallestCodeThatHoldsTheValue) {
  const TNumberCase cases[] = {
      {0, xcFloat64, 0},
      {1e-9, xcFloat64, 1e-9},
      {-0.5, xcFloat64, -0.5},
      {5, xcInt8, 5},
      {-128, xcInt8, -128},
      {128, xcInt16, 128},
      {-32769, xcInt32, -32769},
      {2147483647, xcInt32, 2147483647},
      {-2147483646, xcInt32, -2147483646},
      {-2147483647, xcFloat64, -2147483647},
      {1e15, xcFloat64, 1e15},
      {0.1 + 1, xcInt32Div100, 1.1},
      {0.1, xcInt32Div100, 0.1},
      {12.34, xcInt32Div100, 12.34},
      {1.2345, xcInt32Div10000, 1.2345},
      {3.14159265358979, xcFloat64, 3.14159265359},
      {12345.5, xcInt32Div100, 12345.5},
      {1.23456, xcFloat64, 1.23456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    // buf must hold the widest encoding; eight bytes fit a float64.
    std::uint8_t buf[8];
    int len = 0;
    EXPECT_EQ(EncodeNumber(c.Value, buf, len), c.Code);
    EXPECT_EQ(DecodeNumber(c.Code, buf), c.ReadBack);
  }
}

// The same rounding shows through the worksheet: pi set as a float reads back with fewer digits,
// while 1e15 and -0.5 come back exactly. A cell that was never written reports xctNone.
TEST(NumberRule, WorksheetStoresAndReadsBack) {
  TXLSBook book;
  TXLSWorksheet* s = book.Items(0);
  s->SetAsFloat(0, 0, 3.14159265358979);
  s->SetAsFloat(1, 0, 1e15);
  s->SetAsFloat(2, 0, -0.5);
  EXPECT_EQ(s->GetAsFloat(0, 0), 3.14159265359);
  EXPECT_EQ(s->GetAsFloat(1, 0), 1e15);
  EXPECT_EQ(s->GetAsFloat(2, 0), -0.5);
  EXPECT_EQ(s->CellType(0, 0), xctFloat);
  EXPECT_EQ(s->CellType(5, 5), xctNone);
}

// SetNumber takes column, row, value and XF. The cells are written out of order and one is
// overwritten. ForEachRow must still visit rows in ascending order, and DecodeRow must list each
// row's cells by ascending column.
TEST(CellStore, RowsAndCellsStayOrderedWhateverTheWriteOrder) {
  TXLSCellStore st;
  st.SetNumber(5, 300, 1, 0);
  st.SetNumber(1, 300, 2, 7);
  st.SetNumber(3, 2, 3, 0);
  st.SetNumber(3, 300, 4, 0);
  st.SetNumber(1, 300, 2.5, 7);  // overwrite with a wider value
  std::vector<std::pair<int, int>> seen;
  st.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    // Every row that the store creates on demand gets the kRowHeightNew height.
    EXPECT_EQ(r.Rec.Height, kRowHeightNew);
    std::vector<TCellValue> cells;
    TXLSCellStore::DecodeRow(r, cells);
    for (const auto& c : cells) seen.emplace_back(row, c.Col);
  });
  // The pairs are (row, column). Column 3 of row 2 sorts first although it was written third, and
  // column 5 of row 300, written first, comes last in its row.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 3}, {300, 1}, {300, 3}, {300, 5}}));
  TCellValue v;
  ASSERT_TRUE(st.Find(1, 300, v));
  // The overwrite replaced the value 2 with 2.5 in place, so the row still holds one cell at
  // column 1.
  EXPECT_EQ(v.Number, 2.5);
  EXPECT_EQ(v.XF, 7);
  st.Delete(5, 300);
  EXPECT_FALSE(st.Find(5, 300, v));
  // Deleting column 5 of row 300 leaves the other three cells.
  EXPECT_EQ(st.CellCount(), 3u);
  // An unknown cell code raises Exception instead of mapping to a type.
  EXPECT_THROW(CellTypeOfCode(13), Exception);
}

// The book's shared table counts references. Two cells with "abc" share one entry, and overwriting
// one of them drops its count to 1. Replacing the last holder with a number empties slot 0 and
// adds it to the free list.
TEST(SharedStrings, SameTextSharesOneEntryAndReleaseFreesIt) {
  TXLSBook book;
  TXLSWorksheet* s = book.Items(0);
  TBookSST& sst = book.Manager().SST;
  s->SetAsString(0, 0, "abc");
  s->SetAsString(0, 1, "abc");
  EXPECT_EQ(sst.Count(), 1u);
  s->SetAsString(0, 0, "other");
  EXPECT_EQ(s->GetAsString(0, 1), "abc");
  EXPECT_EQ(sst.Entry(0)->RefCount, 1);
  s->SetAsFloat(0, 1, 2);  // last reference to "abc" goes
  EXPECT_EQ(sst.Entry(0), nullptr);
  EXPECT_EQ(sst.FreeCount(), 1u);
  s->SetAsString(3, 3, "new");  // reuses the lowest free slot
  EXPECT_EQ(sst.Text(0), "new");
  // Reading an index past the table raises Exception.
  EXPECT_THROW(sst.Text(99), Exception);
}

// EscapeXlsx prefixes each complete _xHHHH_ sequence with _x005F. In "_x0041_x0042_" the
// underscore that closes the first sequence also opens the second, and both are escaped. "_x12" is
// not a complete sequence and stays as it is. A new book is in XLSX mode, so SetAsString stores
// the escaped form.
TEST(SharedStrings, UnderscoreSequencesAreProtectedInXlsxModeOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"_x0041_", "_x005F_x0041_"},
      {"a_x0041_b", "a_x005F_x0041_b"},
      {"_x0041_x0042_", "_x005F_x0041_x005F_x0042_"},
      {"_x12", "_x12"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(TBookSST::EscapeXlsx(c.first), c.second) << c.first;
  TXLSBook book;
  book.Items(0)->SetAsString(0, 0, "_x0041_");
  EXPECT_EQ(book.Items(0)->GetAsString(0, 0), "_x005F_x0041_");
}

// A new book has one sheet, Sheet1, and version xvExcel2007. Deleting that sheet leaves zero
// sheets, and inserting into the empty book produces Sheet1 again.
TEST(Sheets, NewBookInsertDeleteAndGeneratedNames) {
  TXLSBook book;
  ASSERT_EQ(book.Count(), 1);
  EXPECT_EQ(book.Items(0)->Name(), "Sheet1");
  EXPECT_EQ(book.Version(), xvExcel2007);
  book.Delete(0, 1);
  EXPECT_EQ(book.Count(), 0);
  book.Insert(0, 1);
  EXPECT_EQ(book.Items(0)->Name(), "Sheet1");
  book.Items(0)->SetName("A");
  book.Add()->SetName("B");
  // Inserting at index count-1 puts the new sheet before B. In the three-sheet book its generated
  // name is Sheet3, not Sheet2.
  book.Insert(book.Count() - 1, 1);
  ASSERT_EQ(book.Count(), 3);
  EXPECT_EQ(book.Items(0)->Name(), "A");
  EXPECT_EQ(book.Items(2)->Name(), "B");
  EXPECT_EQ(book.Items(1)->Name(), "Sheet3");
  // A negative index, a count of zero and a start past the end all change nothing; the book still
  // has three sheets.
  book.Insert(-1, 1);
  book.Insert(0, 0);
  book.Delete(7, 1);
  EXPECT_EQ(book.Count(), 3);
  // SheetByName ignores case, so "b" finds sheet B; an unknown name gives nullptr.
  EXPECT_EQ(book.SheetByName("b"), book.Items(2));
  EXPECT_EQ(book.SheetByName("none"), nullptr);
  // Clear rebuilds the book with the requested number of sheets, but stops at 255.
  book.Clear(300);
  EXPECT_EQ(book.Count(), 255);
}

TEST(Sheets, RenameCutsTo31AndRefusesAnExistingName) {
  TXLSBook book;
  book.Errors().ListErrors = true;
  book.Add()->SetName("Data");
  // A 40-character name is cut to its first 31 characters.
  book.Items(0)->SetName(std::string(40, 'x'));
  EXPECT_EQ(book.Items(0)->Name(), std::string(31, 'x'));
  // DATA matches the existing sheet Data when case is ignored. The rename is refused and, with
  // ListErrors on, warning W3003 is added to the list.
  book.Items(0)->SetName("DATA");
  EXPECT_EQ(book.Items(0)->Name(), std::string(31, 'x'));
  ASSERT_EQ(book.Errors().List.size(), 1u);
  EXPECT_EQ(book.Errors().List[0], "W3003: There is allready a sheet with name \"DATA\"");
  book.Items(0)->SetName("\xC3\xA4pfel");  // äpfel
  // Case folding also covers non-ASCII letters: the upper-case rename clashes with sheet 0's
  // lower-case name, so sheet 1 keeps the name Data.
  book.Items(1)->SetName("\xC3\x84PFEL");  // ÄPFEL
  EXPECT_EQ(book.Items(1)->Name(), "Data");
}

// Each defined name stores the index of its local sheet. Inserting a sheet at 0 moves Print_Area
// from 1 to 2. Deleting sheet 1, which is now Local0's sheet, removes Local0 and moves Print_Area
// back to 1.
TEST(Sheets, DefinedNamesFollowTheirSheet) {
  TXLSBook book;
  book.Clear(2);
  book.Manager().Workbook.DefinedNames.push_back({"_xlnm.Print_Area", 1, {}, "Sheet2!$A$1:$B$2"});
  book.Manager().Workbook.DefinedNames.push_back({"Local0", 0, {}, "Sheet1!$A$1"});
  book.Insert(0, 1);
  EXPECT_EQ(book.Manager().Workbook.DefinedNames[0].LocalSheetId, 2);
  book.Delete(1, 1);  // the sheet of Local0
  ASSERT_EQ(book.Manager().Workbook.DefinedNames.size(), 1u);
  EXPECT_EQ(book.Manager().Workbook.DefinedNames[0].LocalSheetId, 1);
}

// Each cell kind has a text form. Numbers use the regional decimal separator and large values an
// exponent (1e20 gives 1E20). Booleans give TRUE, errors their code such as #DIV/0!, and blank or
// unwritten cells an empty string.
TEST(Cells, TextOfEveryKindAndVariants) {
  ResetRegionalSettings();
  TXLSBook book;
  TXLSWorksheet* s = book.Items(0);
  s->SetAsFloat(0, 0, 1.5);
  s->SetAsBoolean(1, 0, true);
  s->SetAsString(2, 0, "t");
  s->SetAsBlank(3, 0);
  // The error cell is written straight into the sheet's cell store through the book manager.
  book.Manager().Sheets[0]->Cells.SetError(4, 0, errDiv0, 0);
  s->SetAsFloat(5, 0, 1e20);
  EXPECT_EQ(s->GetAsString(0, 0), "1.5");
  EXPECT_EQ(s->GetAsString(1, 0), "TRUE");
  EXPECT_EQ(s->GetAsString(2, 0), "t");
  EXPECT_EQ(s->GetAsString(3, 0), "");
  EXPECT_EQ(s->GetAsString(4, 0), "#DIV/0!");
  EXPECT_EQ(s->GetAsString(5, 0), "1E20");
  EXPECT_EQ(s->GetAsString(9, 9), "");
  EXPECT_EQ(std::get<double>(s->GetAsVariant(0, 0)), 1.5);
  EXPECT_EQ(std::get<bool>(s->GetAsVariant(1, 0)), true);
  // The variant of a blank cell holds int 0.
  EXPECT_EQ(std::get<int>(s->GetAsVariant(3, 0)), 0);
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  // The settings are read when the text is made, not when the book is built, so the existing cell
  // now shows a comma. The reset after it puts the defaults back for other tests.
  SetRegionalSettings(fs);
  EXPECT_EQ(s->GetAsString(0, 0), "1,5");
  ResetRegionalSettings();
}

// The column entry covering column 2 carries XF 5, and row 4 is given XF 6. Column 2 of row 4 lies
// in both and takes 5, so the column format wins. Column 0 of row 4 takes the row's 6, and column
// 0 of row 0, covered by neither, takes 0.
TEST(Cells, NewCellTakesColumnThenRowFormat) {
  TXLSBook book;
  TBookSheetData& d = *book.Manager().Sheets[0];
  d.Columns.push_back({2, 3, 10, 5});
  d.Cells.EnsureRow(4).XF = 6;
  TXLSWorksheet* s = book.Items(0);
  s->SetAsFloat(2, 4, 1);
  s->SetAsFloat(0, 4, 1);
  s->SetAsFloat(0, 0, 1);
  TCellValue v;
  d.Cells.Find(2, 4, v);
  EXPECT_EQ(v.XF, 5);
  d.Cells.Find(0, 4, v);
  EXPECT_EQ(v.XF, 6);
  d.Cells.Find(0, 0, v);
  EXPECT_EQ(v.XF, 0);
}

// CalcDimensions ignores blank cells. The string at column 2, row 1 gives LastRow 1 and LastCol 2,
// and the blank at column 7, row 9 is skipped. On an empty sheet LastRow is negative and IsEmpty
// is true. PreSave's stored dimensions do count the blank, so they reach row 9 and column 7.
TEST(Dimensions, CalcSkipsBlanksAndEmptySheetIsNegative) {
  TXLSBook book;
  TXLSWorksheet* s = book.Items(0);
  s->CalcDimensions();
  EXPECT_EQ(s->LastRow(), -2147483646);
  EXPECT_TRUE(s->IsEmpty());
  s->SetAsString(2, 1, "x");
  s->SetAsBlank(7, 9);
  s->CalcDimensions();
  EXPECT_EQ(s->LastRow(), 1);
  EXPECT_EQ(s->LastCol(), 2);
  EXPECT_FALSE(s->IsEmpty());
  book.PreSave();
  const TBookDimensions& d = book.Manager().Sheets[0]->Dimensions;
  EXPECT_EQ(d.LastRow, 9);
  EXPECT_EQ(d.LastCol, 7);
}

// Warning only counts, raising WarningCount to 1, and returns. Error throws EXLSError, whose text
// is E, the code, a colon and the message. With ListErrors set, Error adds that same text to List
// and returns.
TEST(Errors, WarningsSilentErrorsRaise) {
  TXLSErrorManager e;
  e.Warning(3003, "x");
  EXPECT_EQ(e.WarningCount, 1);
  try {
    e.Error(2001, "XML read error: \"bad\"");
    FAIL();
  } catch (const EXLSError& ex) {
    EXPECT_STREQ(ex.what(), "E2001: XML read error: \"bad\"");
  }
  e.ListErrors = true;
  e.Error(1, "listed");
  EXPECT_EQ(e.List.back(), "E1: listed");
}

// Switching a non-empty XLSX book to xvExcel97 lists warning W6003 but keeps its one sheet, and
// the manager's Format becomes 6. In this mode SetAsString stores _x0041_ unescaped. Switching
// back to xvExcel2007 drops the BIFF part, so BIFF() returns nullptr.
TEST(Version, SwitchingToBiffWarnsAndBack) {
  TXLSBook book;
  book.Errors().ListErrors = true;
  book.Items(0)->SetAsFloat(0, 0, 1);
  book.SetVersion(xvExcel97);
  EXPECT_EQ(book.Version(), xvExcel97);
  ASSERT_EQ(book.Errors().List.size(), 1u);
  EXPECT_EQ(book.Errors().List[0], "W6003: Workbook not empty. Data will be discarded when changing filetype.");
  EXPECT_EQ(book.Count(), 1);
  EXPECT_EQ(book.Manager().Format, 6);
  book.Items(0)->SetAsString(0, 0, "_x0041_");
  EXPECT_EQ(book.Items(0)->GetAsString(0, 0), "_x0041_");
  book.SetVersion(xvExcel2007);
  EXPECT_EQ(book.Version(), xvExcel2007);
  EXPECT_EQ(book.BIFF(), nullptr);
  EXPECT_EQ(book.ComponentVersion(), "1.0");
}

// Column letters count in base 26 without a zero digit: 25 is Z, 26 is AA and 16383 is XFD. Rows
// are shown one-based. ParseCellRef reverses this and skips $ markers. It rejects a reference with
// no row, no column or row 0.
TEST(CellRefs, LettersAndParsing) {
  EXPECT_EQ(CellRef(0, 0), "A1");
  EXPECT_EQ(CellRef(25, 9), "Z10");
  EXPECT_EQ(CellRef(26, 0), "AA1");
  EXPECT_EQ(CellRef(16383, 1048575), "XFD1048576");
  int c, r;
  ASSERT_TRUE(ParseCellRef("XFD1048576", c, r));
  EXPECT_EQ(c, 16383);
  EXPECT_EQ(r, 1048575);
  ASSERT_TRUE(ParseCellRef("$B$2", c, r));
  EXPECT_EQ(c, 1);
  EXPECT_FALSE(ParseCellRef("B", c, r));
  EXPECT_FALSE(ParseCellRef("2", c, r));
  EXPECT_FALSE(ParseCellRef("B0", c, r));
}

// Codes 1, 5, 8 and 9 map to themselves; "3" and an empty code fall back to 9.
TEST(PaperSize, LocaleCodes) {
  EXPECT_EQ(PaperSizeFromLocaleCode("1"), 1);
  EXPECT_EQ(PaperSizeFromLocaleCode("5"), 5);
  EXPECT_EQ(PaperSizeFromLocaleCode("8"), 8);
  EXPECT_EQ(PaperSizeFromLocaleCode("9"), 9);
  EXPECT_EQ(PaperSizeFromLocaleCode("3"), 9);
  EXPECT_EQ(PaperSizeFromLocaleCode(""), 9);
}

}  // namespace
}  // namespace qv
