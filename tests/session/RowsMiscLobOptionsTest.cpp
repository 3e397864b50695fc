// Row selection, miscellaneous and large-object options: keys and defaults.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Files.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/LobConvertOptions.h"

using namespace qv;

namespace {

// With type "All" the saved LoadRows is 0, although the field held 25. SkipRows keeps its 3, and
// the keys come out in the order LoadRowsType, LoadRows, SkipRows.
TEST(RowsSelectOptions, AllStoresZeroRows) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  TConvertRowsSelectOptions r;
  r.LoadRowsType = "All";
  r.LoadRows = 25;
  r.SkipRows = 3;
  r.SaveToFile(f, "Unload");
  EXPECT_EQ(qvtest::ReadAll(f), "[Unload]\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=3\r\n");
  TConvertRowsSelectOptions back;
  back.LoadFromFile(f, "Unload");
  EXPECT_EQ(back.LoadRows, 0);
  EXPECT_EQ(back.SkipRows, 3);
  EXPECT_FALSE(back.IsPart());
  // r still holds 25 in memory while back holds the loaded 0, yet SameAs is expected to report
  // them equal.
  EXPECT_TRUE(back.SameAs(r));
}

// "PART" in capitals still makes IsPart true, and a missing SkipRows key loads as 0.
TEST(RowsSelectOptions, PartIsCaseInsensitiveAndDefaultsAreZero) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  qvtest::WriteAll(f, "[Unload]\r\nLoadRowsType=PART\r\nLoadRows=10\r\n");
  TConvertRowsSelectOptions r;
  r.LoadFromFile(f, "Unload");
  EXPECT_TRUE(r.IsPart());
  EXPECT_EQ(r.LoadRows, 10);
  EXPECT_EQ(r.SkipRows, 0);
}

TEST(MiscOptions, ErrorsToAllowDefaultsTo50) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  struct Case {
    const char* text;
    int errors;
  } cases[] = {{"[Unload]\r\nLogFile=x.log\r\n", 50}, {"[Unload]\r\nErrorsToAllow=0\r\n", 0},
               {"[Unload]\r\nErrorsToAllow=abc\r\n", 50}, {"[Unload]\r\nErrorsToAllow=7\r\n", 7}};
  // Each case first sets ErrorsToAllow to 99, so the result shows what loading assigned. A missing
  // key or a non-number gives 50, not the earlier 99.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    qvtest::WriteAll(f, c.text);
    TConvertMiscOptions m;
    m.ErrorsToAllow = 99;
    m.LoadFromFile(f, "Unload");
    EXPECT_EQ(m.ErrorsToAllow, c.errors);
  }
  TConvertMiscOptions m;
  m.LogFile = "/tmp/x.log";
  m.SaveToFile(f, "Other");
  TConvertMiscOptions back;
  back.LoadFromFile(f, "Other");
  EXPECT_TRUE(back.SameAs(m));
  // The section name given to SaveToFile is used as written. The default 50 is saved too, placed
  // before LogFile.
  EXPECT_NE(qvtest::ReadAll(f).find("[Other]\r\nErrorsToAllow=50\r\nLogFile=/tmp/x.log\r\n"), std::string::npos);
}

// A freshly constructed object has ExportClob true, but loading a section with no keys gives
// ExportClob false: construction and loading use different defaults.
TEST(LobOptions, ConstructionDefaultsDifferFromLoadDefaults) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  TLobConvertOptions lob;
  EXPECT_TRUE(lob.ExportClob);
  EXPECT_FALSE(lob.ExportBlob);
  lob.SaveToFile(f, "Unload");
  // The keys are saved as ExportBlob then ExportClob, in the 0/1 flag form.
  EXPECT_EQ(qvtest::ReadAll(f), "[Unload]\r\nExportBlob=0\r\nExportClob=1\r\n");
  qvtest::WriteAll(f, "[Unload]\r\n");
  lob.LoadFromFile(f, "Unload");
  EXPECT_FALSE(lob.ExportClob);
  TLobConvertOptions copy;
  copy.Assign(lob);
  EXPECT_TRUE(copy.SameAs(lob));
}

TEST(LobOptions, BlobFilesGoToNumberedFolders) {
  qvtest::TempDir dir;
  TBlobUnloadOptions b;
  EXPECT_EQ(b.FolderFileCount, 1000);
  b.ToSeparateFile = true;
  b.FolderRoot = dir.Path().string();
  // Folder number = 2345 / 1000 = 2, and the file number is 2345, each padded to eight digits
  // under FolderRoot. The call also creates the folder, as the next check shows.
  const std::string name = b.BlobFileName(2345, "PHOTO");
  EXPECT_EQ(name, dir.File("00000002/00002345.PHOTO.blob"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("00000002")));
  b.FolderFileCount = 0;  // would divide by zero
  // With a count of 0 the folder is expected as 00000000 rather than a division by zero.
  EXPECT_EQ(b.BlobFileName(5, "F"), dir.File("00000000/00000005.F.blob"));

  const std::string f = dir.File("s.uld");
  b.SaveToFile(f, "Unload");
  TBlobUnloadOptions back;
  back.LoadFromFile(f, "Unload");
  EXPECT_TRUE(back.SameAs(b));
  // An empty section loads FolderFileCount as 1000 and ToSeparateFile as false.
  qvtest::WriteAll(f, "[Unload]\r\n");
  back.LoadFromFile(f, "Unload");
  EXPECT_EQ(back.FolderFileCount, 1000);
  EXPECT_FALSE(back.ToSeparateFile);
}

}  // namespace
