// Workbooks made by other programs (openpyxl, LibreOffice) are read, one
// sheet replaced and one added, and saved: every other sheet and part stays
// as it was.
#include <gtest/gtest.h>

#include <set>

#include "platform/TextUtil.h"
#include "workbook/model/XLSBook.h"
#include "WorkbookTestUtil.h"

namespace qv {
namespace {

// Builds a workbook with openpyxl: several sheets, formulas, merged cells,
// column widths, a defined name, a comment, a hyperlink, a validation, a
// conditional format and a chart.
const char* const kMakeWithOpenpyxl = R"PY(
import sys
from openpyxl import Workbook
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill, Font
wb = Workbook()
ws = wb.active; ws.title = 'Calc'
for i in range(1, 6): ws.cell(row=i, column=1, value=i * 1.5); ws.cell(row=i, column=2, value='t%d' % i)
ws['C1'] = '=SUM(A1:A5)'; ws['C2'] = '=A1*2'
ws['B1'].font = Font(bold=True)
ws.merge_cells('D1:E2'); ws['D1'] = 'merged'
ws.column_dimensions['A'].width = 21.5; ws.column_dimensions['B'].width = 8.25
ws['A1'].comment = Comment('a note', 'me')
ws['B3'].hyperlink = 'http://example.com/'
dv = DataValidation(type='whole', operator='between', formula1='1', formula2='9'); ws.add_data_validation(dv); dv.add('F1:F9')
ws.conditional_formatting.add('A1:A5', CellIsRule(operator='greaterThan', formula=['3'], fill=PatternFill(bgColor='FFC7CE', fill_type='solid')))
d = wb.create_sheet('Data')
for r in range(1, 4): d.append(['old%d' % r, r])
o = wb.create_sheet('Other')
for r in range(1, 6): o.append([r, r * r])
ch = BarChart(); ch.add_data(Reference(o, min_col=2, min_row=1, max_row=5)); o.add_chart(ch, 'D2')
o.freeze_panes = 'A2'
wb.defined_names.append(DefinedName('Totals', attr_text='Calc!$C$1'))
wb.save(sys.argv[1])
)PY";

// A flat ODS document that LibreOffice converts to XLSX.
const char* const kFods = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="1.5in"/></style:style>
  <style:style style:name="co2" style:family="table-column"><style:table-column-properties style:column-width="0.6in"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Calc">
   <table:table-column table:style-name="co1"/><table:table-column table:style-name="co2" table:number-columns-repeated="3"/>
   <table:table-row><table:table-cell office:value-type="float" office:value="1.5"><text:p>1.5</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>alpha</text:p></table:table-cell><table:table-cell table:formula="of:=SUM([.A1:.A3])" office:value-type="float" office:value="6"><text:p>6</text:p></table:table-cell><table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string"><text:p>merged</text:p></table:table-cell><table:covered-table-cell/></table:table-row>
   <table:table-row><table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>beta</text:p></table:table-cell><table:table-cell table:formula="of:=[.A2]*2" office:value-type="float" office:value="4"><text:p>4</text:p></table:table-cell><table:covered-table-cell table:number-columns-repeated="2"/></table:table-row>
   <table:table-row><table:table-cell office:value-type="float" office:value="2.5"><text:p>2.5</text:p></table:table-cell><table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:table table:name="Data">
   <table:table-row><table:table-cell office:value-type="string"><text:p>old</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:table table:name="Other">
   <table:table-row><table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>seven</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:named-expressions><table:named-range table:name="Totals" table:base-cell-address="$Calc.$C$1" table:cell-range-address="$Calc.$C$1"/></table:named-expressions>
 </office:spreadsheet></office:body>
</office:document>
)XML";

// Everything of a workbook openpyxl can tell us, as comparable lines per sheet.
const char* const kDescribe = R"PY(
import sys, json
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
out = {'sheets': wb.sheetnames, 'names': sorted('%s=%s' % (n.name, n.attr_text) for n in wb.defined_names.definedName)}
for ws in wb.worksheets:
    cells = ['%s %r' % (c.coordinate, c.value) for row in ws.iter_rows() for c in row if c.value is not None]
    widths = sorted('%s=%s' % (k, v.width) for k, v in ws.column_dimensions.items() if v.customWidth)
    out[ws.title] = {'cells': cells, 'merged': sorted(str(r) for r in ws.merged_cells.ranges), 'widths': widths,
                     'charts': len(ws._charts), 'comments': sum(1 for row in ws.iter_rows() for c in row if c.comment),
                     'links': sorted(c.coordinate + ' ' + str(c.hyperlink.target) for row in ws.iter_rows() for c in row if c.hyperlink),
                     'validations': len(ws.data_validations.dataValidation), 'cf': len(ws.conditional_formatting),
                     'freeze': str(ws.freeze_panes)}
json.dump(out, open(sys.argv[2], 'w'), indent=1, sort_keys=True)
)PY";

// Writes the describe script into the temp folder, runs it with Python on `file` and returns the
// JSON it wrote to `tag`.json. The path is wrapped in single quotes for the shell. The JSON uses
// indent=1 and sorted keys, and SheetPart and the substring checks below rely on that layout. A
// non-zero exit only records a failure, and the JSON file is read either way. The tag file stays
// in the folder, so tests can reread "after.json" later.
std::string Describe(const std::string& file, const test::TTempDir& dir, const std::string& tag) {
  qvtest::WriteAll(dir.File("describe.py"), kDescribe);
  const test::TCommandResult r = test::RunCommand(std::string(test::kPython) + " " + dir.File("describe.py") + " '" +
                                                  file + "' " + dir.File(tag + ".json"));
  EXPECT_EQ(r.Status, 0) << r.Output;
  return qvtest::ReadAll(dir.File(tag + ".json"));
}

// The part of a description that belongs to one sheet ("" when absent).
std::string SheetPart(const std::string& json, const std::string& sheet) {
  // With indent=1, each top-level key of the description starts a line after a single space. So
  // "\n \"Other\": {" matches only that sheet's object, and not the two-space entries of the
  // "sheets" list or a name inside a defined name.
  const auto at = json.find("\n \"" + sheet + "\": {");
  if (at == std::string::npos) return "";
  // The slice ends at the next newline followed by one space and "}", which is that object's own
  // closing brace, because nested values are indented deeper. If no such brace follows, find gives
  // npos, the length wraps, and substr takes the rest of the text.
  return json.substr(at, json.find("\n }", at) - at);
}

// Replaces the sheet "Data" (same place) with a header and 700 rows and adds
// the sheet "Added", as the spreadsheet writer does, then saves. With
// `streamed` the new sheets write their rows out as they come, as an export
// does.
void ReplaceAndAdd(const std::string& in, const std::string& out, bool streamed) {
  // The model is filled from the source file, and the same object is later saved under another
  // name, so the source stays as it was.
  TXLSBook book;
  book.SetFilename(in);
  book.Read();
  TXLSWorksheet* data = book.SheetByName("Data");
  // ASSERT_NE returns from this void helper, so a missing sheet leaves nothing written for the
  // caller to check.
  ASSERT_NE(data, nullptr);
  // Index is the sheet's position. Deleting and inserting at that same position keeps the order
  // Calc, Data, Other that CheckRoundTrip expects.
  const int pos = data->Data().Index;
  book.Delete(pos, 1);
  book.Insert(pos, 1);
  // After Insert, Items(pos) is the new, empty sheet, so the name must be set again.
  TXLSWorksheet& sheet = *book.Items(pos);
  sheet.SetName("Data");
  if (streamed) {
    // Streaming is switched on before any cell is set, so every row of this sheet goes through the
    // streamed path.
    ASSERT_TRUE(book.StreamSheet(pos));
  }
  // Arguments are column then row, both from zero: this writes A1 "new" and B1 42.
  sheet.SetAsString(0, 0, "new");
  sheet.SetAsFloat(1, 0, 42);
  for (int r = 1; r <= 700; ++r) {
    // The text carries <, > and &, so both paths must escape it. The r % 50 part repeats 50
    // distinct strings, so shared-string entries are reused; for example, rows 1 and 51 share "row
    // <1> & more".
    sheet.SetAsString(0, r, "row <" + std::to_string(r % 50) + "> & more");
    sheet.SetAsFloat(1, r, r * 1.25);
    // Column D is skipped on every row divisible by 3 (rows 3, 6, 9, ...), so rows with missing
    // cells are written.
    if (r % 3) sheet.SetAsFloat(3, r, -r);  // a column with gaps
    // Rows are handed to the writer at rows 256 and 512, which are the multiples of 256 up to 700.
    // Rows 513 to 700 stay in the model until Write.
    if (streamed && r % 256 == 0) {
      book.TakeSheetRows(pos);
      EXPECT_EQ(sheet.Data().Cells.RowCount(), 0u);  // what was taken is no longer held
    }
  }
  // Add appends after Other, so "Added" must come fourth in the saved sheet list.
  TXLSWorksheet* added = book.Add();
  added->SetName("Added");
  if (streamed) {
    ASSERT_TRUE(book.StreamSheet(added->Data().Index));
  }
  added->SetAsString(0, 0, "added");
  book.SetFilename(out);
  // Write also flushes the rows still held for the streamed sheets.
  book.Write();
}

// keptParts: how many uninterpreted parts the source has at least.
void CheckRoundTrip(const std::string& src, const test::TTempDir& dir, int keptParts) {
  // The streamed save is the one described and compared with the source. The stored save only
  // serves to show that streaming changes no package bytes.
  const std::string out = dir.File("saved.xlsx");
  ReplaceAndAdd(src, out, true);
  // Rows streamed out as they come must give the same package as rows kept until the save.
  ReplaceAndAdd(src, dir.File("stored.xlsx"), false);
  test::TParts streamed = test::ReadParts(out), stored = test::ReadParts(dir.File("stored.xlsx"));
  // Names is compared as a vector, so the parts must also appear in the same order.
  EXPECT_EQ(streamed.Names, stored.Names);
  for (const auto& n : stored.Names) {
    // docProps/core.xml holds the created and modified times, as XlsxWriterTest shows, so two
    // saves made a moment apart may differ there.
    if (n != "docProps/core.xml") {
      // operator[] on the streamed map yields an empty string for a name it lacks, so a missing
      // part fails this check instead of throwing.
      EXPECT_TRUE(streamed.Bytes[n] == stored.Bytes.at(n)) << "part differs: " << n;
    }
  }
  // These calls leave before.json and after.json in the folder, and the tests read after.json
  // again.
  const std::string before = Describe(src, dir, "before");
  const std::string after = Describe(out, dir, "after");
  // json.dump with indent=1 puts each list entry on its own two-space line. This exact text
  // therefore pins the full order, with Data still second and Added last.
  EXPECT_NE(after.find("\"Calc\",\n  \"Data\",\n  \"Other\",\n  \"Added\""), std::string::npos) << after;
  for (const char* sheet : {"Calc", "Other"}) {
    // A sheet missing from both descriptions would give two empty parts that compare equal. This
    // check rules that out.
    EXPECT_FALSE(SheetPart(before, sheet).empty());
    // The per-sheet description covers cells, merges, custom widths, charts, comments, links,
    // validations, conditional formats and freeze panes, so all of these must come back unchanged.
    EXPECT_EQ(SheetPart(after, sheet), SheetPart(before, sheet)) << sheet;
  }
  EXPECT_NE(SheetPart(after, "Data").find("A1 'new'"), std::string::npos);
  // No "old" text may remain anywhere in Data's description, so none of the replaced sheet's cells
  // survive.
  EXPECT_EQ(SheetPart(after, "Data").find("old"), std::string::npos);
  EXPECT_NE(SheetPart(after, "Added").find("A1 'added'"), std::string::npos);
  // The slice runs from the "names" key up to the first "]" after it, which is the sorted
  // defined-name list without its closing bracket. For the openpyxl source it holds the Totals
  // entry, and it must appear unchanged after the save.
  const auto names = before.substr(before.find("\"names\""), before.find("]", before.find("\"names\"")) - before.find("\"names\""));
  EXPECT_NE(after.find(names), std::string::npos) << names;

  // Parts the model does not interpret come back byte for byte.
  const test::TParts a = test::ReadParts(src), b = test::ReadParts(out);
  int compared = 0;
  for (const auto& n : a.Names) {
    // These parts are rebuilt on every save: worksheets, relationships, document properties,
    // content types, workbook, styles, shared strings and any calcChain. Every other part, such as
    // drawings, charts, comments, VML and the theme, must be carried over as it was.
    if (n.rfind("xl/worksheets/", 0) == 0 || n.rfind("xl/_rels/", 0) == 0 || n.rfind("_rels/", 0) == 0 ||
        n.rfind("docProps/", 0) == 0 || n == "[Content_Types].xml" || n == "xl/workbook.xml" ||
        n == "xl/styles.xml" || n == "xl/sharedStrings.xml" || n.find("calcChain") != std::string::npos)
      continue;
    // ASSERT stops here because the at() on the next line would throw for a lost part.
    ASSERT_TRUE(b.Bytes.count(n)) << "part lost: " << n;
    EXPECT_TRUE(b.Bytes.at(n) == a.Bytes.at(n)) << "part changed: " << n;
    ++compared;
  }
  // keptParts is only a floor on how many parts were compared. With 0, just the byte equality of
  // whatever parts exist is checked.
  EXPECT_GE(compared, keptParts);

  // When soffice is installed, it must also convert the saved file without an error, and its
  // output is shown on failure.
  if (test::fs::exists(test::kSoffice)) {
    const test::TCommandResult r = test::SofficeConvert(out, dir.Path.string());
    EXPECT_EQ(r.Status, 0) << r.Output;
  }
}

TEST(XlsxRoundTrip, OpenpyxlWorkbookKeepsOtherSheetsAndParts) {
  // The test is skipped rather than failed when HaveOpenpyxl reports false, since both building
  // and describing the source need openpyxl.
  if (!test::HaveOpenpyxl()) GTEST_SKIP() << "openpyxl missing";
  test::TTempDir dir;
  qvtest::WriteAll(dir.File("make.py"), kMakeWithOpenpyxl);
  const std::string src = dir.File("made_by_openpyxl.xlsx");
  const test::TCommandResult r = test::RunCommand(std::string(test::kPython) + " " + dir.File("make.py") + " " + src);
  ASSERT_EQ(r.Status, 0) << r.Output;
  // Drawing, chart, comments, VML, theme at least.
  CheckRoundTrip(src, dir, 5);
  // This is the description of the streamed save, left by Describe inside CheckRoundTrip.
  const std::string after = qvtest::ReadAll(dir.File("after.json"));
  // The make script puts one chart on Other, one comment on Calc A1 and a link on Calc B3, and
  // each must still be seen after the save.
  EXPECT_NE(after.find("\"charts\": 1"), std::string::npos);
  EXPECT_NE(after.find("\"comments\": 1"), std::string::npos);
  EXPECT_NE(after.find("B3 http://example.com/"), std::string::npos);
}

// In the make script the chart exists only on Other, while the comment sits on Calc. Deleting
// Other must drop the drawing and chart parts but keep the comment parts.
TEST(XlsxRoundTrip, PartsOfADeletedSheetGoWithIt) {
  if (!test::HaveOpenpyxl()) GTEST_SKIP() << "openpyxl missing";
  test::TTempDir dir;
  qvtest::WriteAll(dir.File("make.py"), kMakeWithOpenpyxl);
  const std::string src = dir.File("made_by_openpyxl.xlsx");
  ASSERT_EQ(test::RunCommand(std::string(test::kPython) + " " + dir.File("make.py") + " " + src).Status, 0);
  TXLSBook book;
  book.SetFilename(src);
  book.Read();
  book.Delete(book.SheetByName("Other")->Data().Index, 1);
  book.SetFilename(dir.File("saved.xlsx"));
  book.Write();
  const test::TParts a = test::ReadParts(src), b = test::ReadParts(dir.File("saved.xlsx"));
  int drawingsBefore = 0, commentsBefore = 0;
  for (const auto& n : a.Names) {
    // A bool adds to the int as 0 or 1, which counts the parts under each prefix.
    drawingsBefore += n.find("xl/charts/") == 0 || n.find("xl/drawings/drawing") == 0;
    commentsBefore += n.find("comments") != std::string::npos;
  }
  // These checks show the source really had such parts, so finding none after the save means they
  // were removed.
  EXPECT_GT(drawingsBefore, 0);
  EXPECT_GT(commentsBefore, 0);
  for (const auto& n : b.Names) {
    // A result of find other than 0 means the name does not start with that prefix.
    EXPECT_NE(n.find("xl/charts/"), 0u) << n;
    EXPECT_NE(n.find("xl/drawings/drawing"), 0u) << n;
    // The content types may no longer declare any part under /xl/charts/.
    EXPECT_EQ(b.Bytes.at("[Content_Types].xml").find("/xl/charts/"), std::string::npos);
  }
  for (const auto& n : a.Names) {
    if (n.find("comments") != std::string::npos) {
      // Each part whose name contains "comments" must still exist after the save.
      EXPECT_TRUE(b.Bytes.count(n)) << n;
    }
  }
  const std::string after = Describe(dir.File("saved.xlsx"), dir, "after");
  EXPECT_NE(after.find("\"comments\": 1"), std::string::npos) << after;
}

TEST(XlsxRoundTrip, LibreOfficeWorkbookKeepsOtherSheetsAndParts) {
  // soffice builds the source and openpyxl describes it, so either one missing skips the test.
  if (!test::fs::exists(test::kSoffice)) GTEST_SKIP() << "soffice missing";
  if (!test::HaveOpenpyxl()) GTEST_SKIP() << "openpyxl missing";
  test::TTempDir dir;
  qvtest::WriteAll(dir.File("made_by_lo.fods"), kFods);
  // A separate user installation under the temp folder keeps this headless run off the default
  // profile.
  const std::string profile = "file://" + dir.Path.string() + "/lo_profile";
  // timeout bounds the conversion at 180 seconds. Its status is not checked, and only the
  // existence of the converted file decides whether the test goes on.
  const test::TCommandResult r =
      test::RunCommand(std::string("timeout 180 ") + test::kSoffice + " -env:UserInstallation=" + profile +
                       " --headless --convert-to xlsx --outdir '" + dir.Path.string() + "' " + dir.File("made_by_lo.fods"));
  const std::string src = dir.File("made_by_lo.xlsx");
  ASSERT_TRUE(test::fs::exists(src)) << r.Output;
  // No floor is given for kept parts here, so only the byte equality of the uninterpreted parts
  // the converted file has is checked.
  CheckRoundTrip(src, dir, 0);
  const std::string after = qvtest::ReadAll(dir.File("after.json"));
  // The FODS cell in column D spans 2 columns and 2 rows, giving D1:E2. Its formula
  // "of:=SUM([.A1:.A3])" on Calc must read back as "=SUM(A1:A3)".
  EXPECT_NE(after.find("D1:E2"), std::string::npos) << after;
  EXPECT_NE(after.find("'=SUM(A1:A3)'"), std::string::npos) << after;
}

}  // namespace
}  // namespace qv
