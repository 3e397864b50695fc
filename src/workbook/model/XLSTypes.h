#pragma once
// Enumerations and small value helpers of the workbook model, shared by the
// model, the file readers and the file writers.
#include <cstdint>
#include <string>

namespace qv {

// File format of a workbook; ordinal values 0 to 7.
enum TExcelVersion {
  xvNone,
  xvExcelUnknown,
  xvExcel21,
  xvExcel30,
  xvExcel40,
  xvExcel50,
  xvExcel97,
  xvExcel2007
};

enum TXLSCellType {
  xctNone,
  xctBlank,
  xctBoolean,
  xctError,
  xctString,
  xctFloat,
  xctFloatFormula,
  xctStringFormula,
  xctBooleanFormula,
  xctErrorFormula
};

enum TBookCellError { errUnknown, errNull, errDiv0, errValue, errRef, errName, errNum, errNA, errGettingData };

// "#DIV/0!", "#N/A", ...; errUnknown gives "#UNKNOWN!".
const char* CellErrorText(TBookCellError e);
// False when the text names no error.
bool CellErrorFromText(const std::string& text, TBookCellError& e);

// Zero-based column and row to "B2"; column letters up to "XFD" and beyond.
std::string CellRef(int col, int row);
std::string ColumnLetters(int col);
// "B2" (or "$B$2") to zero-based column and row; false when it is no reference.
bool ParseCellRef(const std::string& ref, int& col, int& row);

// A number as the package formats write it: 15 significant digits, "." as the
// decimal point, no thousands separators, exponent form for very large and
// very small values.
std::string FloatToXml(double v);
// A number as the user reads it: the same digits with the decimal separator of
// the regional settings and the exponent as "E20" / "E-5".
std::string FloatToStrGeneral(double v);
// Reads a number written with "." as decimal point; false when the whole text
// is not a number.
bool XmlToFloat(const std::string& text, double& v);

}  // namespace qv
