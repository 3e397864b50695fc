// The XLS save that writes the "Workbook" stream to disk as it is produced:
// the file is byte for byte the one built in memory (new books of several
// sizes, every XLS file of the shared corpus read and saved again), the
// compound-file part places a stream written apart exactly where the
// in-memory writer puts it, and a save that fails leaves the target as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "../support/Corpus.h"
#include "XlsTestUtil.h"
#include "workbook/cfb/CompoundFileReader.h"
#include "workbook/cfb/CompoundFileStreamOut.h"
#include "workbook/cfb/CompoundFileWriter.h"
#include "workbook/model/XLSBook.h"
#include "workbook/biff/XLSWriteXLS.h"

namespace qv {
namespace {

using test::Pattern;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new test::TXlsHooks);

TByteBuffer FileBytes(const std::string& file) {
  const std::string s = qvtest::ReadAll(file);
  return TByteBuffer(s.begin(), s.end());
}

std::vector<std::string> DirNames(const test::TTempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A stream written apart, in uneven pieces with a patch into bytes already
// written, lands where the in-memory writer puts it: the files are equal.
TEST(CompoundFileStreamOut, SameBytesAsTheInMemoryWriter) {
  struct TCase {
    std::size_t Size;
    bool OtherBig;  // a large kept stream besides, in a sub-storage
  } cases[] = {{0, false},     {100, false},    {4095, false}, {4096, false},
               {4097, true},   {70000, false},  {65536 * 8 + 3, true},
               {7600000, false}};  // past 109 FAT sectors: DIFAT sectors
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    test::TTempDir dir;
    TCompoundFile cf;
    cf.Root().CreateStream("\005SummaryInformation").Data = Pattern(200, 1);
    TCompoundStream& ext = cf.Root().CreateStream("Workbook");
    if (c.OtherBig) cf.Root().CreateStorage("_VBA_PROJECT_CUR").CreateStream("VBA").Data = Pattern(9000, 2);
    const TByteBuffer data = Pattern(c.Size, 3);

    const std::string file = dir.File("out.xls");
    {
      TCompoundFileStreamOut out(cf.Root(), ext, file);
      std::size_t at = 0, piece = 1;
      while (at < data.size()) {
        const std::size_t n = std::min(piece, data.size() - at);
        out.Append(data.data() + at, n);
        at += n;
        piece = piece * 3 + 7;
      }
      if (data.size() > 10) {
        out.Patch(3, data.data() + 3, 5);
        EXPECT_THROW(out.Patch(data.size() - 2, data.data(), 5), ECompoundFileError);
      }
      EXPECT_EQ(out.Size(), data.size());
      out.Finish();
    }
    ext.Data = data;
    EXPECT_EQ(FileBytes(file), cf.SaveToBytes());
    EXPECT_EQ(DirNames(dir), std::vector<std::string>{"out.xls"});
  }
}

TEST(CompoundFileStreamOut, UnfinishedSaveLeavesTheTargetAlone) {
  test::TTempDir dir;
  const std::string file = dir.File("keep.xls");
  qvtest::WriteAll(file, "old content");
  ::chmod(file.c_str(), 0640);
  TCompoundFile cf;
  TCompoundStream& ext = cf.Root().CreateStream("Workbook");
  {
    TCompoundFileStreamOut out(cf.Root(), ext, file);
    const TByteBuffer data = Pattern(50000, 4);
    out.Append(data.data(), data.size());
  }  // no Finish: an error while the stream was produced
  EXPECT_EQ(qvtest::ReadAll(file), "old content");
  EXPECT_EQ(DirNames(dir), std::vector<std::string>{"keep.xls"});
  {
    TCompoundFileStreamOut out(cf.Root(), ext, file);
    const TByteBuffer data = Pattern(5000, 5);
    out.Append(data.data(), data.size());
    out.Finish();
    EXPECT_THROW(out.Finish(), ECompoundFileError);
  }
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions are kept
  EXPECT_TRUE(TCompoundFile::IsCompoundFile(file));
  try {
    TCompoundFileStreamOut out(cf.Root(), ext, dir.File("no/such/folder/x.xls"));
    ADD_FAILURE() << "no error";
  } catch (const ECompoundFileError& e) {
    EXPECT_NE(std::string(e.what()).find("Can not create file \"" + dir.File("no/such/folder/x.xls") + "\": No such file"),
              std::string::npos)
        << e.what();
  }
}

TEST(CompoundFileStreamOut, SaveThroughALinkWritesTheLinkedFile) {
  test::TTempDir dir;
  const std::string real = dir.File("real.xls"), link = dir.File("link.xls");
  qvtest::WriteAll(real, "old");
  std::filesystem::create_symlink(real, link);
  TCompoundFile cf;
  TCompoundStream& ext = cf.Root().CreateStream("Workbook");
  const TByteBuffer data = Pattern(6000, 6);
  TCompoundFileStreamOut out(cf.Root(), ext, link);
  out.Append(data.data(), data.size());
  out.Finish();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  ext.Data = data;
  EXPECT_EQ(FileBytes(real), cf.SaveToBytes());
  EXPECT_EQ(DirNames(dir), (std::vector<std::string>{"link.xls", "real.xls"}));
}

std::unique_ptr<TXLSBook> NewXlsBook(int sheets, int rows, int cols) {
  auto book = std::make_unique<TXLSBook>();
  book->SetVersion(xvExcel97);
  book->Delete(0, 1);
  for (int s = 0; s < sheets; ++s) {
    book->Insert(s, 1);
    TXLSWorksheet& ws = *book->Items(s);
    ws.SetName("Sheet " + std::to_string(s + 1));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        const int k = (r * cols + c) * (s + 1);
        switch (c % 4) {
          case 0: ws.SetAsString(c, r, "text " + std::to_string(k % 5000) + (k % 7 ? "" : " \xE4\xB8\xAD")); break;
          case 1: ws.SetAsFloat(c, r, k * 0.25); break;
          case 2: ws.SetAsFloat(c, r, k + 0.1); break;
          default: if (k % 3) ws.SetAsBoolean(c, r, k % 2 == 0); break;
        }
      }
    }
  }
  return book;
}

// New books small (the stream in the mini stream) to several mebibytes (the
// stream handed on in many pieces, sheet offsets patched into bytes long
// written): the saved file is the one built in memory, and xlrd reads it.
TEST(XlsStreamedSave, SameBytesAsTheInMemoryBuild) {
  struct TCase {
    int Sheets, Rows, Cols;
  } cases[] = {{1, 0, 0}, {1, 3, 2}, {2, 400, 8}, {3, 9000, 12}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Sheets) + "x" + std::to_string(c.Rows) + "x" + std::to_string(c.Cols));
    test::TTempDir dir;
    auto book = NewXlsBook(c.Sheets, c.Rows, c.Cols);
    const TByteBuffer expected = TXLSWriteBIFF(*book).BuildFile();
    const std::string file = dir.File("book.xls");
    WriteXLSBook(*book, file);
    EXPECT_EQ(FileBytes(file), expected);
    EXPECT_EQ(DirNames(dir), std::vector<std::string>{"book.xls"});
    if (c.Rows == 9000 && test::HaveXlrd()) {
      const auto x = test::XlrdDump(file, dir.Path.string());
      ASSERT_EQ(x.Status, 0) << x.Output;
      EXPECT_NE(x.Output.find("Sheet 3\t8999,10\t2\t323994.1\n"), std::string::npos);
      EXPECT_NE(test::OlefileList(file).Output.find("Workbook\t"), std::string::npos);
    }
  }
}

TEST(XlsStreamedSave, FailedSaveLeavesTheOldFile) {
  test::TTempDir dir;
  auto book = NewXlsBook(1, 3000, 10);
  book->Items(0)->SetAsString(1, 65536, "beyond the last row");
  const std::string file = dir.File("old.xls");
  qvtest::WriteAll(file, "previous save");
  EXPECT_THROW(WriteXLSBook(*book, file), Exception);
  EXPECT_EQ(qvtest::ReadAll(file), "previous save");
  EXPECT_EQ(DirNames(dir), std::vector<std::string>{"old.xls"});
}

// Sheets written ahead as an export moves on to the next one: the same file as
// when every sheet is held until the save, and no cells left in memory.
TEST(XlsStreamedSave, SheetsWrittenAheadGiveTheSameFile) {
  test::TTempDir dir;
  auto held = NewXlsBook(3, 3000, 9);
  const std::string expectedFile = dir.File("held.xls");
  WriteXLSBook(*held, expectedFile);

  // The same content in the same order, each sheet written ahead once complete.
  auto filled = NewXlsBook(3, 3000, 9);
  auto book = NewXlsBook(1, 0, 0);
  book->Delete(0, 1);
  for (int s = 0; s < 3; ++s) {
    book->Insert(s, 1);
    TXLSWorksheet& ws = *book->Items(s);
    ws.SetName("Sheet " + std::to_string(s + 1));
    const TXLSWorksheet& src = *filled->Items(s);
    for (int r = 0; r < 3000; ++r)
      for (int c = 0; c < 9; ++c) {
        switch (src.CellType(c, r)) {
          case xctString: ws.SetAsString(c, r, src.GetAsString(c, r)); break;
          case xctFloat: ws.SetAsFloat(c, r, src.GetAsFloat(c, r)); break;
          case xctBoolean: ws.SetAsBoolean(c, r, std::get<bool>(src.GetAsVariant(c, r))); break;
          default: break;
        }
      }
    if (s < 2) {
      ASSERT_TRUE(book->FlushSheet(s));
      EXPECT_EQ(ws.Data().Cells.CellCount(), 0u);
      EXPECT_FALSE(book->FlushSheet(s));  // once only
    }
  }
  const std::string file = dir.File("ahead.xls");
  WriteXLSBook(*book, file);
  EXPECT_EQ(FileBytes(file), FileBytes(expectedFile));
  // Saving again gives the same file again.
  WriteXLSBook(*book, dir.File("again.xls"));
  EXPECT_EQ(FileBytes(dir.File("again.xls")), FileBytes(expectedFile));

  // The records exist only in XLS form.
  book->SetVersion(xvExcel2007);
  book->SetFilename(dir.File("ahead.xlsx"));
  EXPECT_THROW(book->Write(), Exception);
  EXPECT_FALSE(std::filesystem::exists(dir.File("ahead.xlsx")));
  // Not for encrypted books, nor books in XLSX form.
  auto secret = NewXlsBook(1, 10, 2);
  secret->BIFF()->Password = "pw";
  EXPECT_FALSE(secret->FlushSheet(0));
  TXLSBook xlsx;
  EXPECT_FALSE(xlsx.FlushSheet(0));
}

// Files read with their kept streams and storages: saved the same both ways.
TEST(XlsStreamedSave, CorpusFilesSaveTheSameBothWays) {
  const std::filesystem::path root = std::filesystem::path(qvtest::WorkbookCorpusPath());
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no shared corpus";
  int saved = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".xls" || e.file_size() > 1500000) continue;
    SCOPED_TRACE(e.path().string());
    TXLSBook book;
    book.SetFilename(e.path().string());
    try {
      book.Read();
    } catch (const std::exception&) {
      continue;  // files we cannot read are another test's matter
    }
    TByteBuffer expected;
    try {
      expected = TXLSWriteBIFF(book).BuildFile();
    } catch (const std::exception&) {
      continue;
    }
    test::TTempDir dir;
    const std::string file = dir.File("again.xls");
    WriteXLSBook(book, file);
    EXPECT_EQ(FileBytes(file), expected);
    ++saved;
  }
  EXPECT_GT(saved, 20);
}

}  // namespace
}  // namespace qv
