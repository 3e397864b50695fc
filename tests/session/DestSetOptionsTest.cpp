// Destination sets and containers: keys, per-table placement, and real
// workbooks written through the writers they configure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "../support/Files.h"
#include "convert/ExcelObject.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"

using namespace qv;
using Names = std::vector<std::string>;

namespace {

// Builds an N-item set whose container is the workbook container and whose per-table destination
// is a file destination, both for the Excel type.
std::unique_ptr<TNItemDestSetOptions> NewNSet() {
  return std::make_unique<TNItemDestSetOptions>("Excel", std::make_unique<TExcelDestSetContainOptions>(),
                                                std::make_unique<TFileDestOptions>("Excel"));
}

// These casts assume the concrete types built by NewNSet. On a reference, a wrong type throws
// std::bad_cast.
TExcelDestSetContainOptions& Contain(TNItemDestSetOptions& set) {
  return dynamic_cast<TExcelDestSetContainOptions&>(*set.Contain);
}
TFileDestOptions& FileDest(TDestSetOptions& set) { return dynamic_cast<TFileDestOptions&>(*set.DestOptions); }
TExcelExportOptions& Excel(TDestSetOptions& set) { return dynamic_cast<TExcelExportOptions&>(*FileDest(set).Export); }

// Writes one row per value through the destination's writer, as the converter does.
void WriteTable(TDestOptions& dest, const Names& values) {
  // PrepareConvert must come first because it creates the writer that Writer points to. FreeWriter
  // at the end releases it, so the reference is not used after that.
  dest.PrepareConvert();
  TDataWriter& w = *dest.Writer;
  // BeforeWork and AfterWork bracket the rows. Each row is NewRecord, then the value of column 0,
  // then Write.
  w.BeforeWork();
  for (const auto& v : values) {
    w.NewRecord();
    w.SetValue(0, v);
    w.Write();
  }
  w.AfterWork();
  dest.FreeWriter();
}

Names SheetsOf(const std::string& file) {
  // Loads the workbook and returns its sheet names in the book's own order.
  TNativeExcelObject book;
  book.Load(file);
  return book.SheetNames;
}

TEST(DestSetOptions, ContainerKeysDefaultsAndLegacy) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.ula");
  TExcelDestSetContainOptions c;
  // A fresh container has RecordLimit 0 and file mode. A file loaded without RecordLimit gives
  // 65536 instead, as the older-keys case below shows.
  EXPECT_EQ(c.RecordLimit, 0);
  EXPECT_EQ(c.StoreType, "1 Table 1 File");
  EXPECT_NE(c.DestFolder.find("export_tables"), std::string::npos);
  c.DestFolder = "/x/out";
  c.FileType = "Xlsx (Excel 2007)";
  c.CellTypes = "Typed";
  // Every key is written, empty ones included, in a fixed order.
  c.SaveToFile(f, "Unload");
  EXPECT_EQ(qvtest::ReadAll(f),
            "[Unload]\r\nDestFolder=/x/out\r\nDestFile=\r\nEncoding=\r\nFileType=Xlsx (Excel 2007)\r\n"
            "StoreType=1 Table 1 File\r\nRecordLimit=0\r\nCellTypes=Typed\r\n");
  TExcelDestSetContainOptions typed;
  typed.LoadFromFile(f, "Unload");
  EXPECT_EQ(typed.CellTypes, "Typed");

  // Older keys stand in for newer ones: DataFolder for DestFolder, DataFile for DestFile, and
  // UseUnicode=1 for Encoding Unicode. CellTypes, absent here, loads as Text.
  qvtest::WriteAll(f, "[Unload]\r\nDataFolder=/old\r\nDataFile=/old/b.xls\r\nUseUnicode=1\r\nStoreType=1 Table 1 Sheet\r\n");
  TExcelDestSetContainOptions back;
  back.LoadFromFile(f, "Unload");
  EXPECT_EQ(back.DestFolder, "/old");
  EXPECT_EQ(back.DestFile, "/old/b.xls");
  EXPECT_EQ(back.Encoding, "Unicode");
  EXPECT_EQ(back.RecordLimit, 65536);  // absent
  EXPECT_EQ(back.CellTypes, "Text");
  std::string t;
  // Target depends on StoreType. Sheet mode gives DestFile, the one workbook, and file mode gives
  // the folder the workbooks go into.
  back.Target(t);
  EXPECT_EQ(t, "/old/b.xls");
  back.StoreType = "1 Table 1 File";
  back.Target(t);
  EXPECT_EQ(t, "/old");
}

// SameAs compares only the path that StoreType picks as the target, plus settings such as
// RecordLimit.
TEST(DestSetOptions, ContainerComparesTargetAndSettings) {
  TExcelDestSetContainOptions a, b;
  a.StoreType = b.StoreType = "1 Table 1 Sheet";
  a.DestFolder = "/one";  // not the target in the sheet mode
  EXPECT_TRUE(a.SameAs(b));
  a.DestFile = "/b.xlsx";
  EXPECT_FALSE(a.SameAs(b));
  b.DestFile = "/b.xlsx";
  b.RecordLimit = 5;
  EXPECT_FALSE(a.SameAs(b));
}

TEST(DestSetOptions, NItemSetStoresOnlyItsContainer) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.ula");
  auto set = NewNSet();
  FileDest(*set).DestFile->DestFile = "never stored";
  Contain(*set).DestFolder = dir.Path().string();
  Contain(*set).Encoding = "ANSI";
  // Only the container is stored. The per-table destination is filled by ConfigOne for each table,
  // so neither its path nor its Fields are written.
  set->SaveToFile(f, "Unload");
  const std::string text = qvtest::ReadAll(f);
  EXPECT_EQ(text.find("never stored"), std::string::npos);
  EXPECT_EQ(text.find("Fields="), std::string::npos);
  auto back = NewNSet();
  back->LoadFromFile(f, "Unload");
  EXPECT_TRUE(back->SameAs(*set));
  std::string d;
  // The set's description is the container's folder.
  back->Description(d);
  EXPECT_EQ(d, dir.Path().string());
}

TEST(DestSetOptions, FileModeNamesEachWorkbookAfterItsTable) {
  auto set = NewNSet();
  auto& c = Contain(*set);
  c.DestFolder = "/out/";
  c.RecordLimit = 1000;
  c.Encoding = "UTF-8";
  c.CellTypes = "Typed";
  const struct {
    const char* fileType;
    const char* source;
    const char* file;
  } cases[] = {
      {"Xlsx (Excel 2007)", "orders", "/out/orders.xlsx"},
      {"Xls (Excel)", "sub/dir\\t", "/out/sub_dir_t.xls"},
      {"Csv", "orders", "/out/orders"},
  };
  // ConfigOne builds each path from the folder, the source name and FileType. '/' and '\' in the
  // name become '_'. Xlsx adds .xlsx, Xls adds .xls and Csv adds nothing. The folder's trailing
  // '/' is not doubled. In file mode each workbook is new, so ReplaceExistFile is true and
  // SaveType is Replace.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.source);
    c.FileType = k.fileType;
    set->ConfigOne({k.source, "Sheet of " + std::string(k.source)});
    EXPECT_EQ(FileDest(*set).DestFile->DestFile, k.file);
    EXPECT_EQ(FileDest(*set).DestFile->Encoding, "UTF-8");
    EXPECT_EQ(Excel(*set).SheetName, "Sheet of " + std::string(k.source));
    EXPECT_TRUE(Excel(*set).ReplaceExistFile);
    EXPECT_EQ(Excel(*set).SaveType, "Replace");
    EXPECT_EQ(Excel(*set).RecordLimit, 1000);
    EXPECT_EQ(Excel(*set).CellTypes, "Typed");
  }
}

TEST(DestSetOptions, SheetModeAddsEveryTableToOneWorkbook) {
  qvtest::TempDir dir;
  const std::string book = dir.File("all.xlsx");
  auto set = NewNSet();
  auto& c = Contain(*set);
  c.StoreType = "1 Table 1 Sheet";
  c.DestFile = book;
  c.RecordLimit = 65536;
  for (const std::string table : {"customers", "orders", "items"}) {
    // In sheet mode every table goes to DestFile with ReplaceExistFile false, so each run adds its
    // sheet to the book left by the run before.
    set->ConfigOne({table, table});
    EXPECT_FALSE(Excel(*set).ReplaceExistFile);
    // Columns are reset before each table, so only V is written, with one value per row.
    FileDest(*set).Clear();
    FileDest(*set).AddColumn("V", "", "", false);
    WriteTable(*set->DestOptions, {table + "-1", table + "-2"});
  }
  // Where each added sheet stands is the writer's rule; all three are there.
  Names sheets = SheetsOf(book);
  std::sort(sheets.begin(), sheets.end());
  EXPECT_EQ(sheets, (Names{"customers", "items", "orders"}));
}

// Output of an independent reader (openpyxl of the system python); empty when
// it is not there.
std::string OpenpyxlDump(const std::string& book) {
  // The script prints each sheet's title and the values of all its cells, row by row. The book
  // path is passed in single quotes and stderr is dropped, so a missing python or openpyxl yields
  // empty output.
  const std::string cmd = "/usr/bin/python3 -c \"import sys, openpyxl\n"
                          "wb = openpyxl.load_workbook(sys.argv[1])\n"
                          "for ws in wb.worksheets:\n"
                          "    print(ws.title, [c.value for row in ws.iter_rows() for c in row])\" '" +
                          book + "' 2>/dev/null";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    // Reads the pipe in chunks of up to 511 characters until end of file.
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

TEST(DestSetOptions, SheetModeWorkbookAsAnIndependentReaderSeesIt) {
  qvtest::TempDir dir;
  const std::string book = dir.File("all.xlsx");
  auto set = NewNSet();
  Contain(*set).StoreType = "1 Table 1 Sheet";
  Contain(*set).DestFile = book;
  for (const std::string table : {"t1", "t2"}) {
    set->ConfigOne({table, table});
    FileDest(*set).Clear();
    FileDest(*set).AddColumn("V", "", "", false);
    WriteTable(*set->DestOptions, {table + "a"});
  }
  const std::string dump = OpenpyxlDump(book);
  // Empty output means the reader could not run, so the test is skipped rather than failed.
  if (dump.empty()) GTEST_SKIP() << "openpyxl not available";
  // Each sheet holds the header V and then its single value.
  EXPECT_NE(dump.find("t1 ['V', 't1a']"), std::string::npos) << dump;
  EXPECT_NE(dump.find("t2 ['V', 't2a']"), std::string::npos) << dump;
}

TEST(DestSetOptions, FileModeReplacesAnExistingWorkbook) {
  qvtest::TempDir dir;
  auto set = NewNSet();
  auto& c = Contain(*set);
  c.DestFolder = dir.Path().string();
  c.FileType = "Xlsx (Excel 2007)";
  // Both runs use the source orders and so target the same orders.xlsx; only the sheet name
  // differs.
  for (const std::string sheet : {"first", "second"}) {
    set->ConfigOne({"orders", sheet});
    FileDest(*set).Clear();
    FileDest(*set).AddColumn("V", "", "", false);
    WriteTable(*set->DestOptions, {"x"});
  }
  // The second run made a new workbook: the first sheet is gone, the old file kept as ".bak".
  EXPECT_EQ(SheetsOf(dir.File("orders.xlsx")), (Names{"second"}));
  EXPECT_EQ(SheetsOf(dir.File("orders.xlsx.bak")), (Names{"first"}));
}

TEST(DestSetOptions, OneItemSetStoresItsDestination) {
  qvtest::TempDir dir;
  const std::string f = dir.File("s.uld");
  // A one-item set wraps a single destination directly, with no container.
  T1ItemDestSetOptions set("Excel", std::make_unique<TFileDestOptions>("Excel"));
  FileDest(set).DestFile->DestFile = "/b.xls";
  FileDest(set).DestFile->Encoding = "ANSI";
  FileDest(set).AddColumn("A", "", "", false);
  set.SaveToFile(f, "Unload");
  T1ItemDestSetOptions back("Excel", std::make_unique<TFileDestOptions>("Excel"));
  back.LoadFromFile(f, "Unload");
  EXPECT_TRUE(back.SameAs(set));
  std::string d;
  back.Description(d);
  // The description comes from the destination, and the sheet part is empty because no sheet was
  // set.
  EXPECT_EQ(d, "File: /b.xls Sheet: ");
  set.ConfigOne({"x", "y"});  // nothing for one item
  EXPECT_EQ(FileDest(set).DestFile->DestFile, "/b.xls");
}

TEST(DestSetOptions, FolderContainerPlacesFilesWithTheExportExtension) {
  // The export model comes with the Excel type, and the placed file takes its .xls extension, so
  // a/b becomes /f/a_b.xls.
  TFolderContainOptions c("Excel");
  ASSERT_NE(c.Export, nullptr);
  c.Folder->DestFolder = "/f";
  c.Folder->Encoding = "ANSI";
  TFileDestOptions dest("Excel");
  c.ConfigOne(dest, {"a/b", "a/b"});
  EXPECT_EQ(dest.DestFile->DestFile, "/f/a_b.xls");
  EXPECT_EQ(dest.DestFile->Encoding, "ANSI");
}

}  // namespace
