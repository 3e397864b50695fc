/*
 * Lookup, building and deep copying of the kept element tree. Elements and attributes are matched
 * by local name, the part after the first colon of the qualified name, so "x14:id" matches "id".
 */
#include "workbook/xml/XmlNode.h"

namespace qv {

namespace {
std::string LocalOf(const std::string& qname) {
  const auto p = qname.find(':');
  return p == std::string::npos ? qname : qname.substr(p + 1);
}
}  // namespace

// Namespace declarations are skipped although "xmlns:x14" has the local name "x14", so Attr("x14")
// finds only a real attribute. The first match in document order wins.
const std::string* TXmlNode::Attr(const std::string& local) const {
  for (const auto& a : Attrs)
    if (LocalOf(a.first) == local && a.first.compare(0, 6, "xmlns:") != 0 && a.first != "xmlns") return &a.second;
  return nullptr;
}

TXmlNode* TXmlNode::Child(const std::string& local) const {
  for (const auto& c : Children)
    if (c->Local == local) return c.get();
  return nullptr;
}

TXmlNode& TXmlNode::AddChild(const std::string& name) {
  auto n = std::make_unique<TXmlNode>();
  n->Name = name;
  n->Local = LocalOf(name);
  Children.push_back(std::move(n));
  return *Children.back();
}

// Children are cloned recursively, so the copy owns its whole subtree.
std::unique_ptr<TXmlNode> TXmlNode::Clone() const {
  auto n = std::make_unique<TXmlNode>();
  n->Name = Name;
  n->Uri = Uri;
  n->Local = Local;
  n->Attrs = Attrs;
  n->AttrUris = AttrUris;
  n->Text = Text;
  for (const auto& c : Children) n->Children.push_back(c->Clone());
  return n;
}

// This compares the whole name as stored, so a stored "r:id" is found only by "r:id".
std::string AttrOr(const TXmlAttrs& attrs, const std::string& name, const std::string& def) {
  for (const auto& a : attrs)
    if (a.first == name) return a.second;
  return def;
}

}  // namespace qv
