// Index helpers: the field an expression names, key comparisons, and the
// in-memory sorted index of one column against a plain filter of its values.
#include <gtest/gtest.h>

#include "dbf/IndexFile.h"
#include "dbf/IndexLocal.h"

using namespace qv;

// ExpressionFirstField returns the number of the first field the expression names, or -1 if it
// names none. It sets whole to true only when the expression is that field alone, with surrounding
// blanks and letter case ignored (" name " gives 1). A quoted 'NAME' does not count as a field.
TEST(IndexFile, ExpressionFirstField) {
  const std::vector<TIndexField> fields = {{"CUSTNO", 'N', 6, false}, {"NAME", 'C', 20, false}, {"BORN", 'D', 8, false}};
  struct Case {
    const char* Expression;
    int Field;
    bool Whole;
  } cases[] = {
      {"CUSTNO", 0, true},      {" name ", 1, true},           {"UPPER(NAME)", 1, false},
      {"DTOS(BORN)+NAME", 2, false}, {"STR(CUSTNO,6)+NAME", 0, false}, {"'NAME'+UPPER(X)", -1, false},
      {"", -1, false},           {"LEFT(NAME, 3)", 1, false},
  };
  for (const auto& c : cases) {
    // whole starts true in every case, so an expected false shows that the call cleared it.
    bool whole = true;
    EXPECT_EQ(ExpressionFirstField(c.Expression, fields, whole), c.Field) << c.Expression;
    EXPECT_EQ(whole, c.Whole) << c.Expression;
  }
}

// comparable is an out parameter. Text compares with the shorter prefix first. A number against
// text, a date against a number, and null against null are all reported as not comparable.
TEST(IndexFile, KeyComparisons) {
  bool comparable = false;
  EXPECT_LT(CompareIndexKeys(TIndexKeyValue::FromText("AB"), TIndexKeyValue::FromText("ABC"), comparable), 0);
  EXPECT_TRUE(comparable);
  EXPECT_EQ(CompareIndexKeys(TIndexKeyValue::FromNumber(2), TIndexKeyValue::FromNumber(2), comparable), 0);
  CompareIndexKeys(TIndexKeyValue::FromNumber(2), TIndexKeyValue::FromText("2"), comparable);
  EXPECT_FALSE(comparable);
  CompareIndexKeys(TIndexKeyValue::FromDate(2), TIndexKeyValue::FromNumber(2), comparable);
  EXPECT_FALSE(comparable);
  TIndexKeyValue null;
  null.Kind = TIndexKeyValue::kNull;
  CompareIndexKeys(null, null, comparable);
  EXPECT_FALSE(comparable);
}

// The sorted in-memory index of one column must return, for each operator and probe, exactly the
// row numbers, in ascending order, that a linear CompareSQLValues filter keeps. Rows whose
// comparison is not comparable (nulls, mismatched kinds) are dropped from the expected list.
TEST(IndexLocal, LookupsEqualAFilterOfAllValues) {
  const std::vector<TDAValue> texts = {TDAValue::Text("pear"), TDAValue::Text("apple"), TDAValue::Null(),
                                       TDAValue::Text("fig"),  TDAValue::Text("apple"), TDAValue::Text("Zed")};
  const std::vector<TDAValue> numbers = {TDAValue::Float(2.5), TDAValue::Float(-1), TDAValue::Null(),
                                         TDAValue::Float(10),  TDAValue::Float(2.5)};
  const std::vector<TDAValue> probes = {TDAValue::Text("apple"), TDAValue::Text("b"), TDAValue::Text("zzz"),
                                        TDAValue::Int(2),        TDAValue::Float(2.5), TDAValue::Text("2.5"),
                                        TDAValue::Null()};
  // Both columns get the same probes, so each column is probed with values of its own kind and of
  // the other kind (Int 2 and Text "2.5" against floats, and so on).
  for (const auto* column : {&texts, &numbers}) {
    TVirtualDBFIndex index(0);
    for (std::size_t i = 0; i < column->size(); ++i) index.Add((*column)[i], std::int64_t(i));
    index.Build();
    for (const auto& probe : probes) {
      for (TVirtualOperator op : {voEqual, voGreater, voLess, voGreaterEqual, voLessEqual}) {
        std::vector<std::int64_t> expected;
        for (std::size_t i = 0; i < column->size(); ++i) {
          bool comparable = false;
          const int c = CompareSQLValues((*column)[i], probe, comparable);
          const bool holds = op == voEqual ? c == 0 : op == voGreater ? c > 0 : op == voLess ? c < 0
                                                    : op == voGreaterEqual ? c >= 0 : c <= 0;
          if (comparable && holds) expected.push_back(std::int64_t(i));
        }
        EXPECT_EQ(index.Find(op, probe), expected) << "probe " << probe.s << probe.f << " op " << op;
      }
    }
  }
}
