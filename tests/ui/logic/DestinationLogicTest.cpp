// The destination pages' rules without a window: the proposed workbook name,
// extensions, records per sheet and their caps, the file, folder and sheet checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../TestHome.h"
#include "ui/logic/DestinationLogic.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each case uses "/docs" as the fallback folder. The item is lowercased, a slash becomes an
// underscore, '*', '\' and '|' become underscores and double quotes are dropped. The current
// name's folder is kept only when that name has one: "justaname.xls" has none, so "/docs" is used,
// while "C:\data\x.xls" keeps its backslash folder.
TEST(DestinationLogicTest, SuggestedFileNames) {
  struct Case {
    const char* item;
    const char* current;
    const char* ext;
    const char* expected;
  } cases[] = {
      {"Sales/2019", "", "xls", "/docs/sales_2019.xls"},
      {"Sales/2019", "/typed/there/old.xls", "xls", "/typed/there/sales_2019.xls"},
      {"a*b\\c|d\"e\"", "", "xlsx", "/docs/a_b_c_de.xlsx"},
      {"query", "C:\\data\\x.xls", "xls", "C:\\data\\query.xls"},
      {"ORDERS", "justaname.xls", "xls", "/docs/orders.xls"},
  };
  for (const auto& c : cases) {
    // Tags any failing expectation with the item text, so the failing case can be told apart in
    // the output.
    SCOPED_TRACE(c.item);
    EXPECT_EQ(SuggestDataFileName(c.item, c.current, "/docs", c.ext), c.expected);
  }
}

TEST(DestinationLogicTest, ExtensionsAndFileTypes) {
  // Only the final dot of the last path part is replaced. A dot in a folder name ("/a.dir") leaves
  // an extensionless name as it is, and "book.v1.xlsx" keeps ".v1".
  EXPECT_EQ(ReplaceFileExtension("/a/b.xls", "xlsx"), "/a/b.xlsx");
  EXPECT_EQ(ReplaceFileExtension("/a.dir/book", "xlsx"), "/a.dir/book");
  EXPECT_EQ(ReplaceFileExtension("book.v1.xlsx", "xls"), "book.v1.xls");
  // The extension is the caption's leading word, matched regardless of case; "Csv" maps to no
  // Excel extension and gives an empty string.
  EXPECT_EQ(FileTypeExtension("Xls (Excel)"), "xls");
  EXPECT_EQ(FileTypeExtension("XLSX (EXCEL 2007)"), "xlsx");
  EXPECT_EQ(FileTypeExtension("Csv"), "");
  EXPECT_EQ(FileTypeFilter("xlsx"), "Excel 2007 file (*.xlsx)|*.xlsx");
  EXPECT_EQ(FileTypeFilter("xls"), "Excel file (*.xls)|*.xls");
}

// Value is the record count kept and Message is empty when nothing was cut. The plain check caps
// ".XLSB" (case-insensitively) at 1048576 and treats a name without an extension as xls (65536).
// The set page's check leaves "/o/b" and an empty name uncapped.
TEST(DestinationLogicTest, RecordsPerSheetCaps) {
  struct Case {
    const char* file;
    int value;
    int kept;
    const char* message;
    bool set;  // the set page's rule
  } cases[] = {
      {"/o/b.xlsx", 2000000, 1048576, "xlsx file sheet max records 1048576.", false},
      {"/o/b.XLSB", 1048576, 1048576, "", false},
      {"/o/b.xls", 70000, 65536, "xls file sheet max records 65536.", false},
      {"/o/b", 70000, 65536, "xls file sheet max records 65536.", false},
      {"/o/b.xls", 65536, 65536, "", false},
      {"/o/b.xlsx", 2000000, 1048576, "xlsx file sheet max records 1048576.", true},
      {"/o/b.xls", 70000, 65536, "xls file sheet max records 65536.", true},
      {"/o/b", 70000, 70000, "", true},  // the set page checks only known names
      {"", 5000000, 5000000, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.value));
    const auto r = c.set ? CheckSetRecordsPerSheet(c.file, c.value) : CheckRecordsPerSheet(c.file, c.value);
    EXPECT_EQ(r.Value, c.kept);
    EXPECT_EQ(r.Message, c.message);
  }
  // The same two caps asked for directly: 1048576 rows for xlsx, 65536 for xls.
  EXPECT_EQ(MaxRecordsPerSheet("a.xlsx"), 1048576);
  EXPECT_EQ(MaxRecordsPerSheet("a.xls"), 65536);
}

TEST(DestinationLogicTest, DataFileAndSetTargetChecks) {
  qvtest::TempDir dir;
  // A name of spaces only counts as no name; success is an empty string.
  EXPECT_EQ(CheckDataFile("  "), "Please input data file name.");
  const std::string fresh = dir.File("new.xls");
  EXPECT_EQ(CheckDataFile(fresh), "");
  EXPECT_FALSE(fs::exists(fresh));  // the test file does not stay
  const std::string bad = dir.File("missing/dir/new.xls");
  // rfind(prefix, 0) == 0 tests only that the message starts with the quoted path and " : ". The
  // reason after it is not fixed, so it is not compared.
  EXPECT_EQ(CheckDataFile(bad).rfind("Can not create data file \"" + bad + "\" : ", 0), 0u);

  const std::string folder = dir.Path().string();
  // In file mode only the folder is checked and must exist; otherwise only the file's folder is
  // checked. Focus names the field the error belongs to, and both strings are empty when the
  // target passes.
  struct Case {
    bool fileMode;
    std::string folder, file, message, focus;
  } cases[] = {
      {true, "", "", "Please choice data file folder.", "folder"},
      {true, folder + "/nope", "", "Directory \"" + folder + "/nope\" not exists.", "folder"},
      {true, folder, "", "", ""},
      {false, folder, "", "Please choice data file.", "file"},
      {false, "", folder + "/nope/b.xls", "Directory \"" + folder + "/nope\" not exists.", "file"},
      {false, "", folder + "/b.xls", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto r = CheckSetTarget(c.fileMode, c.folder, c.file);
    EXPECT_EQ(r.Message, c.message);
    EXPECT_EQ(r.Focus, c.focus);
  }
  // A kind text ending in "File" enables only the folder field; one ending in "Sheet" enables only
  // the file field.
  EXPECT_TRUE(SetEditState("1 Table 1 File").FolderEnabled);
  EXPECT_FALSE(SetEditState("1 Table 1 File").FileEnabled);
  EXPECT_FALSE(SetEditState("1 Table 1 Sheet").FolderEnabled);
  EXPECT_TRUE(SetEditState("1 Table 1 Sheet").FileEnabled);
}

TEST(DestinationLogicTest, LogFileProposalAndCheck) {
  EXPECT_EQ(DefaultLogFileName("/data/Quorvane/", 2026, 3, 7), "/data/Quorvane/20260307.log");
  EXPECT_EQ(DefaultLogFileName("/data", 2026, 12, 15), "/data/20261215.log");
  qvtest::TempDir dir;
  EXPECT_EQ(CheckLogFile(""), "");
  EXPECT_EQ(CheckLogFile(dir.File("run.log")), "");
  EXPECT_FALSE(fs::exists(dir.File("run.log")));
  const std::string bad = dir.File("no/such/run.log");
  const std::string message = CheckLogFile(bad);
  EXPECT_EQ(message.rfind("Can not create log file \"" + bad + "\": ", 0), 0u) << message;
  EXPECT_NE(message.find(", please select another file."), std::string::npos);
}

TEST(DestinationLogicTest, SheetChoiceAndItems) {
  EXPECT_EQ(SelectSheet({}, "ORDERS"), "ORDERS");
  EXPECT_EQ(SelectSheet({"Data", "orders"}, "ORDERS"), "orders");
  EXPECT_EQ(SelectSheet({"Data", "Other"}, "ORDERS"), "Data");
  EXPECT_FALSE(AnyIncluded({}));
  EXPECT_FALSE(AnyIncluded({false, false}));
  EXPECT_TRUE(AnyIncluded({false, true}));
  EXPECT_EQ(EncodingNames().front(), "ANSI");
}

}  // namespace
}  // namespace qv
