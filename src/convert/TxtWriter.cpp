/*
 * Builds each delimited line in Line: NewRecord clears it, SetValue appends each value followed by
 * its delimiter, and Write sends the line with CR LF through WriteText. BeforeWork opens the file
 * and writes the optional header before any row.
 */
#include "convert/TxtWriter.h"

#include "base/Log.h"

namespace qv {

void TTxtWriter::BeforeWork() {
  TLog::Global().Debug("TTxtWriter.BeforeWork " + FileName);
  OpenFile();
  if (!WriteHeader) return;
  std::string header;
  for (std::size_t i = 0; i < FieldNames.size(); ++i) {
    if (i > 0) header += Delimiter;
    // Names are quoted like values so a quote or line break in one cannot
    // break the line apart.
    header += QuotedValue(FieldNames[i]);
  }
  WriteText(header + "\r\n");
}

std::string TTxtWriter::QuotedValue(const std::string& value) const {
  std::string out;
  out.reserve(value.size() + 2);
  out += QuoteChar;
  for (const char c : value) {
    // Doubling applies only when the quote character is a double quote; with any other QuoteChar,
    // that character inside a value is copied unchanged.
    if (c == '"' && QuoteChar == '"') {
      out += "\"\"";
    } else if (ReplaceLineBreaks && c == '\r') {
      out += ' ';
    } else if (ReplaceLineBreaks && c == '\n') {
      // dropped
    } else {
      out += c;
    }
  }
  out += QuoteChar;
  return out;
}

bool TTxtWriter::IsNumericSourceColumn(int index) const {
  if (index < 0 || std::size_t(index) >= SourceFieldNames.size()) return false;
  // Source types are keyed by column name, so the name is looked up by position in
  // SourceFieldNames. A column with no known type counts as text and is quoted.
  const auto it = SourceFieldTypes.find(SourceFieldNames[std::size_t(index)]);
  return it != SourceFieldTypes.end() && IsNumericFieldType(it->second);
}

void TTxtWriter::SetValue(int index, const std::string& value) {
  if (!QuoteAll && IsNumericSourceColumn(index)) {
    Line += value;
  } else {
    Line += QuotedValue(value);
  }
  // Example: with three fields and Delimiter ",", indexes 0 and 1 get a comma after them and index
  // 2 gets none unless TrailingDelimiter is set.
  if (index != int(FieldNames.size()) - 1 || TrailingDelimiter) Line += Delimiter;
}

void TTxtWriter::Write() { WriteText(Line + "\r\n"); }

}  // namespace qv
