#pragma once
// The package layer: parts as items under a parent with a relationship type,
// a target relative to the parent's folder and an id "rId" + n in creation
// order; the content-type table (Default by extension, Override by part) and
// the relationship parts. Also the read side: content types and relationship
// parts parsed into absolute part names.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "workbook/model/BookSheetData.h"

namespace qv {

namespace reltype {
constexpr const char* kOfficeDoc = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* kCoreProps = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr const char* kExtProps = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
constexpr const char* kStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr const char* kWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kSharedStrings = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr const char* kTheme = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
constexpr const char* kCalcChain = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain";
}  // namespace reltype

namespace ctype {
constexpr const char* kRels = "application/vnd.openxmlformats-package.relationships+xml";
constexpr const char* kCoreProps = "application/vnd.openxmlformats-package.core-properties+xml";
constexpr const char* kExtProps = "application/vnd.openxmlformats-officedocument.extended-properties+xml";
constexpr const char* kStyles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr const char* kWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kSharedStrings = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr const char* kWorkbook = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr const char* kTheme = "application/vnd.openxmlformats-officedocument.theme+xml";
}  // namespace ctype

struct TOpcItem {
  std::string PartName;  // "xl/workbook.xml"; empty for the package root
  TOpcItem* Parent = nullptr;
  std::string RelType, Target, Id;
  bool External = false;
  std::vector<std::unique_ptr<TOpcItem>> Children;
};

class TOpcPackage {
 public:
  TOpcItem& Root() { return Root_; }
  // A part under the parent: reused when the parent already has that target,
  // else created with the next id; an Override is added when contentType is set.
  TOpcItem& AddPart(TOpcItem& parent, const std::string& partName, const std::string& relType,
                    const std::string& contentType);
  // A relationship with an id of its own (kept relationships of a read part).
  TOpcItem& AddRel(TOpcItem& parent, const TBookRel& rel);
  void AddDefault(const std::string& extension, const std::string& contentType);
  void AddOverride(const std::string& partName, const std::string& contentType);
  // The content type the table gives a part (Override, else Default by extension).
  std::string ContentTypeOf(const std::string& partName) const;

  std::string ContentTypesXml() const;
  static std::string RelsXml(const std::vector<const TOpcItem*>& rels);
  std::string RelsXml(const TOpcItem& item) const;

  // "xl/_rels/workbook.xml.rels"; "_rels/.rels" for the root ("").
  static std::string RelsPartName(const std::string& partName);
  // Target of `to` as seen from the folder of `from` ("../drawings/d1.xml").
  static std::string RelativeTarget(const std::string& from, const std::string& to);
  // Absolute part name of a target of a relationship held by `source`.
  static std::string ResolveTarget(const std::string& source, const std::string& target);

  // Read side.
  void ParseContentTypes(const std::string& xml);
  static std::vector<TBookRel> ParseRels(const std::string& sourcePart, const std::string& xml);

  std::vector<std::pair<std::string, std::string>> Defaults;   // extension, type
  std::vector<std::pair<std::string, std::string>> Overrides;  // "/part", type

 private:
  TOpcItem Root_;
};

}  // namespace qv
