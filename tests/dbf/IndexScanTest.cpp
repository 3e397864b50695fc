// Tables with a production index: key fields, index metadata, and SQL scans
// that read only the records the index lists yet return what a full scan does.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <functional>

#include "../support/Corpus.h"
#include "IndexTestUtil.h"
#include "dbf/DBFConnProvider.h"
#include "dbf/DBFData.h"
#include "dbf/DBFVirtualConnection.h"
#include "dbf/IndexFile.h"
#include "platform/DateTime.h"

using namespace qvtest;
using namespace qv;

namespace {

// Blank-pads or cuts s to n chars, the fixed width of a character key in the built CDX (8 for
// CITY, 10 for UPNAME).
std::string Pad(std::string s, int n) {
  s.resize(std::size_t(n), ' ');
  return s;
}

// TDateTime counts days from 1899-12-30, so adding 2415019 gives the Julian day number the CDX
// date key stores. If TryEncodeDate rejects the date, date stays 0.
std::string JulianKey(int y, int m, int d) {
  TDateTime date = 0;
  TryEncodeDate(y, m, d, date);
  return FoxDoubleKey(date + 2415019.0);
}

// A Visual FoxPro table T (6 records, record 3 deleted) with a CDX of four
// tags, and the same table without index as PLAIN.
struct IndexedFolder : ::testing::Test {
  void SetUp() override {
    // The switch is process-wide, so it is reset before each test; a value left on by an earlier
    // test would otherwise hide index errors.
    SetIgnoreIndexErrors(false);
    DbfBuilder b;
    b.Version = 0x30;
    b.TableFlags = 0x01;
    b.ExtraHeaderBytes = 263;
    b.Fields = {{"ID", 'N', 5}, {"NAME", 'C', 10}, {"CITY", 'C', 8}, {"BORN", 'D', 8}};
    // The fourth record (ID 4, Dee, Paris) carries the deletion mark '*'. Fay's BORN is empty.
    b.Records = {b.Record({"    1", "Ann", "Paris", "19800229"}), b.Record({"    2", "Bob", "Lyon", "20200101"}),
                 b.Record({"    3", "Cid", "Paris", "20211231"}), b.Record({"    4", "Dee", "Paris", "20000101"}, '*'),
                 b.Record({"    5", "Eve", "Nice", "20200101"}),  b.Record({"    6", "Fay", "Lyon", ""})};
    WriteAll(dir.File("T.DBF"), b.Build());
    // PLAIN is written with TableFlags 0; the metadata test below finds no indexes for it.
    b.TableFlags = 0;
    WriteAll(dir.File("PLAIN.DBF"), b.Build());
    // Each tag lists its entries in key order as (key, 1-based record number); record n holds ID
    // n. Ties are ordered by record number (CITY's Lyon 2 then 6). The deleted record 4 is still
    // listed. Fay's empty date is stored as key 0 and sorts first in BORN.
    Cdx = BuildCdx({
        {"ID", "ID", "", 8, false,
         {{FoxDoubleKey(1), 1}, {FoxDoubleKey(2), 2}, {FoxDoubleKey(3), 3}, {FoxDoubleKey(4), 4},
          {FoxDoubleKey(5), 5}, {FoxDoubleKey(6), 6}},
         true},
        {"CITY", "CITY", "", 8, true,
         {{Pad("Lyon", 8), 2}, {Pad("Lyon", 8), 6}, {Pad("Nice", 8), 5}, {Pad("Paris", 8), 1}, {Pad("Paris", 8), 3},
          {Pad("Paris", 8), 4}}},
        {"UPNAME", "UPPER(NAME)", "", 10, true,
         {{Pad("ANN", 10), 1}, {Pad("BOB", 10), 2}, {Pad("CID", 10), 3}, {Pad("DEE", 10), 4}, {Pad("EVE", 10), 5},
          {Pad("FAY", 10), 6}}},
        {"BORN", "BORN", "", 8, false,
         {{FoxDoubleKey(0), 6}, {JulianKey(1980, 2, 29), 1}, {JulianKey(2000, 1, 1), 4}, {JulianKey(2020, 1, 1), 2},
          {JulianKey(2020, 1, 1), 5}, {JulianKey(2021, 12, 31), 3}},
         false, true},
    });
    WriteAll(dir.File("T.CDX"), Cdx);
  }
  // Resets the process-wide switch so it does not leak into later tests.
  void TearDown() override { SetIgnoreIndexErrors(false); }

  // "ikNative" reads the index file and "ikLocal" answers from an in-memory index. Each call
  // replaces the provider.
  void Connect(const std::string& indexOnReading = "ikNative") {
    provider = std::make_unique<TDBFConnProvider>();
    TDAConnectParams params;
    params.Database = dir.Path;
    params.Options = {{"Direct", "True"}, {"IgnoreDataErrors", "True"}, {"IgnoreMetadataErrors", "True"},
                      {"IndexOnReading", indexOnReading}};
    provider->Connect(params);
  }
  // Joins a row's values with "|". Floats go through std::to_string, so they show six decimals.
  static std::vector<std::string> Rows(TDARecordSet& rs) {
    std::vector<std::string> out;
    while (rs.Next()) {
      std::string row;
      for (std::size_t i = 0; i < rs.Fields().size(); ++i) {
        const TDAValue v = rs.Value(int(i));
        row += (i ? "|" : "") + (v.IsNull() ? std::string("<null>")
                                 : v.kind == TDAValue::Kind::Integer ? std::to_string(v.i)
                                 : v.kind == TDAValue::Kind::Float ? std::to_string(v.f) : v.s);
      }
      out.push_back(row);
    }
    return out;
  }
  std::vector<std::string> Query(const std::string& sql) {
    std::int64_t affected = 0;
    auto rs = provider->Execute(sql, affected);
    return rs ? Rows(*rs) : std::vector<std::string>{};
  }
  // May return nullptr before the table has been queried on this connection, which is why the scan
  // test checks it.
  TDBFData* Data(const std::string& table) {
    return provider->SQLEngine()->FindData(provider->Catalogue()->SchemaName(), table);
  }

  TempFolder dir;
  std::string Cdx;
  std::unique_ptr<TDBFConnProvider> provider;
};

}  // namespace

// A field counts as a key only when some tag's expression is that field alone. NAME is indexed
// only through UPPER(NAME).
TEST_F(IndexedFolder, TagsMarkKeyFieldsAndFillIndexMetadata) {
  TDBFOptions options;
  auto table = OpenDBFTable(dir.File("T.DBF"), options);
  ASSERT_NE(table->IndexFile(), nullptr);
  EXPECT_EQ(table->IndexFile()->GetIndexCount(), 4);
  EXPECT_TRUE(table->GetFieldIsKey(0));   // ID
  EXPECT_FALSE(table->GetFieldIsKey(1));  // NAME: only UPPER(NAME)
  EXPECT_TRUE(table->GetFieldIsKey(2));   // CITY
  EXPECT_TRUE(table->GetFieldIsKey(3));   // BORN

  Connect();
  std::int64_t affected = 0;
  auto rs = provider->GetMetaData("Indexes", {{"TABLE_NAME", "T"}});
  // The virtual table declares the key fields.
  ASSERT_NE(Data("T"), nullptr);
  // PRIMARY KEY lists the three key fields in field order.
  EXPECT_EQ(Data("T")->DeclarationSQL(),
            "CREATE TABLE VT(ID BIGINT NOT NULL, NAME VARCHAR(10) NOT NULL, CITY VARCHAR(8) NOT NULL, "
            "BORN DATE NOT NULL, PRIMARY KEY(ID, CITY, BORN))");
  std::vector<std::string> indexes;
  while (rs->Next()) indexes.push_back(rs->Value(3).s + ":" + std::to_string(rs->Value(4).i));
  // In the order of the tag directory, which sorts by name.
  EXPECT_EQ(indexes, (std::vector<std::string>{"BORN:0", "CITY:0", "ID:1", "UPNAME:0"}));
  // The lower-case "born" finds tag BORN, so index names match regardless of case.
  rs = provider->GetMetaData("IndexColumns", {{"TABLE_NAME", "T"}, {"INDEX_NAME", "born"}});
  ASSERT_TRUE(rs->Next());
  EXPECT_EQ(rs->Value(4).s, "BORN");
  EXPECT_EQ(rs->Value(6).s, "D");
  EXPECT_FALSE(rs->Next());
  // PLAIN has no index, so the result set is empty.
  rs = provider->GetMetaData("Indexes", {{"TABLE_NAME", "PLAIN"}});
  EXPECT_FALSE(rs->Next());
  (void)affected;
}

TEST_F(IndexedFolder, IndexedScansEqualFullScansAndReadOnlyListedRecords) {
  Connect();
  // Worked counts: CITY > 'M' lists Nice (5) plus Paris (1, 3, 4), so 4. BORN = '2020-01-01' lists
  // records 2 and 5 plus record 6 with its empty key, so 3. NAME has only the UPPER(NAME) tag, so
  // its query reads all 6 records, the deleted one included.
  struct Case {
    std::string Where;
    // Records the index lists (deleted ones included). An empty date key stands
    // for NULL or 1899-12-30 by dialect, so it is always read and checked.
    int Reads;
  } cases[] = {
      {"CITY = 'Paris'", 3},   {"CITY = 'Rome'", 0},      {"CITY > 'M'", 4},         {"CITY <= 'Lyon'", 2},
      {"ID = 3", 1},           {"ID > 4", 2},             {"ID < 2", 1},             {"ID >= 6", 1},
      {"ID <= 0", 0},          {"ID = '3'", 1},           {"BORN = '2020-01-01'", 3}, {"BORN < '2000-01-02'", 3},
      {"BORN >= '2020-01-01'", 4}, {"CITY = 'Lyon' AND ID > 1", 2}, {"NAME = 'Bob'", 6},
  };
  for (const auto& c : cases) {
    const auto plain = Query("SELECT ID, NAME FROM PLAIN WHERE " + c.Where);
    TDBFData* data = Data("T");
    // Data may still be null on the first pass, before T has been queried, so counting starts from
    // 0.
    const std::int64_t before = data ? data->RecordsRead() : 0;
    const auto indexed = Query("SELECT ID, NAME FROM T WHERE " + c.Where);
    EXPECT_EQ(indexed, plain) << c.Where;
    EXPECT_EQ(Data("T")->RecordsRead() - before, c.Reads) << c.Where;
  }
  // The deleted Paris record is read through the index but left out of the result.
  EXPECT_EQ(Query("SELECT NAME FROM T WHERE CITY = 'Paris'"), (std::vector<std::string>{"Ann", "Cid"}));

  // A join probes the indexed table once per outer row: each probe reads one record.
  const std::int64_t before = Data("T")->RecordsRead();
  EXPECT_EQ(Query("SELECT a.ID, b.NAME FROM PLAIN a JOIN T b ON b.ID = a.ID WHERE a.CITY = 'Lyon'"),
            (std::vector<std::string>{"2|Bob", "6|Fay"}));
  // PLAIN has two Lyon rows (IDs 2 and 6), so there are two probes of one read each.
  EXPECT_EQ(Data("T")->RecordsRead() - before, 2);
}

// The in-memory index must give the same IDs as the unindexed table, including when nothing
// matches (ID = 99).
TEST_F(IndexedFolder, LocalIndexesEqualFullScans) {
  Connect("ikLocal");
  for (const std::string where : {"CITY = 'Paris'", "ID > 2", "BORN <= '2020-01-01'", "NAME >= 'C'", "ID = 99"}) {
    EXPECT_EQ(Query("SELECT ID FROM T WHERE " + where), Query("SELECT ID FROM PLAIN WHERE " + where)) << where;
  }
  // A join probes the inner table once per outer row through the in-memory index.
  EXPECT_EQ(Query("SELECT a.ID, b.NAME FROM PLAIN a JOIN T b ON b.ID = a.ID WHERE a.CITY = 'Lyon'"),
            (std::vector<std::string>{"2|Bob", "6|Fay"}));
}

TEST_F(IndexedFolder, MissingOrDamagedIndexFailsUnlessIgnored) {
  ::unlink(dir.File("T.CDX").c_str());
  TDBFOptions options;
  try {
    OpenDBFTable(dir.File("T.DBF"), options);
    ADD_FAILURE() << "opened without its index";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("T.CDX"), std::string::npos) << e.what();
  }
  // With the switch on, the table opens without an index and no field counts as a key.
  SetIgnoreIndexErrors(true);
  auto table = OpenDBFTable(dir.File("T.DBF"), options);
  EXPECT_EQ(table->IndexFile(), nullptr);
  EXPECT_FALSE(table->GetFieldIsKey(0));
  SetIgnoreIndexErrors(false);

  // A tag whose root points at itself: the query fails, it does not hang.
  std::string cyclic = Cdx;
  // The 512-byte node at offset 2560 becomes an interior node whose only child is offset 2560
  // itself, so a descent that follows children would never end.
  cyclic.replace(2560, 512, CdxInterior({{FoxDoubleKey(1), 1, 2560}}, 8));
  WriteAll(dir.File("T.CDX"), cyclic);
  // Connect is outside the try, so connecting must succeed; the damage shows only when the query
  // walks the tag.
  Connect();
  std::int64_t affected = 0;
  try {
    provider->Execute("SELECT NAME FROM T WHERE ID = 1", affected);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("T.CDX"), std::string::npos) << e.what();
  }
  // With the switch on the damaged tag is not used: the scan reads the table.
  // The connection parameter sets the process-wide switch.
  provider = std::make_unique<TDBFConnProvider>();
  TDAConnectParams params;
  params.Database = dir.Path;
  // This option name has spaces. It turns on the process-wide switch, which TearDown turns off
  // again.
  params.Options = {{"Direct", "True"}, {"Ignore Index Errors", "True"}};
  provider->Connect(params);
  EXPECT_TRUE(IgnoreIndexErrors());
  EXPECT_EQ(Query("SELECT NAME FROM T WHERE ID = 1"), (std::vector<std::string>{"Ann"}));
}

// The corpus table has 5 rows. An equality on employeeid must read exactly one record, through the
// CDX tag on employeeid that the dump test lists as PRIMARYKEY. The test is skipped when the
// corpus is absent.
TEST(IndexScanCorpus, EqualityThroughTheIndexOfACorpusTable) {
  const std::string folder =
      qvtest::CorpusPath() + "/albfernandez_javadbf/src/test/resources/fixtures/foxpro-xsource";
  if (!FileExists(folder + "/employees.dbf")) GTEST_SKIP() << "corpus missing";
  TDBFConnProvider provider;
  TDAConnectParams params;
  params.Database = folder;
  params.Options = {{"Direct", "True"}, {"IgnoreDataErrors", "True"}, {"IgnoreMetadataErrors", "True"}};
  provider.Connect(params);
  std::int64_t affected = 0;
  auto all = provider.Execute("SELECT employeeid, lastname FROM employees", affected);
  std::vector<std::pair<std::int64_t, std::string>> rows;
  while (all->Next()) rows.emplace_back(all->Value(0).i, all->Value(1).s);
  ASSERT_EQ(rows.size(), 5u);
  TDBFData* data = provider.SQLEngine()->FindData(provider.Catalogue()->SchemaName(), "EMPLOYEES");
  ASSERT_NE(data, nullptr);
  for (const auto& [id, name] : rows) {
    const std::int64_t before = data->RecordsRead();
    auto rs = provider.Execute("SELECT lastname FROM employees WHERE employeeid = " + std::to_string(id), affected);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->Value(0).s, name);
    EXPECT_FALSE(rs->Next());
    EXPECT_EQ(data->RecordsRead() - before, 1) << id;
  }
}

namespace {

// Built at static initialisation from CorpusPath; folder paths are appended to it.
const std::string kCorpus = qvtest::CorpusPath() + "/";

// Connects with data and metadata errors tolerated. A non-empty format sets DBFFormat, which
// chooses how the table is opened (FoxPro 2 or dBase IV below).
struct CorpusFolder {
  explicit CorpusFolder(const std::string& folder, const std::string& format = "") {
    TDAConnectParams params;
    params.Database = kCorpus + folder;
    params.Options = {{"Direct", "True"}, {"IgnoreDataErrors", "True"}, {"IgnoreMetadataErrors", "True"}};
    if (!format.empty()) params.Options["DBFFormat"] = format;
    Provider.Connect(params);
  }
  std::string One(const std::string& sql) {
    std::int64_t affected = 0;
    auto rs = Provider.Execute(sql, affected);
    if (!rs || !rs->Next()) return "<none>";
    const TDAValue v = rs->Value(0);
    return v.kind == TDAValue::Kind::Integer ? std::to_string(v.i) : v.s;
  }
  TDBFData* Data(const std::string& table) {
    return Provider.SQLEngine()->FindData(Provider.Catalogue()->SchemaName(), table);
  }
  TDBFConnProvider Provider;
};

}  // namespace

// 39 000 records under a CDX with interior nodes: equality and ranges through
// the index count what a scan without pushed-down comparisons counts.
TEST(IndexScanCorpus, LargeCdxAgreesWithFullScans) {
  const std::string folder = "MPSystemsServices_CodeBase-for-DBF/CodeBaseServer2020/development/SpeedDemo/VER1";
  if (!FileExists(kCorpus + folder + "/CB6DEMO.DBF")) GTEST_SKIP() << "corpus missing";
  CorpusFolder db(folder, "dfFoxPro2");
  struct Case {
    const char* Indexed;
    const char* Scanned;  // the same test inside an expression, which the scan cannot push down
  } cases[] = {
      {"LOCATION = 'Moscow'", "trim(LOCATION) || '' = 'Moscow'"},
      {"WEIGHT > 200", "WEIGHT + 0 > 200"},
      {"COLOUR <= 'Green'", "COLOUR || '' <= 'Green'"},
      {"QUANTITY = 13", "QUANTITY + 0 = 13"},
  };
  for (const auto& c : cases) {
    // The reference count is taken first and the read counter only afterwards, so the difference
    // covers the indexed query alone.
    const std::string expected = db.One(std::string("SELECT count(*) FROM CB6DEMO WHERE ") + c.Scanned);
    const std::int64_t before = db.Data("CB6DEMO")->RecordsRead();
    EXPECT_EQ(db.One(std::string("SELECT count(*) FROM CB6DEMO WHERE ") + c.Indexed), expected) << c.Indexed;
    // The table has no deleted records: the index lists exactly the matches.
    EXPECT_EQ(db.Data("CB6DEMO")->RecordsRead() - before, std::stoll(expected)) << c.Indexed;
    // A count of 0 would make both comparisons pass without the index doing anything.
    EXPECT_GT(std::stoll(expected), 0) << c.Indexed;
  }
}

// The MDX of the corpus, read when the table is opened as dBase IV.
TEST(IndexScanCorpus, MdxTagsNarrowTheScan) {
  const std::string folder = "idataconnect_jdbfdriver/src/test/resources/com/idataconnect/jdbfdriver/index";
  if (!FileExists(kCorpus + folder + "/TEST.DBF")) GTEST_SKIP() << "corpus missing";
  // Opening as dBase IV makes the engine read the MDX. The connection is fresh, so its read
  // counter starts at 0 and 1 means a single record was read.
  CorpusFolder db(folder, "dfdBaseIV");
  EXPECT_EQ(db.One("SELECT TEST1 FROM TEST WHERE TEST2 = 15"), "0test3");
  EXPECT_EQ(db.Data("TEST")->RecordsRead(), 1);
  EXPECT_EQ(db.One("SELECT count(*) FROM TEST WHERE TEST1 >= 'test'"), "2");
  std::int64_t affected = 0;
  // Without INDEX_NAME every tag's columns are listed: column 3 is the tag and column 4 the field.
  auto rs = db.Provider.GetMetaData("IndexColumns", {{"TABLE_NAME", "TEST"}});
  std::vector<std::string> columns;
  while (rs->Next()) columns.push_back(rs->Value(3).s + "=" + rs->Value(4).s);
  EXPECT_EQ(columns, (std::vector<std::string>{"TEST1=TEST1", "TEST2=TEST2"}));
  (void)affected;
}

namespace {

// Runs the dump tool from the build tree with stderr merged into the output. exitCode becomes -1
// when the tool does not exit normally and is left unchanged when popen fails.
std::string RunDump(const std::string& args, int& exitCode) {
  const std::string tool = std::string(QUORVANE_BINARY_DIR) + "/tools/quorvane-dbfdump";
  FILE* p = ::popen((tool + " " + args + " 2>&1").c_str(), "r");
  std::string out;
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

}  // namespace

TEST(IndexDumpTool, FirstLineListsTheTags) {
  const std::string table = kCorpus + "albfernandez_javadbf/src/test/resources/fixtures/foxpro-xsource/employees.dbf";
  if (!FileExists(table)) GTEST_SKIP() << "corpus missing";
  int exitCode = -1;
  const std::string out = RunDump("--limit 0 '" + table + "'", exitCode);
  EXPECT_EQ(exitCode, 0);
  // Only the part from the index entry to the end of the output is compared. It lists the tags by
  // name with their expression, key length and key type.
  const std::string tail = out.substr(out.find(", \"index\""));
  EXPECT_EQ(tail,
            ", \"index\": {\"file\": \"employees.cdx\", \"kind\": \"CDX\"}, \"tags\": ["
            "{\"name\": \"EMAILNAME\", \"expression\": \"emailname\", \"keylength\": 51, \"keytype\": \"C\", "
            "\"unique\": false, \"descending\": false}, "
            "{\"name\": \"LASTNAME\", \"expression\": \"lastname\", \"keylength\": 51, \"keytype\": \"C\", "
            "\"unique\": false, \"descending\": false}, "
            "{\"name\": \"POSTALCODE\", \"expression\": \"postalcode\", \"keylength\": 21, \"keytype\": \"C\", "
            "\"unique\": false, \"descending\": false}, "
            "{\"name\": \"PRIMARYKEY\", \"expression\": \"employeeid\", \"keylength\": 4, \"keytype\": \"I\", "
            "\"unique\": false, \"descending\": false}]}\n");

  // A table whose header announces an index the folder lacks.
  const std::string orphan = kCorpus + "albfernandez_javadbf/src/test/resources/gbk.dbf";
  // gbk.dbf's header announces an index that its folder lacks. The tool exits 1 with a message
  // naming gbk.CDX, and with --ignore-index-errors it exits 0 and prints no index entry.
  const std::string failed = RunDump("--limit 0 '" + orphan + "'", exitCode);
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(failed.find("gbk.CDX"), std::string::npos) << failed;
  const std::string ignored = RunDump("--limit 0 --ignore-index-errors '" + orphan + "'", exitCode);
  EXPECT_EQ(exitCode, 0) << ignored;
  EXPECT_EQ(ignored.find("\"index\""), std::string::npos);
}
