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
#include "dbf/IndexFile.h"
#include "platform/Exception.h"

using qvtest::ReadFileBytes;
using qvtest::TempFolder;

namespace {

class Folder {
 public:
  explicit Folder(const std::string& format, const std::string& codePage = "", const std::string& indexKind = "") {
    qv::TDAConnectParams params;
    params.Database = dir.Path;
    params.Options["Direct"] = "True";
    params.Options["DBFFormat"] = format;
    if (!codePage.empty()) params.Options["CodePage"] = codePage;
    if (!indexKind.empty()) params.Options["IndexOnReading"] = indexKind;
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

namespace {

std::uint32_t LE32At(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}
unsigned LE16At(const std::string& s, std::size_t at) {
  return unsigned(std::uint8_t(s[at])) | unsigned(std::uint8_t(s[at + 1])) << 8;
}
std::uint32_t BE32At(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}

// --- The layouts written at creation ------------------------------------------

TEST(DBFCreate, VisualFoxProVarcharGetsNullFlagsAndThePaddedHeader) {
  Folder f("dfVisualFoxPro");
  f.Exec("CREATE TABLE t (NAME varchar(20))");
  const std::string b = f.Bytes("t.DBF");
  EXPECT_EQ(std::uint8_t(b[0]), 0x30);
  EXPECT_EQ(LE16At(b, 8), 32u * 2 + 297);
  EXPECT_EQ(LE16At(b, 10), 22u);
  EXPECT_EQ(b.substr(64, 10), "_NullFlags");
  EXPECT_EQ(b[64 + 11], '0');
  EXPECT_EQ(b[64 + 16], 1);
  EXPECT_EQ(std::uint8_t(b[64 + 18]), 0x05);
  EXPECT_EQ(b[32 + 18], 0x02);  // nullable
  EXPECT_EQ(b.size(), 362u);
  EXPECT_EQ(b.back(), '\x1A');
}

TEST(DBFCreate, DBaseIVWithMemoMakesA1024ByteMemoFile) {
  Folder f("dfdBaseIV");
  f.Exec("CREATE TABLE notes (title char(10), body memo)");
  const std::string b = f.Bytes("notes.DBF");
  EXPECT_EQ(std::uint8_t(b[0]), 0x8B);
  const std::string memo = f.Bytes("notes.DBT");
  ASSERT_EQ(memo.size(), 1024u);
  EXPECT_EQ(LE32At(memo, 0), 1u);
  EXPECT_EQ(memo.substr(8, 5), std::string("notes"));
  EXPECT_EQ(LE16At(memo, 20), 1024u);
  EXPECT_EQ(b.substr(32, 5), "TITLE");
  EXPECT_EQ(LE16At(b, 8), 32u + 64 + 1);
  EXPECT_EQ(b.back(), '\x1A');
}

TEST(DBFCreate, LayoutErrorsNameTheField) {
  struct Case { const char* format; const char* sql; const char* message; };
  const Case cases[] = {
      {"dfdBaseIV", "CREATE TABLE t (a currency)", "Field type Y not allowed for table type dfdBaseIV"},
      {"dfVisualFoxPro", "CREATE TABLE t (a timestamp)", "Field type @ not allowed for table type dfVisualFoxPro"},
      {"dfVisualFoxPro", "CREATE TABLE t (a char)", "Unknown field length for field A type char"},
      {"dfdBaseIII", "CREATE TABLE t (a char)", "Unknown field length for field A of type char. "},
      {"dfdBaseIII", "CREATE TABLE t (a thing(3))", "Unknown field type thing"},
  };
  for (const Case& c : cases) {
    Folder f(c.format);
    try {
      f.Exec(c.sql);
      ADD_FAILURE() << c.sql;
    } catch (const qv::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(FindFile(f.dir.Path, ".DBF"), "") << c.sql;
  }
}

TEST(DBFCreate, ExistingTableIsNotReplaced) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(3))");
  f.Exec("INSERT INTO t VALUES ('x')");
  EXPECT_THROW(f.Exec("CREATE TABLE t (b char(3))"), qv::Exception);
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"x"}}));
}

// --- Field encodings ----------------------------------------------------------

TEST(DBFWriteFields, NumbersAndTextsAsTheyStandInTheRecord) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (n numeric(10,2), c char(10))");
  f.Exec("INSERT INTO t VALUES (12.5, '" + std::string(300, 'y') + "')");
  const std::string b = f.Bytes("t.DBF");
  const std::size_t rec = LE16At(b, 8);
  EXPECT_EQ(b.substr(rec, 21), " " + std::string(6, ' ') + "12.5" + std::string(10, 'y'));
  // A number whose integer part does not fit is refused, not cut.
  try {
    f.Exec("INSERT INTO t VALUES (12345678901, 'z')");
    ADD_FAILURE();
  } catch (const qv::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("does not fit the field \"N\""), std::string::npos) << e.what();
  }
  f.Exec("INSERT INTO t VALUES (3.14159265358979, 'pi')");
  EXPECT_EQ(f.Rows("SELECT n, c FROM t"), (Rows{{"12.5", std::string(10, 'y')}, {"3.14159265", "pi"}}));
  EXPECT_EQ(f.Bytes("t.DBF").substr(rec + 22, 10), "3.14159265");
}

TEST(DBFWriteFields, VisualFoxProTypesRoundTrip) {
  Folder f("dfVisualFoxPro");
  f.Exec("CREATE TABLE v (id integer primary key, i int, d double, y currency, t datetime, v varchar(8), "
         "n numeric(6,1) not null, m memo, b blob)");
  f.Exec("INSERT INTO v (i, d, y, t, v, n, m, b) VALUES (-7, 2.25, 12.3456, '2021-03-04 05:06:07', 'abc', 1.5, "
         "'long text', x'00FF10')");
  f.Exec("INSERT INTO v (i, v, n) VALUES (NULL, '12345678', 2)");
  EXPECT_EQ(f.Rows("SELECT id, i, d, y, t, v, n, m, hex(b) FROM v"),
            (Rows{{"1", "-7", "2.25", "12.3456", "2021-03-04 05:06:07", "abc", "1.5", "long text", "00FF10"},
                  {"2", "<null>", "<null>", "<null>", "<null>", "12345678", "2", "<null>", ""}}));
  // The auto-increment descriptor now offers 3.
  const std::string b = f.Bytes("v.DBF");
  EXPECT_EQ(b[32 + 11], 'I');
  EXPECT_EQ(std::uint8_t(b[32 + 18]), 0x0C);
  EXPECT_EQ(LE32At(b, 32 + 19), 3u);
  // dbfread knows no W fields: the column goes first (the table is rewritten).
  f.Exec("ALTER TABLE v DROP COLUMN b");
  EXPECT_EQ(f.Rows("SELECT id, i, v, m FROM v"), (Rows{{"1", "-7", "abc", "long text"}, {"2", "<null>", "12345678", "<null>"}}));
  EXPECT_EQ(LE32At(f.Bytes("v.DBF"), 32 + 19), 3u);
  if (!PythonHas("dbfread")) return;
  // dbfread ignores the null flags (NULL numbers read as 0) and the varchar
  // length byte (the blanks and the length 3 stay in the text).
  EXPECT_EQ(DbfRead(f.dir.Path, "v.DBF"),
            "1|-7|2.25|12.3456|2021-03-04 05:06:07|abc    \x03|1.5|long text\n2|0|0.0|0||12345678|2|\n");
}

}  // namespace

namespace {

// --- Changing records ----------------------------------------------------------

TEST(DBFWriteRecords, UpdateDeletePackAndZap) {
  Folder f("dfFoxPro2");
  f.Exec("CREATE TABLE t (id numeric(4,0), name char(8), note memo)");
  for (int i = 1; i <= 5; ++i)
    f.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', 'memo " +
           std::to_string(i) + std::string(100, '.') + "')");
  f.Exec("UPDATE t SET name = 'changed' WHERE id = 2");
  f.Exec("DELETE FROM t WHERE id IN (1, 4)");
  EXPECT_EQ(f.Rows("SELECT id, name FROM t"), (Rows{{"2", "changed"}, {"3", "n3"}, {"5", "n5"}}));
  const std::string before = f.Bytes("t.DBF");
  EXPECT_EQ(LE32At(before, 4), 5u);
  EXPECT_EQ(before[std::size_t(LE16At(before, 8))], '*');
  const std::size_t memoBefore = f.Bytes("t.FPT").size();

  f.Exec("PACK t");
  const std::string after = f.Bytes("t.DBF");
  EXPECT_EQ(LE32At(after, 4), 3u);
  EXPECT_EQ(after.size(), std::size_t(LE16At(after, 8)) + 3 * LE16At(after, 10) + 1);
  EXPECT_LT(f.Bytes("t.FPT").size(), memoBefore);  // the deleted records' memos are gone
  EXPECT_EQ(f.Rows("SELECT id, name, substr(note, 1, 6) FROM t"),
            (Rows{{"2", "changed", "memo 2"}, {"3", "n3", "memo 3"}, {"5", "n5", "memo 5"}}));

  f.Exec("ZAP t");
  EXPECT_EQ(f.Rows("SELECT count(*) FROM t"), (Rows{{"0"}}));
  const std::string memo = f.Bytes("t.FPT");
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(BE32At(memo, 0), 8u);
  const std::string zapped = f.Bytes("t.DBF");
  EXPECT_EQ(zapped.size(), std::size_t(LE16At(zapped, 8)) + 1);
  f.Exec("INSERT INTO t VALUES (9, 'again', 'fresh')");
  EXPECT_EQ(f.Rows("SELECT id, name, note FROM t"), (Rows{{"9", "again", "fresh"}}));
}

TEST(DBFWriteRecords, MemoGrowsOnlyWhenTheValueChanges) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (id numeric(3,0), note memo)");
  f.Exec("INSERT INTO t VALUES (1, 'same text')");
  const std::size_t size1 = f.Bytes("t.DBT").size();
  f.Exec("UPDATE t SET note = 'same text', id = 2");
  EXPECT_EQ(f.Bytes("t.DBT").size(), size1);
  f.Exec("UPDATE t SET note = '" + std::string(600, 'z') + "'");
  const std::size_t size2 = f.Bytes("t.DBT").size();
  EXPECT_EQ(size2, size1 + 1024);  // 600 bytes and the two end marks take two whole blocks
  EXPECT_EQ(LE32At(f.Bytes("t.DBT"), 0), std::uint32_t(size2 / 512));
  EXPECT_EQ(f.Rows("SELECT id, length(note) FROM t"), (Rows{{"2", "600"}}));
  // PACK MEMO alone keeps the records and drops the unused first value.
  f.Exec("PACK MEMO t");
  EXPECT_EQ(f.Bytes("t.DBT").size(), 512u + 1024u);
  EXPECT_EQ(f.Rows("SELECT id, length(note) FROM t"), (Rows{{"2", "600"}}));
}

TEST(DBFWriteRecords, DBase7AutoIncrementAndBinaryTypes) {
  Folder f("dfdBaseVII");
  f.Exec("CREATE TABLE t (id autoinc, i integer, o double, ts timestamp, name char(5))");
  f.Exec("INSERT INTO t (i, o, ts, name) VALUES (-5, -1.5, '2000-01-02 03:04:05', 'a')");
  f.Exec("INSERT INTO t (i, o, name) VALUES (7, 0.25, 'b')");
  EXPECT_EQ(f.Rows("SELECT id, i, o, ts, name FROM t"),
            (Rows{{"1", "-5", "-1.5", "2000-01-02 03:04:05", "a"}, {"2", "7", "0.25", "<null>", "b"}}));
  const std::string b = f.Bytes("t.DBF");
  EXPECT_EQ(b.substr(32, 8), "DBWINUS0");
  EXPECT_EQ(LE32At(b, 68 + 40), 3u);
}

TEST(DBFWriteRecords, DropTableRemovesTheCompanions) {
  Folder f("dfVisualFoxPro");
  f.Exec("CREATE TABLE gone (a memo)");
  ASSERT_EQ(FindFile(f.dir.Path, ".FPT"), "gone.FPT");
  f.Exec("DROP TABLE gone");
  EXPECT_EQ(FindFile(f.dir.Path, ".DBF"), "");
  EXPECT_EQ(FindFile(f.dir.Path, ".FPT"), "");
  EXPECT_THROW(f.Exec("DROP TABLE gone"), qv::Exception);
  EXPECT_THROW(f.Exec("SELECT * FROM gone"), qv::Exception);
}

TEST(DBFWriteRecords, AlterTableAddsAndChangesColumns) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(4), n numeric(5,1))");
  f.Exec("INSERT INTO t VALUES ('x', 1.5)");
  f.Exec("INSERT INTO t VALUES ('y', 2.5)");
  f.Exec("DELETE FROM t WHERE a = 'y'");
  f.Exec("ALTER TABLE t ADD COLUMN m memo");
  f.Exec("UPDATE t SET m = 'added'");
  f.Exec("ALTER TABLE t ALTER COLUMN a char(10)");
  EXPECT_EQ(f.Rows("SELECT a, n, m FROM t"), (Rows{{"x", "1.5", "added"}}));
  const std::string b = f.Bytes("t.DBF");
  EXPECT_EQ(std::uint8_t(b[0]), 0x83);
  EXPECT_EQ(LE32At(b, 4), 2u);  // the deleted record is carried over, still deleted
  // A value that no longer fits fails the whole statement; the table stays as it was.
  EXPECT_THROW(f.Exec("ALTER TABLE t ALTER COLUMN a numeric(3,0)"), qv::Exception);
  EXPECT_EQ(f.Bytes("t.DBF"), b);
  EXPECT_EQ(FindFile(f.dir.Path, "__ALTER.DBF"), "");
  f.Exec("ALTER TABLE t DROP COLUMN m");
  EXPECT_EQ(f.Rows("SELECT * FROM t"), (Rows{{"x", "1.5"}}));
  EXPECT_EQ(std::uint8_t(f.Bytes("t.DBF")[0]), 0x03);
  EXPECT_EQ(FindFile(f.dir.Path, ".DBT"), "");
}

// --- Failures leave the table readable ------------------------------------------

TEST(DBFWriteFailures, ReadOnlyTableIsNotChanged) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(4))");
  f.Exec("INSERT INTO t VALUES ('x')");
  const std::string before = f.Bytes("t.DBF");
  ::chmod(f.dir.File("t.DBF").c_str(), 0444);
  EXPECT_THROW(f.Exec("INSERT INTO t VALUES ('y')"), qv::Exception);
  EXPECT_THROW(f.Exec("UPDATE t SET a = 'z'"), qv::Exception);
  EXPECT_EQ(f.Bytes("t.DBF"), before);
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"x"}}));
}

TEST(DBFWriteFailures, ShortWriteKeepsTheOldRecordCount) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(40))");
  f.Exec("INSERT INTO t VALUES ('one')");
  qv::TWritableFile::SetWriteBudgetForTests(10);  // the disk fills up inside the record
  try {
    f.Exec("INSERT INTO t VALUES ('two')");
    ADD_FAILURE();
  } catch (const qv::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Written 10 bytes instead of 42"), std::string::npos) << e.what();
  }
  qv::TWritableFile::SetWriteBudgetForTests(-1);
  EXPECT_EQ(LE32At(f.Bytes("t.DBF"), 4), 1u);
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"one"}}));
  f.Exec("INSERT INTO t VALUES ('three')");
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"one"}, {"three"}}));
}

TEST(DBFWriteFailures, RollbackMarksInsertedRecordsDeleted) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(4))");
  f.Exec("INSERT INTO t VALUES ('keep')");
  qv::TDBFData data(f.dir.File("t.DBF"), qv::TDBFOptions(), qv::dfdBaseIII);
  data.Prepare();
  data.StartTransactionNoSQLite();
  data.InsertRecord({qv::TDAValue::Text("new")});
  data.EditRecord(1, {qv::TDAValue::Text("edit")});
  data.DeleteRecord(1);
  data.RollbackNoSQLite();
  data.Close();
  const std::string b = f.Bytes("t.DBF");
  EXPECT_EQ(LE32At(b, 4), 2u);
  const std::size_t rec = LE16At(b, 8);
  EXPECT_EQ(b.substr(rec, 5), " keep");
  EXPECT_EQ(b.substr(rec + 5, 5), "*new ");
}

}  // namespace

namespace {

// --- Tables with a production index ------------------------------------------------

class IndexedTable : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string src = std::string(QUORVANE_SHARED_DIR) + "/corpus/Valentin-Kaiser_go-dbase/examples/test_data/database/";
    if (!std::filesystem::exists(src + "employees.dbf")) GTEST_SKIP() << "corpus missing";
    for (const char* name : {"employees.dbf", "employees.FPT", "employees.CDX"}) {
      std::filesystem::copy_file(src + name, f.dir.File(name));
      std::filesystem::permissions(f.dir.File(name), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
  }
  std::string Snapshot() { return f.Bytes("employees.dbf") + f.Bytes("employees.CDX") + f.Bytes("employees.FPT"); }
  Folder f{"dfAuto"};
};

// The engine cannot write index files: whatever would put the index out of
// step with the records is refused before a byte changes.
TEST_F(IndexedTable, ChangesThatWouldStaleTheIndexAreRefused) {
  const std::string before = Snapshot();
  for (const char* sql : {"INSERT INTO employees (employeeid) VALUES (99)", "UPDATE employees SET employeeid = 7",
                          "ZAP employees", "REINDEX employees", "CREATE INDEX x ON employees (lastname)"}) {
    try {
      f.Exec(sql);
      ADD_FAILURE() << sql;
    } catch (const qv::Exception& e) {
      const std::string m = e.what();
      EXPECT_TRUE(m.find("cannot be updated") != std::string::npos || m.find("not supported") != std::string::npos)
          << sql << ": " << m;
    }
    EXPECT_EQ(Snapshot(), before) << sql;
  }
  EXPECT_EQ(f.Rows("SELECT count(*) FROM employees"), (Rows{{"3"}}));
}

TEST_F(IndexedTable, FieldsOutsideTheKeysCanChangeAndRecordsBeDeleted) {
  const std::string cdx = f.Bytes("employees.CDX");
  f.Exec("UPDATE employees SET city = 'Paris' WHERE employeeid = 2");
  f.Exec("DELETE FROM employees WHERE employeeid = 1");
  EXPECT_EQ(f.Rows("SELECT employeeid, city FROM employees"), (Rows{{"2", "Paris"}, {"3", "Seattle"}}));
  EXPECT_EQ(f.Bytes("employees.CDX"), cdx);
  // Packing would renumber the records the index points at.
  EXPECT_THROW(f.Exec("PACK employees"), qv::Exception);
  f.Exec("DROP TABLE employees");
  EXPECT_TRUE(std::filesystem::is_empty(f.dir.Path) ||
              (FindFile(f.dir.Path, ".DBF").empty() && FindFile(f.dir.Path, ".CDX").empty() &&
               FindFile(f.dir.Path, ".FPT").empty()));
}

}  // namespace

namespace {

TEST(DBFCreate, TableNamesWithAPathAreRefused) {
  Folder f("dfdBaseIII");
  for (const char* sql : {"CREATE TABLE \"../outside\" (a char(2))", "CREATE TABLE \"sub/t\" (a char(2))"})
    EXPECT_THROW(f.Exec(sql), qv::Exception) << sql;
  EXPECT_FALSE(std::filesystem::exists(f.dir.Path + "/../outside.DBF"));
}

TEST(DBFCreate, TextIsWrittenInTheConnectionsCodePage) {
  Folder f("dfFoxPro2", "dpCyrillicANSI");
  f.Exec("CREATE TABLE ru (name char(10), note memo)");
  f.Exec("INSERT INTO ru VALUES ('Привет', 'Мир')");
  const std::string b = f.Bytes("ru.DBF");
  EXPECT_EQ(std::uint8_t(b[29]), 0xC9);  // the language driver of code page 1251
  EXPECT_EQ(b.substr(LE16At(b, 8) + 1, 6), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(f.Rows("SELECT name FROM ru"), (Rows{{"Привет"}}));
  // Memo text is stored in the table's code page as well (reading hands memo
  // text over through the system ANSI code page, which has no Cyrillic).
  EXPECT_NE(f.Bytes("ru.FPT").find("\xCC\xE8\xF0"), std::string::npos);
  if (!PythonHas("dbfread")) return;
  EXPECT_EQ(DbfRead(f.dir.Path, "ru.DBF", false), "Привет|\n");
}

}  // namespace

namespace {

// A table created after connecting is found by name, also in a folder given
// relative to the working directory.
TEST(DBFCreate, NewTableIsFoundInARelativeFolder) {
  TempFolder dir;
  std::filesystem::create_directory(dir.File("data"));
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path);
  try {
    qv::TDBFConnProvider provider;
    qv::TDAConnectParams params;
    params.Database = "data";
    params.Options["DBFFormat"] = "dfdBaseIII";
    provider.Connect(params);
    std::int64_t rows = 0;
    provider.Execute("CREATE TABLE late (a char(3))", rows);
    provider.Execute("INSERT INTO late VALUES ('abc')", rows);
    auto rs = provider.Execute("SELECT a FROM late", rows);
    ASSERT_TRUE(rs && rs->Next());
    EXPECT_EQ(rs->Value(0).s, "abc");
  } catch (...) {
    std::filesystem::current_path(saved);
    throw;
  }
  std::filesystem::current_path(saved);
}

}  // namespace

namespace {

TEST(DBFWriteFailures, ShortWriteWhileCreatingLeavesNoFiles) {
  Folder f("dfdBaseIII");
  qv::TWritableFile::SetWriteBudgetForTests(100);
  try {
    f.Exec("CREATE TABLE t (a char(4), m memo)");
    ADD_FAILURE();
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "Write error, written 100 instead of 512");
  }
  qv::TWritableFile::SetWriteBudgetForTests(-1);
  EXPECT_TRUE(std::filesystem::is_empty(f.dir.Path));
}

TEST(DBFWriteFailures, InsertIntoATruncatedTableLeavesNoGap) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(4))");
  for (const char* v : {"a", "b", "c"}) f.Exec(std::string("INSERT INTO t VALUES ('") + v + "')");
  // Cut the last record and the end-of-file mark: the header still says 3.
  std::string bytes = f.Bytes("t.DBF");
  bytes.resize(bytes.size() - 1 - 5);
  qvtest::WriteFile(f.dir.File("t.DBF"), bytes);
  f.Exec("INSERT INTO t VALUES ('d')");
  const std::string after = f.Bytes("t.DBF");
  EXPECT_EQ(LE32At(after, 4), 3u);
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"a"}, {"b"}, {"d"}}));
}

}  // namespace

namespace {

// Pack and alter in every dialect: memo values move to a fresh memo file and
// the records keep them.
class DialectActions : public ::testing::TestWithParam<const char*> {};

TEST_P(DialectActions, PackThenAlterKeepTheMemoValues) {
  Folder f(GetParam());
  f.Exec("CREATE TABLE t (id numeric(3,0), note memo)");
  for (int i = 1; i <= 3; ++i)
    f.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", '" + std::string(std::size_t(100 * i), char('a' + i)) +
           "')");
  f.Exec("UPDATE t SET note = 'short' WHERE id = 3");
  const bool deletable = std::string(GetParam()) != "dfCodebase";
  if (deletable) f.Exec("DELETE FROM t WHERE id = 2");
  const std::string memoName = FindFile(f.dir.Path, std::string(GetParam()) == "dfHiPerSix" ? ".SMT"
                                                     : FindFile(f.dir.Path, ".FPT").empty() ? ".DBT" : ".FPT");
  const std::size_t before = f.Bytes(memoName).size();
  f.Exec("PACK t");
  EXPECT_LT(f.Bytes(memoName).size(), before);
  const Rows kept = deletable ? Rows{{"1", std::string(100, 'b')}, {"3", "short"}}
                              : Rows{{"1", std::string(100, 'b')}, {"2", std::string(200, 'c')}, {"3", "short"}};
  EXPECT_EQ(f.Rows("SELECT id, note FROM t"), kept);
  f.Exec("ALTER TABLE t ADD COLUMN extra char(2)");
  EXPECT_EQ(f.Rows("SELECT id, note FROM t"), kept);
  EXPECT_EQ(f.Rows("SELECT count(*) FROM t WHERE extra IS NULL"), (Rows{{std::to_string(kept.size())}}));
}

INSTANTIATE_TEST_SUITE_P(AllDialects, DialectActions,
                         ::testing::Values("dfdBaseIII", "dfdBaseIV", "dfdBaseV", "dfdBaseVII", "dfFoxPro2",
                                           "dfVisualFoxPro", "dfHiPerSix", "dfCodebase", "dfClipper"));

}  // namespace

namespace {

TEST(DBFCreate, DBase7NamesItsLanguageDriver) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "DBWINUS0"}, {"dpUnitedStatesOEM", "DB437US0"}, {"dpCyrillicANSI", "DBWINRU0"}};
  for (const auto& [codePage, driver] : cases) {
    Folder f("dfdBaseVII", codePage);
    f.Exec("CREATE TABLE t (a char(3))");
    const std::string b = f.Bytes("t.DBF");
    EXPECT_EQ(std::string(b.c_str() + 32), driver) << codePage;
    EXPECT_EQ(b[29], 0) << codePage;
    EXPECT_EQ(LE16At(b, 8), 68u + 48 + 1);
  }
}

}  // namespace

namespace {

// Under IgnoreIndexErrors a table opens without an index it cannot read; its
// keys are unknown, so changes are refused (deleting still marks records).
TEST(DBFWriteFailures, UnreadableIndexRefusesChanges) {
  const std::string src =
      std::string(QUORVANE_SHARED_DIR) + "/corpus/Valentin-Kaiser_go-dbase/examples/test_data/database/";
  if (!std::filesystem::exists(src + "employees.dbf")) GTEST_SKIP() << "corpus missing";
  TempFolder dir;
  for (const char* name : {"employees.dbf", "employees.FPT"}) {
    std::filesystem::copy_file(src + name, dir.File(name));
    std::filesystem::permissions(dir.File(name), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  qvtest::WriteFile(dir.File("employees.CDX"), std::string(100, '\x7F'));
  qv::TDBFConnProvider provider;
  qv::TDAConnectParams params;
  params.Database = dir.Path;
  params.Options["IgnoreIndexErrors"] = "True";
  provider.Connect(params);
  const std::string before = qvtest::ReadFileBytes(dir.File("employees.dbf"));
  std::int64_t rows = 0;
  try {
    EXPECT_THROW(provider.Execute("INSERT INTO employees (employeeid) VALUES (9)", rows), qv::Exception);
    EXPECT_THROW(provider.Execute("UPDATE employees SET city = 'x'", rows), qv::Exception);
    EXPECT_EQ(qvtest::ReadFileBytes(dir.File("employees.dbf")), before);
    auto rs = provider.Execute("SELECT count(*) FROM employees", rows);
    ASSERT_TRUE(rs && rs->Next());
    EXPECT_EQ(rs->Value(0).i, 3);
  } catch (...) {
    qv::SetIgnoreIndexErrors(false);
    throw;
  }
  qv::SetIgnoreIndexErrors(false);
}

}  // namespace

namespace {

// Filtered changes see every matching record once, with in-memory indexes too
// (they are dropped after each change).
TEST(DBFWriteRecords, FilteredUpdatesWithLocalIndexes) {
  for (const char* kind : {"ikNative", "ikLocal"}) {
    Folder f("dfdBaseIII", "", kind);
    f.Exec("CREATE TABLE t (a numeric(5,0))");
    for (int i = 1; i <= 6; ++i) f.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ")");
    EXPECT_EQ(f.Rows("SELECT count(*) FROM t WHERE a > 3"), (Rows{{"3"}})) << kind;
    f.Exec("UPDATE t SET a = a + 10 WHERE a > 3");
    EXPECT_EQ(f.lastRows, 3) << kind;
    f.Exec("DELETE FROM t WHERE a = 2");
    EXPECT_EQ(f.Rows("SELECT a FROM t WHERE a >= 1 ORDER BY a"),
              (Rows{{"1"}, {"3"}, {"14"}, {"15"}, {"16"}})) << kind;
    EXPECT_EQ(f.Rows("SELECT a FROM t WHERE a = 15"), (Rows{{"15"}})) << kind;
  }
}

}  // namespace
