// Every XLS workbook of the shared corpus: read by our BIFF reader and
// compared with what xlrd saw (expected/), saved through our writer and read
// again. The saved file keeps every value, every other stream and storage
// byte for byte, and xlrd reads the same values from it. A file we cannot
// open (BIFF2-5, encryption other than RC4 with the default password) must
// end in a clear error.
//
// Justified differences:
// | difference                                  | why                                                  |
// |---------------------------------------------|------------------------------------------------------|
// | BIFF2-5 files and non-default passwords fail | only BIFF8 is read and written; the error says so    |
// | an encrypted file saved is not read by xlrd  | it is written back encrypted, as it was read         |
// | chart sheets are sheets of our model         | they are kept whole so a save writes them back;      |
// |                                             | xlrd lists worksheets only, compared by name         |
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Corpus.h"
#include "XlsTestUtil.h"
#include "workbook/model/BookDump.h"
#include "workbook/model/XLSBook.h"
#include "workbook/biff/XLSWriteXLS.h"

namespace qv {
namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new test::TXlsHooks);

const char* const kCompareScript = R"PY(
import json, sys, re, xlrd
C = sys.argv[2]
def col_letters(c):
    s = ''
    c += 1
    while c: c, r = divmod(c - 1, 26); s = chr(65 + r) + s
    return s
def norm(kind, val):
    if kind == 'number': return ('n', float(val))
    if kind == 'date': return ('n', float(val['xldate']))
    if kind == 'text': return ('s', val)
    if kind == 'bool': return ('b', bool(val))
    if kind == 'error': return ('e', val)
    return (kind, val)
def same(a, b):
    if a == b: return True
    if a[0] == 'n' and b[0] == 'n': return abs(a[1] - b[1]) <= 1e-9 * max(1.0, abs(a[1]), abs(b[1]))
    return False
def ours(path):
    lines = open(path, encoding='utf-8').read().splitlines()
    sheets = {}; cur = None
    for l in lines[1:]:
        o = json.loads(l)
        if isinstance(o, dict): cur = sheets.setdefault(o['sheet'], {}); continue
        for c in o[1:]:
            ref = col_letters(c[0]) + str(o[0] + 1); t = c[1]
            if t == 'blank': continue
            v = c[2]
            if t == 'f':
                if isinstance(v, bool): cur[ref] = ('b', v)
                elif isinstance(v, (int, float)): cur[ref] = ('n', float(v))
                elif v in ('#NULL!', '#DIV/0!', '#VALUE!', '#REF!', '#NAME?', '#NUM!', '#N/A'): cur[ref] = ('e', v)
                elif v is not None: cur[ref] = ('s', v)
            elif t == 'n': cur[ref] = ('n', float(v))
            else: cur[ref] = (t, v)
    return sheets
def xlrd_cells(path):
    b = xlrd.open_workbook(path); out = {}
    for s in b.sheets():
        cells = out.setdefault(s.name, {})
        for r in range(s.nrows):
            for c in range(s.ncols):
                x = s.cell(r, c); ref = col_letters(c) + str(r + 1)
                if x.ctype in (0, 6): continue
                if x.ctype in (2, 3): cells[ref] = ('n', float(x.value))
                elif x.ctype == 1: cells[ref] = ('s', x.value)
                elif x.ctype == 4: cells[ref] = ('b', bool(x.value))
                elif x.ctype == 5: cells[ref] = ('e', xlrd.error_text_from_code.get(x.value, '?'))
    return out
def compare(name, want, got, limit, out):
    for sheet, cells in want.items():
        g = got.get(sheet)
        if g is None: out.append('%s: sheet %r missing' % (name, sheet)); continue
        for ref, v in cells.items():
            if ref not in g:
                if v != ('s', ''): out.append('%s %s!%s missing (expected %r)' % (name, sheet, ref, v))
                continue
            if not same(g[ref], v): out.append('%s %s!%s %r != expected %r' % (name, sheet, ref, g[ref], v))
        for ref, v in g.items():
            if ref in cells or v == ('s', ''): continue
            if limit and int(re.sub('[A-Z]', '', ref)) > limit: continue
            out.append('%s %s!%s extra %r' % (name, sheet, ref, v))
bad = []
for line in open(sys.argv[1], encoding='utf-8'):
    src, dump, saved = line.rstrip('\n').split('\t')
    exp = json.load(open(C + '/expected/' + src + '.json', encoding='utf-8'))
    want = {s['name']: dict((c[0], norm(c[1], c[2])) for c in s.get('cells', [])) for s in exp.get('sheets', [])}
    limit = None if exp.get('cells_listed') == 'all' else 200
    compare(src + ' (our reader)', want, ours(dump), limit, bad)
    if saved:
        try: compare(src + ' (xlrd on our save)', want, xlrd_cells(saved), limit, bad)
        except Exception as e: bad.append('%s: xlrd cannot read our save: %r' % (src, e))
for b in bad[:60]: print(b)
print('%d problems' % len(bad))
sys.exit(1 if bad else 0)
)PY";

struct TCorpusFile {
  std::string Rel;  // path below the corpus folder
  bool ExpectOpen = false;
  bool Encrypted = false;
};

// The XLS files of the corpus with what xlrd (after decryption where the
// password is the default one) could open.
std::vector<TCorpusFile> CorpusFiles(const std::string& corpus, const std::string& dir) {
  const std::string script = dir + "/list.py";
  qvtest::WriteAll(script,
                   "import json, glob, sys\n"
                   "for f in sorted(glob.glob(sys.argv[1] + '/expected/**/*.json', recursive=True)):\n"
                   "    d = json.load(open(f))\n"
                   "    if d.get('format') != 'xls': continue\n"
                   "    enc = d.get('encryption')\n"
                   "    ok = d.get('biff_version') == 80 and (d.get('opened') or (enc and enc.get('password') == 'VelvetSweatshop'))\n"
                   "    print('%s\\t%d\\t%d' % (d['file'], 1 if ok else 0, 1 if enc else 0))\n");
  const auto r = test::RunCommand(std::string(test::kPython) + " " + script + " '" + corpus + "'");
  std::vector<TCorpusFile> out;
  std::istringstream in(r.Output);
  std::string line;
  while (std::getline(in, line)) {
    const auto t1 = line.find('\t'), t2 = line.rfind('\t');
    if (t1 == std::string::npos || t2 == t1) continue;
    out.push_back({line.substr(0, t1), line.substr(t1 + 1, 1) == "1", line.substr(t2 + 1) == "1"});
  }
  return out;
}

std::map<std::string, std::string> KeptStreams(TXLSBook& book) {
  std::map<std::string, std::string> m;
  for (const auto& k : book.BIFF()->KeptObjects) m[(k.IsStorage ? "D:" : "S:") + k.Path] = k.Bytes;
  return m;
}

// The shared strings with their font runs and phonetic data.
std::string SstSignature(TXLSBook& book, int& rich) {
  std::string sig;
  const TBookSST& sst = book.Manager().SST;
  for (std::uint32_t i = 0; i < sst.Count(); ++i) {
    const TSSTEntry* e = sst.Entry(i);
    if (!e) continue;
    sig += e->Text + "\x01";
    if (e->Rich) {
      ++rich;
      for (const auto& a : e->Rich->Attrs) sig += a.first + "=" + a.second + ";";
    }
    sig += "\n";
  }
  return sig;
}

TEST(XlsCorpus, EveryFileReadSavedAndReadAgain) {
  const std::string corpus = qvtest::WorkbookCorpusPath();
  if (!std::filesystem::exists(corpus + "/MANIFEST.md")) GTEST_SKIP() << "corpus not present";
  if (!test::HaveXlrd()) GTEST_SKIP() << "python3-xlrd not installed";
  test::TTempDir dir;
  const auto files = CorpusFiles(corpus, dir.Path.string());
  ASSERT_GE(files.size(), 60u);
  std::string list;
  int opened = 0, refused = 0, n = 0, richStrings = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.Rel);
    const std::string src = corpus + "/" + f.Rel;
    const std::string tag = std::to_string(n++);
    TXLSBook book;
    try {
      ReadXLSBook(book, src);
    } catch (const std::exception& e) {
      ++refused;
      const std::string msg = e.what();
      std::printf("refused %s: %s\n", f.Rel.c_str(), msg.c_str());
      EXPECT_FALSE(f.ExpectOpen) << "cannot open: " << msg;
      EXPECT_FALSE(msg.empty());
      EXPECT_LT(msg.size(), 400u) << msg;
      continue;
    }
    ++opened;
    const std::string first = DumpBookJson(book);
    qvtest::WriteAll(dir.File(tag + ".jsonl"), first);
    const auto kept = KeptStreams(book);
    const std::string strings = SstSignature(book, richStrings);
    const std::string saved = dir.File(tag + ".xls");
    try {
      WriteXLSBook(book, saved);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "cannot save: " << e.what();
      continue;
    }
    TXLSBook again;
    try {
      ReadXLSBook(again, saved);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "cannot read our save: " << e.what();
      continue;
    }
    EXPECT_EQ(DumpBookJson(again), first);
    EXPECT_TRUE(KeptStreams(again) == kept) << "other streams changed";
    int ignored = 0;
    EXPECT_TRUE(SstSignature(again, ignored) == strings) << "shared strings or their runs changed";
    EXPECT_EQ(again.BIFF()->Password, book.BIFF()->Password);
    // xlrd reads unencrypted saves; the values are compared with expected/.
    if (f.ExpectOpen) list += f.Rel + "\t" + dir.File(tag + ".jsonl") + "\t" + (f.Encrypted ? "" : saved) + "\n";
  }
  EXPECT_GE(opened, 50);
  EXPECT_GT(richStrings, 20);
  std::printf("corpus: %d opened, %d refused with a clear error\n", opened, refused);
  qvtest::WriteAll(dir.File("list.txt"), list);
  qvtest::WriteAll(dir.File("compare.py"), kCompareScript);
  const auto r = test::RunCommand(std::string(test::kPython) + " " + dir.File("compare.py") + " " + dir.File("list.txt") +
                                  " '" + corpus + "'");
  EXPECT_EQ(r.Status, 0) << r.Output;
}

}  // namespace
}  // namespace qv
