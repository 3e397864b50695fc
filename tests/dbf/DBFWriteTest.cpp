// Writing DBF tables through the provider: CREATE TABLE in every dialect,
// INSERT/UPDATE/DELETE through the SQL engine, the bytes written, and the
// tables read back by our reader and by an independent one (Debian's dbfread
// for /usr/bin/python3, skipped when missing).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "DBFTestUtil.h"
#include "dbf/DBFConnProvider.h"
#include "dbf/DBFDialects.h"
#include "platform/Exception.h"

using qvtest::ReadFileBytes;
using qvtest::TempFolder;

namespace {

class Folder {
 public:
  explicit Folder(const std::string& format, const std::string& codePage = "") {
    qv::TDAConnectParams params;
    params.Database = dir.Path;
    params.Options["Direct"] = "True";
    params.Options["DBFFormat"] = format;
    if (!codePage.empty()) params.Options["CodePage"] = codePage;
    provider.Connect(params);
  }
  void Exec(const std::string& sql) {
    std::int64_t rows = 0;
    provider.Execute(sql, rows);
    lastRows = rows;
  }
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::int64_t rows = 0;
    auto rs = provider.Execute(sql, rows);
    std::vector<std::vector<std::string>> out;
    if (!rs) return out;
    while (rs->Next()) {
      std::vector<std::string> row;
      for (std::size_t i = 0; i < rs->Fields().size(); ++i) {
        const qv::TDAValue v = rs->Value(int(i));
        char buf[64];
        switch (v.kind) {
          case qv::TDAValue::Kind::Null: row.push_back("<null>"); break;
          case qv::TDAValue::Kind::Integer: row.push_back(std::to_string(v.i)); break;
          case qv::TDAValue::Kind::Float:
            std::snprintf(buf, sizeof buf, "%.10g", v.f);
            row.push_back(buf);
            break;
          case qv::TDAValue::Kind::Boolean: row.push_back(v.b ? "1" : "0"); break;
          case qv::TDAValue::Kind::DateTime:
            row.push_back(v.f == double(std::int64_t(v.f)) ? qv::FormatIsoDate(v.f) : qv::FormatIsoTimestamp(v.f, ' '));
            break;
          default: row.push_back(v.s);
        }
      }
      out.push_back(row);
    }
    return out;
  }
  std::string Bytes(const std::string& name) { return ReadFileBytes(dir.File(name)); }
  TempFolder dir;
  qv::TDBFConnProvider provider;
  std::int64_t lastRows = 0;
};

using Rows = std::vector<std::vector<std::string>>;

bool PythonHas(const std::string& module) {
  if (access("/usr/bin/python3", X_OK) != 0) return false;
  const std::string cmd = "/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs dbfread over the file; one line per record, fields joined by "|",
// deleted records left out (dbfread's default).
// Without `withMemo` the table is read alone (its memo fields come out empty):
// dbfread takes fixed 512-byte blocks for dBase IV memos and binary pointers for
// every 4-byte memo field, so it cannot read those memo layouts.
std::string DbfRead(const std::string& folder, const std::string& file, bool withMemo = true) {
  const std::string script = folder + "/read.py";
  qvtest::WriteFile(script,
                    "import sys, dbfread\n"
                    "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict', ignore_missing_memofile=True)\n"
                    "for r in t:\n"
                    "    print('|'.join('' if v is None else str(v) for k, v in r.items() if k != '_NullFlags'))\n");
  std::string path = folder + "/" + file;
  if (!withMemo) {
    std::filesystem::create_directories(folder + "/alone");
    std::filesystem::copy_file(path, folder + "/alone/" + file, std::filesystem::copy_options::overwrite_existing);
    path = folder + "/alone/" + file;
  }
  const std::string cmd = "/usr/bin/python3 " + script + " '" + path + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

std::string FindFile(const std::string& folder, const std::string& suffixUpper) {
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    std::string u = n;
    for (auto& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (u.size() >= suffixUpper.size() && u.compare(u.size() - suffixUpper.size(), suffixUpper.size(), suffixUpper) == 0)
      return n;
  }
  return "";
}

// --- Every dialect: create, insert, read back ----------------------------------

struct DialectCase {
  const char* Format;
  std::uint8_t Version;  // version byte of a table with a memo field
  const char* MemoExt;
  bool IndependentReader;  // dbfread reads this layout
  bool IndependentMemo;    // and its memo file
};

class DialectWrite : public ::testing::TestWithParam<DialectCase> {};

TEST_P(DialectWrite, CreatedTableTakesRowsOfEveryCommonTypeAndReadsBack) {
  const DialectCase c = GetParam();
  Folder f(c.Format);
  f.Exec("CREATE TABLE people (name char(12), amount numeric(10,2), born date, ok logical, note memo)");
  const std::string dbf = FindFile(f.dir.Path, ".DBF");
  ASSERT_EQ(dbf, "people.DBF");
  const std::string bytes = f.Bytes(dbf);
  EXPECT_EQ(std::uint8_t(bytes[0]), c.Version) << c.Format;
  ASSERT_FALSE(FindFile(f.dir.Path, c.MemoExt).empty()) << c.Format;

  f.Exec("INSERT INTO people VALUES ('Ann', 12.5, '1980-02-29', 1, 'first memo')");
  f.Exec("INSERT INTO people VALUES ('Bob', -3, NULL, 0, NULL)");
  f.Exec("INSERT INTO people (name, note) VALUES ('Cid', '" + std::string(700, 'x') + "')");
  EXPECT_EQ(f.Rows("SELECT name, amount, born, ok, length(note) FROM people"),
            (Rows{{"Ann", "12.5", "1980-02-29", "1", "10"},
                  {"Bob", "-3", "<null>", "0", "<null>"},
                  {"Cid", "<null>", "<null>", "<null>", "700"}}));

  // A table object of its own sees the same (the header's record count was written).
  qv::TDBFFormat format = qv::dfAuto;
  ASSERT_TRUE(qv::TryDBFFormatFromName(c.Format, format));
  auto table = qv::OpenDBFTable(f.dir.File(dbf), qv::TDBFOptions(), format);
  EXPECT_EQ(table->GetRecordCount(), 3);
  table->Close();
  const std::string after = f.Bytes(dbf);
  EXPECT_EQ(after.back(), '\x1A');

  if (!c.IndependentReader || !PythonHas("dbfread")) return;
  const std::string out = DbfRead(f.dir.Path, dbf, c.IndependentMemo);
  if (c.IndependentMemo)
    EXPECT_EQ(out, "Ann|12.5|1980-02-29|True|first memo\nBob|-3||False|\nCid||||" + std::string(700, 'x') + "\n");
  else
    EXPECT_EQ(out, "Ann|12.5|1980-02-29|True|\nBob|-3||False|\nCid||||\n") << c.Format;
}

INSTANTIATE_TEST_SUITE_P(
    AllDialects, DialectWrite,
    ::testing::Values(DialectCase{"dfdBaseIII", 0x83, ".DBT", true, true},
                      DialectCase{"dfdBaseIV", 0x8B, ".DBT", true, false},
                      DialectCase{"dfdBaseV", 0x8B, ".DBT", true, false},
                      DialectCase{"dfdBaseVII", 0x8C, ".DBT", false, false},
                      DialectCase{"dfFoxPro2", 0x75, ".FPT", true, false},
                      DialectCase{"dfVisualFoxPro", 0x30, ".FPT", true, true},
                      DialectCase{"dfHiPerSix", 0xED, ".SMT", false, false},
                      DialectCase{"dfCodebase", 0x03, ".FPT", false, false},
                      DialectCase{"dfClipper", 0x8B, ".DBT", true, false}),
    [](const ::testing::TestParamInfo<DialectCase>& info) { return std::string(info.param.Format); });

}  // namespace
