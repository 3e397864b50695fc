// Compound files written by TCompoundFileWriter, checked by reading them back
// and by python3-olefile as an independent reader (labelled "Olefile").
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "../support/Files.h"
#include "XlsTestUtil.h"
#include "workbook/cfb/CompoundFile.h"
#include "workbook/cfb/CompoundFileReader.h"
#include "workbook/cfb/CompoundFileWriter.h"

using qv::TByteBuffer;
using qv::TCompoundFile;
using qv::TCompoundStorage;
using qv::TCompoundStream;
using qv::test::Pattern;

namespace {

const char* kPython = "/usr/bin/python3";

// Lines "stream <path> <size> <crc32>" and "storage <path>", sorted.
const char* kOleListScript = R"PY(
import sys, zlib, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
out = []
for e in ole.listdir(streams=True, storages=True):
    p = '/'.join(e)
    if ole.get_type(e) == olefile.STGTY_STREAM:
        d = ole.openstream(e).read()
        out.append('stream %s %d %08x' % (p, len(d), zlib.crc32(d) & 0xffffffff))
    else:
        out.append('storage ' + p)
sys.stdout.buffer.write('\n'.join(sorted(out)).encode('utf-8') + b'\n')
)PY";

// The same runner as in the corpus test but with its own file names; a nonzero exit adds an "EXIT"
// line, so the listing comparison fails.
std::string RunPython(const qvtest::TempDir& dir, const std::string& script, const std::string& args) {
  const std::string scriptFile = dir.File("check.py");
  qvtest::WriteAll(scriptFile, script);
  const std::string outFile = dir.File("check.out");
  const std::string cmd = std::string(kPython) + " " + scriptFile + " " + args + " > " + outFile + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::string out = qvtest::ReadAll(outFile);
  if (rc != 0) out = "EXIT " + std::to_string(rc) + "\n" + out;
  return out;
}

std::string Crc(const TByteBuffer& d) {
  char buf[16];
  // zlib's crc32 starting from 0, printed as eight lowercase hex digits, matches the script's
  // "%08x" of zlib.crc32 & 0xffffffff.
  std::snprintf(buf, sizeof buf, "%08lx", crc32(0L, d.data(), static_cast<uInt>(d.size())));
  return buf;
}

// Builds the same "stream <path> <size> <crc>" and "storage <path>" lines as kOleListScript, with
// nested names joined by "/".
void ListTree(const TCompoundStorage& s, const std::string& prefix, std::vector<std::string>& out) {
  for (const auto& e : s.Entries()) {
    const std::string path = prefix + e->Name;
    if (e->IsStream()) {
      const auto& d = static_cast<const TCompoundStream&>(*e).Data;
      out.push_back("stream " + path + " " + std::to_string(d.size()) + " " + Crc(d));
    } else {
      out.push_back("storage " + path);
      ListTree(static_cast<const TCompoundStorage&>(*e), path + "/", out);
    }
  }
}

std::string Listing(const TCompoundStorage& root) {
  std::vector<std::string> lines;
  ListTree(root, "", lines);
  // A byte sort of UTF-8 strings orders them by code point, as Python sorts str, so the non-ASCII
  // names line up too. Each line then ends in a newline, like the script's join plus its final
  // "\n".
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

bool HavePython() { return std::filesystem::exists(kPython); }

// Checks every storage's sibling tree: search order by the container's name
// order, black root, no red node with a red child, equal black height.
void CheckRedBlack(const qv::TCompoundFileReader& r) {
  const auto& dir = r.Directory();
  std::function<int(std::uint32_t, const std::u16string*, const std::u16string*, bool)> check =
      [&](std::uint32_t id, const std::u16string* lo, const std::u16string* hi, bool parentRed) -> int {
    if (id == qv::cfb::NoStream) return 1;
    const auto& e = dir[id];
    if (lo) {
      EXPECT_LT(qv::CompareCfbNames(*lo, e.Name), 0);
    }
    if (hi) {
      EXPECT_LT(qv::CompareCfbNames(e.Name, *hi), 0);
    }
    // Color 0 is red and 1 is black.
    const bool red = e.Color == 0;
    EXPECT_FALSE(red && parentRed) << "red node " << id << " under a red parent";
    const int l = check(e.Left, lo, &e.Name, red);
    const int rr = check(e.Right, &e.Name, hi, red);
    EXPECT_EQ(l, rr) << "black heights differ under entry " << id;
    // A storage's children form a separate tree, checked with fresh bounds and a black root, and
    // its height does not add to the siblings' height.
    if (e.Type == qv::cfb::TypeStorage && e.Child != qv::cfb::NoStream) {
      EXPECT_EQ(dir[e.Child].Color, 1) << "tree root under storage " << id << " must be black";
      check(e.Child, nullptr, nullptr, false);
    }
    return l + (red ? 0 : 1);
  };
  // The root entry is in no sibling tree, so checking starts at its child.
  if (dir[0].Child != qv::cfb::NoStream) {
    EXPECT_EQ(dir[dir[0].Child].Color, 1);
    check(dir[0].Child, nullptr, nullptr, false);
  }
}

}  // namespace

TEST(CompoundFileWriter, RedBlackTreeShapesAreValidForEveryCount) {
  for (std::size_t n = 0; n <= 300; ++n) {
    SCOPED_TRACE(n);
    std::vector<int> left, right;
    std::vector<std::uint8_t> color;
    // Nodes are the indices 0 to n-1 in sorted order. Bounds of -1 and n together with a count of
    // n visits show that the tree is in search order and reaches every index exactly once.
    const int top = qv::TCompoundFileWriter::BuildRedBlackTree(n, left, right, color);
    if (n == 0) {
      EXPECT_EQ(top, -1);
      continue;
    }
    EXPECT_EQ(color[top], 1);
    std::size_t visited = 0;
    std::function<int(int, int, int, bool)> walk = [&](int node, int lo, int hi, bool parentRed) -> int {
      if (node < 0) return 1;
      ++visited;
      EXPECT_TRUE(node > lo && node < hi);
      EXPECT_FALSE(color[node] == 0 && parentRed);
      const int l = walk(left[node], lo, node, color[node] == 0);
      const int r = walk(right[node], node, hi, color[node] == 0);
      EXPECT_EQ(l, r);
      // A black node has color 1, so adding it counts black nodes on the path.
      return l + color[node];
    };
    walk(top, -1, static_cast<int>(n), false);
    EXPECT_EQ(visited, n);
  }
}

TEST(CompoundFileWriter, NamesCompareAsTheContainerDoes) {
  // Length comes before letters, so "Zz" sorts before "aaa"; case is folded for non-ASCII letters
  // as well.
  EXPECT_LT(qv::CompareCfbNames(u"Zz", u"aaa"), 0);  // shorter first
  EXPECT_EQ(qv::CompareCfbNames(u"Workbook", u"WORKBOOK"), 0);
  EXPECT_EQ(qv::CompareCfbNames(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
  EXPECT_EQ(qv::CompareCfbNames(u"\u0436", u"\u0416"), 0);
  EXPECT_LT(qv::CompareCfbNames(u"Book", u"Root"), 0);
  EXPECT_TRUE(qv::SameCfbName("book", "BOOK"));

  TCompoundStorage root;
  root.CreateStream("Workbook").Data = {1, 2};
  // Creating a name that matches an existing one without case replaces that entry rather than
  // adding a second.
  root.CreateStream("WORKBOOK").Data = {3};
  ASSERT_EQ(root.Entries().size(), 1u);
  EXPECT_EQ(root.OpenStream("workbook").Data, TByteBuffer{3});
  // Opening the name as a storage fails because it is a stream.
  EXPECT_THROW(root.OpenStorage("Workbook"), qv::ECompoundFileError);
  // Rejected: the empty name, the separators "/", "\\", ":" and "!", and a 34-character name.
  for (const char* bad : {"", "a/b", "a\\b", "a:b", "a!b", "0123456789012345678901234567890123"}) {
    EXPECT_THROW(root.CreateStream(bad), qv::ECompoundFileError) << bad;
  }
  // Destroying is also matched without case; the second call finds nothing and returns false.
  EXPECT_TRUE(root.DestroyElement("WorkBook"));
  EXPECT_FALSE(root.DestroyElement("WorkBook"));
}

TEST(CompoundFileWriter, CopyToMergesStoragesAndSkipsExcludedNames) {
  TCompoundStorage src;
  src.CreateStream("Workbook").Data = {1};
  src.CreateStream("Book").Data = {2};
  src.CreateStream("\x05SummaryInformation").Data = {3};
  auto& vba = src.CreateStorage("_VBA_PROJECT_CUR");
  vba.CreateStream("PROJECT").Data = {4};
  TCompoundStorage dst;
  dst.CreateStorage("_vba_project_cur").CreateStream("Other").Data = {5};
  dst.CreateStream("\x05SummaryInformation").Data = {9};
  // Excluded names are matched without case. A stream that already exists is overwritten, and a
  // storage with a matching name is merged into the existing one. The result holds 4 elements: the
  // summary stream, the storage, PROJECT and Other.
  src.CopyTo(dst, {"WORKBOOK", "book"});
  EXPECT_EQ(dst.Find("Workbook"), nullptr);
  EXPECT_EQ(dst.Find("Book"), nullptr);
  EXPECT_EQ(dst.OpenStream("\x05SummaryInformation").Data, TByteBuffer{3});
  const auto& merged = dst.OpenStorage("_VBA_PROJECT_CUR");
  EXPECT_EQ(merged.OpenStream("PROJECT").Data, TByteBuffer{4});
  EXPECT_EQ(merged.OpenStream("Other").Data, TByteBuffer{5});
  EXPECT_EQ(dst.CountElements(), 4u);
}

// A tree with streams on both sides of the mini-stream cutoff, an empty stream,
// nested storages and names in several scripts.
TEST(CompoundFileWriter, OlefileReadsWhatWeWrite) {
  if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
  qvtest::TempDir dir;
  TCompoundFile file;
  auto& root = file.Root();
  root.CreateStream("Workbook").Data = Pattern(5000, 1);
  // 4096 and 4095 sit on either side of the cutoff.
  root.CreateStream("\x05SummaryInformation").Data = Pattern(4096, 2);
  // The literal is split because "D" is a hex digit and would otherwise extend the \x05 escape;
  // "C" in the next line is split for the same reason.
  root.CreateStream("\x05" "DocumentSummaryInformation").Data = Pattern(4095, 3);
  root.CreateStream("\x01" "CompObj").Data = Pattern(1, 4);
  root.CreateStream("Empty");
  auto& vba = root.CreateStorage("_VBA_PROJECT_CUR");
  vba.CreateStream("PROJECT").Data = Pattern(300, 5);
  vba.CreateStorage("VBA").CreateStream("dir").Data = Pattern(64, 6);
  vba.CreateStorage("Empty storage");
  root.CreateStream("\u00c9t\u00e9 \u0416").Data = Pattern(70, 7);
  const std::string path = dir.File("tree.xls");
  file.SaveToFile(path);

  const std::string expected = Listing(root);
  // olefile's listing must match byte for byte, including the sort order and the trailing newline.
  EXPECT_EQ(RunPython(dir, kOleListScript, path), expected);

  TCompoundFile again;
  again.LoadFromFile(path);
  EXPECT_EQ(Listing(again.Root()), expected);
  qv::TCompoundFileReader reader(path);
  EXPECT_EQ(reader.MajorVersion(), 3);
  EXPECT_EQ(reader.SectorSize(), 512u);
  CheckRedBlack(reader);
}

TEST(CompoundFileWriter, ManySiblingsFormAValidRedBlackTree) {
  if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
  qvtest::TempDir dir;
  TCompoundFile file;
  for (int i = 0; i < 150; ++i) {
    // Multiplying by 7919 modulo 1000 scatters the numbers, and the three prefixes mix case and
    // length. Every tenth stream (15 of them) goes into a new storage named "<name>_dir", so the
    // root ends up with 135 streams and 15 storages as siblings.
    std::string name = (i % 3 == 0 ? "s" : i % 3 == 1 ? "LONGER_" : "Mixed") + std::to_string(i * 7919 % 1000);
    auto& st = i % 10 == 0 ? file.Root().CreateStorage(name + "_dir") : file.Root();
    st.CreateStream(name).Data = Pattern(static_cast<std::size_t>(i * 37), static_cast<unsigned>(i));
  }
  const std::string path = dir.File("many.bin");
  file.SaveToFile(path);
  CheckRedBlack(qv::TCompoundFileReader(path));
  EXPECT_EQ(RunPython(dir, kOleListScript, path), Listing(file.Root()));
}

TEST(CompoundFileWriter, LargeFileUsesDifatSectors) {
  if (!HavePython()) GTEST_SKIP() << "no /usr/bin/python3";
  qvtest::TempDir dir;
  TCompoundFile file;
  // 109 FAT sectors map 109 * 128 sectors of 512 bytes; go past that.
  file.Root().CreateStream("Workbook").Data = Pattern(7600000, 11);
  file.Root().CreateStream("Small").Data = Pattern(100, 12);
  const std::string path = dir.File("large.xls");
  file.SaveToFile(path);
  qv::TCompoundFileReader reader(path);
  EXPECT_GT(reader.FatSectorCount(), 109u);
  EXPECT_EQ(reader.DifatSectorCount(), 1u);
  EXPECT_EQ(RunPython(dir, kOleListScript, path), Listing(file.Root()));
  TCompoundFile again;
  again.LoadFromFile(path);
  EXPECT_EQ(again.Root().OpenStream("Workbook").Data, file.Root().OpenStream("Workbook").Data);
}

TEST(CompoundFileWriter, EmptyRootIsAValidFile) {
  TCompoundFile file;
  const TByteBuffer bytes = file.SaveToBytes();
  // The empty file is 3 sectors of 512 bytes.
  EXPECT_EQ(bytes.size(), 3u * 512);  // header, FAT, directory
  TCompoundFile again;
  again.LoadFromBytes(bytes);
  EXPECT_TRUE(again.Root().Entries().empty());
}

TEST(CompoundFileWriter, UnwritablePathAndMissingFileFailClearly) {
  qvtest::TempDir dir;
  TCompoundFile file;
  try {
    file.SaveToFile(dir.File("no/such/folder/x.xls"));
    ADD_FAILURE() << "no error";
  } catch (const qv::ECompoundFileError& e) {
    EXPECT_NE(std::string(e.what()).find("Can not create file"), std::string::npos) << e.what();
    // The message carries the system's error text for the missing folder.
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  EXPECT_THROW(file.LoadFromFile(dir.File("missing.xls")), qv::ECompoundFileError);
  // A missing file is reported as not compound rather than throwing.
  EXPECT_FALSE(TCompoundFile::IsCompoundFile(dir.File("missing.xls")));
}
