// xl/workbook.xml: the element of each slot of the workbook's element order,
// then the kept elements of that slot.
#include <algorithm>

#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

namespace {

// With no attributes nothing is written, so an element absent from the read file stays absent.
void AttrElement(TXmlWriter& w, const char* name, const TXmlAttrs& attrs) {
  if (attrs.empty()) return;
  for (const auto& a : attrs) w.Attr(a.first, a.second);
  w.Empty(name);
}

// A read file's views, with tab positions that still point at a sheet.
void WriteBookViews(TXmlWriter& w, const TBookManager& m) {
  // Null when the read file had no bookViews, in which case nothing is written.
  if (!m.Workbook.BookViews) return;
  // Working on a clone leaves the stored tree unchanged.
  auto views = m.Workbook.BookViews->Clone();
  // The highest valid tab index, or 0 when there are no sheets. For example, with 3 sheets
  // activeTab="5" becomes "2". Negative values are left as they are.
  const long long last = std::max<long long>(0, static_cast<long long>(m.Sheets.size()) - 1);
  for (auto& v : views->Children)
    for (auto& a : v->Attrs)
      if ((a.first == "activeTab" || a.first == "firstSheet") && std::atoll(a.second.c_str()) > last)
        a.second = std::to_string(last);
  w.Node(*views, true);
}

// sheetId is renumbered 1..n by position rather than taken from the read file. relIds[i] must
// exist for each sheet i.
void WriteSheets(TXmlWriter& w, const TBookManager& m, const std::vector<std::string>& relIds) {
  w.Start("sheets");
  for (std::size_t i = 0; i < m.Sheets.size(); ++i) {
    const TBookSheetData& s = *m.Sheets[i];
    w.Attr("name", s.Name);
    w.Attr("sheetId", static_cast<long long>(i + 1));
    if (s.State == ssHidden) w.Attr("state", "hidden");
    if (s.State == ssVeryHidden) w.Attr("state", "veryHidden");
    // The "r" prefix used here is the one RootStart declares with ns::kRel.
    w.Attr("r:id", relIds[i]);
    w.Empty("sheet");
  }
  w.End("sheets");
}

void WriteDefinedNames(TXmlWriter& w, const TBookManager& m) {
  if (m.Workbook.DefinedNames.empty()) return;
  w.Start("definedNames");
  for (const auto& n : m.Workbook.DefinedNames) {
    w.Attr("name", n.Name);
    // localSheetId is written only when it is 0 or more.
    if (n.LocalSheetId >= 0) w.Attr("localSheetId", n.LocalSheetId);
    for (const auto& a : n.OtherAttrs) w.Attr(a.first, a.second);
    w.Text("definedName", n.Formula);
  }
  w.End("definedNames");
}

}  // namespace

// For each slot in order, the element this writer owns is written first, then the Kept nodes
// stored with that slot. The case numbers must match the WorkbookSlot numbering the reader used.
// Slots without a case hold only kept elements.
void WriteWorkbookPart(TXmlWriter& w, const TBookManager& m, const std::vector<std::string>& sheetRelIds,
                       const TXmlWriter::TRelIdMap& keptRelIds) {
  const TBookWorkbookData& wb = m.Workbook;
  w.Declaration();
  WriteRootAttributes(w, wb.RootAttrs);
  w.RootStart("workbook", RootDeclarations({{"xmlns", ns::kMain}, {"xmlns:r", ns::kRel}}, wb.RootAttrs));
  for (int slot = 0; slot < kWorkbookOrderCount; ++slot) {
    switch (slot) {
      case 0: AttrElement(w, "fileVersion", wb.FileVersion); break;
      case 2: AttrElement(w, "workbookPr", wb.WorkbookPr); break;
      case 4: WriteBookViews(w, m); break;
      case 5: WriteSheets(w, m, sheetRelIds); break;
      case 8: WriteDefinedNames(w, m); break;
      case 9: AttrElement(w, "calcPr", wb.CalcPr); break;
      default: break;
    }
    // Kept is scanned once per slot, so nodes within a slot come out in their read order;
    // keptRelIds is passed only to these nodes.
    for (const auto& k : wb.Kept)
      if (k.Slot == slot) w.Node(*k.Node, true, &keptRelIds);
  }
  w.End("workbook");
}

}  // namespace qv
