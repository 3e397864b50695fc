/*
 * The base matcher passes column detection to its parser, and its Match proposes nothing unless a
 * subclass enables it. The file matcher asks its callback for the parser on every call, so a
 * parser that the structure replaces later is still used.
 */
#include "formats/DateFormatMatcher.h"

#include "platform/TextUtil.h"

namespace qv {

std::string TDateFormatMatcher::ProposeFormat(int index, const TSampleRows& sampleRows) {
  TDateFormatParser* parser = Parser();
  return parser ? parser->DetectColumn(sampleRows, index) : std::string();
}

std::string TDateFormatMatcher::Match(const std::string& columnName, int index, const TSampleRows& sampleRows) {
  // The enabled and column checks come first, so a disabled matcher never asks for a parser.
  if (!Enabled() || !AcceptsColumn(columnName) || !Parser()) return {};
  return ProposeFormat(index, sampleRows);
}

std::vector<std::string> TDateFormatMatcher::OfferedFormats() const {
  TDateFormatParser* parser = Parser();
  return parser ? parser->OfferedFormats() : std::vector<std::string>();
}

std::string TFileDateFormatMatcher::ProposeFormat(int index, const TSampleRows& sampleRows) {
  TDateFormatParser* parser = Parser();
  if (!parser) return {};
  const std::string answer = parser->DetectColumnRaw(sampleRows, index);
  const std::string upper = UpperCase(answer);
  // The text is compared in upper case, so any casing of the failure word counts; "yyyymm" is
  // compared as a word, before DisplayForm.
  if (upper == "CANNOT DETECT" || upper.find("EXCEL") != std::string::npos || answer == "yyyymm") return {};
  return parser->DisplayForm(answer);
}

}  // namespace qv
