// CDX reading: tags of real compound indexes, compressed leaves decoded key by
// key, lookups that agree with the keys, and damaged files that fail cleanly.
#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>
#include <map>

#include "../support/Corpus.h"
#include "IndexTestUtil.h"
#include "dbf/CdxFile.h"
#include "dbf/DBFDBase.h"
#include "dbf/DBFValue.h"
#include "dbf/MdxFile.h"
#include "platform/TextUtil.h"

using namespace qvtest;
using namespace qv;

namespace {

// Fields must be set before Open because tag key types and key fields are taken from them. The
// name "T.CDX" is what error messages must contain.
std::unique_ptr<TCDXFile> OpenCdxBytes(const std::string& bytes, std::vector<TIndexField> fields = {}) {
  auto cdx = std::make_unique<TCDXFile>("T.CDX", std::make_unique<TMemoryByteSource>(bytes));
  cdx->SetFields(std::move(fields));
  cdx->Open();
  return cdx;
}

// Keys come back in index order. Each is written as its raw bytes, "#", and the record number the
// walk reports. The callback returns true to keep walking.
std::vector<std::string> AllKeys(TDBFIndexFile& idx, int tagNo) {
  std::vector<std::string> keys;
  idx.WalkKeys(tagNo, [&](const std::uint8_t* key, int len, std::int64_t rec) {
    keys.push_back(std::string(reinterpret_cast<const char*>(key), std::size_t(len)) + "#" + std::to_string(rec));
    return true;
  });
  return keys;
}

// resize both cuts longer text and pads shorter text with c.
std::string Pad(std::string s, int n, char c = ' ') {
  s.resize(std::size_t(n), c);
  return s;
}

}  // namespace

TEST(CdxFile, CompressedLeafRepeatsAndTrailingBlanks) {
  // 16 record bits, 4 duplicate bits, 4 trailing bits: ADAMSON shares 5 bytes with ADAMS.
  const int len = 10;
  // Bytes 20 to 22 of the built leaf hold the bit widths from the comment above.
  std::string leaf = CdxLeaf({{Pad("ADAMS", len), 7}, {Pad("ADAMSON", len), 3}, {Pad("BAKER", len), 1}}, len, true);
  EXPECT_EQ(leaf[20], 16);
  EXPECT_EQ(leaf[21], 4);
  EXPECT_EQ(leaf[22], 4);
  // Layout: header at 0 pointing to the tag directory at 1024. Its one entry "NAME" points to the
  // tag header at 1536, whose root leaf is at 2560.
  std::string file = CdxHeader(1024, 10) + CdxLeaf({{Pad("NAME", 10), 1536}}, 10, true) +
                     CdxHeader(2560, len, "NAME") + leaf;
  auto cdx = OpenCdxBytes(file, {{"NAME", 'C', 10, false}});
  ASSERT_EQ(cdx->GetIndexCount(), 1);
  // Second entry: d = 5 (ADAMS), 2 bytes stored (ON), t = 3.
  const std::uint64_t e = std::uint8_t(leaf[27]) | (std::uint8_t(leaf[28]) << 8) | (std::uint8_t(leaf[29]) << 16);
  EXPECT_EQ(e & 0xFFFF, 3u);
  EXPECT_EQ((e >> 16) & 0xF, 5u);
  EXPECT_EQ((e >> 20) & 0xF, 3u);
  // Records stored as 7, 3 and 1 are reported as 6, 2 and 0: the walk counts records from zero.
  EXPECT_EQ(AllKeys(*cdx, 0), (std::vector<std::string>{Pad("ADAMS", len) + "#6", Pad("ADAMSON", len) + "#2",
                                                         Pad("BAKER", len) + "#0"}));
}

TEST(CdxFile, TagFactsKeyFieldsAndFilters) {
  const std::vector<TIndexField> fields = {{"CUSTNO", 'N', 6, false}, {"NAME", 'C', 8, false}};
  // Numeric keys are 8-byte sortable doubles from FoxDoubleKey; character keys are padded to the
  // 8-byte key length.
  const std::string file = BuildCdx({
      {"CUSTNO", "CUSTNO", "", 8, false, {{FoxDoubleKey(1), 2}, {FoxDoubleKey(5), 1}}, true, false},
      {"NAME", "UPPER(NAME)", "", 8, true, {{Pad("ANN", 8), 1}, {Pad("BOB", 8), 2}}, false, true},
      {"RECENT", "NAME", "CUSTNO>3", 8, true, {{Pad("Bob", 8), 1}}, false, false},
  });
  auto cdx = OpenCdxBytes(file, fields);
  ASSERT_EQ(cdx->GetIndexCount(), 3);
  std::map<std::string, int> byName;
  // Looking tags up by name keeps the test independent of the order of the tag directory.
  for (int i = 0; i < 3; ++i) byName[cdx->GetIndexName(i)] = i;
  const int custno = byName.at("CUSTNO"), name = byName.at("NAME"), recent = byName.at("RECENT");
  EXPECT_EQ(cdx->GetIndexExpression(custno), "CUSTNO");
  EXPECT_TRUE(cdx->GetIndexIsUnique(custno));
  EXPECT_FALSE(cdx->GetIndexIsDescending(custno));
  EXPECT_EQ(cdx->GetIndexKeyType(custno), 'N');
  EXPECT_EQ(cdx->GetIndexKeyLength(custno), 8);
  EXPECT_EQ(cdx->GetIndexExpressionFieldName(custno), "CUSTNO");
  EXPECT_EQ(cdx->GetIndexExpression(name), "UPPER(NAME)");
  EXPECT_EQ(cdx->GetIndexExpressionFieldName(name), "");
  EXPECT_EQ(cdx->GetIndexKeyType(name), 'C');  // the first field of the expression
  EXPECT_TRUE(cdx->GetIndexIsDescending(name));
  EXPECT_EQ(cdx->Tag(recent).Filter, "CUSTNO>3");
  // Key fields come from expressions that are a bare field name only.
  EXPECT_EQ(cdx->GetIndexFields(), (std::vector<std::string>{"CUSTNO", "NAME", "UPPER(NAME)"}));
  EXPECT_TRUE(cdx->CanSearch(custno));
  EXPECT_FALSE(cdx->CanSearch(name));    // an expression, not the field
  EXPECT_FALSE(cdx->CanSearch(recent));  // holds only the records of its FOR condition
  // Key 5 is stored with record 1, so the match is record 0. Below 5 there is only key 1, stored
  // with record 2, which gives record 1.
  EXPECT_EQ(cdx->Find(custno, ioEqual, TIndexKeyValue::FromNumber(5)), (std::vector<std::int64_t>{0}));
  EXPECT_EQ(cdx->Find(custno, ioLess, TIndexKeyValue::FromNumber(5)), (std::vector<std::int64_t>{1}));
}

TEST(CdxFile, SortableKeyDecoding) {
  // Each double and int must survive being written as a key and decoded again, including both ends
  // of the int range.
  for (double d : {0.0, 1.0, -1.0, 12.5, -1234.75, 1e300}) {
    const std::string k = FoxDoubleKey(d);
    EXPECT_EQ(DecodeFoxProSortableDouble(reinterpret_cast<const std::uint8_t*>(k.data())), d) << d;
  }
  // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // int.
  for (std::int32_t v : {0, 1, -1, 2147483647, -2147483647 - 1}) {
    const std::string k = FoxIntKey(v);
    EXPECT_EQ(DecodeFoxProSortableInt(reinterpret_cast<const std::uint8_t*>(k.data())), v) << v;
  }
  // The byte order of the keys is the order of the values.
  EXPECT_LT(FoxDoubleKey(-2), FoxDoubleKey(-1));
  EXPECT_LT(FoxDoubleKey(-1), FoxDoubleKey(0));
  EXPECT_LT(FoxDoubleKey(0.5), FoxDoubleKey(3));
  EXPECT_LT(FoxIntKey(-5), FoxIntKey(2));
}

TEST(CdxFile, InteriorNodesAndNullableKeys) {
  // Tag over a nullable integer field: keys carry a leading 0x80 (value) or 0x00 (NULL).
  const std::vector<TIndexField> fields = {{"N", 'I', 4, true}};
  // Each key is 5 bytes: the marker byte and the 4-byte sortable int.
  const auto key = [](std::int32_t v) { return std::string(1, '\x80') + FoxIntKey(v); };
  std::string file = CdxHeader(1024, 10) + CdxLeaf({{Pad("N", 10), 1536}}, 10, true);
  file += CdxHeader(2560, 5, "N");
  // The interior root points to two leaves. A search for 2 must find the key in the first leaf and
  // go on across into the second.
  file += CdxInterior({{key(2), 2, 3072}, {key(9), 4, 3584}}, 5);            // 2560
  // The all-zero key is NULL for record 5. It shows up in neither result below, so NULL keys match
  // no comparison.
  file += CdxLeaf({{std::string(5, '\0'), 5}, {key(1), 1}, {key(2), 2}}, 5, false, 2);  // 3072
  file += CdxLeaf({{key(7), 3}, {key(9), 4}}, 5, false, 2);                  // 3584
  auto cdx = OpenCdxBytes(file, fields);
  // Keys 2, 7 and 9 are stored with records 2, 3 and 4, giving 1, 2 and 3. At or below 2, keys 1
  // and 2 give 0 and 1.
  EXPECT_EQ(cdx->Find(0, ioGreaterEqual, TIndexKeyValue::FromNumber(2)), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(cdx->Find(0, ioLessEqual, TIndexKeyValue::FromNumber(2)), (std::vector<std::int64_t>{0, 1}));
  EXPECT_TRUE(cdx->CanSearch(0));
}

TEST(CdxFile, DamagedFilesFailWithTheFileName) {
  const std::vector<TIndexField> fields = {{"NAME", 'C', 4, false}};
  // A minimal valid file of 3072 bytes: tag header at 1536 and one 4-byte-key leaf at 2560 with
  // two keys.
  const std::string good = CdxHeader(1024, 10) + CdxLeaf({{Pad("NAME", 10), 1536}}, 10, true) +
                           CdxHeader(2560, 4, "NAME") + CdxLeaf({{"ANNA", 1}, {"BERT", 2}}, 4, true);
  struct Case {
    std::string What;
    std::function<void(std::string&)> Damage;
    // Cases that are not meant to fail at Open must fail at the Find below, when the tree is read.
    bool FailsAtOpen;
    std::string Text;
  };
  const std::vector<Case> cases = {
      {"short header", [](std::string& f) { f.resize(700); }, true, "TCDXFile.Open exception"},
      {"directory beyond the end", [](std::string& f) { PutLE32(f, 0, 900000); }, true, "Seek error"},
      {"tag header cut", [](std::string& f) { f.resize(2000); }, true, "TCDXFile node exception"},
      {"tag root beyond the end", [](std::string& f) { PutLE32(f, 1536, 1 << 30); }, false, "Seek error"},
      {"tag leaf cut", [](std::string& f) { f.resize(2560 + 300); }, false, "Seek error"},
      {"too many keys", [](std::string& f) { PutLE16(f, 2560 + 2, 400); }, false, "is damaged"},
      {"wild entry size", [](std::string& f) { f[2560 + 23] = 0; }, false, "is damaged"},
      {"keys overlapping entries",
       [](std::string& f) {
         // 60 entries of 8 bytes from offset 24 reach byte 504 of the 512-byte node, into the
         // space the keys need.
         PutLE16(f, 2560 + 2, 60);
         f[2560 + 23] = 8;
       },
       false, "Index "},
      {"root is its own child",
       [](std::string& f) { f.replace(2560, 512, CdxInterior({{"ANNA", 1, 2560}}, 4)); }, false, "reached twice"},
      {"two nodes in a cycle",
       [](std::string& f) {
         // The good file ends at 3072, so the appended interior node lands there: 2560 points to
         // 3072 and 3072 back to 2560.
         f.replace(2560, 512, CdxInterior({{"ANNA", 1, 3072}}, 4));
         f += CdxInterior({{"ANNA", 1, 2560}}, 4, 0);
       },
       false, "reached twice"},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy of the good file.
    std::string bytes = good;
    c.Damage(bytes);
    try {
      auto cdx = OpenCdxBytes(bytes, fields);
      EXPECT_FALSE(c.FailsAtOpen) << c.What;
      cdx->Find(0, ioEqual, TIndexKeyValue::FromText("ANNA"));
      // Reached only if neither Open nor Find threw. Any exception other than EDBFIndexError
      // escapes and fails the test.
      ADD_FAILURE() << c.What << ": no error";
    } catch (const EDBFIndexError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Text), std::string::npos) << c.What << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("T.CDX"), std::string::npos) << c.What;
    }
  }
}

// Tags with a FOR condition keep its text, which follows the key expression.
// Codebase writes dBase III headers (0x03, 0x83) with the production-index
// flag and a ".CDX" beside the table. Detected, such a table opens that index
// and knows its key field; records keep their deletion byte.
TEST(CdxFile, CodebaseTableWithDBaseIIIHeaderOpensItsCdx) {
  const std::string cdx = BuildCdx({{"NAME", "NAME", "", 8, true, {{Pad("ANN", 8), 2}, {Pad("BOB", 8), 1}}}});
  // The index is found whichever case its extension is written in.
  for (const char* indexName : {"t.CDX", "t.cdx"}) {
    SCOPED_TRACE(indexName);
    qvtest::TempFolder dir;
    qvtest::DbfBuilder b;
    b.TableFlags = 0x01;
    b.Fields = {{"NAME", 'C', 8}, {"N", 'N', 3}};
    // The second record carries the '*' deletion mark.
    b.Records = {b.Record({"BOB", "1"}), b.Record({"ANN", "2"}, '*')};
    qvtest::WriteAll(dir.File("t.dbf"), b.Build());
    qvtest::WriteAll(dir.File(indexName), cdx);
    auto table = OpenDBFTable(dir.File("t.dbf"), qvtest::LogonOptions());
    EXPECT_EQ(table->DBFFormat(), dfdBaseIII);
    ASSERT_NE(table->IndexFile(), nullptr);
    EXPECT_TRUE(table->GetFieldIsKey(0));
    // SetRecNo counts from zero, so this reads the deleted "ANN" record.
    table->SetRecNo(1);
    ASSERT_TRUE(table->ReadRecord());
    EXPECT_TRUE(table->RecordDeleted());
  }
  // An MDX beside it, or an explicitly chosen dBase III, keeps the dialect's rule: no index.
  qvtest::DbfBuilder b;
  b.TableFlags = 0x01;
  b.Fields = {{"NAME", 'C', 8}};
  // The table and its index are served from memory by path through the opener passed to
  // OpenDBFTable.
  qvtest::MemoryFiles files;
  files.Files["/mem/t.dbf"] = b.Build();
  files.Files["/mem/t.CDX"] = cdx;
  EXPECT_EQ(OpenDBFTable("/mem/t.dbf", qvtest::LogonOptions(), dfdBaseIII, files.Opener())->IndexFile(), nullptr);
  // This MDX content is not a valid index.
  files.Files["/mem/t.MDX"] = "not read";
  EXPECT_EQ(OpenDBFTable("/mem/t.dbf", qvtest::LogonOptions(), dfAuto, files.Opener())->IndexFile(), nullptr);
}

TEST(CdxFile, CorpusFilterTexts) {
  const std::string path = qvtest::CorpusPath() + "/incubus_DBD-XBase/t/rooms.cdx";
  if (!FileExists(path)) GTEST_SKIP() << "corpus missing";
  // No byte source is given here; only a path.
  TCDXFile cdx(path, nullptr);
  cdx.SetFields({{"ROOMNAME", 'C', 10, false}, {"FACILITY", 'C', 10, false}});
  cdx.Open();
  std::vector<std::string> tags;
  for (int i = 0; i < cdx.GetIndexCount(); ++i)
    tags.push_back(cdx.GetIndexName(i) + ":" + cdx.GetIndexExpression(i) + ":" + cdx.Tag(i).Filter + ":" +
                   (cdx.CanSearch(i) ? "search" : "-"));
  // Tags with a FOR text are never searchable. Expressions and filters come back exactly as
  // written, lower case included.
  EXPECT_EQ(tags, (std::vector<std::string>{"AUDIO:roomname:TRIM(UPPER(facility))==\"AUDIO\":-",
                                            "FACILITY:facility::search",
                                            "FILM:roomname:TRIM(UPPER(facility))==\"FILM\":-",
                                            "MAIN:roomname:TRIM(UPPER(facility))==\"MAIN\":-",
                                            "ROOMNAME:roomname::search"}));
}

// Every index file of the corpus opens, and every tag walks to the end with
// keys in index order and record numbers inside the table.
TEST(CdxFile, CorpusIndexesOpenAndWalk) {
  const std::string root = qvtest::CorpusPath();
  if (!FileExists(root + "/MANIFEST.md")) GTEST_SKIP() << "corpus missing";
  std::vector<std::string> indexes;
  // Collects every .cdx and .mdx file below the corpus root, whatever the case of the extension.
  // Names of four characters or fewer are skipped.
  std::function<void(const std::string&)> walk = [&](const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "/" + name;
      if (e->d_type == DT_DIR) walk(path);
      const std::string ext = name.size() > 4 ? LowerCase(name.substr(name.size() - 4)) : "";
      if (ext == ".cdx" || ext == ".mdx") indexes.push_back(path);
    }
    ::closedir(d);
  };
  walk(root);
  ASSERT_GE(indexes.size(), 40u);
  int tags = 0, searchable = 0, checkedKeys = 0;
  for (const auto& path : indexes) {
    const std::string base = path.substr(0, path.size() - 4);
    // The table beside an index may be spelled in any case.
    const std::string dbf = FindFileIgnoreCase(base + ".dbf");
    if (!FileExists(dbf)) continue;
    TDBFOptions options;
    // Damaged data and metadata are tolerated so that the index, not the table, is what gets
    // tested.
    options.IgnoreDataErrors = options.IgnoreMetadataErrors = true;
    std::unique_ptr<TDBFDBase> table;
    try {
      table = OpenDBFTable(dbf, options);
    } catch (const std::exception& e) {
      continue;  // tables the engine cannot read are covered elsewhere
    }
    std::vector<TIndexField> fields;
    for (int i = 0; i < table->GetFieldCount(); ++i)
      fields.push_back({table->GetFieldName(i), table->GetFieldType(i), table->GetFieldLength(i),
                        table->GetFieldNullable(i)});
    const bool cdx = LowerCase(path.substr(path.size() - 3)) == "cdx";
    auto idx = CreateIndexFile(path, cdx);
    idx->SetFields(fields);
    // dBase VII tables get long tag names in their MDX files.
    if (auto* mdx = dynamic_cast<TMDXFile*>(idx.get())) mdx->SetLongTagNames(table->DBFFormat() == dfdBaseVII);
    ASSERT_NO_THROW(idx->Open()) << path;
    for (int t = 0; t < idx->GetIndexCount(); ++t) {
      ++tags;
      const bool search = idx->CanSearch(t);
      std::vector<std::pair<std::int64_t, TIndexKeyValue>> keys;
      ASSERT_NO_THROW(idx->WalkKeys(t, [&](const std::uint8_t* key, int len, std::int64_t rec) {
        EXPECT_GE(rec, 0) << path;
        // Only searchable tags are decoded, because only their keys can be compared with a field
        // below.
        if (search) keys.emplace_back(rec, idx->DecodeKey(t, key, len));
        return true;
      })) << path << " tag " << idx->GetIndexName(t);
      if (!search) continue;
      ++searchable;
      // This sample's table was edited after its index was written: one key is stale.
      if (path.find("examples/DATA/EXAMPLE.CDX") != std::string::npos) continue;
      // A searchable tag's keys are its field's values, record by record.
      const int fieldNo = idx->Tag(t).FieldNo;
      for (const auto& [rec, key] : keys) {
        // A key's record must lie inside the table before it is read.
        ASSERT_LT(rec, table->GetRecordCount()) << path;
        table->SetRecNo(int(rec));
        ASSERT_TRUE(table->ReadRecord());
        ++checkedKeys;
        const std::string where = path + " tag " + idx->GetIndexName(t) + " record " + std::to_string(rec);
        // A NULL field may be indexed as a NULL key or as text.
        if (table->GetFieldNull(fieldNo)) {
          EXPECT_TRUE(key.Kind == TIndexKeyValue::kNull || key.Kind == TIndexKeyValue::kText) << where;
          continue;
        }
        const TDBFValue v = table->GetFieldValue(fieldNo);
        switch (key.Kind) {
          case TIndexKeyValue::kText: {
            const auto& raw = table->RecordBuffer();
            // Text keys are compared with the field's raw bytes, turned into key text the same
            // way.
            const std::string bytes(reinterpret_cast<const char*>(raw.data()) + table->GetFieldOffset(fieldNo),
                                    std::size_t(table->GetFieldLength(fieldNo)));
            EXPECT_EQ(key.Text, IndexKeyText(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size())))
                << where;
            break;
          }
          case TIndexKeyValue::kNumber: EXPECT_DOUBLE_EQ(key.Number, v.AsFloat()) << where; break;
          // Date keys are compared exactly with the field's Float value.
          case TIndexKeyValue::kDate: EXPECT_EQ(key.Number, v.Float) << where; break;
          default: ADD_FAILURE() << where << " undecoded key"; break;
        }
      }
    }
  }
  std::printf("%zu index files, %d tags, %d searchable, %d keys checked\n", indexes.size(), tags, searchable,
              checkedKeys);
  // Lower bounds only, so the corpus can grow without changing the test.
  EXPECT_GE(tags, 80);
  EXPECT_GE(searchable, 30);
}

// Corpus index files with bytes overwritten or cut at pseudo-random places:
// opening and walking every tag either works or fails with EDBFIndexError.
TEST(CdxFile, RandomDamageNeverCrashesOrHangs) {
  const std::string root = qvtest::CorpusPath() + "/";
  const std::vector<std::pair<std::string, bool>> files = {
      {"albfernandez_javadbf/src/test/resources/fixtures/foxpro-xsource/foxref_ref.cdx", true},
      {"incubus_DBD-XBase/t/rooms.cdx", true},
      {"idataconnect_jdbfdriver/src/test/resources/com/idataconnect/jdbfdriver/index/TEST.MDX", false},
  };
  // A fixed seed makes every run apply the same damage. next() returns bits 8 to 31 of a linear
  // congruential sequence.
  std::uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  int failures = 0, runs = 0;
  for (const auto& [rel, cdx] : files) {
    // A missing file skips the whole test, so the count at 652 is only checked when all three
    // exist.
    if (!FileExists(root + rel)) GTEST_SKIP() << "corpus missing";
    const std::string good = ReadAll(root + rel);
    for (int round = 0; round < 300; ++round) {
      std::string bytes = good;
      const int edits = 1 + int(next() % 8);
      for (int k = 0; k < edits; ++k) bytes[next() % bytes.size()] = char(next() & 0xFF);
      // Every fifth round also cuts the file to a random length shorter than it was, down to zero.
      if (round % 5 == 0) bytes.resize(next() % bytes.size());
      std::unique_ptr<TDBFIndexFile> idx;
      if (cdx)
        idx = std::make_unique<TCDXFile>("X.CDX", std::make_unique<TMemoryByteSource>(bytes));
      else
        idx = std::make_unique<TMDXFile>("X.MDX", std::make_unique<TMemoryByteSource>(bytes));
      // The same field list is used for all three files.
      idx->SetFields({{"CHECKED", 'L', 1, true}, {"FILEID", 'C', 10, false}, {"ROOMNAME", 'C', 10, false},
                      {"TEST1", 'C', 50, false}, {"TEST2", 'N', 10, false}});
      ++runs;
      try {
        idx->Open();
        // The always-true predicate makes FindRecords visit every key of every tag.
        for (int t = 0; t < idx->GetIndexCount(); ++t) idx->FindRecords(t, [](const TIndexKeyValue&) { return true; });
      } catch (const EDBFIndexError&) {
        ++failures;
      }
    }
  }
  // 3 files × 300 rounds each.
  EXPECT_EQ(runs, 900);
  // At least one damaged copy must be rejected, so damage really reaches the parser.
  EXPECT_GT(failures, 0);
}
