#pragma once
// The names and field types of a conversion's source columns, with the date
// formats chosen or detected per column. TDBTableStruct fills it from a
// database table without reading a record.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "formats/DateFormatParser.h"
#include "base/HashedNameValueList.h"
#include "platform/DataAccess.h"

namespace qv {

class TDBObjectFactory;

class TTableStruct : public TObject {
 public:
  TTableStruct();
  ~TTableStruct() override;

  std::string DBType;                   // whose date-format parser is used
  THashedNameValueList DateFormats;     // column=format; "auto detect" = from samples
  THashedNameValueList StructList1;     // kept for the conversion model
  THashedNameValueList StructList2;
  std::vector<std::string> FieldNames;  // as read from the source
  THashedNameValueList DBFieldTypes;    // column=database type text
  std::map<std::string, TFieldType> FieldTypes;
  std::map<std::string, int> FieldScales;  // decimals of numbers, where known
  std::vector<std::string> Fields;      // the columns the conversion works with
  std::unique_ptr<TDateFormatParser> DateFormatParser;
  std::string SchemaName;
  std::string TableName;
  std::string WriteMode = "Replace";
  std::string Extra;

  // Empties names, lists and types; WriteMode "Replace".
  void Clear();
  // A different type replaces the parser (a plain one for an empty name).
  void SetDBType(const std::string& name);
  void SetFields(const std::vector<std::string>& fields) { Fields = fields; }
  // column=type name ("ftString") for every entry of Fields.
  std::vector<std::string> FieldTypesAsText() const;
  bool HasDateFormatsToDetect() const;
  // Every "auto detect" entry becomes the parser's detection over its column.
  void DetectDateFormats(const TSampleRows& sampleRows);
  // Memo, date-time or timestamp, integer, float or string per column of Fields.
  void DetectFieldTypes(const TSampleRows& sampleRows);

  TFieldType FieldType(const std::string& column) const;
};

class TDBTableStruct : public TTableStruct {
 public:
  TDBObjectFactory* DBFactory = nullptr;  // not owned

  void SetDBFactory(TDBObjectFactory* factory);
  // Database types of SchemaName.TableName, then names and field types from a
  // query that returns no row.
  void FillStruct();
  void FetchFieldNamesAndTypes(const std::string& sql);
};

}  // namespace qv
