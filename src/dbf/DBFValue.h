#pragma once
// One decoded field value.
//
// Dates and date-times are doubles in the OLE/TDateTime convention: the whole
// part counts days since 1899-12-30 (day 0), the fraction is the time of day
// (0.5 = noon). Days before 1899-12-30 are negative with the fraction still
// adding time forward (as the convention's "absolute fraction" rule says), so
// always build and split them with the helpers of platform/DateTime.h.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

namespace qv {

enum TDBFValueKind : int {
  vkUnassigned = 0,  // no value was produced (memo pointer 0, malformed logical)
  vkNull,            // the decoding itself yields NULL (blank number or date)
  vkString,          // Text: UTF-8
  vkInteger,         // Int
  vkFloat,           // Float
  vkCurrency,        // Int in units of 1/10 000
  vkDate,            // Float: TDateTime, whole days
  vkDateTime,        // Float: TDateTime
  vkBoolean,         // Bool
  vkBlob,            // Text: memo bytes (text memos in the system ANSI code page)
  vkBytes            // Text: raw bytes of the field (Visual FoxPro null flags)
};

struct TDBFValue {
  TDBFValueKind Kind = vkUnassigned;
  std::string Text;
  std::int64_t Int = 0;
  double Float = 0.0;
  bool Bool = false;

  void Clear() {
    Kind = vkUnassigned;
    Text.clear();
  }
  bool IsNull() const { return Kind == vkNull; }
  bool IsUnassigned() const { return Kind == vkUnassigned; }
  // Numbers as doubles (currency divided by 10 000, booleans 0/1); 0 otherwise.
  double AsFloat() const;
  // An unassigned value reads as false, as a variant without value does.
  bool AsBoolean() const { return Kind == vkBoolean ? Bool : false; }
};

}  // namespace qv
