// Round trip of a workbook made by LibreOffice (from an openpyxl-made XLSX):
// one sheet replaced and one added the way the export does it; the other
// sheets keep their values and formula records, the other streams of the
// compound file stay byte for byte, and xlrd and LibreOffice read the result.
#include <gtest/gtest.h>

#include <filesystem>

#include "XlsTestUtil.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/model/XLSBook.h"

namespace qv {
namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new test::TXlsHooks);

const char* const kMakeXlsx = R"PY(
import sys, datetime, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
a = wb.active; a.title = 'Keep1'
a.append(['Name', 'Qty', 'Price', 'Total'])
for i in range(1, 21):
    a.append(['item %d' % i, i, i * 1.25, '=B%d*C%d' % (i + 1, i + 1)])
a['F1'] = '=SUM(D2:D21)'
a['F2'] = '=CONCATENATE(A2, "-", A3)'
a['F3'] = '=B2>5'
a['A1'].font = Font(bold=True)
r = wb.create_sheet('Replace')
r['A1'] = 'old'; r['B5'] = 99
k = wb.create_sheet('Keep2 \u00e4')
k['A1'] = datetime.date(2024, 2, 29); k['A1'].number_format = 'yyyy-mm-dd'
k['B1'] = 0.1; k['B1'].number_format = '0.00%'
k['C1'] = 'text \u4e2d'
k.sheet_state = 'hidden'
wb.save(sys.argv[1])
)PY";

// Splits the Workbook stream's records into substreams, each begun by a BOF at depth zero; the
// depth count keeps nested BOF/EOF pairs inside the substream that encloses them. The first
// substream is the globals, so a book of three sheets gives four.
std::vector<std::vector<TBiffRecord>> Substreams(const std::string& file) {
  std::vector<std::vector<TBiffRecord>> out;
  int depth = 0;
  for (const auto& r : test::XlsRecords(file)) {
    if (r.Id == brBOF && depth++ == 0) out.emplace_back();
    out.back().push_back(r);
    if (r.Id == brEOF) --depth;
  }
  return out;
}

// Maps every stream path to its bytes, recursing into storages under a "name/" prefix and skipping
// only the root-level Workbook stream. Each storage also gets an empty entry under its path ending
// in "/", so a storage with no streams still shows up when two maps are compared.
std::map<std::string, TByteBuffer> OtherStreams(const TCompoundStorage& s, const std::string& prefix = "") {
  std::map<std::string, TByteBuffer> m;
  for (const auto& e : s.Entries()) {
    if (prefix.empty() && SameCfbName(e->Name, "Workbook")) continue;
    if (e->IsStorage()) {
      auto sub = OtherStreams(static_cast<const TCompoundStorage&>(*e), prefix + e->Name + "/");
      m.insert(sub.begin(), sub.end());
      m[prefix + e->Name + "/"] = {};
    } else {
      m[prefix + e->Name] = static_cast<const TCompoundStream&>(*e).Data;
    }
  }
  return m;
}

// The LibreOffice-made workbook and the one written from it, made once for
// every test of the suite (LibreOffice is slow to start).
class XlsWriteRoundTrip : public ::testing::Test {
 protected:
  // Runs once for the suite. Missing tools set Skip and a failed step sets Failure; SetUp then
  // turns these into a skip or a failed assertion in every test.
  static void SetUpTestSuite() {
    if (!test::HaveXlrd() || !test::HaveOpenpyxl()) {
      Skip = "python3-xlrd/openpyxl not installed";
      return;
    }
    if (!std::filesystem::exists(test::kSoffice)) {
      Skip = "LibreOffice not installed";
      return;
    }
    Dir = new test::TTempDir;
    D = Dir->Path.string();
    qvtest::WriteAll(D + "/make.py", kMakeXlsx);
    auto r = test::RunCommand(std::string(test::kPython) + " " + D + "/make.py " + D + "/src.xlsx");
    if (r.Status != 0) {
      Failure = "making the XLSX: " + r.Output;
      return;
    }
    // LibreOffice runs with its own profile under the temporary folder and a 180-second limit.
    // Success is judged by whether the XLS exists, not by the exit status.
    r = test::RunCommand(std::string("timeout 180 ") + test::kSoffice + " -env:UserInstallation=file://" + D +
                         "/lo_profile --headless --convert-to xls --outdir " + D + "/lo " + D + "/src.xlsx");
    Original = D + "/lo/src.xls";
    if (!std::filesystem::exists(Original)) {
      Failure = "LibreOffice made no XLS: " + r.Output;
      return;
    }
    Out = D + "/out.xls";
    TXLSBook book;
    book.SetFilename(Original);
    book.Read();
    OriginalVersion = book.Version();
    OriginalSheets = book.Count();
    // Column 3, row 20 is D21, the Total of item 20, read from its cached formula result: 20 *
    // 25.0 = 500.
    CachedTotal = book.Count() > 0 ? book.Items(0)->GetAsString(3, 20) : "";
    // Replace the middle sheet and add one, as the export does.
    const int at = 1;
    // Deleting and inserting at the same index swaps the Replace sheet for an empty one in the
    // same position, so its old 'old' and 99 must not reach Out.
    book.Delete(at, 1);
    book.Insert(at, 1);
    book.Items(at)->SetName("Replace");
    for (int row = 0; row < 50; ++row) {
      book.Items(at)->SetAsString(0, row, "new " + std::to_string(row));
      book.Items(at)->SetAsFloat(1, row, row * 0.5);
    }
    // Add appends after Keep2, giving four sheets, so Out holds five substreams.
    TXLSWorksheet* added = book.Add();
    added->SetName("Added");
    added->SetAsString(0, 0, "fresh");
    book.SetFilename(Out);
    book.Write();
  }
  // Frees the temporary folder; Dir is null when setup stopped before creating it.
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  void SetUp() override {
    if (!Skip.empty()) GTEST_SKIP() << Skip;
    ASSERT_TRUE(Failure.empty()) << Failure;
  }

  // Static members carry the results of SetUpTestSuite into every test of the suite.
  static inline std::string Skip, Failure, D, Original, Out, CachedTotal;
  static inline TExcelVersion OriginalVersion = xvNone;
  static inline int OriginalSheets = 0;
  static inline test::TTempDir* Dir = nullptr;
};

TEST_F(XlsWriteRoundTrip, LibreOfficeWorkbookIsReadWithItsCachedResults) {
  EXPECT_EQ(OriginalVersion, xvExcel97);
  EXPECT_EQ(OriginalSheets, 3);
  EXPECT_EQ(CachedTotal, "500");  // cached result of =B21*C21
}

// With the last sheets gone, the remembered active tab still names a sheet.
TEST_F(XlsWriteRoundTrip, ActiveTabStillNamesASheetAfterTheLastSheetsGo) {
  TXLSBook small;
  small.SetFilename(Out);
  small.Read();
  for (auto& g : small.BIFF()->Globals)
    if (g.Id == brWINDOW1) g.Data[10] = 3;  // the last of four sheets active
  small.Delete(1, 3);
  small.SetFilename(D + "/small.xls");
  small.Write();
  for (const auto& rec : test::XlsRecords(D + "/small.xls")) {
    if (rec.Id == brWINDOW1) {
      // The index is read as a 16-bit little-endian value from bytes 10 and 11.
      EXPECT_EQ(rec.Data[10] | rec.Data[11] << 8, 0);
    }
  }
}

TEST_F(XlsWriteRoundTrip, OtherStreamsOfTheCompoundFileStayByteForByte) {
  TCompoundFile a, b;
  a.LoadFromFile(Original);
  b.LoadFromFile(Out);
  const auto before = OtherStreams(a.Root()), after = OtherStreams(b.Root());
  EXPECT_FALSE(before.empty());
  EXPECT_TRUE(before == after);
}

TEST_F(XlsWriteRoundTrip, KeptSheetsKeepTheirFormulaRecords) {
  const auto s0 = Substreams(Original), s1 = Substreams(Out);
  // Four substreams are the globals and three sheets; five add the sheet named Added.
  ASSERT_EQ(s0.size(), 4u);
  ASSERT_EQ(s1.size(), 5u);
  // Substream 1 is Keep1 and substream 3 is Keep2 in both files, because the replaced sheet kept
  // its position.
  for (auto [from, to] : {std::pair<int, int>{1, 1}, {3, 3}}) {
    std::vector<TByteBuffer> f0, f1;
    for (const auto& rec : s0[static_cast<std::size_t>(from)])
      if (rec.Id == brFORMULA || rec.Id == brSTRING || rec.Id == brSHRFMLA) f0.push_back(rec.Data);
    for (const auto& rec : s1[static_cast<std::size_t>(to)])
      if (rec.Id == brFORMULA || rec.Id == brSTRING || rec.Id == brSHRFMLA) f1.push_back(rec.Data);
    EXPECT_EQ(f0, f1) << "sheet " << from;
    if (from == 1) {
      // There are at least 23: the 20 Total formulas plus F1 to F3.
      EXPECT_GE(f0.size(), 23u);
    }
  }
}

// xlrd: kept sheets equal cell by cell, the new sheets as written.
TEST_F(XlsWriteRoundTrip, XlrdReadsKeptSheetsUnchangedAndNewOnesAsWritten) {
  auto x0 = test::XlrdDump(Original, D);
  ASSERT_EQ(x0.Status, 0) << x0.Output;
  auto x1 = test::XlrdDump(Out, D);
  ASSERT_EQ(x1.Status, 0) << x1.Output;
  // Keeps a sheet's cell lines and its "S" line, each matched as a prefix at position 0.
  auto linesOf = [](const std::string& text, const std::string& sheet) {
    std::string s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(sheet + "\t", 0) == 0 || line.rfind("S\t" + sheet + "\t", 0) == 0) s += line + "\n";
    return s;
  };
  EXPECT_EQ(linesOf(x1.Output, "Keep1"), linesOf(x0.Output, "Keep1"));
  EXPECT_EQ(linesOf(x1.Output, "Keep2 \xC3\xA4"), linesOf(x0.Output, "Keep2 \xC3\xA4"));
  // A visibility of 1 means the hidden state set by the script survived.
  EXPECT_NE(x1.Output.find("S\tKeep2 \xC3\xA4\t1\n"), std::string::npos);
  // Row 2, column 5 is F3, =B2>5: a boolean (ctype 4) that is false, since B2 is 1.
  EXPECT_NE(x1.Output.find("Keep1\t2,5\t4\t0\n"), std::string::npos) << linesOf(x1.Output, "Keep1");
  EXPECT_NE(x1.Output.find("Replace\t49,0\t1\t'new 49'\n"), std::string::npos);
  // Row 49 holds 49 * 0.5 = 24.5, a number (ctype 2); the text cell beside it is ctype 1.
  EXPECT_NE(x1.Output.find("Replace\t49,1\t2\t24.5\n"), std::string::npos);
  EXPECT_EQ(x1.Output.find("'old'"), std::string::npos);
  EXPECT_NE(x1.Output.find("Added\t0,0\t1\t'fresh'\n"), std::string::npos);
}

// LibreOffice opens it and recalculates the kept formulas to the same values.
TEST_F(XlsWriteRoundTrip, LibreOfficeRecalculatesTheKeptFormulas) {
  const auto csv = test::SofficeCsvUtf8(Out, D);
  ASSERT_EQ(csv.Status, 0) << csv.Output;
  // Item 20's row is 20, 25 and 500, with E and F empty. Row 1's F1 sums every Total: 1.25 * (1² +
  // … + 20²) = 1.25 * 2870 = 3587.5.
  EXPECT_NE(csv.Output.find("item 20,20,25,500,,\n"), std::string::npos) << csv.Output;
  EXPECT_NE(csv.Output.find("Name,Qty,Price,Total,,3587.5"), std::string::npos) << csv.Output;
}

}  // namespace
}  // namespace qv
