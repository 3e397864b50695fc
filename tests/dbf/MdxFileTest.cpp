// MDX reading: the tag table, tag headers, leaves and interior nodes, dBase
// numeric keys, and damaged files that fail with a message naming the file.
#include <gtest/gtest.h>

#include <functional>

#include "../support/Corpus.h"
#include "IndexTestUtil.h"
#include "dbf/DBFValue.h"
#include "dbf/MdxFile.h"

using namespace qvtest;
using namespace qv;

namespace {

// Every test opens bytes through an in-memory source named T.MDX, the name the damage cases look
// for in each message; the fields are given before Open is called.
std::unique_ptr<TMDXFile> OpenMdxBytes(const std::string& bytes, std::vector<TIndexField> fields = {}) {
  auto mdx = std::make_unique<TMDXFile>("T.MDX", std::make_unique<TMemoryByteSource>(bytes));
  mdx->SetFields(std::move(fields));
  mdx->Open();
  return mdx;
}

// A dBase numeric key: 0x34 + integer digits, sign bit, BCD digits.
std::string DbNumKey(int exponent, bool negative, const std::string& digits) {
  // Byte 0 is 0x34 plus the exponent, and byte 1 carries the sign in 0x80. Digits fill bytes 2 to
  // 11 two per byte, high nibble first, so at most 20 fit. Example: exponent 3, negative, "12575"
  // gives bytes 2 to 4 of 0x12, 0x57, 0x50.
  std::string k(12, '\0');
  k[0] = char(0x34 + exponent);
  k[1] = char((negative ? 0x80 : 0) | 0x29);
  for (std::size_t i = 0; i < digits.size() && i < 20; ++i) {
    const int d = digits[i] - '0';
    k[2 + i / 2] = char(k[2 + i / 2] | (i % 2 ? d : d << 4));
  }
  return k;
}

// Blank-fills to n characters; a longer string is cut to n.
std::string Pad(std::string s, int n) {
  s.resize(std::size_t(n), ' ');
  return s;
}

}  // namespace

// Each key means 0.digits times 10 to the exponent: "1" at 2 gives 10, "25" at -2 gives 0.0025,
// and no digits give 0.
TEST(MdxFile, NumericKeyDecoding) {
  struct Case {
    std::string Key;
    double Value;
  } cases[] = {
      {DbNumKey(2, false, "1"), 10},    {DbNumKey(2, false, "15"), 15},      {DbNumKey(0, false, "5"), 0.5},
      {DbNumKey(3, true, "12575"), -125.75}, {DbNumKey(0, false, ""), 0},   {DbNumKey(-2, false, "25"), 0.0025},
      {DbNumKey(10, false, "1234567891"), 1234567891},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DecodeDBaseNumeric(reinterpret_cast<const std::uint8_t*>(c.Key.data())), c.Value) << c.Value;
}

TEST(MdxFile, ThreeTagsFromTheTagTable) {
  const std::vector<TIndexField> fields = {{"NAME", 'C', 6, false}, {"QTY", 'N', 5, false}, {"BORN", 'D', 8, false}};
  const auto dateKey = [](double julian) {
    std::string k(8, '\0');
    std::uint64_t bits = 0;
    std::memcpy(&bits, &julian, 8);
    for (int i = 0; i < 8; ++i) k[std::size_t(i)] = char((bits >> (8 * i)) & 0xFF);
    return k;
  };
  // Key record numbers are 1-based while Find returns 0-based positions: ZOE in record 1 comes
  // back as 0, and the QTY keys 3 and 12 (0.3 × 10 and 0.12 × 100) sit in records 1 and 2.
  const std::string file = BuildMdx({
      {"NAME", "NAME", 'C', 6, 0x10, {{Pad("ANN", 6), 2}, {Pad("ZOE", 6), 1}}},
      {"QTY", "QTY", 'N', 12, 0x48, {{DbNumKey(1, false, "3"), 1}, {DbNumKey(2, false, "12"), 2}}},
      {"BORN_UP", "DTOS(BORN)+NAME", 'C', 14, 0x18, {}},
  });
  auto mdx = OpenMdxBytes(file, fields);
  ASSERT_EQ(mdx->GetIndexCount(), 3);
  // Tag entries sit at 544, 576 and 608.
  EXPECT_EQ(file.substr(544 + 4, 4), "NAME");
  EXPECT_EQ(file.substr(576 + 4, 3), "QTY");
  EXPECT_EQ(file.substr(608 + 4, 7), "BORN_UP");
  EXPECT_EQ(mdx->GetIndexName(0), "NAME");
  EXPECT_EQ(mdx->GetIndexName(1), "QTY");
  EXPECT_EQ(mdx->GetIndexName(2), "BORN_UP");
  EXPECT_EQ(mdx->GetIndexExpression(2), "DTOS(BORN)+NAME");
  EXPECT_EQ(mdx->GetIndexKeyType(1), 'N');
  EXPECT_EQ(mdx->GetIndexKeyLength(1), 12);
  EXPECT_TRUE(mdx->GetIndexIsUnique(1));
  EXPECT_TRUE(mdx->GetIndexIsDescending(1));
  EXPECT_FALSE(mdx->GetIndexIsUnique(0));
  EXPECT_TRUE(mdx->GetIndexIsDescending(2));
  EXPECT_EQ(mdx->GetIndexExpressionFieldName(0), "NAME");
  // Tag 2's compound expression yields no field name, and it is also the one tag that CanSearch
  // refuses.
  EXPECT_EQ(mdx->GetIndexExpressionFieldName(2), "");
  EXPECT_TRUE(mdx->CanSearch(0));
  EXPECT_TRUE(mdx->CanSearch(1));
  EXPECT_FALSE(mdx->CanSearch(2));
  EXPECT_EQ(mdx->Find(0, ioEqual, TIndexKeyValue::FromText("ZOE")), (std::vector<std::int64_t>{0}));
  EXPECT_EQ(mdx->Find(1, ioGreater, TIndexKeyValue::FromNumber(3)), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(mdx->Find(1, ioLessEqual, TIndexKeyValue::FromNumber(12)), (std::vector<std::int64_t>{0, 1}));
  (void)dateKey;
}

TEST(MdxFile, InteriorNodeAndDateKeys) {
  const std::vector<TIndexField> fields = {{"BORN", 'D', 8, false}};
  const auto dateKey = [](double julian) {
    std::string k(8, '\0');
    std::uint64_t bits = 0;
    std::memcpy(&bits, &julian, 8);
    for (int i = 0; i < 8; ++i) k[std::size_t(i)] = char((bits >> (8 * i)) & 0xFF);
    return k;
  };
  // One tag, root at page 4 (interior) over leaves at pages 6 and 8.
  std::string file = BuildMdx({{"BORN", "BORN", 'D', 8, 0x10, {}}});
  // Cutting or padding to four 512-byte pages puts the interior node at page 4. Each node is 1024
  // bytes, or two pages, so the leaves follow at pages 6 and 8.
  file.resize(4 * 512);
  std::string interior(1024, '\0');
  // Node layout: the key count is at offset 0. From offset 8 each entry is a 4-byte pointer and an
  // 8-byte key, so the pointer after the first key is at 20.
  PutLE32(interior, 0, 1);
  PutLE32(interior, 8, 6);                    // child before the key
  interior.replace(12, 8, dateKey(2458850));  // 2020-01-01
  PutLE32(interior, 20, 8);                   // child after it
  std::string leftLeaf(1024, '\0'), rightLeaf(1024, '\0');
  // The left leaf holds records 3 and 1, whose keys are at most the interior key; the right leaf
  // holds record 2, with a larger day number.
  PutLE32(leftLeaf, 0, 2);
  PutLE32(leftLeaf, 8, 3);
  leftLeaf.replace(12, 8, dateKey(2451545));  // 2000-01-01
  PutLE32(leftLeaf, 20, 1);
  leftLeaf.replace(24, 8, dateKey(2458850));
  PutLE32(rightLeaf, 0, 1);
  PutLE32(rightLeaf, 8, 2);
  rightLeaf.replace(12, 8, dateKey(2459000));
  file += interior + leftLeaf + rightLeaf;
  auto mdx = OpenMdxBytes(file, fields);
  double y2020 = 0;
  ASSERT_TRUE(TryEncodeDate(2020, 1, 1, y2020));
  // Records 1 and 2 have keys at or above the interior key and come back as 0 and 1; record 3
  // alone is below it.
  EXPECT_EQ(mdx->Find(0, ioGreaterEqual, TIndexKeyValue::FromDate(y2020)), (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(mdx->Find(0, ioLess, TIndexKeyValue::FromDate(y2020)), (std::vector<std::int64_t>{2}));
}

TEST(MdxFile, DamagedFilesFailWithTheFileName) {
  const std::vector<TIndexField> fields = {{"NAME", 'C', 4, false}};
  const std::string good = BuildMdx({{"NAME", "NAME", 'C', 4, 0x10, {{"ANNA", 1}, {"BERT", 2}}}});
  struct Case {
    std::string What;
    std::function<void(std::string&)> Damage;
    bool FailsAtOpen;
    std::string Text;
  };
  // FailsAtOpen cases must throw from Open; the rest must open and then throw from Find. The tag
  // entry starts at 544, the first tag header at 1024 with the page this case calls the root, and
  // the root node at 2048 with its key count first.
  const std::vector<Case> cases = {
      {"short header", [](std::string& f) { f.resize(30); }, true, "TMDXFile.Open exception"},
      {"tag table cut", [](std::string& f) { f.resize(560); }, true, "TMDXFile.Open tag exception"},
      {"tag header cut", [](std::string& f) { f.resize(2 * 512 + 100); }, true, "TIndexHeader exception"},
      {"too many tags", [](std::string& f) { PutLE16(f, 28, 49); }, true, "TMDXFile.Open exception"},
      {"root beyond the end", [](std::string& f) { PutLE32(f, 1024, 9999); }, false, "points outside the file"},
      {"too many keys", [](std::string& f) { PutLE32(f, 2048, 5000); }, false, "keys"},
      {"root is its own child",
       [](std::string& f) {
         PutLE32(f, 2048, 1);
         // With 4-byte keys each entry is 8 bytes, so the pointer after the single key is at 2048
         // + 8 + 8.
         PutLE32(f, 2048 + 8 + 8, 4);  // pointer after the key: the root page itself
       },
       false, "reached twice"},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.Damage(bytes);
    try {
      auto mdx = OpenMdxBytes(bytes, fields);
      // Reached only when Open succeeded, so a case meant to fail at open is reported here.
      EXPECT_FALSE(c.FailsAtOpen) << c.What;
      mdx->Find(0, ioEqual, TIndexKeyValue::FromText("ANNA"));
      ADD_FAILURE() << c.What << ": no error";
    } catch (const EDBFIndexError& e) {
      // Each message must name both the fault and the file.
      EXPECT_NE(std::string(e.what()).find(c.Text), std::string::npos) << c.What << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("T.MDX"), std::string::npos) << c.What;
    }
  }
}

TEST(MdxFile, CorpusTestMdx) {
  const std::string path = qvtest::CorpusPath() +
                           "/idataconnect_jdbfdriver/src/test/resources/com/idataconnect/jdbfdriver/index/TEST.MDX";
  if (!FileExists(path)) GTEST_SKIP() << "corpus missing";
  TMDXFile mdx(path, nullptr);
  mdx.SetFields({{"TEST1", 'C', 50, false}, {"TEST2", 'N', 10, false}});
  mdx.Open();
  ASSERT_EQ(mdx.GetIndexCount(), 2);
  EXPECT_EQ(mdx.GetIndexName(0), "TEST1");
  EXPECT_EQ(mdx.GetIndexExpression(0), "TEST1");
  EXPECT_EQ(mdx.GetIndexKeyType(0), 'C');
  EXPECT_EQ(mdx.GetIndexKeyLength(0), 50);
  EXPECT_EQ(mdx.GetIndexName(1), "TEST2");
  // The expression text keeps its stored lowercase even though the tag name is uppercase.
  EXPECT_EQ(mdx.GetIndexExpression(1), "test2");
  EXPECT_EQ(mdx.GetIndexKeyType(1), 'N');
  // A numeric tag's key is 12 bytes despite the field width of 10, the same size DbNumKey builds.
  EXPECT_EQ(mdx.GetIndexKeyLength(1), 12);
  // Records: test1/10, test2/20, 0test3/15.
  EXPECT_EQ(mdx.Find(0, ioEqual, TIndexKeyValue::FromText("test2")), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(mdx.Find(1, ioEqual, TIndexKeyValue::FromNumber(15)), (std::vector<std::int64_t>{2}));
  // Results come in record order, not key order: the keys above 10 are 20 in record 2 and 15 in
  // record 3, returned as {1, 2} although 15 sorts first.
  EXPECT_EQ(mdx.Find(1, ioGreater, TIndexKeyValue::FromNumber(10)), (std::vector<std::int64_t>{1, 2}));
}
