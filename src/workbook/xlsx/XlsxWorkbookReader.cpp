// xl/workbook.xml: sheets, defined names, file version, workbook and
// calculation properties; every other element is kept in its place.
#include <cstdlib>

#include "workbook/xlsx/XlsxPartReaders.h"
#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

namespace {

// Drops "xmlns" and every "xmlns:" declaration and keeps the other attributes in order. For
// example, xmlns:x14ac on fileVersion is not stored with its attributes.
TXmlAttrs PlainAttrs(const TXmlNode& n) {
  TXmlAttrs out;
  for (const auto& a : n.Attrs)
    if (a.first != "xmlns" && a.first.compare(0, 6, "xmlns:") != 0) out.push_back(a);
  return out;
}

// Only sheet elements are read, and entries are appended to out, which is not cleared here. An
// unrecognised state value becomes ssVisible, while a missing state keeps the entry's default.
void ReadSheets(const TXmlNode& sheets, std::vector<TReadSheetEntry>& out) {
  for (const auto& s : sheets.Children) {
    if (s->Local != "sheet") continue;
    TReadSheetEntry e;
    if (const std::string* n = s->Attr("name")) e.Name = *n;
    if (const std::string* st = s->Attr("state")) e.State = *st == "hidden" ? ssHidden : *st == "veryHidden" ? ssVeryHidden : ssVisible;
    // The relationship id is found by namespace URI, not by prefix, so any prefix bound to the
    // relationship namespace works, as long as the name ends in "id". If several attributes match,
    // the last one wins. The size check guards against AttrUris being shorter than Attrs.
    for (std::size_t i = 0; i < s->Attrs.size(); ++i)
      if (i < s->AttrUris.size() && IsRelNamespace(s->AttrUris[i]) && s->Attrs[i].first.size() >= 2 &&
          s->Attrs[i].first.compare(s->Attrs[i].first.size() - 2, 2, "id") == 0)
        e.RelId = s->Attrs[i].second;
    out.push_back(e);
  }
}

// localSheetId is parsed to an int. Other plain attributes are kept in order in OtherAttrs, and
// the formula is the element's text.
void ReadDefinedNames(const TXmlNode& names, TBookWorkbookData& wb) {
  for (const auto& d : names.Children) {
    if (d->Local != "definedName") continue;
    TBookDefinedName n;
    for (const auto& a : PlainAttrs(*d)) {
      if (a.first == "name") n.Name = a.second;
      else if (a.first == "localSheetId") n.LocalSheetId = std::atoi(a.second.c_str());
      else n.OtherAttrs.push_back(a);
    }
    n.Formula = d->Text;
    wb.DefinedNames.push_back(std::move(n));
  }
}

}  // namespace

// Known main-namespace elements go to their fields; everything else is moved into Kept with a
// slot, so WriteWorkbookPart can put it back near its original place. sheets is only appended to.
void ReadWorkbookPart(TBookWorkbookData& wb, std::vector<TReadSheetEntry>& sheets, const std::string& partName,
                      const std::string& xml) {
  auto root = ParseTree(partName, xml);
  wb.Clear();
  wb.FileVersion.clear();
  wb.WorkbookPr.clear();
  wb.CalcPr.clear();
  wb.RootAttrs = root->Attrs;
  // An unrecognised element takes the slot of the last slotted main-namespace element before it,
  // or 0 if there was none. For example, a foreign element after <sheets> (slot 5) is kept at 5
  // and written after sheets.
  int lastSlot = 0;
  for (auto& c : root->Children) {
    // A negative result means the name has no slot in the workbook order.
    const int slot = WorkbookSlot(c->Local);
    const bool main = IsMainNamespace(c->Uri);
    if (main && c->Local == "fileVersion") wb.FileVersion = PlainAttrs(*c);
    else if (main && c->Local == "workbookPr") wb.WorkbookPr = PlainAttrs(*c);
    else if (main && c->Local == "bookViews") wb.BookViews = std::move(c);
    else if (main && c->Local == "sheets") ReadSheets(*c, sheets);
    else if (main && c->Local == "definedNames") ReadDefinedNames(*c, wb);
    else if (main && c->Local == "calcPr") wb.CalcPr = PlainAttrs(*c);
    else wb.Kept.push_back({main && slot >= 0 ? slot : lastSlot, std::move(c)});
    if (main && slot >= 0) lastSlot = slot;
  }
}

}  // namespace qv
