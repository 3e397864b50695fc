/*
 * Implements the SQL window's text handling and grid helpers without any drawing. DEFINE values
 * are collected line by line and put in place of "&&name" references, while single "&name" macros
 * are listed and then replaced from a map. Both kinds of reference are found by one scanner that
 * skips a single "&" inside single-quoted literals. Other helpers decide how a text runs, whether
 * it may be counted or edited as one table, build the clipboard text for each grid selection mode,
 * and format status texts. TPackedRows stores each row as one string of length-prefixed cells, so
 * reading a cell walks the prefixes before it.
 */
#include "ui/logic/SqlText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/AppSettings.h"
#include "platform/TextUtil.h"

namespace qv {

// The list's storage key is the product's key with "\SqlFileList" appended.
TSqlMruList::TSqlMruList() : TMruList(std::string(ProductRegKey) + "\\SqlFileList") {}

namespace {

// Letters, digits, underscore and any byte with the high bit set count, so UTF-8 encoded letters
// stay inside a name.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

// Words the way a command line splits them: blanks and control characters
// separate, a double-quoted part may hold blanks, "" inside quotes is a quote.
std::vector<std::string> CommandLineWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  // Example: x="a b" gives the one word x=a b, and "say ""hi""" gives say "hi"; a pair of quotes
  // with nothing between yields an empty word.
  while (i < text.size()) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    if (i >= text.size()) break;
    std::string word;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        // Inside quotes a doubled quote is a literal quote; every other quote only toggles the
        // quoted state and is dropped from the word.
        if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
          word += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (!quoted && static_cast<unsigned char>(c) <= ' ') {
        break;
      } else {
        word += c;
      }
    }
    words.push_back(word);
  }
  return words;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement holding from is not replaced
  // again; " =" to "=" on "a  =b" removes only one blank per call, which is why Collect loops.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Calls f(start, length, name, doubled) for each "&&name" reference and each
// "&name" outside single-quoted literals (DEFINE values go into literals too).
template <class F>
void ForEachReference(const std::string& sql, F f) {
  bool quoted = false;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // A single quote toggles the literal state, so '' inside a literal toggles twice and leaves it
    // unchanged.
    if (c == '\'') quoted = !quoted;
    if (c != '&') continue;
    const bool doubled = i + 1 < sql.size() && sql[i + 1] == '&';
    // "&&name" counts even inside a literal, so DEFINE values can be substituted into quoted text;
    // a single "&" there is skipped.
    if (quoted && !doubled) continue;
    std::size_t start = i + (doubled ? 2 : 1);
    std::size_t end = start;
    while (end < sql.size() && IsWordChar(sql[end])) ++end;
    // An "&" or "&&" not followed by a name character calls nothing.
    if (end > start) f(i, end - i, sql.substr(start, end - start), doubled);
    // Moves i to the name's last byte, and the loop's increment steps past it; with no name, "&&"
    // still skips its second "&" so that one is not read as "&name". Example: "&&x y" gives f(0,
    // 3, "x", true) and resumes at index 3.
    i = std::max(i, end == start ? start - 1 : end - 1);
  }
}

}  // namespace

void TDefinedValuesParser::Collect(const std::string& sql) {
  // Each call starts over, so only the text given last counts.
  Values_.clear();
  for (const auto& rawLine : Split(sql, '\n')) {
    // A case-sensitive search anywhere in the line; the text from "DEFINE" on is parsed and its
    // first word, the keyword, is skipped below.
    const std::size_t at = rawLine.find("DEFINE");
    if (at == std::string::npos) continue;
    std::string line = rawLine.substr(at);
    // Until nothing changes, so "a  =  b" also becomes "a=b".
    for (std::string before; before != line;) {
      before = line;
      line = ReplaceAll(ReplaceAll(line, " =", "="), "= ", "=");
    }
    const auto words = CommandLineWords(line);
    for (std::size_t w = 1; w < words.size(); ++w) {
      const std::size_t eq = words[w].find('=');
      // An entry without "=" gets an empty value.
      if (eq == std::string::npos) Values_.emplace_back(words[w], "");
      else Values_.emplace_back(words[w].substr(0, eq), words[w].substr(eq + 1));
    }
  }
}

bool TDefinedValuesParser::Find(const std::string& name, std::string& value) const {
  // Scans every entry instead of stopping at the first match, so a later DEFINE of the same name
  // wins.
  bool found = false;
  for (const auto& [n, v] : Values_)
    if (SameText(n, name)) {
      value = v;
      found = true;
    }
  return found;
}

std::string TDefinedValuesParser::Substitute(const std::string& sql) const {
  // Without entries the text comes back unchanged and is not scanned.
  if (Values_.empty()) return sql;
  std::string out;
  std::size_t copied = 0;
  ForEachReference(sql, [&](std::size_t start, std::size_t length, const std::string& name, bool doubled) {
    std::string value;
    // Single "&name" macros and unknown names are left as they are, copied along with the
    // surrounding text.
    if (!doubled || !Find(name, value)) return;
    // Copies the text between the previous reference and this one, then the value; copied marks
    // where unchanged text resumes.
    out.append(sql, copied, start - copied);
    out += value;
    copied = start + length;
  });
  out.append(sql, copied, std::string::npos);
  return out;
}

std::vector<std::string> FindMacros(const std::string& sql) {
  std::vector<std::string> names;
  ForEachReference(sql, [&](std::size_t, std::size_t, const std::string& name, bool doubled) {
    if (doubled) return;
    // Compared in any case, so the first spelling of a name is the one listed.
    for (const auto& n : names)
      if (SameText(n, name)) return;
    names.push_back(name);
  });
  return names;
}

std::string ReplaceMacros(const std::string& sql, const std::map<std::string, std::string>& values) {
  std::string out;
  std::size_t copied = 0;
  ForEachReference(sql, [&](std::size_t start, std::size_t length, const std::string& name, bool doubled) {
    if (doubled) return;
    // The map is searched linearly with SameText rather than by key, so case differences still
    // match; of two keys differing only in case, the first in map order is used.
    for (const auto& [n, v] : values)
      if (SameText(n, name)) {
        out.append(sql, copied, start - copied);
        out += v;
        copied = start + length;
        return;
      }
  });
  out.append(sql, copied, std::string::npos);
  return out;
}

std::string RemoveDefineLines(const std::string& sql) {
  std::string out;
  std::size_t pos = 0;
  // The "<=" lets the part after a final newline be examined too; a newline is put back after each
  // line but the last, so the line count stays. Example: "a\nDEFINE x=1\nb" becomes "a\n\nb".
  while (pos <= sql.size()) {
    std::size_t end = sql.find('\n', pos);
    if (end == std::string::npos) end = sql.size();
    const std::string line = sql.substr(pos, end - pos);
    const std::string t = Trim(line);
    // DEFINE in any case, after any leading blanks, followed by the line's end or a non-name
    // character; "DEFINED_X" is kept.
    const bool define = t.size() >= 6 && SameText(t.substr(0, 6), "DEFINE") && (t.size() == 6 || !IsWordChar(t[6]));
    if (!define) out += line;
    if (end < sql.size()) out += '\n';
    pos = end + 1;
  }
  return out;
}

bool RunsAsQuery(const std::string& sql) {
  const std::string t = LowerCase(Trim(sql));
  // Starts-with tests on the trimmed lower-case text.
  return t.rfind("select", 0) == 0 || t.rfind("pragma", 0) == 0;
}

bool MayCountRecords(const std::string& sql) {
  const std::string lower = LowerCase(sql);
  // " pivot" needs a blank before it to match.
  return Trim(lower).rfind("pragma", 0) != 0 && lower.find(" pivot") == std::string::npos;
}

std::string EditableTable(const std::string& sql) {
  std::string t = Trim(sql);
  while (!t.empty() && t.back() == ';') t = Trim(t.substr(0, t.size() - 1));
  const auto words = CommandLineWords(t);
  // Exactly four words with "*" standing alone; "select *from t" or any WHERE clause gives empty.
  if (words.size() != 4 || !SameText(words[0], "select") || words[1] != "*" || !SameText(words[2], "from")) return "";
  std::string name = words[3];
  // One pair of enclosing brackets or backticks is dropped; double quotes were already removed by
  // CommandLineWords. Example: "select * from [Orders];" gives "Orders".
  if (name.size() >= 2 && ((name.front() == '[' && name.back() == ']') || (name.front() == '`' && name.back() == '`')))
    name = name.substr(1, name.size() - 2);
  for (char c : name)
    if (!IsWordChar(c)) return "";
  return name;
}

std::string SqlQuoted(const std::string& text) { return "'" + ReplaceAll(text, "'", "''") + "'"; }

std::string GridCopyText(const TDBGridSelectOptions& options, const std::vector<std::string>& labels, int rowCount,
                         const std::function<std::string(int row, int column)>& cell) {
  // No rows gives empty in every mode, Column included, even though it has a label.
  if (rowCount <= 0) return "";
  const int columns = int(labels.size());
  const auto rowText = [&](int row) {
    std::string line;
    for (int c = 0; c < columns; ++c) {
      if (c) line += '\t';
      line += cell(row, c);
    }
    return line;
  };
  std::string out;
  switch (options.Mode) {
    case TGridSelectMode::Column:
      // A selection out of range gives empty instead of throwing.
      if (options.Column < 0 || options.Column >= columns) return "";
      out = labels[std::size_t(options.Column)] + "\r\n";
      for (int r = 0; r < rowCount; ++r) out += cell(r, options.Column) + "\r\n";
      return out;
    case TGridSelectMode::Row:
      if (options.Row < 0 || options.Row >= rowCount) return "";
      return rowText(options.Row);
    case TGridSelectMode::Cell:
      if (options.Row < 0 || options.Row >= rowCount || options.Column < 0 || options.Column >= columns) return "";
      return cell(options.Row, options.Column);
    case TGridSelectMode::All:
      for (int c = 0; c < columns; ++c) {
        if (c) out += '\t';
        out += labels[std::size_t(c)];
      }
      out += "\r\n";
      for (int r = 0; r < rowCount; ++r) out += rowText(r) + "\r\n";
      return out;
    case TGridSelectMode::None: break;
  }
  return "";
}

namespace {
void PutLength(std::string& out, std::size_t n) {
  // Low seven bits first, the high bit set on every byte but the last. Example: 300 is written as
  // 0xAC 0x02; lengths below 128 take one byte.
  while (n >= 0x80) {
    out += char((n & 0x7F) | 0x80);
    n >>= 7;
  }
  out += char(n);
}

// Advances at past the length bytes; at() throws std::out_of_range when the row ends inside a
// length.
std::size_t GetLength(const std::string& in, std::size_t& at) {
  std::size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(in.at(at++));
    n |= std::size_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return n;
  }
}

// Where a cell's length starts in a packed row.
std::size_t CellStart(const std::string& row, std::size_t column) {
  std::size_t at = 0;
  // GetLength moves at past each prefix and its result is added to skip the cell's bytes; a column
  // at or past the cell count makes the reading throw.
  for (std::size_t c = 0; c < column; ++c) at += GetLength(row, at);
  return at;
}
}  // namespace

void TPackedRows::Add(const std::vector<std::string>& cells) {
  std::size_t size = 0;
  for (const auto& c : cells) size += c.size() + 1;
  std::string row;
  // Allows one length byte per cell plus some slack; longer cells just grow the string.
  row.reserve(size + 8);
  for (const auto& c : cells) {
    PutLength(row, c.size());
    row += c;
  }
  Rows_.push_back(std::move(row));
}

std::string TPackedRows::Cell(std::size_t row, std::size_t column) const {
  const std::string& r = Rows_.at(row);
  std::size_t at = CellStart(r, column);
  const std::size_t n = GetLength(r, at);
  return r.substr(at, n);
}

void TPackedRows::SetCell(std::size_t row, std::size_t column, const std::string& text) {
  std::string& r = Rows_.at(row);
  const std::size_t start = CellStart(r, column);
  std::size_t at = start;
  const std::size_t n = GetLength(r, at);
  std::string cell;
  PutLength(cell, text.size());
  cell += text;
  // Replaces the old prefix and bytes as one span, so the new prefix may be longer or shorter
  // while the other cells stay untouched.
  r.replace(start, at + n - start, cell);
}

std::string HexText(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string SecondsText(std::int64_t milliseconds) {
  char buf[32];
  // Three decimals, then trailing zeros and a bare point are dropped: 250 gives "0.250" then
  // "0.25", 1000 gives "1", 0 gives "0".
  std::snprintf(buf, sizeof buf, "%.3f", double(milliseconds) / 1000.0);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string ResultStatusText(bool counted, std::int64_t count, std::int64_t milliseconds) {
  std::string s;
  // Two blanks separate the count from the seconds.
  if (counted) s = std::to_string(count) + " record(s)  ";
  return s + SecondsText(milliseconds) + " second(s)";
}

}  // namespace qv
