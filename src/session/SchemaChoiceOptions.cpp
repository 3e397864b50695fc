/*
 * Holds the item list that a multi-item session runs over, and writes it as comma-separated text.
 * TSourceItemsOptions keeps the chosen names, and TSchemaChoiceOptions pairs them with a schema
 * model. Both parts persist into the same section, and comparing checks both. ApplyItem copies the
 * schema settings into a table source and hands the chosen name to any source, so a session can
 * step through the items by index. CommaDelimitedText writes the text format and
 * ParseCommaDelimitedText reads it back.
 */
#include "session/SchemaChoiceOptions.h"

#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

std::string CommaDelimitedText(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    const std::string& s = items[i];
    // A lone empty item is written as "" so that it does not read back as an empty list. An empty
    // item among others stays bare, so {"", "x"} gives ",x", which parses back to the same two
    // items.
    bool quote = s.empty() && items.size() == 1;
    for (unsigned char c : s)
      if (c <= ' ' || c == ',' || c == '"') quote = true;
    if (!quote) {
      out += s;
      continue;
    }
    out += '"';
    for (char c : s) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> ParseCommaDelimitedText(const std::string& text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Any byte up to the space character counts as blank, which matches the writer's test for
  // quoting.
  const auto isBlank = [&](std::size_t k) { return static_cast<unsigned char>(text[k]) <= ' '; };
  while (i < n && isBlank(i)) ++i;
  while (i < n) {
    std::string item;
    // Quoted items may hold blanks and commas. Unquoted ones end at the first blank or comma, so
    // the unquoted text a b reads as two items.
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          // Inside quotes, a doubled quote yields one quote character and a single quote closes
          // the item.
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      // Anything glued after the closing quote belongs to the item.
      while (i < n && !isBlank(i) && text[i] != ',') item += text[i++];
    } else {
      while (i < n && !isBlank(i) && text[i] != ',') item += text[i++];
    }
    out.push_back(item);
    while (i < n && isBlank(i)) ++i;
    // Blanks alone also separate items. Only one comma is consumed per step, so "a,,b" gives a, an
    // empty item, and b.
    if (i < n && text[i] == ',') {
      ++i;
      while (i < n && isBlank(i)) ++i;
      if (i == n) out.emplace_back();  // a trailing comma ends with an empty item
    }
  }
  // Empty or all-blank text gives an empty list, and "a, b," gives a, b and an empty item.
  return out;
}

// --- TSourceItemsOptions ----------------------------------------------------

void TSourceItemsOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile(fileName).WriteText(section, "SelectedItems", CommaDelimitedText(SelectedItems));
}

// Each older key is read only while the list is still empty, so a file that holds SelectedItems
// ignores the rest.
void TSourceItemsOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  SelectedItems = ParseCommaDelimitedText(f.ReadText(section, "SelectedItems"));
  if (SelectedItems.empty()) SelectedItems = ParseCommaDelimitedText(f.ReadText(section, "Tables"));
  if (SelectedItems.empty()) SelectedItems = ParseCommaDelimitedText(f.ReadText(section, "Collections"));
  if (SelectedItems.empty()) {
    // "TableMaps": entries "flag#name" joined by "|"; the flagged names count.
    for (const auto& entry : SplitList(f.ReadText(section, "TableMaps"))) {
      const auto hash = entry.find('#');
      if (hash == std::string::npos) continue;
      const std::string flag = Trim(entry.substr(0, hash));
      // The flag is trimmed and compared case-insensitively with "true". The name after the first
      // # is kept as written, so "True#A|0#B" yields only A.
      if (SameText(flag, "true") || flag == "1" || flag == "-1") SelectedItems.push_back(entry.substr(hash + 1));
    }
  }
}

bool TSourceItemsOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceItemsOptions*>(&other);
  // Order counts and names compare case-sensitively here, unlike in IndexOfItem.
  return o && SelectedItems == o->SelectedItems;
}

// --- TSchemaChoiceOptions ---------------------------------------------------

TSchemaChoiceOptions::TSchemaChoiceOptions()
    : Schema(std::make_unique<TSourceSchemaOptions>()), ItemsModel(std::make_unique<TSourceItemsOptions>()) {}

TSchemaChoiceOptions::~TSchemaChoiceOptions() = default;

void TSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  Schema->SaveToFile(fileName, section);
  ItemsModel->SaveToFile(fileName, section);
}

void TSchemaChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Schema->LoadFromFile(fileName, section);
  ItemsModel->LoadFromFile(fileName, section);
}

bool TSchemaChoiceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSchemaChoiceOptions*>(&other);
  return o && Schema->SameAs(*o->Schema) && ItemsModel->SameAs(*o->ItemsModel);
}

std::string TSchemaChoiceOptions::FirstItemName() const {
  // Returns an empty string when nothing is chosen.
  return ItemsModel->SelectedItems.empty() ? std::string() : ItemsModel->SelectedItems.front();
}

void TSchemaChoiceOptions::ApplyItem(TSourceOptions& source, int index) {
  // The index is checked before anything on source changes, so a bad index leaves the source
  // untouched.
  if (index < 0 || index >= ItemCount())
    throw Exception("TSchemaChoiceOptions.ApplyItem, index " + std::to_string(index) + " out of " +
                    std::to_string(ItemCount()) + " items");
  if (auto* table = dynamic_cast<TTableSourceOptions*>(&source)) {
    // Only a table source has schema parts. Its schema model and its table model both get the same
    // schema name and ShowViews, so the two agree.
    table->Schema->SchemaName = Schema->SchemaName;
    table->Schema->ShowViews = Schema->ShowViews;
    table->Table->SchemaName = Schema->SchemaName;
    table->Table->ShowViews = Schema->ShowViews;
  }
  // For a query source, this sets both its item name and its destination item name.
  source.SetItemName(ItemsModel->SelectedItems[std::size_t(index)]);
}

int TSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
  const auto& items = ItemsModel->SelectedItems;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (SameText(items[i], name)) return int(i);
  return -1;
}

std::string TSchemaChoiceOptions::SchemaText() const {
  if (!Schema->SchemaName.empty()) return Schema->SchemaName;
  auto* factory = SourceDBFactory();
  // Without a source factory, the text is empty.
  return factory ? factory->Dictionary().DatabaseName() : std::string();
}

}  // namespace qv
