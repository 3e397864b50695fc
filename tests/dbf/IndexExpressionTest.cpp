// Key expressions and FOR conditions of index tags: what they evaluate to on
// a record, the key width they declare, and the expressions they refuse.
#include <gtest/gtest.h>

#include "dbf/IndexExpression.h"

using namespace qv;

namespace {

// Stands in for a table row when the evaluator reads one: Field uses at(), so a field number past
// the end of Values throws std::out_of_range instead of reading past the end, and RecNo hands back
// No, which is 7 unless a test changes it, as RECNO() below expects.
class Record : public TIndexRecord {
 public:
  std::vector<TIndexExprValue> Values;
  bool IsDeleted = false;
  std::int64_t No = 7;
  TIndexExprValue Field(int fieldNo) const override { return Values.at(std::size_t(fieldNo)); }
  bool Deleted() const override { return IsDeleted; }
  std::int64_t RecNo() const override { return No; }
};

// Field numbers 0 to 5 follow this order and match the order of Record::Values in Sample. The
// widths set the declared key widths checked below, e.g. LOWER(FIRST)+LAST is 6 + 10 = 16.
const std::vector<TIndexField> kFields = {
    {"LAST", 'C', 10, false}, {"FIRST", 'C', 6, false}, {"AMOUNT", 'N', 8, false},
    {"BORN", 'D', 8, false},  {"ACTIVE", 'L', 1, false}, {"QTY", 'I', 4, false}};

// LAST has two leading and three trailing blanks, so TRIM, LTRIM and ALLTRIM each give a different
// text. BORN falls on a leap day, so BORN + 1 crosses into March. QTY is declared 'I' in kFields
// but given here as a value of type 'N'.
Record Sample() {
  Record r;
  auto text = [](const std::string& s) {
    TIndexExprValue v;
    v.Type = 'C';
    v.Text = s;
    return v;
  };
  TIndexExprValue amount;
  amount.Type = 'N';
  amount.Number = -12.5;
  TIndexExprValue born;
  born.Type = 'D';
  // JulianDayFromDigits takes YYYYMMDD digits; the day number is kept in Number as a double.
  born.Number = double(JulianDayFromDigits("19840229"));
  TIndexExprValue active;
  active.Type = 'L';
  active.Logical = true;
  TIndexExprValue qty;
  qty.Type = 'N';
  qty.Number = 42;
  r.Values = {text("  Smith   "), text("Ann   "), amount, born, active, qty};
  return r;
}

TEST(IndexExpression, CharacterKeysAndTheirWidths) {
  const Record r = Sample();
  struct Case {
    const char* Expr;
    const char* Key;
    int Width;
  };
  // A key is blank-padded to its declared width even after trimming. TRIM(LAST)+FIRST gives "
  // SmithAnn" (10 chars), padded to 10 + 6 = 16. STR(AMOUNT,2) cannot fit -12.50 in 2 places, so
  // it gives stars. STR(QTY) defaults to width 10. The T. and T-> prefixes are accepted in front
  // of a field name. In the last case "  Smith|Ann" (11 chars) comes out of SUBSTR padded to 12.
  const Case cases[] = {
      {"LAST", "  Smith   ", 10},
      {"upper(last)", "  SMITH   ", 10},
      {"LOWER(FIRST)+LAST", "ann     Smith   ", 16},
      {"TRIM(LAST)+FIRST", "  SmithAnn      ", 16},
      {"ALLTRIM(LAST)+'|'+FIRST", "Smith|Ann        ", 17},
      {"LTRIM(LAST)", "Smith     ", 10},
      {"SUBSTR(LAST,3,3)", "Smi", 3},
      {"SUBSTR(LAST,8)", "   ", 3},
      {"LEFT(FIRST,2)+RIGHT(LAST,4)", "Anh   ", 6},
      {"STR(AMOUNT,8,2)", "  -12.50", 8},
      {"STR(QTY)", "        42", 10},
      {"STR(AMOUNT,2)", "**", 2},
      {"DTOS(BORN)+FIRST", "19840229Ann   ", 14},
      {"DTOC(BORN)", "02/29/84", 8},
      {"T.LAST", "  Smith   ", 10},
      {"T->FIRST", "Ann   ", 6},
      {"UPPER( SUBSTR((TRIM(LAST)+'|'+TRIM(FIRST)),1,12))", "  SMITH|ANN ", 12},
  };
  for (const Case& c : cases) {
    TIndexExpression e(c.Expr, kFields);
    ASSERT_TRUE(e.Ok()) << c.Expr << ": " << e.Error();
    EXPECT_EQ(e.ResultType(), 'C') << c.Expr;
    EXPECT_EQ(e.Width(), c.Width) << c.Expr;
    EXPECT_EQ(e.Evaluate(r).Text, c.Key) << c.Expr;
  }
  // BareField gives the field number only when the expression is the field alone, in any case; a
  // wrapping function makes it -1.
  EXPECT_EQ(TIndexExpression("last", kFields).BareField(), 0);
  EXPECT_EQ(TIndexExpression("UPPER(LAST)", kFields).BareField(), -1);
}

TEST(IndexExpression, NumbersDatesAndConditions) {
  Record r = Sample();
  TIndexExpression amount("AMOUNT", kFields);
  EXPECT_EQ(amount.ResultType(), 'N');
  EXPECT_EQ(amount.Evaluate(r).Number, -12.5);
  // Adding a number to a date keeps type 'D': 1984-02-29 + 1 is 1984-03-01.
  TIndexExpression born("BORN + 1", kFields);
  EXPECT_EQ(born.ResultType(), 'D');
  EXPECT_EQ(DigitsFromJulianDay(std::int64_t(born.Evaluate(r).Number)), "19840301");
  // 1899-12-30 maps to 2415019, the offset JulianKey in IndexScanTest adds. Blank digits give 0.
  EXPECT_EQ(JulianDayFromDigits("18991230"), 2415019);
  EXPECT_EQ(JulianDayFromDigits("        "), 0);
  EXPECT_EQ(TIndexExpression("RECNO()", kFields).Evaluate(r).Number, 7);

  struct Case {
    const char* Cond;
    bool Live, Deleted;
  };
  // Live and Deleted are the expected Holds results with the record undeleted and then deleted.
  // With = the comparison runs over the right side's length, so "Ann   " matches 'An'. In the same
  // way LAST <> '  Smith' compares 7 chars, which are equal, so it is false. # means not equal.
  const Case cases[] = {
      {".NOT.DELETED()", true, false},
      {"!DELETED()", true, false},
      {"DELETED()", false, true},
      {"AMOUNT < 0 .AND. ACTIVE", true, true},
      {"AMOUNT >= 0 .OR. .NOT. ACTIVE", false, false},
      {"FIRST = 'An'", true, true},      // the right side's length decides
      {"FIRST == 'An'", false, false},   // exact
      {"'mit' $ LAST", true, true},
      {"LAST <> '  Smith'", false, false},
      {"DTOS(BORN) > '1983' .AND. QTY # 41", true, true},
      {"(ACTIVE = .T.) .AND. (BORN > BORN - 1)", true, true},
  };
  for (const Case& c : cases) {
    TIndexExpression e(c.Cond, kFields);
    ASSERT_TRUE(e.Ok()) << c.Cond << ": " << e.Error();
    // Only the deleted flag changes between the two runs, so only the DELETED() conditions give
    // different answers.
    r.IsDeleted = false;
    EXPECT_EQ(e.Holds(r), c.Live) << c.Cond;
    r.IsDeleted = true;
    EXPECT_EQ(e.Holds(r), c.Deleted) << c.Cond;
  }
}

TEST(IndexExpression, ExpressionsOutsideTheSetAreRefusedWithAReason) {
  // Each entry must fail to parse and give a non-empty error. They include an unknown function,
  // text added to a number, an unknown name, a field as a SUBSTR position, an unclosed
  // parenthesis, IIF, an empty text, arithmetic on text, STR of text, and unterminated literals.
  const char* refused[] = {"SOUNDEX(LAST)", "LAST + AMOUNT", "NOSUCH", "SUBSTR(LAST, QTY, 2)", "UPPER(LAST",
                           "IIF(ACTIVE, LAST, FIRST)", "", "LAST * 2", "STR(LAST)",
                           // A bad first token (from a damaged index file) is refused, not thrown.
                           "\"unterminated", "[no end"};
  for (const char* text : refused) {
    TIndexExpression e(text, kFields);
    EXPECT_FALSE(e.Ok()) << text;
    EXPECT_FALSE(e.Error().empty()) << text;
  }
  EXPECT_NE(TIndexExpression("SOUNDEX(LAST)", kFields).Error().find("SOUNDEX"), std::string::npos);
}

}  // namespace
