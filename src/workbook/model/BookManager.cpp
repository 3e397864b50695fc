/*
 * Keeps the data of one workbook. It can reset everything to a new workbook's defaults, and it
 * inserts and deletes sheets while keeping each sheet's Index equal to its position. When a sheet
 * is deleted, the reference counts of its shared strings are lowered first. The default paper size
 * comes from the process locale.
 */
#include "workbook/model/BookManager.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

namespace qv {

std::unique_ptr<TXmlNode> TBookPackageData::DefaultCoreProps() {
  auto root = std::make_unique<TXmlNode>();
  root->Name = "cp:coreProperties";
  root->Local = "coreProperties";
  root->Uri = ns::kCoreProps;
  root->Attrs = {{"xmlns:cp", ns::kCoreProps},
                 {"xmlns:dc", ns::kDc},
                 {"xmlns:dcterms", ns::kDcTerms},
                 {"xmlns:dcmitype", ns::kDcmiType},
                 {"xmlns:xsi", ns::kXsi}};
  // Creator and last modifier start empty; both time elements get a fixed W3CDTF value.
  root->AddChild("dc:creator");
  root->AddChild("cp:lastModifiedBy");
  for (const char* n : {"dcterms:created", "dcterms:modified"}) {
    TXmlNode& c = root->AddChild(n);
    c.Attrs = {{"xsi:type", "dcterms:W3CDTF"}};
    c.Text = "2000-01-01T12:00:00Z";
  }
  return root;
}

void TBookPackageData::Clear() {
  // Core properties go back to the default tree, not to none.
  CoreProps = DefaultCoreProps();
  AppExtra.clear();
  KeptParts.clear();
  RootRels.clear();
  WorkbookRels.clear();
  WorkbookContentType.clear();
  ContentTypeDefaults.clear();
  ReachableAtRead.clear();
}

// Assigning a fresh object also restores the default attributes.
void TBookWorkbookData::Clear() { *this = TBookWorkbookData(); }

// The paper size is read from the environment once, when the manager is made.
TBookManager::TBookManager() : DefaultPaperSize(SystemDefaultPaperSize()) {}

void TBookManager::Clear() {
  Package.Clear();
  StyleSheet.Clear();
  SST.Clear();
  Workbook.Clear();
  Sheets.clear();
}

TBookSheetData& TBookManager::InsertSheet(int index) {
  auto s = std::make_unique<TBookSheetData>();
  TBookSheetData& ref = *s;
  // index may run from 0 to the sheet count; the returned reference stays valid because the sheet
  // is held by pointer.
  Sheets.insert(Sheets.begin() + index, std::move(s));
  Renumber();
  return ref;
}

void TBookManager::DeleteSheet(int index) {
  TBookSheetData& s = *Sheets[static_cast<std::size_t>(index)];
  // The strings of the sheet's cells go with it.
  s.Cells.ForEachRow([&](int, const TXLSCellStore::TRow& row) {
    std::vector<TCellValue> cells;
    TXLSCellStore::DecodeRow(row, cells);
    for (const auto& c : cells)
      if (c.Type == xctString) SST.Release(c.SstIndex);
  });
  Sheets.erase(Sheets.begin() + index);
  Renumber();
}

void TBookManager::Renumber() {
  for (std::size_t i = 0; i < Sheets.size(); ++i) Sheets[i]->Index = static_cast<int>(i);
}

int PaperSizeFromLocaleCode(const std::string& code) {
  // An empty code counts as A4.
  switch (code.empty() ? '9' : code[0]) {
    case '1': return 1;
    case '5': return 5;
    case '8': return 8;
    default: return 9;
  }
}

int SystemDefaultPaperSize() {
  // The locale's paper, as its height in millimetres tells it.
  const char* env = std::getenv("LC_ALL");
  if (!env || !*env) env = std::getenv("LC_PAPER");
  if (!env || !*env) env = std::getenv("LANG");
  if (!env || !*env) return 9;
  locale_t loc = newlocale(LC_PAPER_MASK, env, static_cast<locale_t>(0));
  if (!loc) return 9;
  // glibc gives this item as an integer number of millimetres carried in the pointer value.
  const auto height = reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc));
  freelocale(loc);
  // 279, 356 and 420 mm are the heights of letter, legal and A3 paper; any other height falls back
  // to A4.
  const char* code = height == 279 ? "1" : height == 356 ? "5" : height == 420 ? "8" : "9";
  return PaperSizeFromLocaleCode(code);
}

}  // namespace qv
