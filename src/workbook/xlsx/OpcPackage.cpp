/*
 * Builds and reads the package layer of an XLSX file. On the write side, parts hang as TOpcItem
 * trees under the root item. Each AddPart call derives the relative target and the next "rId" id,
 * and may register an Override. The content-type XML and relationship XML are produced from
 * Defaults, Overrides and an item's children once all parts are added. On the read side, content
 * types fill the same two tables, and relationship parts become TBookRel entries with absolute
 * part names; RelativeTarget and ResolveTarget convert between the two forms.
 */
#include "workbook/xlsx/OpcPackage.h"

#include "platform/TextUtil.h"
#include "workbook/xml/XmlReader.h"
#include "workbook/xml/XmlWriter.h"

namespace qv {

namespace {
std::string FolderOf(const std::string& part) {
  const auto p = part.rfind('/');
  // Keeps the trailing slash, so "xl/workbook.xml" gives "xl/"; a name without a slash gives "".
  return p == std::string::npos ? "" : part.substr(0, p + 1);
}
}  // namespace

TOpcItem& TOpcPackage::AddPart(TOpcItem& parent, const std::string& partName, const std::string& relType,
                               const std::string& contentType) {
  const std::string target = RelativeTarget(parent.PartName, partName);
  // Only internal children are compared, so an external link with the same text never stands in
  // for a part.
  for (auto& c : parent.Children)
    if (!c->External && c->Target == target) return *c;
  auto item = std::make_unique<TOpcItem>();
  item->PartName = partName;
  item->Parent = &parent;
  item->RelType = relType;
  item->Target = target;
  // The id is one past the current child count, so the third child of a parent gets "rId3".
  item->Id = "rId" + std::to_string(parent.Children.size() + 1);
  parent.Children.push_back(std::move(item));
  // Override keys carry the leading slash, as ContentTypeOf and [Content_Types].xml expect.
  if (!contentType.empty()) AddOverride("/" + partName, contentType);
  return *parent.Children.back();
}

TOpcItem& TOpcPackage::AddRel(TOpcItem& parent, const TBookRel& rel) {
  auto item = std::make_unique<TOpcItem>();
  item->PartName = rel.External ? "" : rel.Target;
  item->Parent = &parent;
  item->RelType = rel.Type;
  // External targets go out verbatim; internal ones are held absolute in TBookRel and made
  // relative to the parent here.
  item->Target = rel.External ? rel.Target : RelativeTarget(parent.PartName, rel.Target);
  item->Id = rel.Id;
  item->External = rel.External;
  parent.Children.push_back(std::move(item));
  return *parent.Children.back();
}

void TOpcPackage::AddDefault(const std::string& extension, const std::string& contentType) {
  // The first registration of an extension wins; a later one with another type is ignored, and
  // AddOverride does the same for part names.
  for (const auto& d : Defaults)
    if (SameText(d.first, extension)) return;
  Defaults.emplace_back(extension, contentType);
}

void TOpcPackage::AddOverride(const std::string& partName, const std::string& contentType) {
  for (const auto& o : Overrides)
    if (SameText(o.first, partName)) return;
  Overrides.emplace_back(partName, contentType);
}

std::string TOpcPackage::ContentTypeOf(const std::string& partName) const {
  const std::string slashed = "/" + partName;
  for (const auto& o : Overrides)
    if (SameText(o.first, slashed)) return o.second;
  // When no Override matches, the text after the last dot is used, so "xl/media/image1.png" looks
  // up "png"; "" comes back when neither table matches.
  const auto dot = partName.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : partName.substr(dot + 1);
  for (const auto& d : Defaults)
    if (SameText(d.first, ext)) return d.second;
  return "";
}

std::string TOpcPackage::ContentTypesXml() const {
  std::string out;
  TStringSink sink(out);
  TXmlWriter w(sink);
  w.Declaration();
  w.RootStart("Types", {{"xmlns", ns::kContentTypes}});
  for (const auto& d : Defaults) {
    // Attributes are given before the Empty call of the element they belong to.
    w.Attr("Extension", d.first);
    w.Attr("ContentType", d.second);
    w.Empty("Default");
  }
  for (const auto& o : Overrides) {
    w.Attr("ContentType", o.second);
    w.Attr("PartName", o.first);
    w.Empty("Override");
  }
  w.End("Types");
  w.Flush();
  return out;
}

std::string TOpcPackage::RelsXml(const std::vector<const TOpcItem*>& rels) {
  std::string out;
  TStringSink sink(out);
  TXmlWriter w(sink);
  w.Declaration();
  w.RootStart("Relationships", {{"xmlns", ns::kPkgRel}});
  for (const TOpcItem* r : rels) {
    // TargetMode is written only for external relationships.
    if (r->External) w.Attr("TargetMode", "External");
    w.Attr("Target", r->Target);
    w.Attr("Type", r->RelType);
    w.Attr("Id", r->Id);
    w.Empty("Relationship");
  }
  w.End("Relationships");
  w.Flush();
  return out;
}

std::string TOpcPackage::RelsXml(const TOpcItem& item) const {
  std::vector<const TOpcItem*> rels;
  for (const auto& c : item.Children) rels.push_back(c.get());
  return RelsXml(rels);
}

std::string TOpcPackage::RelsPartName(const std::string& partName) {
  // The package root has the empty name, and its relationships live in "_rels/.rels".
  if (partName.empty()) return "_rels/.rels";
  const auto p = partName.rfind('/');
  const std::string folder = p == std::string::npos ? "" : partName.substr(0, p);
  const std::string file = p == std::string::npos ? partName : partName.substr(p + 1);
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and "book.xml" gives
  // "_rels/book.xml.rels".
  return folder.empty() ? "_rels/" + file + ".rels" : folder + "/_rels/" + file + ".rels";
}

std::string TOpcPackage::RelativeTarget(const std::string& from, const std::string& to) {
  const std::vector<std::string> a = Split(FolderOf(from), '/');
  const std::vector<std::string> b = Split(to, '/');
  // a ends with an empty element for the trailing slash (or is {""}).
  std::size_t common = 0;
  while (common + 1 < a.size() && common + 1 < b.size() && a[common] == b[common]) ++common;
  std::string out;
  // From "xl/worksheets/sheet1.xml" to "xl/drawings/d1.xml": a is {"xl","worksheets",""} and b is
  // {"xl","drawings","d1.xml"}. The common count stops at 1, so one "../" is added, giving
  // "../drawings/d1.xml". The last elements are never compared, so a file name is not matched as a
  // folder.
  for (std::size_t i = common; i + 1 < a.size(); ++i) out += "../";
  for (std::size_t i = common; i < b.size(); ++i) {
    out += b[i];
    if (i + 1 < b.size()) out += '/';
  }
  return out;
}

std::string TOpcPackage::ResolveTarget(const std::string& source, const std::string& target) {
  // A leading slash marks a target that is absolute in the package; any other target is relative
  // to the source's folder.
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : FolderOf(source) + target;
  std::vector<std::string> out;
  for (const auto& seg : Split(path, '/')) {
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // A ".." above the package root is dropped rather than failing, and empty or "." segments
      // vanish. So "xl/workbook.xml" with "../docProps/x.xml" gives "docProps/x.xml".
      if (!out.empty()) out.pop_back();
    } else {
      out.push_back(seg);
    }
  }
  return Join(out, "/");
}

void TOpcPackage::ParseContentTypes(const std::string& xml) {
  auto root = ParseTree("[Content_Types].xml", xml);
  for (const auto& c : root->Children) {
    if (c->Local == "Default") {
      const std::string* e = c->Attr("Extension");
      const std::string* t = c->Attr("ContentType");
      // Entries missing either attribute are skipped; unlike AddDefault, duplicates are not
      // filtered.
      if (e && t) Defaults.emplace_back(*e, *t);
    } else if (c->Local == "Override") {
      const std::string* p = c->Attr("PartName");
      const std::string* t = c->Attr("ContentType");
      if (p && t) Overrides.emplace_back(*p, *t);
    }
  }
}

std::vector<TBookRel> TOpcPackage::ParseRels(const std::string& sourcePart, const std::string& xml) {
  std::vector<TBookRel> rels;
  auto root = ParseTree(RelsPartName(sourcePart), xml);
  for (const auto& c : root->Children) {
    if (c->Local != "Relationship") continue;
    TBookRel r;
    const std::string* id = c->Attr("Id");
    const std::string* type = c->Attr("Type");
    const std::string* target = c->Attr("Target");
    const std::string* mode = c->Attr("TargetMode");
    // A relationship without an Id, Type or Target is dropped.
    if (!id || !type || !target) continue;
    r.Id = *id;
    r.Type = *type;
    r.External = mode && *mode == "External";
    r.Target = r.External ? *target : ResolveTarget(sourcePart, *target);
    rels.push_back(r);
  }
  return rels;
}

}  // namespace qv
