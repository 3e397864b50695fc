/*
 * Recognises the table-file statements by their leading words and fills a TDBFStatement. Lexer
 * splits the text into tokens, and ParseDBFStatement dispatches to ParseCreateTable,
 * ParseCreateIndex or ParseAlter, or handles the short forms itself; small helpers read names,
 * parenthesised text and column options from the same Lexer. A first word none of these knows
 * sends the text on to the SQL engine, and a malformed statement throws Exception. The keyword set
 * used for quoting joins the DBF words with the SQLite keyword list.
 */
#include "dbf/DBFStatement.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <set>

#include "dbf/DBFTypes.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

// pos lets Parenthesised cut the raw text between two tokens out of the statement.
struct Token {
  enum Kind { End, Word, Quoted, String, Number, Symbol } kind = End;
  std::string text;
  std::size_t pos = 0;  // offset of the token in the statement
};

// Words (letters, digits, '_', '$' and '.', which belongs to names), quoted
// names, strings, numbers and single symbols.
class Lexer {
 public:
  explicit Lexer(const std::string& s) : S_(s) {}

  // At the end of the text an End token comes back with pos at the text length, and the same
  // happens on every further call.
  Token Next() {
    SkipBlanks();
    Token t;
    t.pos = I_;
    if (I_ >= S_.size()) return t;
    const char c = S_[I_];
    if (c == '"' || c == '[' || c == '`') {
      // A missing closing quote makes the name run to the end of the text.
      const char close = c == '[' ? ']' : c;
      std::size_t j = S_.find(close, I_ + 1);
      if (j == std::string::npos) j = S_.size() - 1;
      t.kind = Token::Quoted;
      t.text = S_.substr(I_, j - I_ + 1);
      I_ = j + 1;
      // A quoted part may continue a dotted name: "a".b
      while (I_ < S_.size() && IsWordChar(S_[I_])) t.text += S_[I_++];
    } else if (c == '\'') {
      // Two single quotes inside a string are skipped as one escaped quote, and the loop stops at
      // the first lone quote. The token text keeps its quotes, as in 'it''s'.
      std::size_t j = I_ + 1;
      for (; j < S_.size(); ++j) {
        if (S_[j] == '\'' && (j + 1 >= S_.size() || S_[j + 1] != '\'')) break;
        if (S_[j] == '\'') ++j;
      }
      t.kind = Token::String;
      t.text = S_.substr(I_, std::min(j, S_.size() - 1) - I_ + 1);
      I_ = j + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               ((c == '-' || c == '+') && I_ + 1 < S_.size() && std::isdigit(static_cast<unsigned char>(S_[I_ + 1])))) {
      // A sign starts a number only when a digit follows at once, so "-5" is one Number token
      // while "- 5" is a Symbol and a Number. Only digits and dots follow, so "1e3" splits into
      // "1" and the word "e3".
      std::size_t j = I_ + 1;
      while (j < S_.size() && (std::isdigit(static_cast<unsigned char>(S_[j])) || S_[j] == '.')) ++j;
      t.kind = Token::Number;
      t.text = S_.substr(I_, j - I_);
      I_ = j;
    } else if (IsWordChar(c)) {
      std::size_t j = I_;
      // A double-quoted part inside a word is taken whole, so a."b c" stays one Word; an unclosed
      // quote runs to the end of the text.
      while (j < S_.size() && (IsWordChar(S_[j]) || S_[j] == '"')) {
        if (S_[j] == '"') {  // a.\"b\"
          const auto close = S_.find('"', j + 1);
          j = close == std::string::npos ? S_.size() : close + 1;
        } else {
          ++j;
        }
      }
      t.kind = Token::Word;
      t.text = S_.substr(I_, j - I_);
      I_ = j;
    } else {
      t.kind = Token::Symbol;
      t.text = std::string(1, c);
      ++I_;
    }
    return t;
  }

  Token Peek() {
    const std::size_t save = I_;
    Token t = Next();
    I_ = save;
    return t;
  }

  const std::string& Text() const { return S_; }

 private:
  // Bytes from 0x80 up count as word characters, so names in UTF-8 or an 8-bit code page lex as
  // words.
  static bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  // Blanks and comments may alternate, so the loop repeats until neither follows; an unclosed
  // block comment runs to the end.
  void SkipBlanks() {
    for (;;) {
      while (I_ < S_.size() && std::isspace(static_cast<unsigned char>(S_[I_]))) ++I_;
      if (S_.compare(I_, 2, "--") == 0) {
        while (I_ < S_.size() && S_[I_] != '\n') ++I_;
      } else if (S_.compare(I_, 2, "/*") == 0) {
        const auto e = S_.find("*/", I_ + 2);
        I_ = e == std::string::npos ? S_.size() : e + 2;
      } else {
        return;
      }
    }
  }
  // Only a reference is kept, so the text must outlive the Lexer.
  const std::string& S_;
  std::size_t I_ = 0;
};

// Only Word tokens match, case-insensitively, so a quoted "CREATE" never counts as the keyword.
bool Is(const Token& t, const char* word) { return t.kind == Token::Word && SameText(t.text, word); }
bool IsSym(const Token& t, char c) { return t.kind == Token::Symbol && t.text[0] == c; }
bool IsName(const Token& t) { return t.kind == Token::Word || t.kind == Token::Quoted; }

// Drops the first and last character when the first is ", [ or `, e.g. [a b] gives a b. Doubled
// quotes are not undone, and '...' is left alone.
std::string Unquote(const std::string& name) {
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '[' || name.front() == '`'))
    return name.substr(1, name.size() - 2);
  return name;
}

std::string TableNameExpected(Lexer& lx) {
  const Token t = lx.Next();
  // The name is returned as written, quotes included.
  if (!IsName(t)) throw Exception("TableName expected");
  return t.text;
}

// The text between a "(" already read and its matching ")", which is consumed.
std::string Parenthesised(Lexer& lx, std::size_t openPos) {
  // Parentheses inside strings and quoted names do not count, because the Lexer returns those as
  // single tokens. Without a matching ")" the rest of the text comes back. Example: "(a, (b), c)"
  // gives "a, (b), c".
  int depth = 1;
  for (;;) {
    const Token t = lx.Next();
    if (t.kind == Token::End) return lx.Text().substr(openPos + 1);
    if (IsSym(t, '(')) ++depth;
    if (IsSym(t, ')') && --depth == 0) return lx.Text().substr(openPos + 1, t.pos - openPos - 1);
  }
}

// Splits at commas outside parentheses and quotes and trims each part, so "a, f(b,c), 'x,y'" gives
// three parts. An empty trailing part is dropped, but an empty middle part is kept.
std::vector<std::string> SplitTopLevel(const std::string& text) {
  std::vector<std::string> out;
  int depth = 0;
  std::string cur;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back(Trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (!Trim(cur).empty()) out.push_back(Trim(cur));
  return out;
}

// Column names in a "( a, b )" list, as positions in `columns`.
std::vector<int> ColumnList(Lexer& lx, const std::vector<TDBFColumnDef>& columns) {
  std::vector<int> out;
  const Token open = lx.Next();
  if (!IsSym(open, '(')) throw Exception("Unexpected token " + open.text);
  for (const auto& part : SplitTopLevel(Parenthesised(lx, open.pos))) {
    // Only the first blank-separated word of each part is used, so "name DESC" gives "name". Names
    // with no matching column are skipped without an error.
    const std::string name = Unquote(Trim(Split(part, ' ')[0]));
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (SameText(columns[i].Name, name)) out.push_back(int(i));
  }
  return out;
}

// Type name with optional "(length[, scale])".
void ReadType(Lexer& lx, TDBFColumnDef& col) {
  const Token type = lx.Next();
  if (type.kind != Token::Word) throw Exception("Unexpected token " + type.text);
  col.TypeName = type.text;
  if (IsSym(lx.Peek(), '(')) {
    const Token open = lx.Next();
    const auto args = SplitTopLevel(Parenthesised(lx, open.pos));
    // atoi gives 0 for a non-number. "NUMERIC(10, 2)" gives Length 10 and Scale 2, and the type
    // name keeps the case it was written in.
    if (!args.empty()) col.Length = std::atoi(args[0].c_str());
    if (args.size() > 1) col.Scale = std::atoi(args[1].c_str());
  }
}

bool IsColumnOptionEnd(const Token& t) { return t.kind == Token::End || IsSym(t, ',') || IsSym(t, ')') || IsSym(t, ';'); }

// NOT NULL, NULL, PRIMARY [KEY], UNIQUE, DEFAULT v, NEXTVALUE n, STEP n.
void ReadColumnOptions(Lexer& lx, TDBFColumnDef& col, std::vector<TDBFConstraintKind>& kinds) {
  // Each peeked token is consumed at the top of the loop; words not listed are skipped without an
  // error, so an unknown option never stops the column.
  for (Token t = lx.Peek(); !IsColumnOptionEnd(t); t = lx.Peek()) {
    lx.Next();
    if (Is(t, "NOT")) {
      const Token n = lx.Next();
      if (!Is(n, "NULL")) throw Exception("\"NULL\" expected after \"NOT\" instead of \"" + n.text + "\"");
      col.NotNull = true;
    } else if (Is(t, "NULL")) {
      col.NotNull = false;
    } else if (Is(t, "PRIMARY")) {
      if (Is(lx.Peek(), "KEY")) lx.Next();
      kinds.push_back(ckPrimaryKey);
      if (SameText(col.TypeName, "INT") || SameText(col.TypeName, "INTEGER")) col.TypeName = "AUTOINC";
    } else if (Is(t, "UNIQUE")) {
      kinds.push_back(ckUnique);
    } else if (Is(t, "DEFAULT")) {
      const Token v = lx.Next();
      col.HasDefault = true;
      // DEFAULT takes exactly one token as written: 'x' keeps its quotes, and -1 arrives as one
      // Number token.
      col.DefaultValue = v.text;
    } else if (Is(t, "NEXTVALUE") || Is(t, "STEP")) {
      lx.Next();  // read and not used
    } else if (Is(t, "AUTOINC") || Is(t, "AUTOINCREMENT")) {
      col.AutoIncrement = true;
    }
  }
}

// The primary key is named from the table alone, and the others add the lower-cased column names:
// a UNIQUE on CODE and NAME of "Orders" gives "u_orders_code_name". A CHECK has no columns, so two
// CHECKs of one table get the same name.
std::string ConstraintName(TDBFConstraintKind kind, const std::string& table,
                           const std::vector<int>& cols, const std::vector<TDBFColumnDef>& columns) {
  const std::string t = LowerCase(Unquote(table));
  if (kind == ckPrimaryKey) return "pk_" + t;
  std::string name = (kind == ckUnique ? "u_" : kind == ckCheck ? "c_" : "fk_") + t;
  for (int c : cols) name += "_" + LowerCase(columns[std::size_t(c)].Name);
  return name;
}

void ParseCreateTable(Lexer& lx, TDBFStatement& st) {
  st.TableAction = taCreate;
  st.TableName = TableNameExpected(lx);
  const Token open = lx.Next();
  if (!IsSym(open, '(')) throw Exception("Unexpected token " + open.text);
  // Constraints wait in pending so their names and the "integer" rule below are worked out once
  // all columns are known.
  struct Pending { TDBFConstraintKind kind; std::vector<int> cols; std::string expr; };
  std::vector<Pending> pending;
  for (;;) {
    Token t = lx.Next();
    if (t.kind == Token::End || IsSym(t, ')')) break;
    if (IsSym(t, ',')) continue;
    if (Is(t, "CONSTRAINT")) {
      lx.Next();  // a given name is not kept
      t = lx.Next();
    }
    if (Is(t, "PRIMARY") || Is(t, "UNIQUE") || Is(t, "FOREIGN")) {
      if (Is(lx.Peek(), "KEY")) lx.Next();
      const auto kind = Is(t, "PRIMARY") ? ckPrimaryKey : Is(t, "UNIQUE") ? ckUnique : ckForeignKey;
      // The column list is matched against the columns read so far, so a table-level key must
      // follow the columns it names.
      pending.push_back({kind, ColumnList(lx, st.Columns), ""});
      // REFERENCES t (cols) and actions of a foreign key run to the next top-level comma.
      for (Token r = lx.Peek(); !IsColumnOptionEnd(r); r = lx.Peek()) {
        lx.Next();
        // Nested parentheses are consumed whole so their commas do not end the skip.
        if (IsSym(r, '(')) Parenthesised(lx, r.pos);
      }
    } else if (Is(t, "CHECK")) {
      const Token o = lx.Next();
      if (!IsSym(o, '(')) throw Exception("Unexpected token " + o.text);
      pending.push_back({ckCheck, {}, Parenthesised(lx, o.pos)});
    } else if (IsName(t)) {
      TDBFColumnDef col;
      // Column names are unquoted and upper-cased, while the table name is kept as written.
      col.Name = UpperCase(Unquote(t.text));
      ReadType(lx, col);
      std::vector<TDBFConstraintKind> kinds;
      ReadColumnOptions(lx, col, kinds);
      st.Columns.push_back(col);
      for (auto k : kinds) pending.push_back({k, {int(st.Columns.size()) - 1}, ""});
    } else {
      throw Exception("Unexpected token " + t.text);
    }
  }
  for (const auto& p : pending) {
    TDBFConstraintDef c;
    c.Kind = p.kind;
    c.Columns = p.cols;
    c.Expression = p.expr;
    c.Name = ConstraintName(p.kind, st.TableName, p.cols, st.Columns);
    // The exact lower-case "integer" is compared, so only a table-level PRIMARY KEY on a column
    // written that way gets AutoIncrement; the column option PRIMARY has already turned INT or
    // INTEGER into AUTOINC.
    if (p.kind == ckPrimaryKey && p.cols.size() == 1 && st.Columns[std::size_t(p.cols[0])].TypeName == "integer")
      st.Columns[std::size_t(p.cols[0])].AutoIncrement = true;
    st.Constraints.push_back(c);
  }
}

void ParseCreateIndex(Lexer& lx, TDBFStatement& st) {
  st.TableAction = taCreateIndex;
  const Token idx = lx.Next();
  // "ON" is refused as a name, so "CREATE INDEX ON t" fails here.
  if (!IsName(idx) || Is(idx, "ON")) throw Exception("IndexName expected");
  st.IndexName = Unquote(idx.text);
  const Token on = lx.Next();
  if (!Is(on, "ON")) throw Exception("Unexpected token " + on.text);
  st.TableName = TableNameExpected(lx);
  const Token open = lx.Next();
  if (!IsSym(open, '(')) throw Exception("Invalid index expression");
  st.IndexExpressions = SplitTopLevel(Parenthesised(lx, open.pos));
}

// Takes one column per ALTER TABLE. DROP reads only the name, and the constraint kinds from ADD or
// ALTER options are thrown away.
void ParseAlter(Lexer& lx, TDBFStatement& st) {
  const Token table = lx.Next();
  if (!Is(table, "TABLE")) throw Exception("Unexpected token " + table.text);
  st.TableAction = taAlter;
  st.TableName = TableNameExpected(lx);
  const Token op = lx.Next();
  if (Is(op, "ADD")) st.AlterOperation = aoAddField;
  else if (Is(op, "DROP")) st.AlterOperation = aoDropField;
  else if (Is(op, "ALTER")) st.AlterOperation = aoAlterField;
  else throw Exception("Unexpected token " + op.text);
  if (Is(lx.Peek(), "COLUMN")) lx.Next();
  const Token name = lx.Next();
  if (!IsName(name)) throw Exception("Unexpected token " + name.text);
  TDBFColumnDef col;
  col.Name = UpperCase(Unquote(name.text));
  if (st.AlterOperation != aoDropField) {
    ReadType(lx, col);
    std::vector<TDBFConstraintKind> kinds;
    ReadColumnOptions(lx, col, kinds);
  }
  st.Columns.push_back(col);
}

}  // namespace

bool ParseDBFStatement(const std::string& sql, TDBFStatement& st) {
  // The statement is reset first, so nothing from an earlier call remains; after a throw it may be
  // partly filled.
  st = TDBFStatement();
  Lexer lx(sql);
  const Token first = lx.Next();
  if (Is(first, "CREATE")) {
    const Token what = lx.Next();
    if (Is(what, "TABLE")) ParseCreateTable(lx, st);
    else if (Is(what, "INDEX")) ParseCreateIndex(lx, st);
    else throw Exception("Unexpected token " + what.text);
  } else if (Is(first, "DROP")) {
    const Token what = lx.Next();
    if (Is(what, "TABLE")) {
      st.TableAction = taDrop;
      st.TableName = TableNameExpected(lx);
    } else if (Is(what, "INDEX")) {
      st.TableAction = taDropIndex;
      const Token idx = lx.Next();
      if (!IsName(idx) || Is(idx, "ON")) throw Exception("IndexName expected");
      st.IndexName = Unquote(idx.text);
      const Token on = lx.Next();
      if (!Is(on, "ON")) throw Exception("Unexpected token " + on.text);
      st.TableName = TableNameExpected(lx);
    } else {
      throw Exception("Unexpected token " + what.text);
    }
  } else if (Is(first, "PACK")) {
    st.TableAction = taPack;
    Token t = lx.Peek();
    // "PACK MEMO t" packs the memo only; "PACK MEMO" alone names a table MEMO.
    if ((Is(t, "MEMO") || Is(t, "DBF"))) {
      lx.Next();
      // "PACK DBF" alone, like "PACK MEMO", names a table and leaves both flags false, and a plain
      // "PACK t" sets neither flag.
      if (IsName(lx.Peek())) {
        st.PackMemo = Is(t, "MEMO");
        st.PackDbf = Is(t, "DBF");
        st.TableName = TableNameExpected(lx);
        return true;
      }
      st.TableName = t.text;
      return true;
    }
    st.TableName = TableNameExpected(lx);
  } else if (Is(first, "ZAP")) {
    st.TableAction = taZap;
    st.TableName = TableNameExpected(lx);
  } else if (Is(first, "REINDEX")) {
    st.TableAction = taReindex;
    st.TableName = TableNameExpected(lx);
  } else if (Is(first, "ALTER")) {
    ParseAlter(lx, st);
  } else {
    return false;
  }
  return true;
}

// The match is case-insensitive but exact, so "varchar" gives 'V' while "VARCHAR(10)" throws; the
// part in parentheses must be removed first.
char FieldLetterFromTypeName(const std::string& typeName) {
  static const std::pair<const char*, char> map[] = {
      {"CHAR", 'C'},     {"CURRENCY", 'Y'}, {"NUMBER", 'N'},  {"NUMERIC", 'N'},  {"FLOAT", 'F'},
      {"DATE", 'D'},     {"TIME", 'T'},     {"DATETIME", 'T'}, {"TIMESTAMP", '@'}, {"BINARY", 'B'},
      {"INT", 'I'},      {"INTEGER", 'I'},  {"LOGICAL", 'L'}, {"MEMO", 'M'},     {"GENERAL", 'G'},
      {"PICTURE", 'P'},  {"AUTOINC", '+'},  {"DOUBLE", 'O'},  {"BLOB", 'W'},     {"VARBINARY", 'Q'},
      {"VARCHAR", 'V'},  {"NULLFLAGS", '0'}};
  for (const auto& [name, letter] : map)
    if (SameText(typeName, name)) return letter;
  throw Exception(Fmt("Unknown field type %s", typeName.c_str()));
}

// 'C', 'V' and the other letters without a default give 0, so their length must be written out;
// the memo-like letters follow the pointer length passed in.
int DefaultFieldLength(char letter, int memoPointerLength) {
  switch (letter) {
    case 'N': case 'F': return 20;
    case 'M': case 'G': case 'B': return memoPointerLength;
    case 'L': return 1;
    case 'D': case '@': case 'O': case 'Y': case 'T': return 8;
    case 'I': case '+': return 4;
    default: return 0;
  }
}

const std::vector<std::string>& DBFStatementWords() {
  static const std::vector<std::string> words = {
      "CREATE", "DROP", "TABLE", "PACK",    "MEMO",      "DBF",  "ZAP",   "REINDEX", "ALTER",
      "ADD",    "COLUMN", "NOT", "NULL",    "PRIMARY",   "UNIQUE", "DEFAULT", "NEXTVALUE", "STEP",
      "INDEX",  "ON",   "FOREIGN", "DELETE", "CHECK",    "IN"};
  return words;
}

bool IsDBFParserKeyword(const std::string& word) {
  // Built once on first use from DBFStatementWords and sqlite3_keyword_name. Those names are not
  // NUL-terminated and so are copied by length, and both sides are compared upper-cased.
  static const std::set<std::string> keywords = [] {
    std::set<std::string> k(DBFStatementWords().begin(), DBFStatementWords().end());
    for (int i = 0; i < sqlite3_keyword_count(); ++i) {
      const char* name = nullptr;
      int len = 0;
      if (sqlite3_keyword_name(i, &name, &len) == SQLITE_OK) k.insert(UpperCase(std::string(name, std::size_t(len))));
    }
    return k;
  }();
  return keywords.count(UpperCase(word)) != 0;
}

}  // namespace qv
