/*
 * Turns an xBase-style index or filter expression over a table's fields into a typed tree and
 * evaluates that tree against records. The constructor hands the text to TParser, a
 * recursive-descent parser. Its Next() tokenizer feeds ParseOr, then ParseAnd, ParseNot,
 * ParseCompare, ParseSum and ParsePrimary, and each node gets a result type C, N, D or L, plus a
 * fixed width for character results. A parse error throws EStop inside the parser, Run catches it,
 * and the expression is left with a null root and a message. Evaluate and Holds walk the tree
 * through Eval, which takes field values, the deleted flag and the record number from a
 * TIndexRecord. Dates are handled as Julian day numbers and converted from and to YYYYMMDD digits
 * by the two free functions.
 */
#include "dbf/IndexExpression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/TextUtil.h"

namespace qv {

// Reads the first 8 characters as YYYYMMDD. It returns 0 for shorter text, any non-digit, a month
// outside 1..12 or a day outside 1..31. The day is not checked against the month's length.
// Example: "19700101" gives 0 days since the epoch, plus 2440588, so 2440588.
std::int64_t JulianDayFromDigits(const std::string& s) {
  if (s.size() < 8) return 0;
  int v[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part)
    for (int i = 0; i < widths[part]; ++i, ++at) {
      if (!std::isdigit(static_cast<unsigned char>(s[at]))) return 0;
      v[part] = v[part] * 10 + (s[at] - '0');
    }
  const int y = v[0], m = v[1], d = v[2];
  if (m < 1 || m > 12 || d < 1 || d > 31) return 0;
  // Days from the civil calendar (proleptic Gregorian), then the Julian offset.
  const int yy = m <= 2 ? y - 1 : y;
  // Floor division by 400, so negative years land in the right 400-year era.
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  // Day of year counted from March 1: for January, m=1 gives (153*10+2)/5 = 306.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = std::int64_t(era) * 146097 + doe - 719468;  // since 1970-01-01
  return days + 2440588;
}

// Inverse of JulianDayFromDigits. Zero or a negative day gives 8 blanks, the form of an empty
// date. Example: 2440588 gives z=719468, era=4, doe=135080, yoe=369, doy=306, mp=10, d=1, m=1, and
// the year becomes 1969+1, so "19700101".
std::string DigitsFromJulianDay(std::int64_t julian) {
  if (julian <= 0) return std::string(8, ' ');
  std::int64_t z = julian - 2440588 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[16];
  // The year is taken modulo 10000 so it stays at four digits.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", int(y % 10000), int(m), int(d));
  return buf;
}

// Kind decides which members matter: kField uses FieldNo, kConst uses Value, kCall uses Name and
// Args, kBinary uses Name and two Args, and kNot uses one Arg. Type is the result type, and Width
// is the key width, set only for character results.
struct TIndexExpression::TNode {
  enum TKind { kField, kConst, kCall, kBinary, kNot } Kind = kConst;
  char Type = 'C';
  int Width = 0;  // character results
  int FieldNo = -1;
  std::string Name;  // function or operator
  TIndexExprValue Value;
  std::vector<std::unique_ptr<TNode>> Args;
};

namespace {

using TNodePtr = std::unique_ptr<TIndexExpression::TNode>;

struct TToken {
  enum TKind { kEnd, kName, kString, kNumber, kOp } Kind = kEnd;
  std::string Text;
};

// Keeps references to the text and the field list, so both must outlive the parser. FTok holds the
// single lookahead token, and FPos is where scanning resumes.
class TParser {
 public:
  TParser(const std::string& text, const std::vector<TIndexField>& fields) : FText(text), FFields(fields) {}

  // The whole input must be consumed, so trailing tokens such as a second comparison fail the
  // parse.
  TNodePtr ParseAll() {
    TNodePtr n = ParseOr();
    if (FTok.Kind != TToken::kEnd) Fail("unexpected \"" + FTok.Text + "\"");
    return n;
  }
  const std::string& Error() const { return FError; }

 private:
  struct EStop {};
  // Only the first message is kept. The throw unwinds the recursion up to Run.
  [[noreturn]] void Fail(const std::string& why) {
    if (FError.empty()) FError = why;
    throw EStop{};
  }

  // Reads one token into FTok. At the end of the text FTok stays kEnd.
  void Next() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    FTok = TToken();
    if (FPos >= FText.size()) return;
    const char c = FText[FPos];
    // Text in double quotes, single quotes or brackets runs to the next closing delimiter, with no
    // escapes.
    if (c == '"' || c == '\'' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const std::size_t end = FText.find(close, FPos + 1);
      if (end == std::string::npos) Fail("unterminated text");
      FTok = {TToken::kString, FText.substr(FPos + 1, end - FPos - 1)};
      FPos = end + 1;
      return;
    }
    // A dot word not in this list falls through, either to a number such as .5 or to a single "."
    // operator used by alias prefixes.
    if (c == '.') {
      // .AND. .OR. .NOT. .T. .F. or a number such as .5
      const std::size_t end = FText.find('.', FPos + 1);
      if (end != std::string::npos) {
        const std::string word = UpperCase(FText.substr(FPos + 1, end - FPos - 1));
        if (word == "AND" || word == "OR" || word == "NOT" || word == "T" || word == "F" || word == "Y" ||
            word == "N") {
          FTok = {TToken::kOp, "." + word + "."};
          FPos = end + 1;
          return;
        }
      }
    }
    const bool fraction = c == '.' && FPos + 1 < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos + 1]));
    if (std::isdigit(static_cast<unsigned char>(c)) || fraction) {
      std::size_t end = FPos;
      while (end < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[end])) || FText[end] == '.')) ++end;
      FTok = {TToken::kNumber, FText.substr(FPos, end - FPos)};
      FPos = end;
      return;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t end = FPos;
      while (end < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[end])) || FText[end] == '_')) ++end;
      FTok = {TToken::kName, FText.substr(FPos, end - FPos)};
      FPos = end;
      return;
    }
    // Two-character operators are tried before the single-character fallback, so "<=" is not split
    // into "<" and "=".
    for (const char* op : {"<>", "!=", "<=", ">=", "==", "->"}) {
      if (FText.compare(FPos, 2, op) == 0) {
        FTok = {TToken::kOp, op};
        FPos += 2;
        return;
      }
    }
    FTok = {TToken::kOp, std::string(1, c)};
    ++FPos;
  }

  bool IsOp(const char* op) const { return FTok.Kind == TToken::kOp && FTok.Text == op; }
  void Expect(const char* op) {
    if (!IsOp(op)) Fail(std::string("\"") + op + "\" expected");
    Next();
  }

  static TNodePtr Make(TIndexExpression::TNode::TKind kind, char type, int width, std::string name = "") {
    auto n = std::make_unique<TIndexExpression::TNode>();
    n->Kind = kind;
    n->Type = type;
    n->Width = width;
    n->Name = std::move(name);
    return n;
  }

  // Precedence from lowest to highest: .OR., .AND., .NOT., one comparison, then + and -. The
  // binary levels build left-associative chains.
  TNodePtr ParseOr() {
    TNodePtr left = ParseAnd();
    while (IsOp(".OR.")) {
      Next();
      left = Logical(".OR.", std::move(left), ParseAnd());
    }
    return left;
  }
  TNodePtr ParseAnd() {
    TNodePtr left = ParseNot();
    while (IsOp(".AND.")) {
      Next();
      left = Logical(".AND.", std::move(left), ParseNot());
    }
    return left;
  }
  // Both operands must already be logical. This is checked at parse time, so Eval never needs to
  // check it.
  TNodePtr Logical(const char* op, TNodePtr a, TNodePtr b) {
    if (a->Type != 'L' || b->Type != 'L') Fail(std::string(op) + " needs logical operands");
    TNodePtr n = Make(TIndexExpression::TNode::kBinary, 'L', 0, op);
    n->Args.push_back(std::move(a));
    n->Args.push_back(std::move(b));
    return n;
  }
  TNodePtr ParseNot() {
    // "!" is a synonym. The recursion allows repeated negation such as .NOT. .NOT. x.
    if (IsOp(".NOT.") || IsOp("!")) {
      Next();
      TNodePtr a = ParseNot();
      if (a->Type != 'L') Fail(".NOT. needs a logical operand");
      TNodePtr n = Make(TIndexExpression::TNode::kNot, 'L', 0);
      n->Args.push_back(std::move(a));
      return n;
    }
    return ParseCompare();
  }
  TNodePtr ParseCompare() {
    TNodePtr left = ParseSum();
    // At most one comparison per level. In "a = b = c" the second "=" is left unread and ParseAll
    // rejects it.
    for (const char* op : {"=", "==", "<>", "!=", "#", "<", ">", "<=", ">=", "$"}) {
      if (!IsOp(op)) continue;
      Next();
      TNodePtr right = ParseSum();
      // Both sides must have the same type, and "$" (containment) also needs character operands.
      if (left->Type != right->Type || (std::string(op) == "$" && left->Type != 'C'))
        Fail(std::string("\"") + op + "\" compares values of different types");
      TNodePtr n = Make(TIndexExpression::TNode::kBinary, 'L', 0, op);
      n->Args.push_back(std::move(left));
      n->Args.push_back(std::move(right));
      return n;
    }
    return left;
  }
  TNodePtr ParseSum() {
    TNodePtr left = ParsePrimary();
    while (IsOp("+") || IsOp("-")) {
      const std::string op = FTok.Text;
      Next();
      TNodePtr right = ParsePrimary();
      char type = 0;
      int width = 0;
      // Type rules: C+C or C-C gives C with summed widths, for example 10+5 gives 15. N with N
      // gives N, and D plus or minus N gives D. Only D-D gives N, the difference in days. N+D is
      // rejected.
      if (left->Type == 'C' && right->Type == 'C') {
        type = 'C';
        width = left->Width + right->Width;
      } else if (left->Type == 'N' && right->Type == 'N') {
        type = 'N';
      } else if (left->Type == 'D' && right->Type == 'N') {
        type = 'D';
      } else if (op == "-" && left->Type == 'D' && right->Type == 'D') {
        type = 'N';
      } else {
        Fail("\"" + op + "\" joins values of different types");
      }
      TNodePtr n = Make(TIndexExpression::TNode::kBinary, type, width, op);
      n->Args.push_back(std::move(left));
      n->Args.push_back(std::move(right));
      left = std::move(n);
    }
    return left;
  }

  // An exact name match is tried first.
  int FieldNo(const std::string& name) const {
    for (std::size_t i = 0; i < FFields.size(); ++i)
      if (SameText(FFields[i].Name, name)) return int(i);
    // Tables of a database container keep long names outside the table, which
    // holds them cut to 10 characters; the expressions use the long ones.
    if (name.size() <= 10) return -1;
    // Fallback for names over 10 characters: a field is matched on the first 10 characters only,
    // and two such matches count as no match (-1).
    int found = -1;
    for (std::size_t i = 0; i < FFields.size(); ++i) {
      if (!SameText(FFields[i].Name, name.substr(0, 10))) continue;
      if (found >= 0) return -1;
      found = int(i);
    }
    return found;
  }

  // A constant integer argument (positions and lengths must be known to size the key).
  int ConstInt(const TNodePtr& n, const char* what) {
    // Only literals pass, including negative ones, because unary minus folds into the constant.
    // Fractions are truncated by int().
    if (n->Kind != TIndexExpression::TNode::kConst || n->Type != 'N') Fail(std::string(what) + " must be a number");
    return int(n->Value.Number);
  }

  TNodePtr ParsePrimary() {
    if (IsOp("(")) {
      Next();
      TNodePtr n = ParseOr();
      Expect(")");
      return n;
    }
    // Unary minus is accepted only on numeric literals and is folded into the constant's value.
    if (IsOp("-")) {
      Next();
      TNodePtr a = ParsePrimary();
      if (a->Kind == TIndexExpression::TNode::kConst && a->Type == 'N') {
        a->Value.Number = -a->Value.Number;
        return a;
      }
      Fail("unary \"-\" is not supported");
    }
    if (FTok.Kind == TToken::kString) {
      // A string literal's key width is its own length.
      TNodePtr n = Make(TIndexExpression::TNode::kConst, 'C', int(FTok.Text.size()));
      n->Value.Type = 'C';
      n->Value.Text = FTok.Text;
      Next();
      return n;
    }
    if (FTok.Kind == TToken::kNumber) {
      TNodePtr n = Make(TIndexExpression::TNode::kConst, 'N', 0);
      n->Value.Type = 'N';
      n->Value.Number = std::atof(FTok.Text.c_str());
      Next();
      return n;
    }
    if (IsOp(".T.") || IsOp(".F.") || IsOp(".Y.") || IsOp(".N.")) {
      TNodePtr n = Make(TIndexExpression::TNode::kConst, 'L', 0);
      n->Value.Type = 'L';
      n->Value.Logical = IsOp(".T.") || IsOp(".Y.");
      Next();
      return n;
    }
    if (FTok.Kind != TToken::kName) Fail(FTok.Kind == TToken::kEnd ? "unexpected end" : "unexpected \"" + FTok.Text + "\"");
    std::string name = FTok.Text;
    Next();
    // An alias prefix ("T.NAME", "T->NAME") names the field after it.
    if ((IsOp(".") || IsOp("->")) && FTok.Kind == TToken::kOp) {
      Next();
      if (FTok.Kind != TToken::kName) Fail("field expected after \"" + name + "\"");
      name = FTok.Text;
      Next();
    }
    // A name not followed by "(" must be a field. Every numeric field type listed maps to result
    // type N, and character fields take their defined length as width.
    if (!IsOp("(")) {
      const int no = FieldNo(name);
      if (no < 0) Fail("unknown field " + name);
      const TIndexField& f = FFields[std::size_t(no)];
      char type = 0;
      switch (f.Type) {
        case 'C': type = 'C'; break;
        case 'N': case 'F': case 'I': case 'B': case 'Y': case 'O': case '+': type = 'N'; break;
        case 'D': type = 'D'; break;
        case 'L': type = 'L'; break;
        default: Fail(std::string("fields of type ") + f.Type + " cannot be keys");
      }
      TNodePtr n = Make(TIndexExpression::TNode::kField, type, type == 'C' ? f.Length : 0);
      n->FieldNo = no;
      return n;
    }
    // Arguments are full expressions parsed from ParseOr. The function name is uppercased before
    // dispatch.
    Next();
    std::vector<TNodePtr> args;
    if (!IsOp(")")) {
      args.push_back(ParseOr());
      while (IsOp(",")) {
        Next();
        args.push_back(ParseOr());
      }
    }
    Expect(")");
    return Call(UpperCase(name), std::move(args));
  }

  TNodePtr Call(const std::string& fn, std::vector<TNodePtr> args) {
    const auto arity = [&](std::size_t lo, std::size_t hi) {
      if (args.size() < lo || args.size() > hi) Fail(fn + "() has a wrong number of arguments");
    };
    const auto want = [&](std::size_t i, char type) {
      if (args[i]->Type != type) Fail(fn + "() argument " + std::to_string(i + 1) + " has the wrong type");
    };
    char type = 'C';
    int width = 0;
    // These functions keep their argument's width. Trimmed results are padded back to it in
    // Evaluate.
    if (fn == "UPPER" || fn == "LOWER" || fn == "TRIM" || fn == "RTRIM" || fn == "LTRIM" || fn == "ALLTRIM") {
      arity(1, 1);
      want(0, 'C');
      width = args[0]->Width;
    } else if (fn == "SUBSTR") {
      arity(2, 3);
      want(0, 'C');
      const int start = ConstInt(args[1], "SUBSTR() start");
      if (start < 1) Fail("SUBSTR() start must be positive");
      width = args.size() == 3 ? ConstInt(args[2], "SUBSTR() length") : std::max(0, args[0]->Width - start + 1);
    } else if (fn == "LEFT" || fn == "RIGHT") {
      arity(2, 2);
      want(0, 'C');
      // Negative lengths give width 0.
      width = std::max(0, ConstInt(args[1], "LEFT() or RIGHT() length"));
    } else if (fn == "STR") {
      arity(1, 3);
      want(0, 'N');
      // The width defaults to 10. Decimals must be a constant, though only its presence is checked
      // here.
      width = args.size() >= 2 ? ConstInt(args[1], "STR() length") : 10;
      if (args.size() == 3) ConstInt(args[2], "STR() decimals");
      if (width < 1 || width > 255) Fail("STR() length out of range");
    } else if (fn == "DTOS" || fn == "DTOC") {
      arity(1, 1);
      want(0, 'D');
      width = 8;
    } else if (fn == "DELETED") {
      arity(0, 0);
      type = 'L';
    } else if (fn == "RECNO") {
      arity(0, 0);
      type = 'N';
    } else {
      Fail("function " + fn + "() is not supported");
    }
    TNodePtr n = Make(TIndexExpression::TNode::kCall, type, width, fn);
    n->Args = std::move(args);
    return n;
  }

  const std::string& FText;
  const std::vector<TIndexField>& FFields;
  std::size_t FPos = 0;
  TToken FTok;
  std::string FError;

 public:
  // Returns null on any parse error, with the message left in Error(). Exceptions other than EStop
  // are not caught here.
  TNodePtr Run() {
    try {
      // The first token is read here too: a bad one must fail the parse, not escape it.
      Next();
      return ParseAll();
    } catch (const EStop&) {
      return nullptr;
    }
  }
};

// Only blanks are removed, not other whitespace.
std::string RightTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string LeftTrim(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Text comparison as the xBase "=" sees it by default: the right side's length
// decides, a shorter left side is padded with blanks.
int CompareText(const std::string& a, const std::string& b, bool exact) {
  // "==" compares with trailing blanks removed from both sides. Otherwise the left side is cut or
  // padded to the right side's length, so "SMITH JOHN" = "SMITH" holds, "SM" compares as "SM   "
  // against "SMITH", and an empty right side equals anything.
  if (exact) return RightTrim(a).compare(RightTrim(b));
  std::string left = a.substr(0, std::min(a.size(), b.size()));
  if (left.size() < b.size()) left.resize(b.size(), ' ');
  return left.compare(b);
}

// Formats right-aligned in width, with decimals clamped to 0..100. Example: 3.14159, width 6, 2
// decimals gives "  3.14". For 12345.6 in width 5, "12345.60" is too long, so the rounded "12346"
// is used. 123456 in width 5 becomes "*****".
std::string StrOf(double v, int width, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%*.*f", width, std::max(0, std::min(decimals, 100)), v);
  std::string s = buf;
  if (int(s.size()) > width) {
    // Without room for the decimals the number is rounded to a whole one; when
    // even that does not fit the field shows asterisks.
    std::snprintf(buf, sizeof buf, "%*.0f", width, v);
    s = buf;
    if (int(s.size()) > width) s = std::string(std::size_t(width), '*');
  }
  return s;
}

// Evaluates recursively. out starts with the node's result type, and the value members used depend
// on that type.
TIndexExprValue Eval(const TIndexExpression::TNode& n, const TIndexRecord& r) {
  using N = TIndexExpression::TNode;
  TIndexExprValue out;
  out.Type = n.Type;
  switch (n.Kind) {
    case N::kConst: return n.Value;
    case N::kField: {
      TIndexExprValue v = r.Field(n.FieldNo);
      v.Type = n.Type;
      return v;
    }
    case N::kNot: out.Logical = !Eval(*n.Args[0], r).Logical; return out;
    case N::kBinary: {
      const TIndexExprValue a = Eval(*n.Args[0], r);
      // .AND. and .OR. skip the right operand when the left one decides.
      if (n.Name == ".AND.") {
        out.Logical = a.Logical && Eval(*n.Args[1], r).Logical;
        return out;
      }
      if (n.Name == ".OR.") {
        out.Logical = a.Logical || Eval(*n.Args[1], r).Logical;
        return out;
      }
      const TIndexExprValue b = Eval(*n.Args[1], r);
      if (n.Name == "+" || n.Name == "-") {
        if (n.Type == 'C') {
          out.Text = a.Text + b.Text;
          if (n.Name == "-") {
            // "-" moves the left side's trailing blanks to the end.
            const std::string t = RightTrim(a.Text);
            // Example: "AB  " - "CD" gives "ABCD  ", the same length as plain concatenation.
            out.Text = t + b.Text + std::string(a.Text.size() - t.size(), ' ');
          }
        } else if (n.Type == 'D' && a.Type == 'D' && a.Number == 0) {
          out.Number = 0;  // an empty date stays empty
        } else {
          out.Number = n.Name == "+" ? a.Number + b.Number : a.Number - b.Number;
        }
        // A null operand makes the sum or difference null.
        out.Null = a.Null || b.Null;
        return out;
      }
      int c = 0;
      if (a.Type == 'C') {
        if (n.Name == "$") {
          // True when the left text occurs in the right. This returns before the null check below.
          out.Logical = b.Text.find(a.Text) != std::string::npos;
          return out;
        }
        c = CompareText(a.Text, b.Text, n.Name == "==");
      } else if (a.Type == 'L') {
        // Logical values order false before true.
        c = int(a.Logical) - int(b.Logical);
      } else {
        c = a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
      }
      // A null operand makes every comparison false, including "<>".
      if (a.Null || b.Null) {
        out.Logical = false;
        return out;
      }
      const std::string& op = n.Name;
      out.Logical = op == "=" || op == "==" ? c == 0
                    : op == "<>" || op == "!=" || op == "#" ? c != 0
                    : op == "<" ? c < 0
                    : op == ">" ? c > 0
                    : op == "<=" ? c <= 0
                                 : c >= 0;
      return out;
    }
    case N::kCall: break;
  }
  const std::string& fn = n.Name;
  if (fn == "DELETED") {
    out.Logical = r.Deleted();
    return out;
  }
  if (fn == "RECNO") {
    out.Number = double(r.RecNo());
    return out;
  }
  // Only the first argument is evaluated. SUBSTR, LEFT, RIGHT and STR read their constant
  // arguments or the node width set at parse time.
  const TIndexExprValue a = Eval(*n.Args[0], r);
  out.Null = a.Null;
  if (fn == "UPPER" || fn == "LOWER") {
    out.Text = fn == "UPPER" ? UpperCase(a.Text) : LowerCase(a.Text);
  } else if (fn == "TRIM" || fn == "RTRIM") {
    out.Text = RightTrim(a.Text);
  } else if (fn == "LTRIM") {
    out.Text = LeftTrim(a.Text);
  } else if (fn == "ALLTRIM") {
    out.Text = LeftTrim(RightTrim(a.Text));
  } else if (fn == "SUBSTR") {
    // Start is at least 1 from the parse, so start-1 does not wrap. Example: SUBSTR("ABCDEF",2,3)
    // gives "BCD". A start past the end gives empty text.
    const std::size_t start = std::size_t(n.Args[1]->Value.Number) - 1;
    const std::size_t len = n.Args.size() == 3 ? std::size_t(std::max(0.0, n.Args[2]->Value.Number)) : std::string::npos;
    out.Text = start < a.Text.size() ? a.Text.substr(start, len) : std::string();
  } else if (fn == "LEFT") {
    out.Text = a.Text.substr(0, std::size_t(n.Width));
  } else if (fn == "RIGHT") {
    const std::size_t w = std::size_t(n.Width);
    out.Text = a.Text.size() > w ? a.Text.substr(a.Text.size() - w) : a.Text;
  } else if (fn == "STR") {
    const int decimals = n.Args.size() == 3 ? int(n.Args[2]->Value.Number) : 0;
    out.Text = StrOf(a.Number, n.Width, decimals);
  } else if (fn == "DTOS") {
    out.Text = DigitsFromJulianDay(std::int64_t(a.Number));
  } else if (fn == "DTOC") {
    const std::string d = DigitsFromJulianDay(std::int64_t(a.Number));
    // An empty date gives the blank mask. Otherwise the result is digits 5-6, 7-8 and 3-4 of
    // YYYYMMDD, so "19700101" becomes "01/01/70".
    out.Text = a.Number <= 0 ? std::string("  /  /  ") : d.substr(4, 2) + "/" + d.substr(6, 2) + "/" + d.substr(2, 2);
  }
  return out;
}

}  // namespace

// Blank text fails without parsing. A failed parse leaves FRoot null and FError set, with a
// generic message when the parser gave none.
TIndexExpression::TIndexExpression(const std::string& text, const std::vector<TIndexField>& fields) : FText(text) {
  if (Trim(text).empty()) {
    FError = "empty expression";
    return;
  }
  TParser parser(text, fields);
  FRoot = parser.Run();
  if (!FRoot) FError = parser.Error().empty() ? "cannot be read" : parser.Error();
}

TIndexExpression::~TIndexExpression() = default;
TIndexExpression::TIndexExpression(TIndexExpression&&) noexcept = default;
TIndexExpression& TIndexExpression::operator=(TIndexExpression&&) noexcept = default;

// 0 marks an expression that failed to parse.
char TIndexExpression::ResultType() const { return FRoot ? FRoot->Type : 0; }
int TIndexExpression::Width() const { return FRoot ? FRoot->Width : 0; }
// Returns the field index only when the whole expression is one field, and -1 otherwise.
int TIndexExpression::BareField() const { return FRoot && FRoot->Kind == TNode::kField ? FRoot->FieldNo : -1; }

// A failed parse yields a default value.
TIndexExprValue TIndexExpression::Evaluate(const TIndexRecord& record) const {
  if (!FRoot) return {};
  TIndexExprValue v = Eval(*FRoot, record);
  if (v.Type == 'C') {
    // Keys have the expression's width: shorter results are padded with blanks.
    const std::size_t w = std::size_t(std::max(0, FRoot->Width));
    if (v.Text.size() < w) v.Text.resize(w, ' ');
    if (v.Text.size() > w) v.Text.resize(w);
  }
  return v;
}

// Only logical expressions can hold, and a null result counts as false.
bool TIndexExpression::Holds(const TIndexRecord& record) const {
  if (!FRoot || FRoot->Type != 'L') return false;
  const TIndexExprValue v = Eval(*FRoot, record);
  return v.Logical && !v.Null;
}

}  // namespace qv
