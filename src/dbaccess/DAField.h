#pragma once
// A field of a data-access result: its definition and the current row's value,
// with the standard text forms the readers deliver (numbers in general form
// with the regional decimal separator, dates in the regional short date form,
// booleans "True"/"False").
#include <string>
#include <utility>

#include "platform/DataAccess.h"
#include "platform/RegionalSettings.h"

namespace qv {

class TDAField {
 public:
  explicit TDAField(TDAFieldDef def) : Def_(std::move(def)) {}

  const std::string& FieldName() const { return Def_.Name; }
  TFieldType DataType() const { return Def_.DataType; }
  const TDAFieldDef& Def() const { return Def_; }

  void SetValue(TDAValue value) { Value_ = std::move(value); }
  // Takes value, leaves the previous one in its place; returns the new one.
  TDAValue& SwapValue(TDAValue& value) {
    std::swap(Value_, value);
    return Value_;
  }
  const TDAValue& Value() const { return Value_; }
  bool IsNull() const { return Value_.IsNull(); }

  std::string AsString() const;
  // The same text into out, reusing its storage.
  void AsString(std::string& out) const;
  // Makes the text form of a number or date ahead of use (AsString then copies
  // it), with the regional settings given: a reader thread passes its own copy.
  static void PrepareText(const TDAFieldDef& def, TDAValue& value, const TFormatSettings& settings);
  std::int64_t AsInteger() const;  // throws for texts that are no integer
  double AsFloat() const;
  bool AsBoolean() const;

 private:
  TDAFieldDef Def_;
  TDAValue Value_;
};

// Text forms shared with other readers; without settings they use the
// process-wide regional settings, which only the main thread may read.
std::string FloatToStr(double value);         // 15 significant digits, general form
std::string FloatToStr(double value, char decimalSeparator);
std::string DateToStr(double dateTime);       // regional short date
std::string TimeToStr(double dateTime);       // regional long time
std::string DateTimeToStr(double dateTime);   // date, and the time when it is not midnight
std::string DateToStr(double dateTime, const TFormatSettings& settings);
std::string TimeToStr(double dateTime, const TFormatSettings& settings);
std::string DateTimeToStr(double dateTime, const TFormatSettings& settings);

}  // namespace qv
