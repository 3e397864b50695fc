// Table actions on DBF files through the provider: pack, zap, drop, alter, and
// the index actions on a table with a production index (kept in step).
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/Corpus.h"
#include "DBFWriteUtil.h"
#include "IndexCheckUtil.h"
#include "platform/Exception.h"

using namespace qvtest;

namespace {

// Five records with memos over 100 bytes each give PACK memo space to reclaim once records 1 and 4
// are deleted.
TEST(TableActions, UpdateDeletePackAndZap) {
  Folder f("dfFoxPro2");
  f.Exec("CREATE TABLE t (id numeric(4,0), name char(8), note memo)");
  for (int i = 1; i <= 5; ++i)
    f.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', 'memo " +
           std::to_string(i) + std::string(100, '.') + "')");
  f.Exec("UPDATE t SET name = 'changed' WHERE id = 2");
  f.Exec("DELETE FROM t WHERE id IN (1, 4)");
  EXPECT_EQ(f.Rows("SELECT id, name FROM t"), (Rows{{"2", "changed"}, {"3", "n3"}, {"5", "n5"}}));
  const std::string before = f.Bytes("t.DBF");
  // The count at offset 4 still includes deleted records, and the byte at the header length (read
  // from offset 8) is record 1's deletion flag.
  EXPECT_EQ(LE32At(before, 4), 5u);
  EXPECT_EQ(before[std::size_t(LE16At(before, 8))], '*');
  const std::size_t memoBefore = f.Bytes("t.FPT").size();

  f.Exec("PACK t");
  const std::string after = f.Bytes("t.DBF");
  EXPECT_EQ(LE32At(after, 4), 3u);
  // A packed file is exactly the header, plus 3 records of the length read from offset 10, plus
  // one end byte.
  EXPECT_EQ(after.size(), std::size_t(LE16At(after, 8)) + 3 * LE16At(after, 10) + 1);
  EXPECT_LT(f.Bytes("t.FPT").size(), memoBefore);  // the deleted records' memos are gone
  EXPECT_EQ(f.Rows("SELECT id, name, substr(note, 1, 6) FROM t"),
            (Rows{{"2", "changed", "memo 2"}, {"3", "n3", "memo 3"}, {"5", "n5", "memo 5"}}));

  f.Exec("ZAP t");
  EXPECT_EQ(f.Rows("SELECT count(*) FROM t"), (Rows{{"0"}}));
  const std::string memo = f.Bytes("t.FPT");
  // ZAP cuts the memo file back to 512 bytes, whose first big-endian word reads 8, and cuts the
  // table to its header plus the end byte.
  ASSERT_EQ(memo.size(), 512u);
  EXPECT_EQ(BE32At(memo, 0), 8u);
  const std::string zapped = f.Bytes("t.DBF");
  EXPECT_EQ(zapped.size(), std::size_t(LE16At(zapped, 8)) + 1);
  // Inserting after ZAP checks that both files are still usable.
  f.Exec("INSERT INTO t VALUES (9, 'again', 'fresh')");
  EXPECT_EQ(f.Rows("SELECT id, name, note FROM t"), (Rows{{"9", "again", "fresh"}}));
}

TEST(TableActions, DropTableRemovesTheCompanions) {
  Folder f("dfVisualFoxPro");
  f.Exec("CREATE TABLE gone (a memo)");
  ASSERT_EQ(FindFile(f.dir.Path, ".FPT"), "gone.FPT");
  // DROP TABLE removes the memo file along with the table; dropping or reading the table again
  // then throws.
  f.Exec("DROP TABLE gone");
  EXPECT_EQ(FindFile(f.dir.Path, ".DBF"), "");
  EXPECT_EQ(FindFile(f.dir.Path, ".FPT"), "");
  EXPECT_THROW(f.Exec("DROP TABLE gone"), qv::Exception);
  EXPECT_THROW(f.Exec("SELECT * FROM gone"), qv::Exception);
}

TEST(TableActions, AlterTableAddsAndChangesColumns) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(4), n numeric(5,1))");
  f.Exec("INSERT INTO t VALUES ('x', 1.5)");
  f.Exec("INSERT INTO t VALUES ('y', 2.5)");
  f.Exec("DELETE FROM t WHERE a = 'y'");
  // Adding a memo column turns the version byte into 0x83, checked below; dropping it again
  // returns 0x03 and deletes the DBT.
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
  // Besides leaving t.DBF byte-identical, the failed statement leaves no __ALTER.DBF in the
  // folder.
  EXPECT_EQ(FindFile(f.dir.Path, "__ALTER.DBF"), "");
  f.Exec("ALTER TABLE t DROP COLUMN m");
  EXPECT_EQ(f.Rows("SELECT * FROM t"), (Rows{{"x", "1.5"}}));
  EXPECT_EQ(std::uint8_t(f.Bytes("t.DBF")[0]), 0x03);
  EXPECT_EQ(FindFile(f.dir.Path, ".DBT"), "");
}

class IndexedTable : public ::testing::Test {
 protected:
  // Copies the corpus files into the test folder, so changes never touch the originals. Owner
  // write permission is added in case the sources are read-only. The test is skipped when the
  // files are absent.
  void SetUp() override {
    const std::string src = qvtest::CorpusPath() + "/Valentin-Kaiser_go-dbase/examples/test_data/database/";
    if (!std::filesystem::exists(src + "employees.dbf")) GTEST_SKIP() << "corpus missing";
    for (const char* name : {"employees.dbf", "employees.FPT", "employees.CDX"}) {
      std::filesystem::copy_file(src + name, f.dir.File(name));
      std::filesystem::permissions(f.dir.File(name), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
  }
  // All three files are joined, so one comparison shows whether any of them changed.
  std::string Snapshot() { return f.Bytes("employees.dbf") + f.Bytes("employees.CDX") + f.Bytes("employees.FPT"); }
  Folder f{"dfAuto"};
};

// Changes of a table with a production index keep the index in step; the
// candidate key refuses a second record with the same key, changing nothing.
TEST_F(IndexedTable, ChangesKeepTheIndexInStep) {
  const std::string before = Snapshot();
  try {
    // Employee 2 exists, so moving employee 1 to id 2 duplicates the PRIMARYKEY candidate key.
    f.Exec("UPDATE employees SET employeeid = 2 WHERE employeeid = 1");
    ADD_FAILURE() << "a duplicate candidate key was accepted";
  } catch (const qv::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Uniqueness of index PRIMARYKEY"), std::string::npos) << e.what();
  }
  // The refused update must leave the table, index and memo bytes exactly as they were.
  EXPECT_TRUE(Snapshot() == before);
  for (const char* sql : {"INSERT INTO employees (employeeid, lastname) VALUES (99, 'Zed')",
                          "UPDATE employees SET lastname = 'Adams' WHERE employeeid = 2", "REINDEX employees",
                          "CREATE INDEX city ON employees (UPPER(city))", "DROP INDEX emailname ON employees",
                          "ZAP employees"}) {
    // Each statement is checked on its own and labelled with its SQL, so a mismatch names the
    // statement that caused it.
    f.Exec(sql);
    ExpectIndexInStep(f.dir.File("employees.dbf"), sql);
  }
  EXPECT_EQ(f.Rows("SELECT count(*) FROM employees"), (Rows{{"0"}}));
  f.Exec("INSERT INTO employees (employeeid, lastname, city) VALUES (5, 'Ng', 'Oslo')");
  // A new structure gets every tag recomputed; one the fields no longer allow refuses it.
  f.Exec("ALTER TABLE employees ADD COLUMN extra char(2)");
  ExpectIndexInStep(f.dir.File("employees.dbf"), "after alter");
  const std::string altered = Snapshot();
  // The refused drop must also write nothing, measured against the snapshot taken just after the
  // column was added.
  EXPECT_THROW(f.Exec("ALTER TABLE employees DROP COLUMN lastname"), qv::Exception);
  EXPECT_TRUE(Snapshot() == altered);
}

TEST_F(IndexedTable, FieldsOutsideTheKeysCanChangeAndRecordsBeDeleted) {
  const std::string cdx = f.Bytes("employees.CDX");
  // Neither change touches a key of the fixture's tags, so the CDX must come out byte-identical.
  f.Exec("UPDATE employees SET city = 'Paris' WHERE employeeid = 2");
  f.Exec("DELETE FROM employees WHERE employeeid = 1");
  EXPECT_EQ(f.Rows("SELECT employeeid, city FROM employees"), (Rows{{"2", "Paris"}, {"3", "Seattle"}}));
  EXPECT_EQ(f.Bytes("employees.CDX"), cdx);
  // Packing renumbers the records: the index is rebuilt with them.
  f.Exec("PACK employees");
  ExpectIndexInStep(f.dir.File("employees.dbf"), "after pack");
  f.Exec("DROP TABLE employees");
  // DROP TABLE may leave the folder empty or holding other files, but none of the table's three.
  EXPECT_TRUE(std::filesystem::is_empty(f.dir.Path) ||
              (FindFile(f.dir.Path, ".DBF").empty() && FindFile(f.dir.Path, ".CDX").empty() &&
               FindFile(f.dir.Path, ".FPT").empty()));
}

// Pack and alter in every dialect: memo values move to a fresh memo file and
// the records keep them.
class DialectActions : public ::testing::TestWithParam<const char*> {};

TEST_P(DialectActions, PackThenAlterKeepTheMemoValues) {
  Folder f(GetParam());
  f.Exec("CREATE TABLE t (id numeric(3,0), note memo)");
  // Record i gets 100 × i copies of the letter 'a' + i: 100 b's, 200 c's and 300 d's, the last
  // then replaced by 'short'.
  for (int i = 1; i <= 3; ++i)
    f.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", '" + std::string(std::size_t(100 * i), char('a' + i)) +
           "')");
  f.Exec("UPDATE t SET note = 'short' WHERE id = 3");
  // dfCodebase never gets the delete, so its pack keeps all three records; its memo file must
  // still shrink, with only the replaced 300-character value to drop.
  const bool deletable = std::string(GetParam()) != "dfCodebase";
  if (deletable) f.Exec("DELETE FROM t WHERE id = 2");
  // HiPerSix keeps memos in .SMT; the other dialects use .FPT when one exists and .DBT otherwise.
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
  // The new column must be NULL in every kept record.
  EXPECT_EQ(f.Rows("SELECT count(*) FROM t WHERE extra IS NULL"), (Rows{{std::to_string(kept.size())}}));
}

INSTANTIATE_TEST_SUITE_P(AllDialects, DialectActions,
                         ::testing::Values("dfdBaseIII", "dfdBaseIV", "dfdBaseV", "dfdBaseVII", "dfFoxPro2",
                                           "dfVisualFoxPro", "dfHiPerSix", "dfCodebase", "dfClipper"));

}  // namespace
