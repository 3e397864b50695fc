#pragma once
// A small XML element tree: the core document properties, and the elements
// of read parts that the model keeps as they were (sheet views, validations,
// extension lists ...) so that the writer can put them back.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace ns {
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char* kCoreProps = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr const char* kExtProps = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
constexpr const char* kVTypes = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* kDcTerms = "http://purl.org/dc/terms/";
constexpr const char* kDcmiType = "http://purl.org/dc/dcmitype/";
constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kXml = "http://www.w3.org/XML/1998/namespace";
// Strict-conformance spellings of the two namespaces above.
constexpr const char* kMainStrict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr const char* kRelStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
}  // namespace ns

using TXmlAttrs = std::vector<std::pair<std::string, std::string>>;

struct TXmlNode {
  std::string Name;  // qualified name as written in the file ("x14:id", "sheetView")
  std::string Uri;   // namespace of the element ("" when none)
  std::string Local;
  // Attributes in document order with their qualified names; the namespace
  // declarations made on this element come first ("xmlns:x14" ...).
  TXmlAttrs Attrs;
  // Namespace of each attribute, parallel to Attrs ("" for plain ones).
  std::vector<std::string> AttrUris;
  std::vector<std::unique_ptr<TXmlNode>> Children;
  std::string Text;

  const std::string* Attr(const std::string& local) const;
  TXmlNode* Child(const std::string& local) const;
  TXmlNode& AddChild(const std::string& name);
  std::unique_ptr<TXmlNode> Clone() const;
};

// Value of an attribute by local name, or "" (nullptr-safe helper for parsers).
std::string AttrOr(const TXmlAttrs& attrs, const std::string& name, const std::string& def = "");

}  // namespace qv
