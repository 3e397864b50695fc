/*
 * Builds one rule per destination column in the constructor, and Decide then applies that column's
 * rule to each value to fill a TTypedCell. Number format codes are pooled in Formats_, so a cell
 * carries only an index into it. Date and time columns expect day numbers and go through
 * SpreadsheetSerial. Columns with a column-map date format have their text parsed by the parser,
 * and their format code comes from the format word. A value that fits no rule stays ckAsText.
 */
#include "convert/CellTyper.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "convert/FileWriter.h"
#include "dbaccess/DAField.h"
#include "dbaccess/TableStruct.h"
#include "formats/DateFormatParser.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

const char* const kDateCode = "yyyy-mm-dd";
const char* const kTimeCode = "hh:mm:ss";
const char* const kDateTimeCode = "yyyy-mm-dd hh:mm:ss";
const char* const kNotADate = "Not A Date";

bool IsDateKind(TFieldType t) { return IsDateTimeFieldType(t); }

// A day number as the reader writes it: digits, '.', sign and exponent, never
// a regional separator.
bool ReadSerial(const std::string& text, double& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, value);
  return res.ec == std::errc() && res.ptr == end && std::isfinite(value);
}

bool HasTimePart(const std::string& word) {
  return word.find("hh") != std::string::npos || word == "Excel DateTime" || word == "Excel Time";
}

bool HasDatePart(const std::string& word) {
  return word.find("yy") != std::string::npos || word.find("dd") != std::string::npos ||
         word.find("mon") != std::string::npos || word == "Excel Date" || word == "Excel DateTime" ||
         word == "ISODate";
}

std::string TextOfDate(TFieldType type, double value) {
  if (type == TFieldType::ftDate) return DateToStr(value);
  if (type == TFieldType::ftTime) return TimeToStr(value);
  return DateTimeToStr(value);
}

}  // namespace

bool SpreadsheetSerial(double dateTime, bool timeOnly, double& serial) {
  if (timeOnly) {
    // Only the fraction is kept, so 45656.75 gives 0.75.
    serial = dateTime - std::floor(dateTime);
    return true;
  }
  // 1900-01-01 is day 2 here and day 1 in a workbook; from 1900-03-01 (day
  // 61) on both count alike.
  if (dateTime < 2) return false;
  // For example, 2 (1900-01-01) gives 1, 60 gives 59 and 61 stays 61, while 1.5 returns false.
  serial = dateTime < 61 ? dateTime - 1 : dateTime;
  return true;
}

std::string TCellTyper::NumberFormatOfDateFormat(const std::string& word) {
  static const std::pair<const char*, const char*> kTokens[] = {
      {"yyyy", "yyyy"}, {"yy", "yy"},   {"hh24", "hh"}, {"hh", "hh"},   {"mon", "mmm"},
      {"mm", "mm"},     {"mi", "mm"},   {"ss", "ss"},   {"dd", "dd"},   {"dy", "ddd"},
      {"AM", "AM/PM"},  {"fff", "000"}, {"ff", "00"},   {"f", "0"},
  };
  std::string code;
  std::size_t i = 0;
  // Tokens are matched left to right in table order, so longer ones win ("yyyy" before "yy",
  // "hh24" before "hh", "fff" before "f"). For example, "dd.mm.yyyy hh24:mi:ss.ffffff" gives
  // "dd.mm.yyyy hh:mm:ss.000".
  while (i < word.size()) {
    bool matched = false;
    for (const auto& [token, part] : kTokens) {
      const std::size_t n = std::char_traits<char>::length(token);
      if (word.compare(i, n, token) != 0) continue;
      code += part;
      i += n;
      // Spreadsheets show at most milliseconds.
      if (token[0] == 'f')
        while (i < word.size() && word[i] == 'f') ++i;
      matched = true;
      break;
    }
    if (matched) continue;
    const char c = word[i];
    if (c == ' ' || c == '-' || c == '/' || c == '.' || c == ':' || c == ',') {
      code += c;
    } else if (c == 'T' || c == '_') {
      // A backslash makes 'T' and '_' literal characters in the format code, so
      // "yyyy-mm-ddThh24:mi" gives "yyyy-mm-dd\Thh:mm".
      code += '\\';
      code += c;
    } else {
      return "";  // zones, week days and serial numbers have no number format
    }
    ++i;
  }
  return code;
}

TCellTyper::TCellTyper(const std::vector<TCellColumn>& columns, TDateFormatParser* parser,
                       TNumberReader readNumber)
    : Parser_(parser), ReadNumber_(readNumber) {
  for (const auto& c : columns) {
    TColumnRule r;
    r.Type = c.Type;
    const bool mapped = !c.DateFormat.empty() && !SameText(c.DateFormat, kAutoDetect);
    // "Not A Date" turns the day numbers of date columns into date text. In columns of any other
    // type the value is kept as text.
    if (mapped && SameText(c.DateFormat, kNotADate)) {
      r.Rule = IsDateKind(c.Type) ? rNotADate : rText;
    } else if (mapped && Parser_) {
      r.Rule = rMapped;
      r.DateFormat = Parser_->FormatWord(c.DateFormat);
      // A word with neither part counts as a date. For example, "hh24:mi" is time only and
      // "dd.mm.yyyy" is date only.
      const bool time = HasTimePart(r.DateFormat), date = HasDatePart(r.DateFormat) || !time;
      r.TimeOnly = time && !date;
      std::string code = NumberFormatOfDateFormat(r.DateFormat);
      // When the word has no number format, the column uses the plain time, date-time or date code
      // that its parts call for.
      if (code.empty()) code = r.TimeOnly ? kTimeCode : time ? kDateTimeCode : kDateCode;
      r.Format = FormatIndex(code);
    } else if (c.Type == TFieldType::ftBoolean) {
      r.Rule = rBoolean;
    } else if (c.Type == TFieldType::ftDate) {
      r.Rule = rDate;
      r.Format = FormatIndex(kDateCode);
    } else if (c.Type == TFieldType::ftTime) {
      r.Rule = rDate;
      r.TimeOnly = true;
      r.Format = FormatIndex(kTimeCode);
    } else if (IsDateKind(c.Type)) {
      r.Rule = rDate;
      r.Format = FormatIndex(kDateTimeCode);
    } else if (IsNumericFieldType(c.Type)) {
      r.Rule = rNumber;
      // For example, scale 2 gives "0.00", and at most 30 decimals are used. Integer columns and a
      // scale of 0 keep Format -1, which means no format.
      if (IsFloatFieldType(c.Type) && c.Scale > 0) r.Format = FormatIndex("0." + std::string(std::size_t(std::min(c.Scale, 30)), '0'));
    }
    Rules_.push_back(std::move(r));
  }
}

int TCellTyper::FormatIndex(const std::string& code) {
  // The same code always gets the same index, so cells with equal formats share one entry.
  for (std::size_t i = 0; i < Formats_.size(); ++i)
    if (Formats_[i] == code) return int(i);
  Formats_.push_back(code);
  return int(Formats_.size()) - 1;
}

void TCellTyper::Decide(int column, const std::string& text, TTypedCell& cell) {
  // These defaults make an unknown column and an rText rule store the value's text with no format.
  cell.Kind = TTypedCell::ckAsText;
  cell.Format = -1;
  if (column < 0 || column >= int(Rules_.size())) return;
  const TColumnRule& r = Rules_[std::size_t(column)];
  switch (r.Rule) {
    case rText:
      return;
    case rNumber:
      cell.Format = r.Format;
      // A value that does not read as a number, or a typer with no number reader, gives no cell at
      // all. The format is set in either case.
      cell.Kind = ReadNumber_ && ReadNumber_(text, cell.Number) ? TTypedCell::ckNumber : TTypedCell::ckNone;
      return;
    case rBoolean:
      // Only the exact words "True" and "False" become logical cells. Any other non-empty text
      // stays ckAsText.
      if (text.empty()) cell.Kind = TTypedCell::ckNone;
      else if (text == "True" || text == "False") {
        cell.Kind = TTypedCell::ckBoolean;
        cell.Boolean = text == "True";
      }
      return;
    case rNotADate: {
      double v = 0;
      if (text.empty()) {
        cell.Kind = TTypedCell::ckNone;
      } else if (ReadSerial(text, v)) {
        cell.Kind = TTypedCell::ckText;
        cell.Text = TextOfDate(r.Type, v);
      }
      return;
    }
    case rDate:
      DecideDate(r, text, cell);
      return;
    case rMapped:
      // Date-type columns still arrive as day numbers, so they use the mapped rule's format
      // through DecideDate. Other columns hold text that the parser must read.
      if (IsDateKind(r.Type)) DecideDate(r, text, cell);
      else DecideMapped(r, text, cell);
      return;
  }
}

void TCellTyper::DecideDate(const TColumnRule& r, const std::string& text, TTypedCell& cell) const {
  double v = 0;
  if (text.empty()) {
    cell.Kind = TTypedCell::ckNone;
    return;
  }
  if (!ReadSerial(text, v)) return;  // a reader that gave text: kept as it came
  // An ftTime column always takes only the time fraction, even when its mapped format word also
  // has a date part.
  if (SpreadsheetSerial(v, r.TimeOnly || r.Type == TFieldType::ftTime, cell.Number)) {
    cell.Kind = TTypedCell::ckNumber;
    cell.Format = r.Format;
  } else {
    // A date before 1900-01-01 cannot be a workbook day number, so it is written as date text.
    cell.Kind = TTypedCell::ckText;
    cell.Text = TextOfDate(r.Type, v);
  }
}

void TCellTyper::DecideMapped(const TColumnRule& r, const std::string& text, TTypedCell& cell) {
  if (text.empty()) {
    cell.Kind = TTypedCell::ckNone;
    return;
  }
  double v = 0;
  // A value that does not fit the column's format stays the text it was.
  if (!Parser_->TryParseDateTime(text, r.DateFormat, v)) return;
  // A parsed date before 1900-01-01 leaves the cell as ckAsText, which keeps the original text.
  if (SpreadsheetSerial(v, r.TimeOnly, cell.Number)) {
    cell.Kind = TTypedCell::ckNumber;
    cell.Format = r.Format;
  }
}

std::unique_ptr<TCellTyper> NewCellTyper(const TFileWriter& writer, TNumberReader readNumber) {
  // Columns are paired with source columns by position. Type and scale are looked up by source
  // name, so a column without an entry keeps ftUnknown and gets rText unless a date format is
  // mapped.
  std::vector<TCellColumn> columns(writer.FieldNames.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i < writer.SourceFieldNames.size()) {
      const std::string& source = writer.SourceFieldNames[i];
      const auto type = writer.SourceFieldTypes.find(source);
      if (type != writer.SourceFieldTypes.end()) columns[i].Type = type->second;
      const auto scale = writer.SourceFieldScales.find(source);
      if (scale != writer.SourceFieldScales.end()) columns[i].Scale = scale->second;
    }
    if (writer.TableStruct) columns[i].DateFormat = writer.TableStruct->DateFormats.Value(writer.FieldNames[i]);
  }
  TDateFormatParser* parser = writer.TableStruct ? writer.TableStruct->DateFormatParser.get() : nullptr;
  return std::make_unique<TCellTyper>(columns, parser, readNumber);
}

}  // namespace qv
