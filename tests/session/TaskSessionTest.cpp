/*
 * Tests how a task session handles its files. A file setting chooses the recent-file list, dialog
 * filter, default extension and section. Saving and loading put paths on that list. A save whose
 * backup copy fails throws and leaves the file untouched. A conversion session's description joins
 * its source and destination descriptions. The registry goes to the shared file store, so the
 * recent lists have somewhere to persist.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SessionTestSupport.h"
#include "platform/MruList.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"
#include "session/TaskSession.h"

using namespace qv;
using qvtest::ReadAll;
using qvtest::SessionFolder;
using qvtest::TempDir;
using qvtest::WriteAll;

// This test has no fixture, so it sets the registry store itself before any list is used.
TEST(TaskSession, FileSettingNamesTheRecentListAndTheFileDialog) {
  qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(qvtest::SessionRegistryFile()));
  TempDir dir;
  TTaskSession plain;
  plain.SaveToFile(dir.File("x.uld"));  // no kind yet: no list is touched
  EXPECT_EQ(plain.FileName, dir.File("x.uld"));
  EXPECT_FALSE(plain.IsEmpty());

  TTaskSession s;
  s.ApplyFileSetting({"TestSessions", "Test(*.tst)|*.tst", "tst", "Test"});
  EXPECT_EQ(s.Mru->Key(), "Software\\Halvick\\Quorvane\\TestSessions");
  EXPECT_EQ(s.Filter, "Test(*.tst)|*.tst");
  EXPECT_EQ(s.DefaultExt, "tst");
  EXPECT_EQ(s.Section, "Test");
  s.Mru->Clear();
  s.SaveToFile(dir.File("a.tst"));
  s.LoadFromFile(dir.File("b.tst"));
  // The list is newest first: b, loaded last, comes before the saved a.
  EXPECT_EQ(s.Mru->Items(), (std::vector<std::string>{dir.File("b.tst"), dir.File("a.tst")}));
  // A clone keeps the file setting but not the file name.
  auto clone = s.Clone();
  EXPECT_TRUE(clone->FileName.empty());
  EXPECT_EQ(clone->Filter, s.Filter);
}

// The backup goes to the file name plus .bak. A folder there makes the copy fail, so SaveToFile
// throws EInOutError before writing and the old contents stay.
TEST(TaskSession, ASaveThatCannotKeepItsBackupDoesNotGoAhead) {
  TempDir dir;
  const std::string file = dir.File("s.uld");
  WriteAll(file, "[Unload]\r\nErrorsToAllow=1\r\n");
  std::filesystem::create_directory(file + ".bak");  // the copy cannot replace a folder
  TTaskSession s;
  EXPECT_THROW(s.SaveToFile(file), EInOutError);
  EXPECT_EQ(ReadAll(file), "[Unload]\r\nErrorsToAllow=1\r\n");
}

TEST_F(SessionFolder, DescriptionNamesSourceAndDestination) {
  auto s = NewSession("TableToExcel");
  dynamic_cast<TTableSourceOptions&>(*s->SourceSet->SourceOptions).Table->TableName = "customers";
  auto& dest = dynamic_cast<TFileDestOptions&>(*s->DestSet->DestOptions);
  dest.DestFile->DestFile = dir.File("out.xlsx");
  dynamic_cast<TExcelExportOptions&>(*dest.Export).SheetName = "Data";
  std::string source, target, text;
  s->SourceSet->Description(source);
  s->DestSet->Description(target);
  s->Description(text);
  // The session's text is "From : " plus the source description, then CRLF, then "To : " plus the
  // destination description.
  EXPECT_EQ(text, "From : " + source + "\r\nTo : " + target);
  EXPECT_EQ(target, "File: " + dir.File("out.xlsx") + " Sheet: Data");
  EXPECT_FALSE(s->IsEmpty());
  std::string name;
  // The destination item name is the file-name part of the destination path.
  s->DestItemName(name);
  EXPECT_EQ(name, "out.xlsx");
}
