#pragma once
// What a value becomes in a typed workbook cell: the one place that decides,
// per destination column, between a date, time, logical or number cell with
// its number format, an empty cell, and text. The spreadsheet writer asks it
// for every value when the destination's "CellTypes" is "Typed".
#include <memory>
#include <string>
#include <vector>

#include "platform/DataAccess.h"

namespace qv {

class TDateFormatParser;
class TFileWriter;

// Reads a number the way the table reader wrote it; false when it does not read.
using TNumberReader = bool (*)(const std::string& text, double& value);

// Spreadsheet day number of a date-time (days since 1899-12-30): the same
// number from 1900-03-01 on, one less before it (spreadsheets count a
// 1900-02-29 that never was). False before 1900-01-01, which no 1900-based
// workbook can hold; a time of day alone (below 1) is its own number.
bool SpreadsheetSerial(double dateTime, bool timeOnly, double& serial);

struct TCellColumn {
  TFieldType Type = TFieldType::ftUnknown;  // of the source column
  int Scale = 0;                            // its decimals
  std::string DateFormat;                   // the column map's, "" when none
};

struct TTypedCell {
  enum TKind {
    ckAsText,  // store the value's text as the text mode does
    ckText,    // store Text
    ckNumber,  // Number, with number format Format (-1: none)
    ckBoolean,
    ckNone,    // no cell at all (NULL, or a number that does not read)
  };
  TKind Kind = ckAsText;
  double Number = 0;
  bool Boolean = false;
  int Format = -1;
  std::string Text;
};

class TCellTyper {
 public:
  // Date and time values arrive as day numbers ("45656.5"), as the reader
  // gives them when the writer asks for serials. parser reads the values of
  // columns with a column-map date format; not owned, may be null.
  TCellTyper(const std::vector<TCellColumn>& columns, TDateFormatParser* parser, TNumberReader readNumber);

  void Decide(int column, const std::string& text, TTypedCell& cell);
  // The number format codes cells refer to by Format.
  const std::vector<std::string>& FormatCodes() const { return Formats_; }

  // The number format of a column-map format word ("dd.mm.yyyy" gives
  // "dd.mm.yyyy", "hh24:mi:ss" gives "hh:mm:ss"); "" when a part has no
  // spreadsheet equivalent.
  static std::string NumberFormatOfDateFormat(const std::string& formatWord);

 private:
  enum TRule { rText, rNumber, rBoolean, rDate, rMapped, rNotADate };
  struct TColumnRule {
    TRule Rule = rText;
    TFieldType Type = TFieldType::ftUnknown;
    int Format = -1;        // the number format of numbers and dates
    bool TimeOnly = false;  // a time of day without its date
    std::string DateFormat;  // rMapped: the column map's format word
  };
  int FormatIndex(const std::string& code);
  void DecideDate(const TColumnRule& rule, const std::string& text, TTypedCell& cell) const;
  void DecideMapped(const TColumnRule& rule, const std::string& text, TTypedCell& cell);

  std::vector<TColumnRule> Rules_;
  std::vector<std::string> Formats_;
  TDateFormatParser* Parser_;
  TNumberReader ReadNumber_;
};

// The typer of a writer's destination columns: the source column at the same
// position gives type and decimals, the destination structure the column
// map's date format.
std::unique_ptr<TCellTyper> NewCellTyper(const TFileWriter& writer, TNumberReader readNumber);

}  // namespace qv
