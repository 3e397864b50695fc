/*
 * Holds a conversion's column list with a field type and, where asked, a date format per column.
 * Detection works on sample rows whose first row sets the column count, through the date-format
 * parser chosen by SetDBType. DetectFieldTypes tries memo, then date, then integer and float, and
 * falls back to string. TDBTableStruct instead asks the factory's dictionary for database type
 * texts and opens a no-row query for names, field types and scales.
 */
#include "dbaccess/TableStruct.h"

#include <cerrno>
#include <cstdlib>

#include "base/Log.h"
#include "formats/ConvertFormatClasses.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Exact, case-sensitive match; -1 when absent.
int IndexOf(const std::vector<std::string>& list, const std::string& name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return int(i);
  return -1;
}

// strtoll skips leading blanks and reports overflow through errno, so the whole string, errno and
// the range are all checked and any blank rejects it: " 12" fails, and "2147483648" fails against
// the int range.
bool ReadsAsInteger(const std::string& s, long long low, long long high) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  return *end == '\0' && errno == 0 && v >= low && v <= high && s.find_first_of(" \t") == std::string::npos;
}

// A decimal number with "." as the separator and an optional exponent; no
// blanks, hex, infinities or NaN.
bool ReadsAsFloat(const std::string& s) {
  // The character filter already rules out blanks, hex and words; strtod must then take every
  // character and at least one, so ".", "+" and "1e" fail.
  if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return *end == '\0' && end != s.c_str();
}

// Empty and N/A cells carry no evidence of a type.
bool Ignored(const std::string& s) { return s.empty() || SameText(s, "N/A"); }

std::string SampleSizeError(const char* where, const std::string& name, int position, std::size_t count) {
  return std::string(where) + ", FieldName: " + name + " FieldIndex: " + std::to_string(position) + " > " +
         " Source Column Count: " + std::to_string(count) + " - 1";
}

}  // namespace

TTableStruct::TTableStruct() : DateFormatParser(CreateDateFormatParser("")) {}

TTableStruct::~TTableStruct() = default;

// DBType and the parser are kept.
void TTableStruct::Clear() {
  SchemaName.clear();
  TableName.clear();
  Extra.clear();
  WriteMode = "Replace";
  DateFormats.Clear();
  FieldScales.clear();
  StructList1.Clear();
  StructList2.Clear();
  FieldNames.clear();
  DBFieldTypes.Clear();
  FieldTypes.clear();
  Fields.clear();
}

void TTableStruct::SetDBType(const std::string& name) {
  // The parser is replaced only for a different name or when none exists.
  if (name == DBType && DateFormatParser) return;
  DateFormatParser = CreateDateFormatParser(name);
  DBType = name;
}

std::vector<std::string> TTableStruct::FieldTypesAsText() const {
  std::vector<std::string> out;
  for (const auto& f : Fields) out.push_back(f + "=" + FieldTypeName(FieldType(f)));
  return out;
}

TFieldType TTableStruct::FieldType(const std::string& column) const {
  const auto it = FieldTypes.find(column);
  return it == FieldTypes.end() ? TFieldType::ftUnknown : it->second;
}

bool TTableStruct::HasDateFormatsToDetect() const {
  for (std::size_t i = 0; i < DateFormats.Count(); ++i)
    if (LowerCase(DateFormats.ValueFromIndex(i)) == "auto detect") return true;
  return false;
}

void TTableStruct::DetectDateFormats(const TSampleRows& sampleRows) {
  // The column count is taken from the first row; a field at position 4 with three sample columns
  // raises the size error.
  const std::size_t columns = sampleRows.empty() ? 0 : sampleRows.front().size();
  for (std::size_t i = 0; i < DateFormats.Count(); ++i) {
    if (LowerCase(DateFormats.ValueFromIndex(i)) != "auto detect") continue;
    const std::string name = DateFormats.Name(i);
    const int position = IndexOf(Fields, name);
    // Without samples there is nothing to compare the position with: the parser's default stands.
    if (!sampleRows.empty() && position > int(columns) - 1)
      throw Exception(SampleSizeError("TTableStruct.ReadSourceSample", name, position, columns));
    DateFormats.SetValue(name, DateFormatParser->DetectColumn(sampleRows, position));
  }
}

void TTableStruct::DetectFieldTypes(const TSampleRows& sampleRows) {
  // Every field starts as ftString, so a field keeps that type when no sample settles it, and with
  // no samples each still has an entry.
  for (const auto& f : Fields) FieldTypes[f] = TFieldType::ftString;
  if (sampleRows.empty()) return;
  const std::size_t columns = sampleRows.front().size();
  for (std::size_t c = 0; c < Fields.size(); ++c) {
    const std::string& name = Fields[c];
    // columns - 1 wraps around when columns is 0, so the second test is what catches an empty
    // first row.
    if (c > columns - 1 || columns == 0)
      throw Exception(SampleSizeError("TTableStruct.ReadSourceSampleForFieldTypes", name, int(c), columns));
    std::vector<const std::string*> values;
    // Rows shorter than the first simply add no value for this column.
    for (const auto& row : sampleRows)
      if (c < row.size()) values.push_back(&row[c]);
    bool longText = false;
    // One value of 256 or more UTF-16 units makes the column a memo, ahead of every other test.
    for (const auto* v : values) longText = longText || Utf16Length(*v) >= 256;
    if (longText) {
      FieldTypes[name] = TFieldType::ftMemo;
      continue;
    }
    const std::string format = DateFormatParser->DetectColumnRaw(sampleRows, int(c));
    const std::string upper = UpperCase(format);
    // Formats reported as undetectable, Excel-related ones, yyyymm and yymmdd do not make a date
    // column; the values go on to the number tests.
    if (upper != "CANNOT DETECT" && upper.find("EXCEL") == std::string::npos && format != "yyyymm" &&
        format != "yymmdd") {
      const std::string shown = LowerCase(DateFormatParser->DisplayForm(format));
      // An ff in either the display form or the format itself marks fractions of a second.
      const bool fraction = shown.find("ff") != std::string::npos || LowerCase(format).find("ff") != std::string::npos;
      FieldTypes[name] = fraction ? TFieldType::ftTimeStamp : TFieldType::ftDateTime;
      continue;
    }
    bool any = false, integers = true, floats = true;
    // "1", "N/A", "2" gives ftInteger; "1", "2.5" gives ftFloat; "3000000000" gives ftFloat,
    // fitting 64 bits but not 32; all-ignored values leave ftString.
    for (const auto* v : values) {
      if (Ignored(*v)) continue;
      any = true;
      integers = integers && ReadsAsInteger(*v, -2147483648LL, 2147483647LL);
      floats = floats && (ReadsAsFloat(*v) || ReadsAsInteger(*v, INT64_MIN, INT64_MAX));
    }
    if (any && integers) FieldTypes[name] = TFieldType::ftInteger;
    else if (any && floats) FieldTypes[name] = TFieldType::ftFloat;
  }
}

void TDBTableStruct::SetDBFactory(TDBObjectFactory* factory) {
  DBFactory = factory;
  // A null factory leaves DBType and the parser as they were.
  if (factory) SetDBType(factory->DBType());
}

void TDBTableStruct::FillStruct() {
  if (!DBFactory) throw Exception("TDBTableStruct.FillStruct: no database factory");
  TLog::Global().Debug("TDBTableStruct.FillStruct, DBType: " + DBType);
  DBFieldTypes.Clear();
  for (const auto& entry : DBFactory->Dictionary().GetDBFieldTypes(SchemaName, TableName)) {
    const auto eq = entry.find('=');
    // An entry without "=" is kept whole as a name with an empty type.
    DBFieldTypes.SetValue(entry.substr(0, eq), eq == std::string::npos ? "" : entry.substr(eq + 1));
  }
  TLog::Global().Debug("TDBTableStruct.FillStruct, GetFieldDBTypes: " + SchemaName + "." + TableName);
  // The 1=0 condition returns no rows, so only the result's column descriptions are read.
  const std::string sql = DBFactory->Dictionary().SelectSQL(SchemaName, TableName) + " where 1=0";
  FetchFieldNamesAndTypes(sql);
  TLog::Global().Debug("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& sql) {
  if (!DBFactory) throw Exception("TDBTableStruct.FetchFieldNamesAndTypes: no database factory");
  FieldNames.clear();
  Fields.clear();
  FieldTypes.clear();
  FieldScales.clear();
  TDAQuery q(&DBFactory->Connection());
  // One-way fetching of at most one row with no record count keeps the query to column metadata.
  q.RecordCountEnabled = false;
  q.Unidirectional = true;
  q.SetFetchRows(1);
  q.SQL = sql;
  q.Open();
  for (int i = 0; i < q.FieldCount(); ++i) {
    const std::string& name = q.Field(i).FieldName();
    FieldNames.push_back(name);
    Fields.push_back(name);
    FieldTypes[name] = q.Field(i).DataType();
    FieldScales[name] = q.Field(i).Def().Scale;
  }
}

}  // namespace qv
