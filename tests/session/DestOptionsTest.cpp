// Destination models: keys, legacy keys, "Fields", and the workbook writer they build.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Files.h"
#include "convert/ExcelWriter.h"
#include "session/FileDestOptions.h"

using namespace qv;
using Names = std::vector<std::string>;

namespace {

TEST(DestOptions, AddColumnAndClear) {
  TFileDestOptions d;
  d.AddColumn("A", "yyyy-mm-dd", "NULL", true);
  d.AddColumn("B", "", "", false);
  EXPECT_EQ(d.DestColumnNames, (Names{"A", "B"}));
  EXPECT_EQ(d.DateFormats.Text(), "A=yyyy-mm-dd\r\n");
  EXPECT_EQ(d.NullIfs.Text(), "A=NULL\r\n");
  EXPECT_EQ(d.NumericColumns, (Names{"A"}));
  d.Clear();
  EXPECT_TRUE(d.DestColumnNames.empty());
  EXPECT_EQ(d.DateFormats.Count(), 0u);
  EXPECT_EQ(d.NullIfs.Count(), 0u);
  EXPECT_TRUE(d.NumericColumns.empty());
}

TEST(DestOptions, KeysInOrderAndRoundTrip) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  TFileDestOptions d;
  d.DestFile->DestFile = "/out/book.xlsx";
  d.DestFile->Encoding = "ANSI";
  auto& e = dynamic_cast<TExcelExportOptions&>(*d.Export);
  e.SheetName = "Data";
  e.SaveType = "Replace";
  e.ReplaceExistFile = true;
  e.CellTypes = "Typed";
  d.AddColumn("ID", "", "NULL", true);
  d.AddColumn("BORN", "yyyy-mm-dd", "", false);
  // Keys come out in a fixed order: the file keys, then the workbook keys, then Fields.
  // RecordLimit is written with 65536 although it was never set, and true is written as -1. In
  // Fields, entries are joined by '|' and each entry splits on '#' into four parts: name, an empty
  // part, date format and null value. So ID gives ID###NULL and BORN gives BORN##yyyy-mm-dd#.
  d.SaveToFile(f, "Unload");
  EXPECT_EQ(qvtest::ReadAll(f),
            "[Unload]\r\nDestFile=/out/book.xlsx\r\nEncoding=ANSI\r\nSheetName=Data\r\nSaveType=Replace\r\n"
            "RecordLimit=65536\r\nReplaceExistFile=-1\r\nCellTypes=Typed\r\nFields=ID###NULL|BORN##yyyy-mm-dd#\r\n");
  TFileDestOptions back;
  back.LoadFromFile(f, "Unload");
  // SameAs holds even though NumericColumns came back empty, so SameAs does not compare that list.
  EXPECT_TRUE(back.SameAs(d));
  EXPECT_EQ(dynamic_cast<TExcelExportOptions&>(*back.Export).CellTypes, "Typed");
  EXPECT_EQ(back.DestColumnNames, (Names{"ID", "BORN"}));
  EXPECT_TRUE(back.NumericColumns.empty());  // not stored
  // Loading also passes the destination path on to the export model's FileName.
  EXPECT_EQ(back.Export->FileName, "/out/book.xlsx");
  EXPECT_TRUE(dynamic_cast<TExcelExportOptions&>(*back.Export).ReplaceExistFile);
  // Changing one null value is enough to break SameAs, so NullIfs is part of the comparison.
  back.NullIfs.SetValue("ID", "");
  EXPECT_FALSE(back.SameAs(d));
}

// B##yyyy splits on '#' into three parts where four are needed, so loading throws. The A entry
// before it is well formed.
TEST(DestOptions, FieldsWithThreePartsFail) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  qvtest::WriteAll(f, "[Unload]\r\nDestFile=x.xls\r\nFields=A###|B##yyyy\r\n");
  TFileDestOptions d;
  try {
    d.LoadFromFile(f, "Unload");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TFileDestOptions.LoadFromFile, Parse Fields Error.");
  }
}

// DataFile and UseUnicode are only fallbacks. DataFile gives the path when DestFile is absent.
// UseUnicode=1 gives Unicode, while 0 or no key gives ANSI. The last case shows DestFile and
// Encoding winning when they are present. RecordLimit falls back to 65536.
TEST(DestOptions, LegacyDataFileAndUseUnicode) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  struct Case {
    const char* text;
    const char* file;
    const char* encoding;
    int recordLimit;
  } cases[] = {
      {"[Unload]\r\nDataFile=/old/book.xls\r\nUseUnicode=1\r\n", "/old/book.xls", "Unicode", 65536},
      {"[Unload]\r\nDataFile=/old/book.xls\r\nUseUnicode=0\r\nRecordLimit=100\r\n", "/old/book.xls", "ANSI", 100},
      {"[Unload]\r\nDataFile=/old/book.xls\r\n", "/old/book.xls", "ANSI", 65536},
      {"[Unload]\r\nDestFile=/new.xlsx\r\nDataFile=/old.xls\r\nEncoding=UTF-8\r\nUseUnicode=1\r\n", "/new.xlsx", "UTF-8", 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    qvtest::WriteAll(f, c.text);
    TFileDestOptions d;
    d.LoadFromFile(f, "Unload");
    EXPECT_EQ(d.DestFile->DestFile, c.file);
    EXPECT_EQ(d.DestFile->Encoding, c.encoding);
    EXPECT_EQ(dynamic_cast<TExcelExportOptions&>(*d.Export).RecordLimit, c.recordLimit);
  }
}

TEST(DestOptions, TextsForSummaries) {
  TFileDestOptions d;
  d.DestFile->DestFile = "/out/dir/book.xlsx";
  dynamic_cast<TExcelExportOptions&>(*d.Export).SheetName = "S1";
  std::string t;
  // Description joins the full path and the sheet name, while DestItemName keeps only the file
  // name part.
  d.Description(t);
  EXPECT_EQ(t, "File: /out/dir/book.xlsx Sheet: S1");
  d.DestItemName(t);
  EXPECT_EQ(t, "book.xlsx");
  EXPECT_TRUE(d.ShouldConvert());
}

TEST(DestOptions, CreateDataWriterConfiguresAWorkbookWriter) {
  qvtest::TempDir dir;
  TFileDestOptions d;
  d.DestFile->DestFile = dir.File("out.xlsx");
  d.DestFile->Encoding = "UTF-8";
  auto& e = dynamic_cast<TExcelExportOptions&>(*d.Export);
  e.SheetName = "A sheet name longer than twenty-eight chars";
  e.SaveType = "Replace";
  e.RecordLimit = 1000;
  d.AddColumn("ID", "", "NULL", true);
  d.AddColumn("NAME", "", "", false);
  // After PrepareConvert, Writer is the very object owned by the export model, and it points at
  // the export's own TableStruct.
  d.PrepareConvert();
  auto* w = dynamic_cast<TDirectExcelWriter*>(d.Writer);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w, d.Export->Writer.get());
  EXPECT_EQ(w->FileName, dir.File("out.xlsx"));
  EXPECT_EQ(w->Encoding, "UTF-8");
  // The sheet name is cut to its first 28 characters, so the 43-character name keeps only "A sheet
  // name longer than twe".
  EXPECT_EQ(w->SheetName, "A sheet name longer than twe");
  EXPECT_EQ(w->RecordsPerSheet, 1000);
  EXPECT_EQ(w->SaveType, "Replace");
  EXPECT_EQ(w->Fields(), (Names{"ID", "NAME"}));
  EXPECT_EQ(w->TableStruct, d.Export->TableStruct.get());
  // TableStruct carries the per-column settings: StructList1 holds the null value of ID, and
  // StructList2 holds "1" for ID, the one numeric column.
  EXPECT_EQ(d.Export->TableStruct->StructList1.Value("ID"), "NULL");
  EXPECT_EQ(d.Export->TableStruct->StructList2.Value("ID"), "1");
  // FreeWriter clears both the Writer pointer and the writer owned by the export model.
  d.FreeWriter();
  EXPECT_EQ(d.Writer, nullptr);
  EXPECT_EQ(d.Export->Writer, nullptr);
}

TEST(DestOptions, AnExistingFileIsKeptAsBakOnlyWhenItExists) {
  qvtest::TempDir dir;
  const std::string book = dir.File("book.xls");
  TFileDestOptions d;
  d.DestFile->DestFile = book;
  d.AddColumn("A", "", "", false);
  auto& e = dynamic_cast<TExcelExportOptions&>(*d.Export);
  e.ReplaceExistFile = true;
  // CreateDataWriter copies an existing target to name.bak and leaves the target in place. With no
  // target on disk, no .bak appears.
  d.CreateDataWriter();
  EXPECT_FALSE(std::filesystem::exists(book + ".bak"));  // nothing to keep
  qvtest::WriteAll(book, "old bytes");
  d.CreateDataWriter();
  // Replacing: the file is kept as the ".bak" and stays until the new
  // workbook replaces it.
  EXPECT_EQ(qvtest::ReadAll(book), "old bytes");
  EXPECT_EQ(qvtest::ReadAll(book + ".bak"), "old bytes");
  qvtest::WriteAll(book, "newer bytes");
  // The copy is refreshed on every call whether or not the file is to be replaced, so the .bak now
  // holds the newer bytes.
  e.ReplaceExistFile = false;
  d.CreateDataWriter();
  EXPECT_EQ(qvtest::ReadAll(book), "newer bytes");  // kept to be added to
  EXPECT_EQ(qvtest::ReadAll(book + ".bak"), "newer bytes");
}

TEST(ExcelExportOptions, DefaultsAssignAndCompare) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  qvtest::WriteAll(f, "[Unload]\r\nSheetName=S\r\nReplaceExistFile=1\r\n");
  TExcelExportOptions e;
  // Keys missing from the file take defaults on load: RecordLimit becomes 65536 and SaveType stays
  // empty.
  e.LoadFromFile(f, "Unload");
  EXPECT_EQ(e.RecordLimit, 65536);
  EXPECT_TRUE(e.ReplaceExistFile);
  EXPECT_EQ(e.SaveType, "");
  TExcelExportOptions copy;
  // Assign copies every setting SameAs compares, and RecordLimit is one of them.
  copy.Assign(e);
  EXPECT_TRUE(copy.SameAs(e));
  copy.RecordLimit = 10;
  EXPECT_FALSE(copy.SameAs(e));
  std::string t;
  // With no file path, the description holds only the sheet part.
  e.Description(t);
  EXPECT_EQ(t, "Sheet: S");
}

}  // namespace
