// The record utilities together: a minimal BIFF8 workbook (globals with
// BOUNDSHEET and SST, one sheet of cells) in a compound file we write, opened
// by independent readers: python3-xlrd and LibreOffice (labelled "LibreOffice",
// skipped when it is not installed).
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Files.h"
#include "workbook/biff/BiffCells.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"
#include "workbook/biff/BiffStream.h"
#include "workbook/biff/BiffString.h"
#include "workbook/cfb/CompoundFile.h"

using qv::TByteBuffer;

namespace {

// The xlrd test is skipped when this interpreter is missing; a missing xlrd module instead makes
// the script fail and the exit code check below catch it.
const char* kPython = "/usr/bin/python3";

// Text longer than 30 characters prints as its first 20 characters plus "..." and its length, so
// the 10000-character string gives a short, fixed line.
const char* kXlrdScript = R"PY(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
for sh in book.sheets():
    print('sheet %s %d %d' % (sh.name.encode('unicode_escape').decode(), sh.nrows, sh.ncols))
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_TEXT:
                v = (v[:20] + '...%d' % len(v)) if len(v) > 30 else v
                v = v.encode('unicode_escape').decode()
            else:
                v = repr(v)
            print('%d,%d %d %s' % (r, c, cell.ctype, v))
)PY";

// The third byte carries the substream type; the rest is one fixed header shared by the globals
// and the worksheet.
TByteBuffer Bof(std::uint16_t type) {
  return {0x00, 0x06, static_cast<std::uint8_t>(type), 0x00, 0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x80, 0, 0, 6, 1, 0, 0};
}

// Row 0: four strings (one of 10000 UTF-16 characters); row 1: the numbers of
// the MULRK case; row 2: number, blank, number, gap, number; row 3: TRUE, #DIV/0!.
std::string WriteMiniWorkbook(const qvtest::TempDir& dir) {
  // String i is the one the label in column i of row 0 points at, so the order here is the order
  // of the cells.
  std::vector<qv::TBiffSstSlot> strings(4);
  strings[0].String.Text = u"Name";
  strings[1].String.Text = u"\u0426\u0435\u043d\u0430";
  strings[2].String.Text.assign(10000, u'\u4e2d');
  strings[3].String.Text = u"caf\u00e9";

  qv::TXLSStream s;
  s.WriteRecord(qv::brBOF, Bof(qv::bofGlobals));
  s.WriteRecord(qv::brCODEPAGE, TByteBuffer{0xB0, 0x04});
  TByteBuffer font{200, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0};
  qv::AppendBiffString(font, std::string("Arial"), qv::TBiffCountWidth::Bits8, true);
  s.WriteRecord(qv::brFONT, font);
  // Readers map cell XF indexes to cell types, so XFs 0-15 must exist (15: the cells' XF).
  for (int xf = 0; xf < 16; ++xf) {
    TByteBuffer data{0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20};
    if (xf == 15) {
      data[4] = 0x01;
      data[5] = 0x00;
    }
    s.WriteRecord(qv::brXF, data);
  }
  TByteBuffer sheet{0, 0, 0, 0, 0, 0};
  qv::AppendBiffString(sheet, std::u16string(u"D\u00e4ten \u0416"), qv::TBiffCountWidth::Bits8, true);
  // The sheet's stream offset is the first field of the BOUNDSHEET data, four bytes past the
  // record header that starts at Position(), and is patched once the worksheet's position is
  // known.
  const std::uint32_t boundsheet = s.Position() + 4;
  s.WriteRecord(qv::brBOUNDSHEET, sheet);
  qv::WriteBiffSst(s, strings);
  s.WriteRecord(qv::brEOF, TByteBuffer{});

  // The worksheet BOF goes at the current position, so that position is what the BOUNDSHEET points
  // at; PatchU32 leaves the stream at its end for the records that follow.
  s.PatchU32(boundsheet, s.Position());
  s.WriteRecord(qv::brBOF, Bof(qv::bofWorksheet));
  // xlrd reports the sheet as 4 rows by 6 columns, as the expected output shows.
  s.WriteRecord(qv::brDIMENSIONS, TByteBuffer{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 6, 0, 0, 0});
  qv::TBiffCellWriter w(s);
  // Arguments are row, column, XF, then the value; for LabelSst the value is an index into the
  // string table written above.
  for (std::uint32_t c = 0; c < 4; ++c) w.LabelSst(0, c, 15, c);
  const double numbers[] = {1.0, 1.5, 0.01, 123456789, 3.14159, 10000000000.0};
  for (std::uint32_t c = 0; c < 6; ++c) w.Number(1, c, 15, numbers[c]);
  w.Number(2, 0, 15, 1);
  w.Blank(2, 1, 15);
  w.Number(2, 2, 15, -2.5);
  // This double is not 0.1: xlrd must print it in full, while LibreOffice's General format shows
  // 0.1.
  w.Number(2, 4, 15, 0.09999999999999999);
  w.Boolean(3, 0, 15, true);
  // xlrd prints this error code as 7; LibreOffice shows it as #DIV/0!.
  w.Error(3, 1, 15, 0x07);
  // Finish comes before the worksheet EOF so that the writer's cells end up inside the sheet's
  // substream.
  w.Finish();
  s.WriteRecord(qv::brEOF, TByteBuffer{});

  qv::TCompoundFile file;
  // Both readers look for the BIFF8 records in a root stream with this name.
  file.Root().CreateStream("Workbook").Data = s.Data();
  const std::string path = dir.File("mini.xls");
  file.SaveToFile(path);
  return path;
}

}  // namespace

TEST(BiffOracle, XlrdReadsMinimalWorkbook) {
  if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no " << kPython;
  qvtest::TempDir dir;
  const std::string path = WriteMiniWorkbook(dir);
  qvtest::WriteAll(dir.File("read.py"), kXlrdScript);
  const std::string out = dir.File("read.out");
  // stderr joins stdout in one file, so a Python traceback shows up in the output mismatch.
  const int rc = std::system((std::string(kPython) + " " + dir.File("read.py") + " " + path + " > " + out + " 2>&1").c_str());
  EXPECT_EQ(rc, 0);
  // Cells (2,1), a blank, and (2,3), never written, print nothing, because the script skips empty
  // cells; ctype 1 is text, 2 number, 4 Boolean, 5 error.
  EXPECT_EQ(qvtest::ReadAll(out),
            "sheet D\\xe4ten \\u0416 4 6\n"
            "0,0 1 Name\n"
            "0,1 1 \\u0426\\u0435\\u043d\\u0430\n"
            "0,2 1 "
            "\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d"
            "\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d\\u4e2d...10000\n"
            "0,3 1 caf\\xe9\n"
            "1,0 2 1.0\n"
            "1,1 2 1.5\n"
            "1,2 2 0.01\n"
            "1,3 2 123456789.0\n"
            "1,4 2 3.14159\n"
            "1,5 2 10000000000.0\n"
            "2,0 2 1.0\n"
            "2,2 2 -2.5\n"
            "2,4 2 0.09999999999999999\n"
            "3,0 4 1\n"
            "3,1 5 7\n");
}

TEST(BiffOracle, LibreOfficeReadsMinimalWorkbook) {
  const char* soffice = "/usr/bin/soffice";
  if (!std::filesystem::exists(soffice)) GTEST_SKIP() << "no " << soffice;
  qvtest::TempDir dir;
  const std::string path = WriteMiniWorkbook(dir);
  // A profile inside the temporary directory keeps the conversion apart from any user profile; the
  // CSV comes out comma-separated with UTF-8 text, as expected below.
  const std::string cmd = std::string(soffice) + " --headless -env:UserInstallation=file://" + dir.File("profile") +
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " + dir.Path().string() +
                          " " + path + " > " + dir.File("lo.out") + " 2>&1";
  // ASSERT stops the test before reading a CSV that was never written, and prints LibreOffice's
  // own output.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << qvtest::ReadAll(dir.File("lo.out"));
  std::string longText;
  // These three bytes are the UTF-8 form of the long string's repeated character; every row is
  // padded with empty fields to the sheet's 6 columns.
  for (int i = 0; i < 10000; ++i) longText += "\xE4\xB8\xAD";
  // Numbers show in the General format; TRUE as 1 without a Boolean format.
  EXPECT_EQ(qvtest::ReadAll(dir.File("mini.csv")),
            "Name,\xD0\xA6\xD0\xB5\xD0\xBD\xD0\xB0," + longText + ",caf\xC3\xA9,,\n"
            "1,1.5,0.01,123456789,3.14159,10000000000\n"
            "1,,-2.5,,0.1,\n"
            "1,#DIV/0!,,,,\n");
}
