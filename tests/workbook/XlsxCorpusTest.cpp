// Every XLSX/XLSM workbook of the shared corpus: read, compared with what
// openpyxl saw (expected/), saved through our writer, read again. The saved
// file keeps every part and every value; openpyxl reads the same values from
// it.
//
// Justified differences between a source file and what we save:
// | difference                                        | why                                                   |
// |---------------------------------------------------|-------------------------------------------------------|
// | xl/calcChain.xml is not written                   | a cache of formula cells by sheet id; sheets are      |
// |                                                   | renumbered, the reading program rebuilds it           |
// | worksheets become xl/worksheets/sheetN.xml by     | the writer names sheets by position; their .rels go   |
// | position, their relationship parts with them      | with them, targets recomputed                         |
// | workbook, styles, shared strings, document        | written anew from the model under their fixed names   |
// | properties and relationship parts are rewritten   | (values compared, not bytes)                          |
// | serial 60 reads as 59 in openpyxl's expected/     | openpyxl maps the fictitious 1900-02-29 to 02-28      |
// | a formula whose cached text is empty and inline   | written as a text result (t="str") with an empty      |
// | (LibreOffice) reads as no value in openpyxl       | value; the formula and its (empty) result are kept    |
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../support/Corpus.h"
#include "platform/TextUtil.h"
#include "workbook/model/BookDump.h"
#include "workbook/model/XLSBook.h"
#include "WorkbookTestUtil.h"

namespace qv {
namespace {

// A Python program run once for the whole corpus. Each input line holds the corpus-relative source
// name, our JSON dump and the saved file, separated by tabs. Cells become (kind, value) pairs,
// with dates turned into serial numbers; dates before March 1900 count from a base one day later,
// so early serials match Excel's. Both our dump and openpyxl's reading of the saved file are
// compared with expected/. Numbers may differ by a relative 1e-9, and extra cells past row 200 are
// ignored unless expected/ lists all cells. Each mismatch prints a BAD line, and DONE comes last.
const char* const kCompareScript = R"PY(
import json, sys, datetime, re
from openpyxl import load_workbook
from openpyxl.utils import get_column_letter
C = sys.argv[2]
def serial(kind, v, epoch):
    if kind == 'timedelta': return v / 86400
    if kind == 'time':
        t = datetime.time.fromisoformat(v); return (t.hour*3600 + t.minute*60 + t.second + t.microsecond/1e6) / 86400
    d = datetime.datetime.fromisoformat(v)
    if epoch == '1904': base = datetime.datetime(1904, 1, 1)
    elif datetime.datetime(1899, 12, 31) <= d < datetime.datetime(1900, 3, 1): base = datetime.datetime(1899, 12, 31)
    else: base = datetime.datetime(1899, 12, 30)
    return (d - base).total_seconds() / 86400
def norm(kind, val, epoch):
    if kind in ('int', 'float'): return ('n', float(val))
    if kind in ('datetime', 'date', 'time', 'timedelta'): return ('d', serial(kind, val, epoch))
    if kind == 'str': return ('s', val)
    if kind == 'bool': return ('b', bool(val))
    if kind == 'error': return ('e', val)
    return (kind, val)
def norm_py(v, epoch):
    if isinstance(v, bool): return ('b', v)
    if isinstance(v, (int, float)): return ('n', float(v))
    if isinstance(v, datetime.datetime): return norm('datetime', v.isoformat(), epoch)
    if isinstance(v, datetime.date): return norm('date', datetime.datetime(v.year, v.month, v.day).isoformat(), epoch)
    if isinstance(v, datetime.time): return norm('time', v.isoformat(), epoch)
    if isinstance(v, datetime.timedelta): return norm('timedelta', v.total_seconds(), epoch)
    if isinstance(v, str): return ('e', v) if v in ('#NULL!','#DIV/0!','#VALUE!','#REF!','#NAME?','#NUM!','#N/A') else ('s', v)
    return ('?', repr(v))
def expected_cells(exp):
    epoch = exp.get('epoch', '1900'); out = {}
    for s in exp['sheets']:
        cells = {}
        for c in s.get('cells', []):
            if c[1] == 'formula':
                cached = c[3] if len(c) > 3 else None
                cells[c[0]] = norm(*list(cached.items())[0], epoch) if isinstance(cached, dict) and cached else None
            else:
                cells[c[0]] = norm(c[1], c[2], epoch)
        out[s['name']] = cells
    return out
def same(a, b):
    if a == b or a is None or b is None: return True
    if a[0] in 'nd' and b[0] in 'nd':
        x, y = a[1], b[1]
        if abs(x - y) <= 1e-9 * max(1.0, abs(x), abs(y)): return True
        if a[0] != b[0] and abs(x - y) < 1e-5: return True  # date round to microseconds
        return (b[0] == 'd' or a[0] == 'd') and {x, y} == {59.0, 60.0}
    if a[0] == 's' and b[0] == 'e' or a[0] == 'e' and b[0] == 's': return a[1] == b[1]
    return False
def ours(path):
    lines = open(path, encoding='utf-8').read().splitlines()
    head = json.loads(lines[0]); sheets = {}; cur = None
    for l in lines[1:]:
        o = json.loads(l)
        if isinstance(o, dict): cur = sheets.setdefault(o['sheet'], {}); continue
        for c in o[1:]:
            ref = get_column_letter(c[0] + 1) + str(o[0] + 1)
            t = c[1]
            if t == 'blank': continue
            v = c[2]
            if t == 'f':
                cur[ref] = ('b', v) if isinstance(v, bool) else ('n', float(v)) if isinstance(v, (int, float)) else ('s', v) if v is not None else None
            else:
                cur[ref] = (t, float(v) if t == 'n' and v is not None else v)
    return head['sheets'], sheets
def compare(name, exp, got, limit, out):
    for sheet, cells in exp.items():
        g = got.get(sheet)
        if g is None: continue
        for ref, v in cells.items():
            if ref not in g and v == ('s', ''): continue
            if ref not in g: out.append('%s %s!%s missing (expected %r)' % (name, sheet, ref, v)); continue
            if not same(g[ref], v): out.append('%s %s!%s %r != expected %r' % (name, sheet, ref, g[ref], v))
        for ref, v in g.items():
            if ref in cells or v is None or v == ('s', ''): continue
            if limit and int(re.sub('[A-Z]', '', ref)) > limit: continue
            out.append('%s %s!%s extra %r' % (name, sheet, ref, v))
bad = []
for line in open(sys.argv[1], encoding='utf-8'):
    src, dump, saved = line.rstrip('\n').split('\t')
    exp = json.load(open(C + '/expected/' + src + '.json', encoding='utf-8'))
    want = expected_cells(exp)
    limit = None if exp.get('cells_listed') == 'all' else 200
    names, got = ours(dump)
    if names != exp['sheet_names'] + [s['name'] for s in exp['sheets'] if s['name'] not in exp['sheet_names']]:
        if names != [s['name'] for s in exp['sheets']]: bad.append('%s sheet names %r' % (src, names))
    compare(src + ' (our reader)', want, got, limit, bad)
    wb = load_workbook(saved, data_only=True)
    saved_cells = {}
    for ws in wb.worksheets:
        cells = saved_cells.setdefault(ws.title, {})
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None: cells[c.coordinate] = norm_py(c.value, '1904' if wb.epoch.year == 1904 else '1900')
    compare(src + ' (openpyxl on the saved file)', want, saved_cells, limit, bad)
for b in bad: print('BAD', b)
print('DONE')
)PY";

// Collects the .xlsx and .xlsm files under root, matching the extension in any case and skipping
// paths that contain /expected/. Directory iteration order is unspecified, so sorting makes the
// temporary file numbering and the every-fourth sample of the LibreOffice test the same on each
// run.
std::vector<std::string> CorpusFiles(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& e : test::fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = LowerCase(e.path().extension().string());
    if ((ext == ".xlsx" || ext == ".xlsm") && e.path().string().find("/expected/") == std::string::npos)
      files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// True for a source sheet part or its relationship part. For xl/worksheets/sheet2.xml, the
// relationship part is xl/worksheets/_rels/sheet2.xml.rels.
bool IsWorksheetPart(const std::string& name, const std::set<std::string>& sheetParts) {
  if (sheetParts.count(name)) return true;
  // Their relationship parts go with them.
  for (const auto& s : sheetParts)
    if (name == s.substr(0, s.rfind('/')) + "/_rels/" + s.substr(s.rfind('/') + 1) + ".rels") return true;
  return false;
}

TEST(XlsxCorpus, EveryWorkbookReadsSavesAndKeepsItsParts) {
  const std::string root = qvtest::WorkbookCorpusPath();
  if (!test::fs::exists(root)) GTEST_SKIP() << "no corpus";
  test::TTempDir tmp;
  const std::vector<std::string> files = CorpusFiles(root);
  // Stops the test when the corpus holds fewer than 100 workbooks.
  ASSERT_GE(files.size(), 100u);
  std::string pairs;
  int index = 0;
  for (const auto& file : files) {
    // Strips root and the separator after it. The result is the name the script looks up as
    // expected/<name>.json.
    const std::string rel = file.substr(root.size() + 1);
    SCOPED_TRACE(rel);
    ++index;
    TXLSBook book;
    book.SetFilename(file);
    ASSERT_NO_THROW(book.Read());
    // The dump taken before writing is both the round-trip reference and the input the script
    // compares with expected/.
    const std::string before = DumpBookJson(book);
    const std::string dump = tmp.File("a" + std::to_string(index) + ".jsonl");
    qvtest::WriteAll(dump, before);
    // The saved copy keeps the source extension, so an .xlsm file is saved as .xlsm.
    const std::string out = tmp.File("o" + std::to_string(index) + test::fs::path(file).extension().string());
    book.SetFilename(out);
    // An ASSERT inside the loop ends the whole test at the first workbook that fails to read or
    // write.
    ASSERT_NO_THROW(book.Write());

    TXLSBook again;
    again.SetFilename(out);
    ASSERT_NO_THROW(again.Read());
    const std::string after = DumpBookJson(again);
    // The dumps must be identical text. EXPECT_TRUE is used instead of EXPECT_EQ so that two large
    // dumps stay out of the failure message.
    EXPECT_TRUE(before == after) << "values changed in the round trip";

    // Every part is still there: kept parts byte for byte, interpreted parts
    // under their fixed names, worksheets one for one.
    const test::TParts src = test::ReadParts(file);
    const test::TParts saved = test::ReadParts(out);
    std::set<std::string> savedUpper;
    // Saved names are upper-cased so that the lookup below ignores case differences between a
    // source name and the name the writer uses.
    for (const auto& n : saved.Names) savedUpper.insert(UpperCase(n));
    std::set<std::string> kept;
    // Parts the model keeps without interpreting them must come back under the same name with the
    // same bytes.
    for (const auto& p : book.Manager().Package.KeptParts) {
      kept.insert(p.Name);
      auto it = saved.Bytes.find(p.Name);
      ASSERT_TRUE(it != saved.Bytes.end()) << "kept part lost: " << p.Name;
      EXPECT_TRUE(it->second == src.Bytes.at(p.Name)) << "kept part changed: " << p.Name;
    }
    std::set<std::string> sheetParts;
    int worksheets = 0;
    // Only sheets the writer regenerates are counted; kept sheets are covered by the kept-part
    // check above.
    for (const auto& s : book.Manager().Sheets) worksheets += s->IsKeptSheet ? 0 : 1;
    // A source worksheet part is any name containing worksheets/ that is not inside a _rels
    // folder.
    for (const auto& n : src.Names)
      if (n.find("worksheets/") != std::string::npos && n.find("/_rels/") == std::string::npos) sheetParts.insert(n);
    for (const auto& n : src.Names) {
      // Every other source part must appear in the saved file. Worksheets are counted separately
      // below, and calcChain is not written, as the table above explains.
      if (kept.count(n) || IsWorksheetPart(n, sheetParts) || n.find("calcChain") != std::string::npos) continue;
      // When the model holds no shared strings, the saved file need not have a shared strings
      // part.
      if (n == "xl/sharedStrings.xml" && book.Manager().SST.Count() == 0) continue;
      EXPECT_TRUE(savedUpper.count(UpperCase(n))) << "part lost: " << n;
    }
    int savedSheets = 0;
    // Saved worksheets are named xl/worksheets/sheetN.xml, and their count must equal the number
    // of regenerated sheets.
    for (const auto& n : saved.Names)
      if (n.rfind("xl/worksheets/sheet", 0) == 0 && n.find("/_rels/") == std::string::npos) ++savedSheets;
    EXPECT_EQ(savedSheets, worksheets);
    // Adds one line per workbook for the script: source name, dump and saved file, separated by
    // tabs.
    pairs += rel + "\t" + dump + "\t" + out + "\n";
  }
  // The structural and round-trip checks above run without openpyxl; only the comparison with
  // expected/ needs it.
  if (!test::HaveOpenpyxl()) GTEST_SKIP() << "openpyxl missing: values not compared with expected/";
  qvtest::WriteAll(tmp.File("pairs.tsv"), pairs);
  qvtest::WriteAll(tmp.File("compare.py"), kCompareScript);
  // The script receives the pair list and the corpus root, and reads expected/ from that root.
  const test::TCommandResult r = test::RunCommand(std::string(test::kPython) + " " + tmp.File("compare.py") + " " +
                                                  tmp.File("pairs.tsv") + " '" + root + "'");
  EXPECT_EQ(r.Status, 0);
  // DONE is printed only after the last pair, so its absence means the script stopped early. When
  // BAD lines appear, the output shown is cut to 4000 characters.
  EXPECT_NE(r.Output.find("DONE"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("BAD"), std::string::npos) << r.Output.substr(0, 4000);
}

TEST(XlsxCorpus, LibreOfficeOpensTheSavedFiles) {
  const std::string root = qvtest::WorkbookCorpusPath();
  if (!test::fs::exists(root)) GTEST_SKIP() << "no corpus";
  if (!test::fs::exists(test::kSoffice)) GTEST_SKIP() << "soffice missing";
  test::TTempDir tmp;
  // Every fourth file, converted by one LibreOffice run.
  const std::vector<std::string> files = CorpusFiles(root);
  std::vector<std::string> saved;
  std::string args;
  // Takes every fourth file of the sorted list, starting with the first.
  for (std::size_t i = 0; i < files.size(); i += 4) {
    TXLSBook book;
    book.SetFilename(files[i]);
    ASSERT_NO_THROW(book.Read()) << files[i];
    // Names carry the file's index, so the CSV stems checked below are unique.
    const std::string out = tmp.File("s" + std::to_string(i) + test::fs::path(files[i]).extension().string());
    book.SetFilename(out);
    book.Write();
    saved.push_back(out);
    args += " '" + out + "'";
  }
  // A single soffice run converts all the files, and timeout caps it at 900 seconds. A profile
  // under the temporary directory keeps the run apart from any user profile.
  const test::TCommandResult r =
      test::RunCommand(std::string("timeout 900 ") + test::kSoffice + " -env:UserInstallation=file://" + tmp.Path.string() +
                       "/lo_profile --headless --convert-to csv --outdir '" + tmp.Path.string() + "/csv'" + args);
  EXPECT_EQ(r.Status, 0) << r.Output;
  // Each saved file must have a CSV named after its stem in the csv directory.
  for (const auto& s : saved)
    EXPECT_TRUE(test::fs::exists(tmp.Path / "csv" / (test::fs::path(s).stem().string() + ".csv"))) << s << "\n" << r.Output;
}

}  // namespace
}  // namespace qv
