#pragma once
// Date-format matchers propose a column's format for the column map. The base
// matcher is disabled; the file matcher works over a destination's table
// structure and uses whatever parser that structure holds at the time.
#include <functional>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "formats/DateFormatParser.h"

namespace qv {

class TDateFormatMatcher : public TObject {
 public:
  explicit TDateFormatMatcher(TDateFormatParser* parser = nullptr) : Parser_(parser) {}

  virtual TDateFormatParser* Parser() const { return Parser_; }
  // The parser's column detection.
  virtual std::string ProposeFormat(int index, const TSampleRows& sampleRows);
  virtual bool Enabled() const { return false; }
  virtual bool AcceptsColumn(const std::string& /*name*/) const { return false; }

  // Empty text when disabled, when the column is not accepted or without a
  // parser; otherwise ProposeFormat.
  std::string Match(const std::string& columnName, int index, const TSampleRows& sampleRows);
  // The parser's offered list, or an empty list without a parser.
  std::vector<std::string> OfferedFormats() const;

 private:
  TDateFormatParser* Parser_;  // not owned
};

class TFileDateFormatMatcher : public TDateFormatMatcher {
 public:
  // `structureParser` gives the table structure's current parser (the structure
  // replaces it when its database type changes); neither is owned.
  explicit TFileDateFormatMatcher(std::function<TDateFormatParser*()> structureParser)
      : StructureParser_(std::move(structureParser)) {}

  TDateFormatParser* Parser() const override { return StructureParser_ ? StructureParser_() : nullptr; }
  // The column's raw detection as a display form; empty for "CANNOT DETECT",
  // spreadsheet serials and "yyyymm".
  std::string ProposeFormat(int index, const TSampleRows& sampleRows) override;
  bool Enabled() const override { return true; }
  bool AcceptsColumn(const std::string& /*name*/) const override { return true; }

 private:
  std::function<TDateFormatParser*()> StructureParser_;
};

}  // namespace qv
