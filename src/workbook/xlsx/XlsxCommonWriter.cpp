// Element orders and root declarations shared by the part writers.
#include <cstring>

#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

// Child elements of a worksheet in writing order; WorksheetSlot returns a name's index in this
// list.
const char* const kWorksheetOrder[] = {
    "sheetPr",         "dimension",        "sheetViews",    "sheetFormatPr",  "cols",          "sheetData",
    "sheetCalcPr",     "sheetProtection",  "protectedRanges", "scenarios",    "autoFilter",    "sortState",
    "dataConsolidate", "customSheetViews", "mergeCells",    "phoneticPr",     "conditionalFormatting",
    "dataValidations", "hyperlinks",       "printOptions",  "pageMargins",    "pageSetup",     "headerFooter",
    "rowBreaks",       "colBreaks",        "customProperties", "cellWatches", "ignoredErrors", "smartTags",
    "drawing",         "legacyDrawing",    "legacyDrawingHF", "picture",      "oleObjects",    "controls",
    "webPublishItems", "tableParts",       "extLst"};
const int kWorksheetOrderCount = static_cast<int>(sizeof kWorksheetOrder / sizeof kWorksheetOrder[0]);

const char* const kWorkbookOrder[] = {
    "fileVersion", "fileSharing",  "workbookPr",  "workbookProtection", "bookViews",     "sheets",
    "functionGroups", "externalReferences", "definedNames", "calcPr", "oleSize", "customWorkbookViews",
    "pivotCaches", "smartTagPr",   "smartTagTypes", "webPublishing",    "fileRecoveryPr", "webPublishObjects",
    "extLst"};
const int kWorkbookOrderCount = static_cast<int>(sizeof kWorkbookOrder / sizeof kWorkbookOrder[0]);

// A linear search that returns -1 for a name not in the list; WorkbookSlot does the same with the
// workbook order.
int WorksheetSlot(const std::string& local) {
  for (int i = 0; i < kWorksheetOrderCount; ++i)
    if (local == kWorksheetOrder[i]) return i;
  return -1;
}

int WorkbookSlot(const std::string& local) {
  for (int i = 0; i < kWorkbookOrderCount; ++i)
    if (local == kWorkbookOrder[i]) return i;
  return -1;
}

namespace {
// Matches the default declaration "xmlns" and prefixed ones such as "xmlns:x", but not a name like
// "xmlnsx".
bool IsDecl(const std::string& name) { return name == "xmlns" || name.compare(0, 6, "xmlns:") == 0; }
}  // namespace

// Appends each namespace declaration of the read root to base, unless base already has that
// attribute name or binds the same namespace URI, so base's declarations take precedence over read
// ones.
TXmlAttrs RootDeclarations(TXmlAttrs base, const TXmlAttrs& readRoot) {
  for (const auto& a : readRoot) {
    if (!IsDecl(a.first)) continue;
    bool dup = false;
    for (const auto& b : base)
      if (b.first == a.first || b.second == a.second) dup = true;
    if (!dup) base.push_back(a);
  }
  return base;
}

// Writes only the read root's non-declaration attributes; together with RootDeclarations, every
// attribute of the read root is covered and each declaration appears once.
void WriteRootAttributes(TXmlWriter& w, const TXmlAttrs& readRoot) {
  for (const auto& a : readRoot)
    if (!IsDecl(a.first)) w.Attr(a.first, a.second);
}

}  // namespace qv
