#pragma once
// What the SQL window does with its text and its grid without drawing: DEFINE
// values and "&&name" substitution, "&name" macro prompts, how a text runs
// (one query or a script), the copy modes' clipboard text and the status texts.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/MruList.h"

namespace qv {

// The SQL files opened and saved lately, under "...\Quorvane\SqlFileList".
class TSqlMruList : public TMruList {
 public:
  TSqlMruList();
};

// "DEFINE name = value" lines and their "&&name" references.
class TDefinedValuesParser {
 public:
  // Every DEFINE line's entries (name, value), in order; a later entry of a
  // name wins. Blanks around "=" do not count; a double-quoted value may hold
  // blanks ("" inside quotes is one quotation mark).
  void Collect(const std::string& sql);
  const std::vector<std::pair<std::string, std::string>>& Values() const { return Values_; }
  // True when the name (any case) has an entry; its value in value.
  bool Find(const std::string& name, std::string& value) const;
  // Each "&&name" whose name has an entry becomes the value; the DEFINE lines
  // stay. Unknown names stay as they are.
  std::string Substitute(const std::string& sql) const;

 private:
  std::vector<std::pair<std::string, std::string>> Values_;
};

// The "&name" macros of a text (not "&&name", not inside quotes), each once,
// in the order they first appear.
std::vector<std::string> FindMacros(const std::string& sql);
// The text with every "&name" of a macro in values replaced by its value
// (names compared in any case).
std::string ReplaceMacros(const std::string& sql, const std::map<std::string, std::string>& values);

// The lines that start with the word DEFINE blanked, so a script runs only its
// statements; line numbers of messages stay right.
std::string RemoveDefineLines(const std::string& sql);

// A text that, trimmed and lower-cased, starts with "select" or "pragma" runs
// as one query; anything else as a script.
bool RunsAsQuery(const std::string& sql);
// Record counting is off for PRAGMA and for texts with " pivot" (any case).
bool MayCountRecords(const std::string& sql);

// The plain single-table "select * from name" text a result can be edited
// under; the table's name, unquoted, or empty.
std::string EditableTable(const std::string& sql);
// A SQL string literal: in single quotes, quotes doubled.
std::string SqlQuoted(const std::string& text);

// The grid's selection modes and what they select.
enum class TGridSelectMode { None = 0, Column = 1, Row = 2, Cell = 3, All = 4 };
struct TDBGridSelectOptions {
  TGridSelectMode Mode = TGridSelectMode::None;
  int Column = -1;  // the selected column, -1 when none
  int Row = -1;     // the selected row from 0, -1 when none
};

// The clipboard text of a copy: a column as its label and each value, each
// followed by CR LF; a row as its values joined by tabs without a line end; a
// cell as its value; the whole grid as the labels and every row, joined by
// tabs, each followed by CR LF. No mode, or no rows: empty.
std::string GridCopyText(const TDBGridSelectOptions& options, const std::vector<std::string>& labels, int rowCount,
                         const std::function<std::string(int row, int column)>& cell);

// Rows of cell texts kept compactly, as a grid that scrolled through a
// million rows holds them: one string per row, each cell its length (seven
// bits a byte) followed by its bytes.
class TPackedRows {
 public:
  void Add(const std::vector<std::string>& cells);
  std::size_t Size() const { return Rows_.size(); }
  std::string Cell(std::size_t row, std::size_t column) const;
  void SetCell(std::size_t row, std::size_t column, const std::string& text);

 private:
  std::vector<std::string> Rows_;
};

// Bytes as two upper-case hex digits each, no separators.
std::string HexText(const std::string& bytes);
// Milliseconds as seconds: "0.25", "1", "12.345".
std::string SecondsText(std::int64_t milliseconds);
// The status panel after a result: "<count> record(s)  <seconds> second(s)",
// without the count when rows were not counted.
std::string ResultStatusText(bool counted, std::int64_t count, std::int64_t milliseconds);

}  // namespace qv
