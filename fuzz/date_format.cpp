// Date detection and parsing: the input's first line is a date text, its
// second line (optional) a format word, every further line a sample row with
// tab-separated cells. The text is detected, converted and parsed with the
// detected format and with the given one, by the plain and the DBF parser;
// the samples' first column is detected as a column.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "formats/DBFDateFormatParser.h"
#include "formats/DateFormatDetector.h"
#include "formats/DateFormatParser.h"
#include "platform/DateTime.h"
#include "FuzzSupport.h"
#include "platform/Exception.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void UseFormat(qv::TDateFormatParser& parser, const std::string& text, const std::string& format) {
  try {
    (void)parser.ConvertValue(text, format);
  } catch (const qv::Exception&) {
  }
  try {
    const qv::TDateTime value = parser.ParseDateTime(text, format);
    (void)qv::FormatIsoTimestamp(value);
  } catch (const qv::Exception&) {
    // Out-of-range parts are refused with a message.
  }
}

void Exercise(qv::TDateFormatParser& parser, const std::vector<std::string>& lines) {
  const std::string& text = lines[0];
  const std::string detected = parser.Detect(text);
  (void)parser.DetectDisplay(text);
  UseFormat(parser, text, detected);
  if (lines.size() > 1) {
    const std::string& given = lines[1];
    try {
      (void)qv::BuildDetectionPattern(given);
      (void)qv::DatePartRoles(given);
    } catch (const qv::Exception&) {
      // Words with letters outside the vocabulary are refused.
    }
    UseFormat(parser, text, given);
  }
  if (lines.size() > 2) {
    qv::TSampleRows rows;
    for (std::size_t i = 2; i < lines.size() && rows.size() < 64; ++i) {
      std::vector<std::string> cells;
      std::istringstream in(lines[i]);
      std::string cell;
      while (std::getline(in, cell, '\t')) cells.push_back(cell);
      rows.push_back(cells);
    }
    (void)parser.DetectColumnRaw(rows, 0);
    (void)parser.DetectColumn(rows, 0);
    (void)parser.DetectColumn(rows, 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::QuietLog();
  static qv::TDateFormatParser plain;
  static qv::TDBFDateFormatParser dbf;
  std::vector<std::string> lines = Lines(std::string(reinterpret_cast<const char*>(data), size));
  if (lines.empty()) lines.push_back("");
  (void)qv::ReadExcelSerial(lines[0]);
  (void)qv::PrepareDetectionText(lines[0]);
  Exercise(plain, lines);
  Exercise(dbf, lines);
  return 0;
}
