#pragma once
// Numbers written in regional or tagged notations ("1.234,5-", "US$12",
// "NumberLong(42)", "1F", "yes") recognised and rewritten as plain numbers.
#include <string>

#include "base/RttiUtil.h"

namespace qv {

enum TNumberFormat { nfUndefined, nfNethedland, nfBoolean, nfHex, nfDollar, nfNumberInt, nfNumberLong, nfNormal };

// The enumeration name ("nfHex"), as logged.
std::string NumberFormatName(TNumberFormat kind);

class TNumberFormatParser : public TObject {
 public:
  // Reads the regional decimal separator once.
  TNumberFormatParser();

  // The first rule that holds: trailing minus or decimal comma, boolean word,
  // upper-case hexadecimal with a letter, dollar, NumberInt, NumberLong, normal.
  TNumberFormat Classify(const std::string& text) const;
  // The plain text of a number of that kind. Target "DB" writes the regional
  // decimal separator; any other target writes ".". Throws EConvertError for
  // a hexadecimal value beyond 64 bits.
  std::string Convert(const std::string& text, TNumberFormat kind, const std::string& target) const;

  char DecimalSeparator;
};

}  // namespace qv
