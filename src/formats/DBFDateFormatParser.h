#pragma once
// The date-format parser of DBF tables: shows "hh24" as "hh" and fractions as
// "n", and rewrites the layouts the DBF engine does not read into
// "yyyy-mm-dd[ hh:mi:ss]" forms. Created by name through the class registry.
#include <string>

#include "formats/DateFormatParser.h"

namespace qv {

class TDBFDateFormatParser : public TDateFormatParser {
 public:
  TDBFDateFormatParser();

  void AddSupportedFormats() override;
  void NormalizeValue() override;
  void CleanValue() override;
  std::string DisplayForm(const std::string& format) const override;
};

}  // namespace qv
