// Failed writes leave DBF tables readable: read-only files, short writes,
// truncated tables, unreadable indexes, and rolled-back transactions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "../support/Corpus.h"
#include "DBFWriteUtil.h"
#include "dbf/DBFData.h"
#include "dbf/IndexFile.h"
#include "platform/Exception.h"

using namespace qvtest;

namespace {

TEST(DBFWriteFailures, ReadOnlyTableIsNotChanged) {
  // chmod 0444 does not stop root from writing, so under root the refusal could not be observed.
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(4))");
  f.Exec("INSERT INTO t VALUES ('x')");
  const std::string before = f.Bytes("t.DBF");
  ::chmod(f.dir.File("t.DBF").c_str(), 0444);
  // Once the file is read-only, both INSERT and UPDATE must throw and leave every byte as it was.
  EXPECT_THROW(f.Exec("INSERT INTO t VALUES ('y')"), qv::Exception);
  EXPECT_THROW(f.Exec("UPDATE t SET a = 'z'"), qv::Exception);
  EXPECT_EQ(f.Bytes("t.DBF"), before);
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"x"}}));
}

TEST(DBFWriteFailures, ShortWriteKeepsTheOldRecordCount) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(40))");
  f.Exec("INSERT INTO t VALUES ('one')");
  // SetWriteBudgetForTests caps the bytes that later writes may pass. The cap is lifted with -1
  // before the table is read and written again.
  qv::TWritableFile::SetWriteBudgetForTests(10);  // the disk fills up inside the record
  try {
    f.Exec("INSERT INTO t VALUES ('two')");
    ADD_FAILURE();
  } catch (const qv::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Written 10 bytes instead of 42"), std::string::npos) << e.what();
  }
  qv::TWritableFile::SetWriteBudgetForTests(-1);
  // The record count, LE32 at header offset 4, is still 1, and a later insert lands right after
  // "one" with no half-written record between them.
  EXPECT_EQ(LE32At(f.Bytes("t.DBF"), 4), 1u);
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"one"}}));
  f.Exec("INSERT INTO t VALUES ('three')");
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"one"}, {"three"}}));
}

TEST(DBFWriteFailures, RollbackMarksInsertedRecordsDeleted) {
  Folder f("dfdBaseIII");
  f.Exec("CREATE TABLE t (a char(4))");
  f.Exec("INSERT INTO t VALUES ('keep')");
  // Works on TDBFData directly, so the transaction runs without SQL statements. The insert, the
  // edit and the delete of record 1 are all rolled back.
  qv::TDBFData data(f.dir.File("t.DBF"), qv::TDBFOptions(), qv::dfdBaseIII);
  data.Prepare();
  data.StartTransactionNoSQLite();
  data.InsertRecord({qv::TDAValue::Text("new")});
  data.EditRecord(1, {qv::TDAValue::Text("edit")});
  data.DeleteRecord(1);
  data.RollbackNoSQLite();
  data.Close();
  const std::string b = f.Bytes("t.DBF");
  // The inserted record stays in the file, so the count is 2, but it is marked deleted with "*",
  // and record 1 is back to " keep". LE16 at offset 8 is where the records start, and each record
  // is 5 bytes.
  EXPECT_EQ(LE32At(b, 4), 2u);
  const std::size_t rec = LE16At(b, 8);
  EXPECT_EQ(b.substr(rec, 5), " keep");
  EXPECT_EQ(b.substr(rec + 5, 5), "*new ");
}

TEST(DBFWriteFailures, ShortWriteWhileCreatingLeavesNoFiles) {
  Folder f("dfdBaseIII");
  // A budget of 100 bytes fails the first 512-byte write, and no file of the half-made table, DBF
  // or memo, is left in the folder.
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
  // Drops the last 5-byte record and the one-byte end mark.
  bytes.resize(bytes.size() - 1 - 5);
  qvtest::WriteAll(f.dir.File("t.DBF"), bytes);
  f.Exec("INSERT INTO t VALUES ('d')");
  const std::string after = f.Bytes("t.DBF");
  // The new record takes the place of the missing third one instead of going after a gap, so the
  // count stays 3 and the rows read a, b, d.
  EXPECT_EQ(LE32At(after, 4), 3u);
  EXPECT_EQ(f.Rows("SELECT a FROM t"), (Rows{{"a"}, {"b"}, {"d"}}));
}

// Under IgnoreIndexErrors a table opens without an index it cannot read; its
// keys are unknown, so changes are refused (deleting still marks records).
TEST(DBFWriteFailures, UnreadableIndexRefusesChanges) {
  const std::string src =
      qvtest::CorpusPath() + "/Valentin-Kaiser_go-dbase/examples/test_data/database/";
  if (!std::filesystem::exists(src + "employees.dbf")) GTEST_SKIP() << "corpus missing";
  TempFolder dir;
  // The copies get owner write permission, since corpus files may be read-only.
  for (const char* name : {"employees.dbf", "employees.FPT"}) {
    std::filesystem::copy_file(src + name, dir.File(name));
    std::filesystem::permissions(dir.File(name), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  // 100 bytes of 0x7F make a CDX the reader cannot use, so only IgnoreIndexErrors lets the table
  // open without it.
  qvtest::WriteAll(dir.File("employees.CDX"), std::string(100, '\x7F'));
  qv::TDBFConnProvider provider;
  qv::TDAConnectParams params;
  params.Database = dir.Path;
  params.Options["IgnoreIndexErrors"] = "True";
  provider.Connect(params);
  const std::string before = qvtest::ReadAll(dir.File("employees.dbf"));
  std::int64_t rows = 0;
  try {
    EXPECT_THROW(provider.Execute("INSERT INTO employees (employeeid) VALUES (9)", rows), qv::Exception);
    EXPECT_THROW(provider.Execute("UPDATE employees SET city = 'x'", rows), qv::Exception);
    // Neither refused statement may touch the table file, yet reading still works and counts all 3
    // records.
    EXPECT_EQ(qvtest::ReadAll(dir.File("employees.dbf")), before);
    auto rs = provider.Execute("SELECT count(*) FROM employees", rows);
    ASSERT_TRUE(rs && rs->Next());
    EXPECT_EQ(rs->Value(0).i, 3);
  } catch (...) {
    // The ignore setting is switched off on every exit, the error path included, so that it does
    // not reach later tests.
    qv::SetIgnoreIndexErrors(false);
    throw;
  }
  qv::SetIgnoreIndexErrors(false);
}

}  // namespace
