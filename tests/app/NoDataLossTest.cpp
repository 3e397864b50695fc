// An export that fails or is cut short never damages what was there before:
// the workbook it would replace stays as it was (or in its ".bak"), no
// half-written file is left in its place, and the source tables are never
// written by an export.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/Files.h"

namespace {

namespace fs = std::filesystem;
using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::WriteAll;

struct NoDataLoss : ::testing::Test {
  void SetUp() override {
    fs::copy(fs::path(QUORVANE_SOURCE_DIR) / "examples", dir.Path() / "examples",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::remove_all(dir.Path() / "examples" / "out");
    fs::create_directories(dir.Path() / "examples" / "out");
  }
  // Runs the program in the folder under a shell limit; returns its exit code.
  int Run(const std::string& args, const std::string& limit = "") {
    const std::string cmd = "cd '" + dir.Path().string() + "' && " + limit + " '" + QUORVANE_BINARY_DIR +
                            "/quorvane' " + args + " > /dev/null 2>&1";
    const int st = std::system(("sh -c \"" + cmd + "\"").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::map<std::string, std::string> Files(const std::string& folder) const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir.Path() / folder)) out[e.path().filename().string()] = ReadAll(e.path().string());
    return out;
  }
  // Names in the folder besides the workbook and its ".bak": temporary and lock
  // files that outlived their export.
  std::vector<std::string> Leftovers(const std::string& folder, const std::string& book) const {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : Files(folder))
      if (name != book && name != book + ".bak" && name.rfind(book, 0) == 0) out.push_back(name);
    return out;
  }
  TempDir dir;
};

TEST_F(NoDataLoss, SourceTablesAreNeverWrittenByAnExport) {
  const auto before = Files("examples/data");
  ASSERT_EQ(Run("session=examples/customers.uld workspace=examples/sessions.txt logfile=run.log"), 0);
  ASSERT_TRUE(fs::exists(dir.File("examples/out/customers.xlsx")));
  EXPECT_EQ(Files("examples/data"), before);
}

TEST_F(NoDataLoss, FailedSaveLeavesTheOldWorkbookInPlace) {
  ASSERT_EQ(Run("session=examples/customers.uld logfile=first.log"), 0);
  const std::string book = dir.File("examples/out/customers.xlsx");
  ASSERT_TRUE(fs::exists(book));
  const std::string before = ReadAll(book);

  // Adding a sheet: the old workbook is copied to ".bak" and stays in place;
  // the limit lets that copy through but not the larger new workbook.
  std::string session = ReadAll(dir.File("examples/customers.uld"));
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"ReplaceExistFile=-1", "ReplaceExistFile=0"},
                                 {"SourceTable=customers", "SourceTable=products"},
                                 {"SheetName=Customers", "SheetName=Products"}})
    session.replace(session.find(from), from.size(), to);
  WriteAll(dir.File("examples/add.uld"), session);
  const std::size_t blocks = (before.size() + 600) / 512;  // sh counts 512-byte blocks
  EXPECT_EQ(Run("session=examples/add.uld logfile=second.log", "ulimit -f " + std::to_string(blocks) + ";"), 1);
  EXPECT_TRUE(ReadAll(book) == before) << "the old workbook changed";
  EXPECT_TRUE(ReadAll(book + ".bak") == before) << "the backup is not the old workbook";
  EXPECT_EQ(Leftovers("examples/out", "customers.xlsx"), std::vector<std::string>{});
  EXPECT_NE(ReadAll(dir.File("second.log")).find("Convert Failed"), std::string::npos);

  // A limit below the old size: the backup copy itself fails, and no partial
  // backup is left behind.
  fs::remove(book + ".bak");
  EXPECT_EQ(Run("session=examples/add.uld logfile=third.log", "ulimit -f 4;"), 1);
  EXPECT_TRUE(ReadAll(book) == before) << "the old workbook changed";
  EXPECT_FALSE(fs::exists(book + ".bak"));

  // Replacing: the old workbook is also the ".bak" when the save fails, and
  // nothing half-written takes its name.
  EXPECT_EQ(Run("session=examples/customers.uld logfile=fourth.log", "ulimit -f 4;"), 1);
  EXPECT_TRUE(ReadAll(book + ".bak") == before) << "the backup is not the old workbook";
  EXPECT_TRUE(ReadAll(book) == before) << "the old workbook changed";
  EXPECT_EQ(Leftovers("examples/out", "customers.xlsx"), std::vector<std::string>{});
}

}  // namespace
