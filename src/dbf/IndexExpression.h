#pragma once
// TIndexExpression: the key expressions and FOR conditions of index tags,
// parsed once and evaluated per record to build the keys this engine writes.
// The set is what production indexes in the field use: field names (with or
// without an alias prefix), text, number and logical constants, "+" and "-",
// comparisons, .AND./.OR./.NOT., and the functions UPPER, LOWER, TRIM, RTRIM,
// LTRIM, ALLTRIM, SUBSTR, LEFT, RIGHT, STR, DTOS, DTOC, DELETED and RECNO.
// Anything else leaves the expression not Ok(): its tag cannot be kept in step
// and changes that would touch it are refused.
//
//   TIndexExpression key("UPPER(LAST)+DTOS(BORN)", fields);
//   if (key.Ok()) text = key.Evaluate(record).Text;  // width key.Width()
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/IndexFile.h"

namespace qv {

// A value while evaluating. Text is in the table's bytes (its code page);
// dates are Julian day numbers, 0 for an empty date.
struct TIndexExprValue {
  char Type = 'C';  // 'C', 'N', 'D' or 'L'
  std::string Text;
  double Number = 0.0;
  bool Logical = false;
  bool Null = false;
};

// The record an expression is evaluated on.
class TIndexRecord {
 public:
  virtual ~TIndexRecord() = default;
  virtual TIndexExprValue Field(int fieldNo) const = 0;
  virtual bool Deleted() const = 0;
  virtual std::int64_t RecNo() const = 0;  // 1-based
};

// "YYYYMMDD" as a Julian day number; 0 for blanks or a text that is no date.
std::int64_t JulianDayFromDigits(const std::string& yyyymmdd);
// The inverse; "        " for 0.
std::string DigitsFromJulianDay(std::int64_t julian);

class TIndexExpression {
 public:
  TIndexExpression(const std::string& text, const std::vector<TIndexField>& fields);
  ~TIndexExpression();
  TIndexExpression(TIndexExpression&&) noexcept;
  TIndexExpression& operator=(TIndexExpression&&) noexcept;

  bool Ok() const { return FError.empty(); }
  // Why the expression cannot be evaluated ("" when it can).
  const std::string& Error() const { return FError; }
  const std::string& Text() const { return FText; }
  char ResultType() const;
  // The width of a character result: the key length of a tag over it.
  int Width() const;
  // The field when the whole expression is one field, else -1.
  int BareField() const;
  TIndexExprValue Evaluate(const TIndexRecord& record) const;
  // A condition's answer (a non-logical result counts as false).
  bool Holds(const TIndexRecord& record) const;

  struct TNode;

 private:
  std::string FText;
  std::string FError;
  std::unique_ptr<TNode> FRoot;
};

}  // namespace qv
