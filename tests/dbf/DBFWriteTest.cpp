// Writing DBF tables through the provider: CREATE TABLE in every dialect, the
// layouts and field encodings written, INSERT/UPDATE/DELETE through the SQL
// engine, and the tables read back by our reader and by an independent one
// (dbfread, skipped when /usr/bin/python3 lacks it).
#include <gtest/gtest.h>

#include <filesystem>

#include "DBFWriteUtil.h"
#include "dbf/DBFDialects.h"
#include "platform/Exception.h"

using namespace qvtest;

namespace {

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

// A table made on a UTF-8 connection says so in a ".cpg" file, which other
// readers and ours (without the option) follow; a text too long for its field
// loses whole characters only.
TEST(DBFCreate, Utf8TableWritesItsSidecarAndCutsWholeCharacters) {
  for (const char* codePage : {"65001", "UTF-8"}) {
    SCOPED_TRACE(codePage);
    Folder f("dfdBaseIII", codePage);
    f.Exec("CREATE TABLE u (name char(5), note char(22))");
    f.Exec("INSERT INTO u VALUES ('Привет', 'κόσμε 世界 🙂')");
    EXPECT_EQ(f.Bytes("u.cpg"), "UTF-8");
    EXPECT_EQ(f.Rows("SELECT name, note FROM u"), (Rows{{"Пр", "κόσμε 世界 🙂"}}));
    Folder plain("dfAuto");
    std::filesystem::copy(f.dir.Path, plain.dir.Path, std::filesystem::copy_options::overwrite_existing |
                                                          std::filesystem::copy_options::recursive);
    qv::TDAConnectParams params;
    params.Database = plain.dir.Path;
    params.Options["DBFFormat"] = "dfAuto";
    plain.provider.Connect(params);
    EXPECT_EQ(plain.Rows("SELECT name, note FROM u"), (Rows{{"Пр", "κόσμε 世界 🙂"}}));
    if (PythonHas("dbfread")) {
      EXPECT_EQ(DbfRead(f.dir.Path, "u.DBF", true, "utf-8"), "Пр|κόσμε 世界 🙂\n");
    }
    // Dropping the table takes its sidecar along.
    f.Exec("DROP TABLE u");
    EXPECT_FALSE(std::filesystem::exists(f.dir.File("u.cpg")));
  }
}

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
