/*
 * Prepares the source and destination before each item for the N-to-1 and N-to-N shapes. N-to-1
 * configures the source for the item and marks the destination as appending, with first and last
 * flags. N-to-N owns the item list and two column models that share it, and maps an included-item
 * index to a list index. It then configures source and destination by item name. SetSourceSet and
 * SetDestSet forward to the column models, so both must be called before ConfigOne.
 */
#include "session/ItemMapOptions.h"

#include "base/Log.h"
#include "platform/TextUtil.h"
#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapColumnOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SourceSetOptions.h"

namespace qv {

// Returns 0 without a source set.
int TItemMapOptions::ItemCount() const { return SourceSet ? SourceSet->ItemCount() : 0; }

void TNTo1ItemMapOptions::ConfigOne(int index) {
  if (!SourceSet || !DestSet || !DestSet->DestOptions) throw Exception("TNTo1ItemMapOptions.ConfigOne without sets");
  SourceSet->ConfigOne(index);
  TDestOptions& dest = *DestSet->DestOptions;
  dest.Appending = true;
  dest.FirstItem = index == 0;
  // With 3 items, index 0 is first and index 2 is last; a single item is both. Every item appends.
  dest.LastItem = index + 1 == ItemCount();
}

TNToNItemMapOptions::TNToNItemMapOptions(std::unique_ptr<TItemMapSourceColumnOptions> sourceColumns,
                                         std::unique_ptr<TItemMapDestColumnOptions> destColumns)
    : SourceColumns_(std::move(sourceColumns)), DestColumns_(std::move(destColumns)) {
  // Both column models point at this object's Items, so a list loaded by the source side is the
  // one the destination side reads.
  SourceColumns_->SetItems(&Items);
  DestColumns_->SetItems(&Items);
}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

void TNToNItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  SourceColumns_->SaveToFile(fileName, section);
  DestColumns_->SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  SourceColumns_->LoadFromFile(fileName, section);
  DestColumns_->LoadFromFile(fileName, section);
}

// Compares items in order by Include and both names, then the destination model; Tag and the
// source-column model are not compared.
bool TNToNItemMapOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNToNItemMapOptions*>(&other);
  if (!o || Items.size() != o->Items.size()) return false;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const TItemMapItem& a = *Items[i];
    const TItemMapItem& b = *o->Items[i];
    if (a.Include != b.Include || a.SourceName != b.SourceName || a.DestName != b.DestName) return false;
  }
  return DestColumns_->SameAs(*o->DestColumns_);
}

void TNToNItemMapOptions::SetSourceSet(TSourceSetOptions* sourceSet) {
  TItemMapOptions::SetSourceSet(sourceSet);
  SourceColumns_->SetSourceSet(sourceSet);
  DestColumns_->SetSourceSet(sourceSet);
}

void TNToNItemMapOptions::SetDestSet(TDestSetOptions* destSet) {
  TItemMapOptions::SetDestSet(destSet);
  DestColumns_->SetDestSet(destSet);
}

// Counts only included items, so it can be less than Items.size().
int TNToNItemMapOptions::ItemCount() const {
  int count = 0;
  for (const auto& item : Items)
    if (item->Include) ++count;
  return count;
}

// For example, with Include flags true, false, true, index 1 gives 2 and index 2 throws.
int TNToNItemMapOptions::GetOriginIndex(int index) const {
  int seen = -1;
  for (std::size_t k = 0; k < Items.size(); ++k)
    if (Items[k]->Include && ++seen == index) return static_cast<int>(k);
  throw Exception("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

void TNToNItemMapOptions::ConfigOne(int index) {
  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(SourceSet);
  if (!sourceSet || !sourceSet->Choice || !DestSet) throw Exception("TNToNItemMapOptions.ConfigOne without sets");
  const int k = GetOriginIndex(index);
  const std::string source = Items[static_cast<std::size_t>(k)]->SourceName;
  std::string dest;
  // Looked up by list index k, not by the included-item index.
  DestColumns_->DestItemName(k, dest);

  // An item that is no longer among the chosen tables would point the source
  // at nothing: refuse it instead of converting some other table.
  const int choiceIndex = sourceSet->Choice->IndexOfItem(source);
  if (choiceIndex < 0) throw Exception("TNToNItemMapOptions.ConfigOne item not found: " + source);
  // The source is configured by the item's position among the chosen tables, which can differ from
  // k.
  sourceSet->ConfigOne(choiceIndex);

  // The placeholder name is replaced by the choice's destination name for this source.
  if (SameText(dest, "To Be Created")) dest = sourceSet->Choice->DestItemName(source);
  try {
    std::string named;
    DestColumns_->DestName(dest, named);
    dest = named;
  } catch (const std::exception& e) {
    TLog::Global().Error("TNToNItemMapOptions.ConfigOne " + std::string(e.what()));
  }
  DestSet->ConfigOne(TItemNamePair{source, dest});
  // Runs after DestSet->ConfigOne has been given the item's name pair.
  DestColumns_->PrepareItem(source);
}

}  // namespace qv
