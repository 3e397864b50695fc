// Writing production indexes: every change through SQL keeps the MDX or CDX
// file in step with the records, as our reader's walk, the keys computed from
// the records and Perl XBase's index reader all see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "DBFWriteUtil.h"
#include "IndexCheckUtil.h"
#include "platform/Exception.h"

using namespace qvtest;

namespace {

// Path of the DBF found in the test folder.
std::string Dbf(Folder& f) { return f.dir.File(FindFile(f.dir.Path, ".DBF")); }

// Levels of a tag's tree, counted down its leftmost path.
int TreeDepth(const std::string& dbfPath, const std::string& tagName) {
  qv::TDBFOptions options;
  auto table = qv::OpenDBFTable(dbfPath, options);
  qv::TDBFIndexFile* index = table->IndexFile();
  const int t = index->FindTag(tagName);
  const std::string bytes = ReadAll(qv::FindFileIgnoreCase(index->FileName()));
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const bool cdx = std::string(index->KindName()) == "CDX";
  // Follows only the first entry of each node down from the tag's root. Returns -1 if no leaf
  // turns up within 19 levels.
  std::int64_t at = index->Tag(t).Root;
  for (int depth = 1; depth < 20; ++depth) {
    if (cdx) {
      // Attribute bit 2 marks a CDX leaf. Otherwise the first entry's child offset sits after its
      // key and 4-byte record, as CdxInterior lays them out.
      if (qv::GetLE16(p + at) & 2) return depth;
      at = qv::GetBE32(p + at + 12 + index->Tag(t).KeyLength + 4);
    } else {
      const std::uint32_t n = qv::GetLE32(p + at);
      const std::size_t recLen = std::size_t(index->Tag(t).KeyRecLength);
      // An MDX node counts as a leaf when the record field just past its last entry is zero.
      // Otherwise the first entry's number, counted in 512-byte pages, leads one level down.
      if (qv::GetLE32(p + at + 8 + n * recLen) == 0) return depth;
      at = std::int64_t(qv::GetLE32(p + at + 8)) * 512;
    }
  }
  return -1;
}

std::string Name(std::mt19937& rng, int letters) {
  std::string s;
  // Builds one to 12 letters drawn from the first `letters` of the alphabet, so few letters make
  // repeated names likely.
  const int n = 1 + int(rng() % 12);
  for (int i = 0; i < n; ++i) s += char('a' + rng() % letters);
  return s;
}

class IndexMaintenance : public ::testing::TestWithParam<const char*> {};

TEST_P(IndexMaintenance, EveryKindOfChangeKeepsTheTagsInStep) {
  Folder f(GetParam());
  f.Exec("CREATE TABLE t (id numeric(6,0) PRIMARY, name char(20), born date, amount numeric(10,2))");
  const std::string dbf = Dbf(f);
  // Either a CDX or an MDX must exist, depending on the format.
  const bool cdx = !FindFile(f.dir.Path, ".CDX").empty();
  ASSERT_TRUE(cdx || !FindFile(f.dir.Path, ".MDX").empty()) << "the primary key makes the production index";
  // The low bit of DBF header byte 28 is expected set once a production index exists. The SOUNDEX
  // test below expects it clear when no index was made.
  EXPECT_EQ(std::uint8_t(f.Bytes(FindFile(f.dir.Path, ".DBF"))[28]) & 1, 1);
  f.Exec("CREATE INDEX byname ON t (UPPER(name))");
  f.Exec("CREATE INDEX bydate ON t (DTOS(born)+LEFT(name,4))");
  f.Exec("CREATE INDEX amount ON t (amount)");
  // Four tags: the primary key and the three created here.
  EXPECT_EQ(ExpectIndexInStep(dbf, "created"), 4);

  std::mt19937 rng(7);
  // 25 batches of 100 rows give ids 1 to 2500, after which BYNAME is expected to be at least three
  // levels deep.
  for (int batch = 0; batch < 25; ++batch) {
    std::string sql = "INSERT INTO t VALUES ";
    for (int i = 0; i < 100; ++i) {
      const int id = batch * 100 + i + 1;
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", 1950 + int(rng() % 60), 1 + int(rng() % 12), 1 + int(rng() % 28));
      sql += std::string(i ? "," : "") + "(" + std::to_string(id) + ", '" + Name(rng, 26) + "', '" + date + "', " +
             std::to_string(int(rng() % 200000) - 100000) + ".25)";
    }
    f.Exec(sql);
  }
  ExpectIndexInStep(dbf, "after inserts");
  EXPECT_GE(TreeDepth(dbf, "BYNAME"), 3);

  // Multiples of 7 change both the name key and the sign of the amount key, moving their entries
  // within both trees.
  f.Exec("UPDATE t SET name = 'zz' || name, amount = amount * -1 WHERE id % 7 = 0");
  ExpectIndexInStep(dbf, "after updates of keys");
  f.Exec("DELETE FROM t WHERE id % 5 = 0");
  ExpectIndexInStep(dbf, "after deletes");
  // DELETE removed the ids divisible by 5, 500 of 2500, so PACK leaves 2000.
  f.Exec("PACK t");
  EXPECT_EQ(f.Rows("SELECT count(*) FROM t"), (Rows{{"2000"}}));
  ExpectIndexInStep(dbf, "after pack");
  f.Exec("REINDEX t");
  ExpectIndexInStep(dbf, "after reindex");
  f.Exec("DROP INDEX bydate ON t");
  EXPECT_EQ(ExpectIndexInStep(dbf, "after drop index"), 3);
  // Rows come back the same through an indexed lookup and a full scan.
  const Rows all = f.Rows("SELECT id, name, amount FROM t");
  Rows named, big;
  for (const auto& r : all) {
    // Expected rows come from a full scan filtered in C++: rows with the same name as row 101, and
    // rows with an amount above 50000.
    if (r[1] == all[100][1]) named.push_back(r);
    if (std::stod(r[2]) > 50000) big.push_back(r);
  }
  EXPECT_EQ(f.Rows("SELECT id, name, amount FROM t WHERE name = '" + all[100][1] + "'"), named);
  EXPECT_EQ(f.Rows("SELECT id, name, amount FROM t WHERE amount > 50000"), big);
  // After ZAP the index must stay in step with the empty table and then with a fresh insert.
  f.Exec("ZAP t");
  ExpectIndexInStep(dbf, "after zap");
  f.Exec("INSERT INTO t VALUES (1, 'again', '2001-02-03', 1)");
  ExpectIndexInStep(dbf, "after zap and insert");
}

// A seeded sequence of inserts, key updates and deletes; after every step
// the tags hold exactly the keys of an in-memory model, in order.
TEST_P(IndexMaintenance, RandomisedChangesMatchAModel) {
  Folder f(GetParam());
  f.Exec("CREATE TABLE t (id numeric(6,0), name char(8), num numeric(8,1))");
  f.Exec("CREATE INDEX byname ON t (name)");
  f.Exec("CREATE INDEX bynum ON t (num)");
  const std::string dbf = Dbf(f);
  // Row i of the model is the record with id i + 1, since each insert uses the model size after
  // the push.
  struct Row {
    std::string Name;
    double Num;
    bool Deleted = false;  // SQL no longer sees the record; its keys stay
  };
  std::vector<Row> model;
  std::mt19937 rng(29);
  std::string last;
  const auto run = [&](const std::string& sql) {
    last = sql;
    f.Exec(sql);
  };
  for (int step = 0; step < 1500; ++step) {
    // op 0–5 inserts, 6–8 updates and 9 deletes a live row. With no live rows, every step inserts.
    const unsigned op = rng() % 10;
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < model.size(); ++i)
      if (!model[i].Deleted) live.push_back(i);
    if (op < 6 || live.empty()) {
      // Names are cut to the 8-character column, and numbers run from -100.0 to 99.9 in tenths.
      Row r{Name(rng, 3).substr(0, 8), double(int(rng() % 2000) - 1000) / 10};
      model.push_back(r);
      run("INSERT INTO t VALUES (" + std::to_string(model.size()) + ", '" + r.Name + "', " + std::to_string(r.Num) +
             ")");
    } else {
      const std::size_t at = live[rng() % live.size()];
      if (op < 9) {
        model[at] = {Name(rng, 3).substr(0, 8), double(int(rng() % 2000) - 1000) / 10};
        run("UPDATE t SET name = '" + model[at].Name + "', num = " + std::to_string(model[at].Num) +
               " WHERE id = " + std::to_string(at + 1));
      } else {
        // Deleted rows stay in the model, because the record is only marked and its keys remain in
        // the tags.
        model[at].Deleted = true;
        run("DELETE FROM t WHERE id = " + std::to_string(at + 1));
      }
    }
    qv::TDBFOptions options;
    auto table = qv::OpenDBFTable(dbf, options);
    qv::TDBFIndexFile& index = *table->IndexFile();
    std::vector<std::pair<std::string, std::int64_t>> byName, gotName;
    std::vector<std::pair<double, std::int64_t>> byNum, gotNum;
    // Expected tag contents pair each key with its zero-based record. Sorting the pairs orders
    // equal keys by record, and the walk must match that order.
    for (std::size_t i = 0; i < model.size(); ++i) {
      byName.emplace_back(model[i].Name, std::int64_t(i));
      byNum.emplace_back(model[i].Num, std::int64_t(i));
    }
    std::sort(byName.begin(), byName.end());
    std::sort(byNum.begin(), byNum.end());
    // The table is reopened each step, and both tags are walked with their keys decoded back to
    // text and numbers.
    const int nameTag = index.FindTag("BYNAME"), numTag = index.FindTag("BYNUM");
    for (const auto& [key, rec] : OurWalk(index, nameTag)) {
      const qv::TIndexKeyValue v = index.DecodeKey(nameTag, reinterpret_cast<const std::uint8_t*>(key.data()), int(key.size()));
      gotName.emplace_back(v.Text, rec);
    }
    for (const auto& [key, rec] : OurWalk(index, numTag)) {
      const qv::TIndexKeyValue v = index.DecodeKey(numTag, reinterpret_cast<const std::uint8_t*>(key.data()), int(key.size()));
      gotNum.emplace_back(v.Number, rec);
    }
    ASSERT_EQ(gotName, byName) << "step " << step << ": " << last;
    ASSERT_EQ(gotNum, byNum) << "step " << step << ": " << last;
    // The fuller check runs at steps 499, 999 and 1499.
    if (step % 500 == 499) ExpectIndexInStep(dbf, "step " + std::to_string(step));
  }
  // Lookups through the written tags return what a full scan returns.
  const Rows all = f.Rows("SELECT id, name, num FROM t");
  // Checks two fixed names plus the name of the eighth remaining row, each against a filtered
  // scan.
  for (const std::string& name : {std::string("a"), std::string("bca"), all[7][1]}) {
    Rows expected;
    for (const auto& r : all)
      if (r[1] == name) expected.push_back(r);
    EXPECT_EQ(f.Rows("SELECT id, name, num FROM t WHERE name = '" + name + "'"), expected) << name;
  }
  Rows low;
  for (const auto& r : all)
    if (std::stod(r[2]) <= -50) low.push_back(r);
  EXPECT_EQ(f.Rows("SELECT id, name, num FROM t WHERE num <= -50"), low);
}

// Long keys leave few entries per node: random inserts split leaves,
// interior nodes and the root in one go, level after level.
TEST_P(IndexMaintenance, CascadingSplitsOfDeepTrees) {
  Folder f(GetParam());
  // Keys of 100 bytes leave few entries per node, so 3000 rows of up to 24 letters are expected to
  // reach at least four levels.
  f.Exec("CREATE TABLE t (id numeric(6,0), name char(100))");
  f.Exec("CREATE INDEX byname ON t (name)");
  std::mt19937 rng(5);
  for (int batch = 0; batch < 15; ++batch) {
    std::string sql = "INSERT INTO t VALUES ";
    for (int i = 0; i < 200; ++i) sql += std::string(i ? "," : "") + "(" + std::to_string(batch * 200 + i) + ", '" + Name(rng, 26) + Name(rng, 26) + "')";
    f.Exec(sql);
  }
  ExpectIndexInStep(Dbf(f), "after inserts");
  EXPECT_GE(TreeDepth(Dbf(f), "BYNAME"), 4);
  // Prefixing 'x' to every third name moves those keys into one region of the tree and removes
  // them from their old places.
  f.Exec("UPDATE t SET name = 'x' || name WHERE id % 3 = 0");
  ExpectIndexInStep(Dbf(f), "after updates");
}

// Each IndexMaintenance test runs once per named format.
INSTANTIATE_TEST_SUITE_P(Formats, IndexMaintenance,
                         ::testing::Values("dfVisualFoxPro", "dfFoxPro2", "dfdBaseIV", "dfdBaseVII"));

TEST(IndexWrite, CandidateKeysRefuseDuplicatesAndLeaveTheFilesAlone) {
  Folder f("dfVisualFoxPro");
  f.Exec("CREATE TABLE t (code char(6) PRIMARY, name char(10))");
  f.Exec("INSERT INTO t VALUES ('A1', 'one')");
  f.Exec("INSERT INTO t VALUES ('B2', 'two')");
  // Snapshot of both files, compared after each refused statement to show nothing was written.
  const std::string before = f.Bytes("t.DBF") + f.Bytes("t.CDX");
  for (const char* sql : {"INSERT INTO t VALUES ('A1', 'again')", "UPDATE t SET code = 'A1' WHERE name = 'two'"}) {
    try {
      f.Exec(sql);
      ADD_FAILURE() << sql;
    } catch (const qv::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("Uniqueness of index"), std::string::npos) << e.what();
    }
    EXPECT_EQ(f.Bytes("t.DBF") + f.Bytes("t.CDX"), before) << sql;
  }
  // A change to a code not yet present still succeeds afterwards.
  f.Exec("UPDATE t SET code = 'C3' WHERE name = 'two'");
  ExpectIndexInStep(f.dir.File("t.DBF"), "after a key change");
}

TEST(IndexWrite, TagsOutsideTheSupportedSetKeepRefusingChanges) {
  Folder f("dfFoxPro2");
  f.Exec("CREATE TABLE t (name char(10), n numeric(4,0))");
  f.Exec("INSERT INTO t VALUES ('x', 1)");
  try {
    f.Exec("CREATE INDEX odd ON t (SOUNDEX(name))");
    ADD_FAILURE() << "an expression outside the set was accepted";
  } catch (const qv::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("SOUNDEX(name)"), std::string::npos) << e.what();
  }
  // The refused expression leaves no CDX and the DBF's production-index bit clear.
  EXPECT_TRUE(FindFile(f.dir.Path, ".CDX").empty());
  EXPECT_EQ(f.Bytes("t.DBF")[28] & 1, 0);
}

TEST(IndexWrite, ADamagedIndexIsNeverWrittenInto) {
  Folder f("dfVisualFoxPro");
  f.Exec("CREATE TABLE t (name char(10) NOT NULL, n integer NOT NULL)");
  f.Exec("CREATE INDEX byname ON t (name)");
  f.Exec("INSERT INTO t VALUES ('x', 1)");
  // Point the tag's root outside the file.
  std::string cdx = f.Bytes("t.CDX");
  qv::TDBFOptions options;
  std::int64_t header = 0;
  {
    auto table = qv::OpenDBFTable(f.dir.File("t.DBF"), options);
    header = table->IndexFile()->Tag(0).Root;
  }
  const std::string table = f.Bytes("t.DBF");
  // The provider is disconnected while the CDX is overwritten, then reconnected with the same
  // folder and format.
  f.provider.Disconnect();
  std::string bad = cdx;
  // The root node's first interior entry: make it a non-leaf pointing far away.
  bad[std::size_t(header)] = 0;
  bad[std::size_t(header) + 2] = 1;
  qvtest::WriteAll(f.dir.File("t.CDX"), bad);
  qv::TDAConnectParams params;
  params.Database = f.dir.Path;
  params.Options["DBFFormat"] = "dfVisualFoxPro";
  f.provider.Connect(params);
  try {
    f.Exec("INSERT INTO t VALUES ('y', 2)");
    ADD_FAILURE() << "written into a damaged index";
  } catch (const std::exception& e) {
    // The refusal names the index file, and afterwards neither file may have changed.
    EXPECT_NE(std::string(e.what()).find("t.CDX"), std::string::npos) << e.what();
  }
  EXPECT_EQ(f.Bytes("t.DBF"), table);
  EXPECT_EQ(f.Bytes("t.CDX"), bad);
  f.Exec("REINDEX t");  // mends it
  ExpectIndexInStep(f.dir.File("t.DBF"), "after reindex");
}

// A full disk in the middle of a rebuild, or of a key change, leaves table
// and index reading as they did.
TEST(IndexWrite, FailedWritesLeaveTableAndIndexAsTheyWere) {
  Folder f("dfFoxPro2");
  f.Exec("CREATE TABLE t (name char(10), n numeric(6,0))");
  f.Exec("CREATE INDEX byname ON t (name)");
  std::string sql = "INSERT INTO t VALUES ('n0', 0)";
  // Names n(i * 37 % 1000) are distinct for i below 300, since 37 and 1000 share no factor. Their
  // keys also arrive out of insertion order.
  for (int i = 1; i < 300; ++i) sql += ", ('n" + std::to_string(i * 37 % 1000) + "', " + std::to_string(i) + ")";
  f.Exec(sql);
  // Rows with n below 10 are marked deleted, leaving deleted records for PACK and REINDEX to meet.
  f.Exec("DELETE FROM t WHERE n < 10");
  const auto files = [&] { return f.Bytes("t.DBF") + f.Bytes("t.CDX"); };
  const std::string before = files();
  const Rows rows = f.Rows("SELECT name, n FROM t");
  for (const char* change : {"REINDEX t", "CREATE INDEX byn ON t (n)", "PACK t", "ZAP t", "INSERT INTO t VALUES ('zz', 1)"}) {
    // A write budget of 20 makes each change fail partway. It is set back to -1 before the checks.
    qv::TWritableFile::SetWriteBudgetForTests(20);
    EXPECT_THROW(f.Exec(change), qv::Exception) << change;
    qv::TWritableFile::SetWriteBudgetForTests(-1);
    // A record that did not fit stays beyond the record count, unseen.
    if (std::string(change).rfind("INSERT", 0) != 0) {
      EXPECT_TRUE(files() == before) << change;
    }
    EXPECT_EQ(f.Rows("SELECT name, n FROM t"), rows) << change;
    // No temporary file may be left behind by the failed change.
    EXPECT_TRUE(FindFile(f.dir.Path, ".TMP").empty()) << change;
    ExpectIndexInStep(f.dir.File("t.DBF"), change);
  }
}

// Tables with indexes from the corpus (copied): rebuilt, changed and
// restructured, they stay in step, or a change is refused naming the tag and
// leaves the files as they were.
TEST(IndexWrite, CorpusTablesStayInStep) {
  const std::string root = std::string(QUORVANE_SHARED_DIR) + "/corpus";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "corpus missing";
  int checked = 0;
  // Each CDX or MDX that has a DBF of the same stem becomes one case, copied so that changes land
  // only in the test folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string ext = entry.path().extension().string();
    for (auto& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext != ".CDX" && ext != ".MDX") continue;
    const std::filesystem::path stem = entry.path().parent_path() / entry.path().stem();
    std::string dbfSource;
    for (const char* e : {".dbf", ".DBF", ".Dbf"})
      if (std::filesystem::exists(stem.string() + e)) dbfSource = stem.string() + e;
    if (dbfSource.empty()) continue;
    Folder f("dfAuto");
    // Every file sharing the stem is copied as t plus its upper-cased extension and made
    // owner-writable.
    for (const auto& other : std::filesystem::directory_iterator(entry.path().parent_path())) {
      if (other.path().stem() != entry.path().stem()) continue;
      std::string oext = other.path().extension().string();
      for (auto& c : oext) c = char(std::toupper(static_cast<unsigned char>(c)));
      const std::string to = f.dir.File("t" + oext);
      std::filesystem::copy_file(other.path(), to);
      std::filesystem::permissions(to, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
    const std::string dbf = f.dir.File("t.DBF");
    const std::string name = entry.path().string().substr(root.size());
    // Perl's reader walks the small tables; the large ones are checked by ours alone.
    const bool perl = std::filesystem::file_size(dbfSource) < 256 * 1024;
    std::unique_ptr<qv::TDBFDBase> probe;
    try {
      qv::TDBFOptions options;
      probe = qv::OpenDBFTable(dbf, options);
    } catch (const std::exception&) {
      continue;  // tables this reader does not open are the reader tests' business
    }
    if (!probe->IndexFile()) continue;
    // The first character field of at least 4 bytes drives the insert, update and delete steps.
    // Without one, only REINDEX and ZAP run.
    std::string charField;
    for (int i = 0; i < probe->GetFieldCount() && charField.empty(); ++i)
      if (probe->GetFieldType(i) == 'C' && probe->GetFieldLength(i) >= 4) charField = probe->GetFieldName(i);
    probe.reset();
    const auto snapshot = [&] {
      std::string s;
      for (const auto& e : std::filesystem::directory_iterator(f.dir.Path)) s += ReadAll(e.path().string());
      return s;
    };
    std::vector<std::string> steps = {"REINDEX t"};
    if (!charField.empty()) {
      // The inserted 'QVNEW' becomes 'QVQVNEW' after the update, so the LIKE 'QVQ%' delete removes
      // it.
      steps.push_back("INSERT INTO t (" + charField + ") VALUES ('QVNEW')");
      steps.push_back("UPDATE t SET " + charField + " = 'QV' || " + charField);
      steps.push_back("DELETE FROM t WHERE " + charField + " LIKE 'QVQ%'");
      steps.push_back("PACK t");
      steps.push_back("CREATE INDEX qvtag ON t (UPPER(" + charField + "))");
      steps.push_back("DROP INDEX qvtag ON t");
    }
    steps.push_back("ZAP t");
    // An index the table's own records cannot rebuild (a candidate key held
    // twice) stays as it is: later changes are refused or change nothing.
    bool rebuilt = true;
    for (const std::string& sql : steps) {
      const std::string before = snapshot();
      try {
        f.Exec(sql);
      } catch (const std::exception& e) {
        const std::string m = e.what();
        // A refusal is accepted only with one of these messages and with byte-identical files.
        EXPECT_TRUE(m.find("index tag") != std::string::npos || m.find("Uniqueness") != std::string::npos ||
                    m.find("Invalid data") != std::string::npos || m.find("longer than") != std::string::npos ||
                    m.find("Index qvtag not found") != std::string::npos)
            << name << ": " << sql << ": " << m;
        EXPECT_TRUE(snapshot() == before) << name << ": " << sql;
        // A REINDEX refused for uniqueness means the stored index cannot be rebuilt from the
        // records. Later successful statements must then leave the files unchanged, except ZAP,
        // which gets the full check.
        if (sql == "REINDEX t" && m.find("Uniqueness") != std::string::npos) rebuilt = false;
        continue;
      }
      if (rebuilt || sql == "ZAP t")
        ExpectIndexInStep(dbf, name + ": " + sql, perl);
      else
        EXPECT_TRUE(snapshot() == before) << name << ": " << sql;
    }
    ++checked;
  }
  // At least 15 corpus tables must get through the whole run.
  EXPECT_GE(checked, 15);
}

}  // namespace
