/*
 * Writes the workbook model to a zip archive as an XLSX package, building a TOpcPackage tree while
 * it writes parts. Properties, styles, sheets, shared strings and the theme come first. The
 * workbook part follows once every workbook relationship has its final id, then the parts kept
 * from reading. The content-type table and relationship parts come last, because they depend on
 * everything added before. A sheet's rows come either from the model or from an already deflated
 * row stream given through Streams_.
 */
#include "workbook/xlsx/XLSWriteXLSX.h"

#include <functional>
#include <map>
#include <set>

#include "base/Log.h"
#include "platform/TextUtil.h"
#include "workbook/xlsx/OpcPackage.h"
#include "workbook/xlsx/XlsxKeptParts.h"
#include "workbook/xlsx/XlsxPartWriters.h"
#include "workbook/xlsx/XlsxRowStream.h"

namespace qv {

namespace {

// Writes one part through the serializer straight into its archive entry.
void WritePart(TZipWriter& zip, const std::string& name, const std::function<void(TXmlWriter&)>& body) {
  zip.BeginEntry(name);
  TZipEntrySink sink(zip);
  TXmlWriter w(sink);
  body(w);
  w.Flush();
  zip.EndEntry();
}

std::string Extension(const std::string& name) {
  const auto dot = name.rfind('.');
  const auto slash = name.rfind('/');
  // Returns "" when the last dot lies in a folder name, so "a.b/c" has no extension while
  // "_rels/.rels" gives "rels".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot + 1);
}

}  // namespace

void TXLSWriteXLSX::Write(TZipOutput& out) {
  TLog::Global().Debug("TXLSWriteXLSX.Write");
  TOpcPackage pkg;
  TZipWriter zip(out);
  for (const auto& d : std::initializer_list<std::pair<const char*, const char*>>{
           {"rels", ctype::kRels},
           {"xml", "application/xml"},
           {"vml", "application/vnd.openxmlformats-officedocument.vmlDrawing"},
           {"bin", "application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"},
           {"jpeg", "image/jpeg"},
           {"png", "image/png"},
           {"wmf", "image/x-wmf"},
           {"emf", "image/x-emf"}})
    pkg.AddDefault(d.first, d.second);

  TOpcItem& root = pkg.Root();
  // In this order, the root relationships get rId1 for core properties, rId2 for the workbook and
  // rId3 for app properties.
  pkg.AddPart(root, "docProps/core.xml", reltype::kCoreProps, ctype::kCoreProps);
  const std::string wbType = M_.Package.WorkbookContentType.empty() ? ctype::kWorkbook : M_.Package.WorkbookContentType;
  TOpcItem& wb = pkg.AddPart(root, "xl/workbook.xml", reltype::kOfficeDoc, wbType);
  pkg.AddPart(root, "docProps/app.xml", reltype::kExtProps, ctype::kExtProps);
  WritePart(zip, "docProps/core.xml", [&](TXmlWriter& w) { WriteCorePropsPart(w, *M_.Package.CoreProps); });
  WritePart(zip, "docProps/app.xml", [&](TXmlWriter& w) { WriteAppPropsPart(w, M_); });

  pkg.AddPart(wb, "xl/styles.xml", reltype::kStyles, ctype::kStyles);
  WritePart(zip, "xl/styles.xml", [&](TXmlWriter& w) { WriteStylesPart(w, M_.StyleSheet); });

  std::vector<std::string> sheetRelIds;
  std::vector<std::pair<std::string, const TBookSheetData*>> sheetParts;
  for (std::size_t i = 0; i < M_.Sheets.size(); ++i) {
    const TBookSheetData& s = *M_.Sheets[i];
    if (s.IsKeptSheet) {
      // A kept sheet gets a relationship but no Override here; its part and its type come back
      // with the kept parts below.
      sheetRelIds.push_back(pkg.AddPart(wb, s.KeptPartName, s.KeptRelType, "").Id);
      continue;
    }
    // Sheets are named by position, so a kept sheet leaves a gap: sheets 1 and 3 with a chart
    // sheet between them become sheet1.xml and sheet3.xml.
    const std::string name = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    sheetRelIds.push_back(pkg.AddPart(wb, name, reltype::kWorksheet, ctype::kWorksheet).Id);
    const TXlsxRowStream* stream = Streams_ ? Streams_(s) : nullptr;
    if (stream) {
      // The rows were deflated while the sheet was filled: they go in as they are.
      WritePart(zip, name, [&](TXmlWriter& w) {
        WriteWorksheetPart(w, M_, s, [&](TXmlWriter& x) {
          // The flush pushes the XML written so far into the entry ahead of the deflated rows,
          // keeping the bytes in order.
          x.Flush();
          zip.WriteDeflated(stream->Piece());
        });
      });
    } else {
      WritePart(zip, name, [&](TXmlWriter& w) { WriteWorksheetPart(w, M_, s); });
    }
    sheetParts.emplace_back(name, &s);
  }

  // Without strings, the part and its relationship are left out.
  if (M_.SST.Count() > 0) {
    pkg.AddPart(wb, "xl/sharedStrings.xml", reltype::kSharedStrings, ctype::kSharedStrings);
    WritePart(zip, "xl/sharedStrings.xml", [&](TXmlWriter& w) { WriteSharedStringsPart(w, M_.SST); });
  }

  bool keptTheme = false;
  for (const auto& r : M_.Package.WorkbookRels)
    if (r.Type == reltype::kTheme) keptTheme = true;
  // The type text is compared exactly, and a kept theme relationship replaces the default theme.
  if (!keptTheme) pkg.AddPart(wb, "xl/theme/theme1.xml", reltype::kTheme, ctype::kTheme);

  // Kept relationships get the ids that follow; elements kept in the
  // workbook part refer to them through the map.
  std::map<std::string, std::string> newIds;
  for (const auto& r : M_.Package.WorkbookRels) {
    TBookRel copy = r;
    // Counting children gives each kept relationship the id after all created ones, for example
    // rId7 when six exist.
    copy.Id = "rId" + std::to_string(wb.Children.size() + 1);
    newIds[r.Id] = copy.Id;
    pkg.AddRel(wb, copy);
  }
  for (const auto& r : M_.Package.RootRels) {
    TBookRel copy = r;
    copy.Id = "rId" + std::to_string(root.Children.size() + 1);
    pkg.AddRel(root, copy);
  }
  const TXmlWriter::TRelIdMap mapIds = [&](const std::string& id) {
    auto it = newIds.find(id);
    return it == newIds.end() ? id : it->second;
  };
  // Written only now, because kept elements in the workbook part must be rewritten to the new ids
  // through mapIds.
  WritePart(zip, "xl/workbook.xml", [&](TXmlWriter& w) { WriteWorkbookPart(w, M_, sheetRelIds, mapIds); });
  if (!keptTheme) zip.AddEntry("xl/theme/theme1.xml", DefaultThemeXml());

  // Parts kept from the read file, under their own names and types.
  for (const auto& d : M_.Package.ContentTypeDefaults) pkg.AddDefault(d.first, d.second);
  const std::set<std::string> reachable = ReachableKeptParts(M_);
  for (const auto& p : M_.Package.KeptParts) {
    // A part already in the archive under the same name is not written again.
    if (zip.HasEntry(p.Name)) continue;
    // Parts of a deleted sheet (its drawing, comments, tables ...) go with it.
    if (M_.Package.ReachableAtRead.count(p.Name) && !reachable.count(p.Name)) continue;
    const bool isRels = SameText(Extension(p.Name), "rels");
    // An Override is added only when the tables would give a different type; .rels parts rely on
    // the "rels" default.
    if (!isRels && !p.ContentType.empty() && pkg.ContentTypeOf(p.Name) != p.ContentType)
      pkg.AddOverride("/" + p.Name, p.ContentType);
    zip.AddEntry(p.Name, p.Bytes);
  }

  // Content types come after the kept parts, because those may add Overrides.
  zip.AddEntry("[Content_Types].xml", pkg.ContentTypesXml());
  zip.AddEntry("_rels/.rels", pkg.RelsXml(root));
  zip.AddEntry("xl/_rels/workbook.xml.rels", pkg.RelsXml(wb));
  for (const auto& [name, sheet] : sheetParts) {
    if (sheet->Rels.empty()) continue;
    TOpcItem holder;
    holder.PartName = name;
    // The holder stands in for the renamed sheet part, so AddRel makes targets relative to the new
    // name. Ids stay as read, which matches the references inside the sheet XML.
    for (const auto& r : sheet->Rels) pkg.AddRel(holder, r);
    const std::string relsName = TOpcPackage::RelsPartName(name);
    // A rels part already written from the kept parts is left as it is.
    if (!zip.HasEntry(relsName)) zip.AddEntry(relsName, pkg.RelsXml(holder));
  }
  zip.Finish();
}

}  // namespace qv
