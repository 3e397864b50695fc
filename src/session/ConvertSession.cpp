/*
 * Runs a conversion session built from six models. SetModels keeps a raw pointer to each and moves
 * ownership into Models_. The order of Models_ fixes the order of saving, loading and logging, and
 * the pairwise comparison in SameAs. For each item, ConfigOne lets the item map configure the sets
 * and then points the shared TConvertItem at the current options. IsChanged detects changes by
 * loading the saved file into a fresh clone and comparing the two.
 */
#include "session/ConvertSession.h"

#include "base/GlobalStore.h"
#include "base/Log.h"
#include "base/MyIniFile.h"
#include "platform/TextUtil.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceOptions.h"
#include "session/SourceSetOptions.h"

namespace qv {

TConvertSession::TConvertSession(TConvertSessionObjectFactory* factory)
    : Item(std::make_unique<TConvertItem>()),
      Factory_(factory) {}

TConvertSession::~TConvertSession() = default;

TConvertSessionObjectFactory& TConvertSession::Factory() const {
  // A session built without a factory uses the global one.
  return Factory_ ? *Factory_ : *GSessionObjectFactory;
}

void TConvertSession::SetModels(std::unique_ptr<TConvertTypeOptions> convertType,
                                std::unique_ptr<TSourceSetOptions> sourceSet,
                                std::unique_ptr<TDestSetOptions> destSet, std::unique_ptr<TItemMapOptions> itemMap,
                                std::unique_ptr<TConvertRowsSelectOptions> rowsSelect,
                                std::unique_ptr<TConvertMiscOptions> misc) {
  // Raw pointers are taken before the unique_ptrs are moved into Models_. itemMap must not be
  // null, because it is wired to both sets right away.
  ConvertType = convertType.get();
  SourceSet = sourceSet.get();
  DestSet = destSet.get();
  ItemMap = itemMap.get();
  RowsSelect = rowsSelect.get();
  Misc = misc.get();
  ItemMap->SetSourceSet(SourceSet);
  ItemMap->SetDestSet(DestSet);
  Models_.clear();
  Models_.push_back(std::move(convertType));
  Models_.push_back(std::move(sourceSet));
  Models_.push_back(std::move(destSet));
  Models_.push_back(std::move(itemMap));
  Models_.push_back(std::move(rowsSelect));
  Models_.push_back(std::move(misc));
}

void TConvertSession::SaveToFile(const std::string& fileName) {
  TTaskSession::SaveToFile(fileName);
  // Models are written to the FileName member, not to the argument.
  SaveModels(FileName);
}

void TConvertSession::SaveModels(const std::string& fileName) {
  // All models share one section, which is "Convert" when none is set.
  if (Section.empty()) Section = "Convert";
  for (const auto& model : Models_) model->SaveToFile(fileName, Section);
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
  TTaskSession::LoadFromFile(fileName);
  if (Section.empty()) Section = "Convert";
  // Without its section every model would load its defaults and the session
  // would pass for a loaded one.
  if (!TMyIniFile(FileName).SectionExists(Section))
    throw Exception("Invalid session file, no section [" + Section + "]: " + FileName);
  // Each model loads and runs AfterLoad before the next model loads.
  for (const auto& model : Models_) {
    model->LoadFromFile(FileName, Section);
    model->AfterLoad();
  }
  // An empty conversion type is taken from the session file's extension when the factory knows
  // that extension.
  if (ConvertType && ConvertType->ConvertType.empty()) {
    const std::string kind = Factory().KindOfExtension(SessionFileExtension(FileName));
    if (!kind.empty()) ConvertType->Assign(TConvertTypeOptions(kind));
  }
}

bool TConvertSession::SameAs(const TTaskSession& other) const {
  const auto* o = dynamic_cast<const TConvertSession*>(&other);
  // Sessions with different model counts never compare equal. Otherwise the models are compared by
  // position.
  if (!o || Models_.size() != o->Models_.size()) return false;
  for (std::size_t i = 0; i < Models_.size(); ++i)
    if (!Models_[i]->SameAs(*o->Models_[i])) return false;
  return true;
}

bool TConvertSession::IsEmpty() const {
  // A session with a file name is never empty. One with no destination description or no items
  // always is.
  if (!FileName.empty()) return false;
  std::string dest;
  if (DestSet) DestSet->Description(dest);
  if (dest.empty() || ItemCount() == 0) return true;
  // A file destination describes itself even before a file is chosen
  // ("File:  Sheet: "), so a new wizard session is told empty by its missing file.
  if (dynamic_cast<const T1ItemDestSetOptions*>(DestSet)) {
    if (const auto* file = dynamic_cast<const TFileDestOptions*>(DestSet->DestOptions.get()))
      return !file->DestFile || Trim(file->DestFile->DestFile).empty();
  }
  return false;
}

std::unique_ptr<TTaskSession> TConvertSession::Clone() const {
  if (!ConvertType) throw Exception("TConvertSession.Clone without a conversion type");
  // Only the conversion type is passed to the factory.
  return Factory().NewSession(TConvertTypeOptions(*ConvertType));
}

void TConvertSession::Description(std::string& text) const {
  std::string source;
  std::string dest;
  if (SourceSet) SourceSet->Description(source);
  if (DestSet) DestSet->Description(dest);
  text = "From : " + source + "\r\n" + "To : " + dest;
}

bool TConvertSession::IsChanged() const {
  // A session that was never saved counts as changed.
  if (FileName.empty()) return true;
  try {
    const auto saved = Clone();
    saved->LoadFromFile(FileName);
    return !SameAs(*saved);
  } catch (const Exception& e) {
    // A file that can no longer be read holds nothing worth keeping over the
    // session in hand: count it as changed so the user is asked to save.
    TLog::Global().Debug("TConvertSession.IsChanged " + e.Message());
    return true;
  }
}

int TConvertSession::ItemCount() const { return ItemMap ? ItemMap->ItemCount() : 0; }

void TConvertSession::ConfigOne(int index) {
  // The item map configures the sets for this index first, so the item then takes the matching
  // source and destination options.
  ItemMap->ConfigOne(index);
  LogModels();
  Item->MultiItem = ItemCount() > 1;
  Item->SourceOptions = SourceSet->SourceOptions.get();
  Item->DestOptions = DestSet->DestOptions.get();
  Item->RowsSelect = RowsSelect;
  Item->Misc = Misc;
}

bool TConvertSession::ShouldConvert() const {
  return DestSet && DestSet->DestOptions && DestSet->DestOptions->ShouldConvert();
}

void TConvertSession::AfterConvertOne(int index) { ItemMap->AfterConvertOne(index); }

void TConvertSession::SourceItemName(std::string& text) const {
  // The text is cleared first, so it stays empty when there are no source options.
  text.clear();
  if (SourceSet && SourceSet->SourceOptions) SourceSet->SourceOptions->SourceItemName(text);
}

void TConvertSession::DestItemName(std::string& text) const {
  text.clear();
  if (DestSet && DestSet->DestOptions) DestSet->DestOptions->DestItemName(text);
}

void TConvertSession::LogModels() const {
  for (const auto& model : Models_) {
    std::string text;
    model->Describe(text);
    TLog::Global().Debug(text);
  }
}

}  // namespace qv
