/*
 * Works out which kept parts are still referenced by following relationships from the package
 * root, the workbook, each sheet and each kept sheet's own part. Internal targets go on a worklist
 * that is drained last-in first-out. A target is followed only if it is a kept part, and its
 * relationship part, when kept, is parsed to add more targets. The result holds both the reached
 * parts and their relationship parts.
 */
#include "workbook/xlsx/XlsxKeptParts.h"

#include <map>
#include <vector>

#include "workbook/xlsx/OpcPackage.h"
#include "workbook/xml/XmlReader.h"

namespace qv {

std::set<std::string> ReachableKeptParts(const TBookManager& m) {
  std::map<std::string, const TKeptPart*> parts;
  for (const auto& p : m.Package.KeptParts) parts[p.Name] = &p;
  std::vector<std::string> todo;
  auto add = [&](const std::vector<TBookRel>& rels) {
    for (const auto& r : rels)
      if (!r.External) todo.push_back(r.Target);
  };
  add(m.Package.RootRels);
  add(m.Package.WorkbookRels);
  for (const auto& s : m.Sheets) {
    add(s->Rels);
    if (s->IsKeptSheet) todo.push_back(s->KeptPartName);
  }
  std::set<std::string> reached;
  while (!todo.empty()) {
    const std::string name = todo.back();
    todo.pop_back();
    // Targets that are not kept parts are not followed. The set insert also stops revisits, so
    // cycles among relationships still end.
    if (!parts.count(name) || !reached.insert(name).second) continue;
    const std::string rels = TOpcPackage::RelsPartName(name);
    auto it = parts.find(rels);
    if (it == parts.end()) continue;
    // The relationship part counts as reached even when parsing it fails below.
    reached.insert(rels);
    try {
      add(TOpcPackage::ParseRels(name, it->second->Bytes));
    } catch (const EXmlParseError&) {
      // A damaged relationship part of a kept part: it travels as it is.
    }
  }
  return reached;
}

}  // namespace qv
