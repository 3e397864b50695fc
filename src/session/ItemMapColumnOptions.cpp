/*
 * Fills and reads the item list shared by the N-to-N map. The source side turns names into
 * included items, loading table names from the session file. The destination side derives each
 * item's destination name and copies column names into the destination model. Neither owns the
 * list, and both do nothing when none was set.
 */
#include "session/ItemMapColumnOptions.h"

#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SourceSetOptions.h"

namespace qv {

// Empty when no list is set; names keep the list's order.
std::vector<std::string> TItemMapSourceColumnOptions::SourceNames() const {
  std::vector<std::string> names;
  if (!Items_) return names;
  for (const auto& item : *Items_) names.push_back(item->SourceName);
  return names;
}

void TItemMapSourceColumnOptions::SetItemNames(const std::vector<std::string>& names) {
  if (!Items_) return;
  Items_->clear();
  // Each destination name starts equal to its source name; duplicate names are kept.
  for (const auto& name : names) Items_->push_back(std::make_unique<TItemMapItem>(true, name, name));
}

void TTableItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  const TModelFile file(fileName);
  std::vector<std::string> names;
  // The first key that gives a non-empty list wins; if none does, the list is cleared.
  for (const char* key : {"SelectedItems", "SelectedTables", "Tables"}) {
    names = ParseCommaDelimitedText(file.ReadText(section, key));
    if (!names.empty()) break;
  }
  SetItemNames(names);
}

void TFileItemMapDestColumnOptions::DestItemName(int index, std::string& text) {
  text.clear();
  // Text stays empty for a negative or out-of-range index or a missing list.
  if (!Items_ || index < 0 || static_cast<std::size_t>(index) >= Items_->size()) return;
  const std::string& source = (*Items_)[static_cast<std::size_t>(index)]->SourceName;
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(SourceSet);
  // Uses the choice's name only when the source set is an N-item set with a choice; otherwise the
  // source name.
  text = (set && set->Choice) ? set->Choice->DestItemName(source) : source;
}

void TFileItemMapDestColumnOptions::PrepareItem(const std::string& /*sourceName*/) {
  // Returns without change when either set or its options is missing.
  if (!SourceSet || !DestSet || !SourceSet->SourceOptions || !DestSet->DestOptions) return;
  const TSourceOptions& source = *SourceSet->SourceOptions;
  // Without a column map each table keeps all of its own columns and names.
  if (source.MapColumns) return;
  DestSet->DestOptions->DestColumnNames = source.OriginColumnNames;
}

}  // namespace qv
