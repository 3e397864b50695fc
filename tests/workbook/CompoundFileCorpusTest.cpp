// The XLS files of the shared workbook corpus at the container level: every
// storage and stream as the independent readers listed them (expected/*.json),
// the workbook stream's records walk to the end, and a read-write round trip
// keeps every stream byte for byte (checked with python3-olefile).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "../support/Corpus.h"
#include "../support/Files.h"
#include "workbook/biff/BiffRecordReader.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"
#include "workbook/cfb/CompoundFile.h"
#include "workbook/cfb/CompoundFileReader.h"

namespace fs = std::filesystem;

namespace {

const char* kPython = "/usr/bin/python3";

fs::path CorpusDir() { return fs::path(qvtest::WorkbookCorpusPath()); }

// Walks the corpus recursively and keeps regular files whose extension is ".xls" in any letter
// case, so "A.XLS" counts too. The list is sorted so that runs go in the same order and the round
// trip numbers its copies the same way each time.
std::vector<fs::path> CorpusXlsFiles() {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(CorpusDir())) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), CorpusDir());
    // The first component of the path relative to the corpus root; anything under the top-level
    // "expected" directory is a JSON listing, not a workbook.
    if (*rel.begin() == "expected") continue;
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext == ".xls") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Stdout and stderr of the script go to one file that the caller parses line by line. A nonzero
// exit puts "EXIT <rc>" on the first line, so a crashed script can never pass for good output.
// Arguments are pasted into the shell command as given, so the caller must quote them.
std::string RunPython(const qvtest::TempDir& dir, const std::string& script, const std::string& args) {
  const std::string scriptFile = dir.File("script.py");
  qvtest::WriteAll(scriptFile, script);
  const std::string outFile = dir.File("script.out");
  const std::string cmd = std::string(kPython) + " " + scriptFile + " " + args + " > " + outFile + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::string out = qvtest::ReadAll(outFile);
  if (rc != 0) out = "EXIT " + std::to_string(rc) + "\n" + out;
  return out;
}

// "<relative file>\t<kind>\t<path>[\t<size>]" per entry the expected JSON lists;
// "<relative file>\tnone" for a file that is not a compound file.
const char* kExpectedScript = R"PY(
import json, os, sys
root = sys.argv[1]
out = []
for dp, dn, fn in os.walk(os.path.join(root, 'expected')):
    for f in fn:
        if not f.lower().endswith('.xls.json'):
            continue
        p = os.path.join(dp, f)
        rel = os.path.relpath(p, os.path.join(root, 'expected'))[:-5]
        ole = json.load(open(p, encoding='utf-8')).get('ole') or {}
        if not ole.get('compound_file'):
            out.append(rel + '\tnone')
            continue
        for e in ole.get('entries', []):
            line = rel + '\t' + e['kind'] + '\t' + e['path']
            if e['kind'] == 'stream':
                line += '\t' + str(e['size'])
            out.append(line)
sys.stdout.buffer.write('\n'.join(out).encode('utf-8') + b'\n')
)PY";

// For each pair of arguments (original, copy): "OK" or what differs.
const char* kCompareScript = R"PY(
import sys, olefile
args = sys.argv[1:]
for i in range(0, len(args), 2):
    a = olefile.OleFileIO(args[i])
    b = olefile.OleFileIO(args[i + 1], raise_defects=olefile.DEFECT_INCORRECT)
    ea = sorted(a.listdir(streams=True, storages=True))
    eb = sorted(b.listdir(streams=True, storages=True))
    problems = []
    if ea != eb:
        problems.append('entries differ: %r vs %r' % (ea, eb))
    for e in ea:
        if a.get_type(e) == olefile.STGTY_STREAM and e in eb:
            if a.openstream(e).read() != b.openstream(e).read():
                problems.append('stream %s differs' % '/'.join(e))
    print(('OK ' if not problems else 'DIFF ') + args[i] + ' ' + '; '.join(problems))
)PY";

// Produces "storage\t<path>" and "stream\t<path>\t<size>" lines, the same format kExpectedScript
// prints after the file field, so the two sets compare directly. Nested names are joined with "/",
// and the starting entry itself is not listed.
void List(const qv::TCompoundFileReader& r, std::uint32_t id, const std::string& prefix, std::set<std::string>& out) {
  for (std::uint32_t child : r.Children(id)) {
    const auto& e = r.Directory()[child];
    const std::string path = prefix + qv::Utf16ToUtf8(e.Name);
    if (e.Type == qv::cfb::TypeStorage) {
      out.insert("storage\t" + path);
      List(r, child, path + "/", out);
    } else {
      out.insert("stream\t" + path + "\t" + std::to_string(e.Size));
    }
  }
}

// The result of one walk: how many records were seen, the id of the first one, and for the first
// readable SST the unique count it declares next to the number of strings actually decoded.
struct TWalk {
  std::size_t Records = 0;
  std::uint16_t FirstId = 0;
  bool Encrypted = false;
  std::size_t SstUnique = 0, SstRead = 0;
  bool HasSst = false;
};

TWalk WalkRecords(const qv::TByteBuffer& stream) {
  TWalk w;
  qv::TBiffRecordReader reader(stream);
  qv::TBiffRecord rec;
  while (reader.Next(rec)) {
    // The post-increment compares the old count with zero, so only the first record sets FirstId.
    if (w.Records++ == 0) w.FirstId = rec.Id;
    if (rec.Id == qv::brFILEPASS) w.Encrypted = true;
    // Once FILEPASS has appeared, the records that follow are encrypted, so an SST after it is
    // counted but not parsed.
    if (rec.Id == qv::brSST && !w.Encrypted) {
      // The SST strings can run on into CONTINUE records, so these are joined before the cursor
      // reads the two counts.
      reader.JoinContinues(rec);
      qv::TBiffCursor c(rec);
      // The first 32-bit count is skipped; the second is the unique-string count that the record
      // declares.
      c.U32();
      w.SstUnique = c.U32();
      w.SstRead = qv::ReadBiffSst(rec).size();
      w.HasSst = true;
    }
  }
  return w;
}

}  // namespace

TEST(CompoundFileCorpus, EveryXlsFileListsAndWalks) {
  if (!fs::exists(CorpusDir())) GTEST_SKIP() << "no corpus at " << CorpusDir();
  if (!fs::exists(kPython)) GTEST_SKIP() << "no " << kPython;
  qvtest::TempDir dir;
  std::map<std::string, std::set<std::string>> expected;
  // Each line is split at its first tab into the relative file name and the rest. Even a "none"
  // line creates an empty set through operator[], so a non-compound file still counts as listed.
  std::istringstream lines(RunPython(dir, kExpectedScript, CorpusDir().string()));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const auto tab = line.find('\t');
    // Python error text or an "EXIT" line has no tab and stops the test here.
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string rest = line.substr(tab + 1);
    auto& set = expected[line.substr(0, tab)];
    if (rest != "none") set.insert(rest);
  }
  std::size_t listed = 0;
  for (const auto& [name, set] : expected) listed += set.size();
  // A floor on the total entry count, so a script that quietly finds no JSON cannot pass.
  EXPECT_GE(listed, 250u);
  const auto files = CorpusXlsFiles();
  ASSERT_GE(files.size(), 60u);
  std::size_t compound = 0;
  for (const fs::path& file : files) {
    const std::string rel = fs::relative(file, CorpusDir()).string();
    SCOPED_TRACE(rel);
    // The relative path must match the Python relpath with ".json" stripped, which is the "[:-5]"
    // in the script.
    ASSERT_TRUE(expected.count(rel)) << "no expected listing";
    if (!qv::TCompoundFile::IsCompoundFile(file.string())) {
      EXPECT_TRUE(expected[rel].empty());
      // A bare BIFF2-4 worksheet file is one record stream.
      const TWalk w = WalkRecords(qv::TCompoundFileReader::ReadFile(file.string()));
      EXPECT_GT(w.Records, 0u);
      // The BOF ids of BIFF2, 3 and 4 differ only in the high byte, so the low byte alone
      // identifies a bare worksheet stream.
      EXPECT_EQ(w.FirstId & 0xFF, 0x09);
      continue;
    }
    ++compound;
    try {
      const qv::TCompoundFileReader reader(file.string());
      std::set<std::string> ours;
      List(reader, 0, "", ours);
      EXPECT_EQ(ours, expected[rel]);
      // When there is no "Workbook" stream the lookup falls back to "Book". If neither is found
      // the test stops for this file only, because ASSERT leaves just this loop body's test flow
      // through the trace scope.
      std::uint32_t id = reader.FindChild(0, "Workbook");
      if (id == qv::cfb::NoStream) id = reader.FindChild(0, "Book");
      ASSERT_NE(id, qv::cfb::NoStream);
      const TWalk w = WalkRecords(reader.ReadStream(id));
      EXPECT_EQ(w.FirstId, qv::brBOF);
      EXPECT_GT(w.Records, 10u);
      // A file whose name contains this marker is exempt from the count check.
      if (w.HasSst && rel.find("gh548_incorrect_sst_unique_count") == std::string::npos) {
        EXPECT_EQ(w.SstRead, w.SstUnique);
      }
    } catch (const qv::Exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_GE(compound, 60u);
}

TEST(CompoundFileCorpus, RoundTripKeepsEveryStream) {
  if (!fs::exists(CorpusDir())) GTEST_SKIP() << "no corpus at " << CorpusDir();
  if (!fs::exists(kPython)) GTEST_SKIP() << "no " << kPython;
  qvtest::TempDir dir;
  std::string args;
  std::size_t n = 0;
  for (const fs::path& file : CorpusXlsFiles()) {
    if (!qv::TCompoundFile::IsCompoundFile(file.string())) continue;
    SCOPED_TRACE(file.string());
    qv::TCompoundFile cf;
    cf.LoadFromFile(file.string());
    // n++ gives each copy its own name, and after the loop n equals the number of copies written.
    const std::string copy = dir.File("copy" + std::to_string(n++) + ".xls");
    cf.SaveToFile(copy);
    // Our own reader sees the same tree again.
    qv::TCompoundFile again;
    again.LoadFromFile(copy);
    EXPECT_EQ(again.Root().CountElements(), cf.Root().CountElements());
    // Pairs are appended in the order original then copy, which matches the script's step of 2,
    // and each path is quoted for the shell.
    args += " '" + file.string() + "' '" + copy + "'";
  }
  // A single Python run checks every pair.
  const std::string report = RunPython(dir, kCompareScript, args);
  std::istringstream lines(report);
  std::size_t ok = 0;
  for (std::string line; std::getline(lines, line);) {
    // rfind at position 0 is a prefix test. Any other line, a DIFF report or an error trace, is
    // reported as it stands.
    if (line.rfind("OK ", 0) == 0) {
      ++ok;
    } else {
      ADD_FAILURE() << line;
    }
  }
  // Each copy must produce exactly one OK line, so a script that dies part way through comes up
  // short here.
  EXPECT_EQ(ok, n);
  EXPECT_GE(n, 60u);
}
