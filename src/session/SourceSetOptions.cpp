/*
 * Implements the source side of a session over an owned source model. The one-item form stores and
 * compares only that model and samples it after loading. The N-item form stores a choice model
 * first and then the source model as a template. It points the template at the first chosen item
 * on load, or at a given item in ConfigOne. Source and TheChoice raise an exception when the owned
 * model is missing, so the factory must supply both.
 */
#include "session/SourceSetOptions.h"

#include "base/Log.h"
#include "platform/Exception.h"

namespace qv {

TSourceSetOptions::TSourceSetOptions(std::string sourceType, std::unique_ptr<TSourceOptions> source)
    : SourceType(std::move(sourceType)), SourceOptions(std::move(source)) {}

TSourceSetOptions::~TSourceSetOptions() = default;

TSourceOptions& TSourceSetOptions::Source() const {
  // The message names the source type, so the failing configuration can be told apart.
  if (!SourceOptions) throw Exception(ClassName() + ", no source model for the source type " + SourceType);
  return *SourceOptions;
}

// --- T1ItemSourceSetOptions -------------------------------------------------

T1ItemSourceSetOptions::T1ItemSourceSetOptions(std::string sourceType, std::unique_ptr<TSourceOptions> source)
    : TSourceSetOptions(std::move(sourceType), std::move(source)) {}

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  Source().SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Source().LoadFromFile(fileName, section);
  // Sampling needs a reader, so loading can raise through EnsureReader when the source database is
  // not set up.
  Source().ReadSample();
}

bool T1ItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
  // The other side must own a source model; the source models then decide equality.
  return o && o->SourceOptions && Source().SameAs(*o->SourceOptions);
}

void T1ItemSourceSetOptions::AfterLoad() { Source().AfterLoad(); }

void T1ItemSourceSetOptions::Description(std::string& text) const { Source().Description(text); }

// --- TNItemSourceSetOptions -------------------------------------------------

TNItemSourceSetOptions::TNItemSourceSetOptions(std::string baseType, std::string setType,
                                               std::unique_ptr<TSourceSetChoiceOptions> choice,
                                               std::unique_ptr<TSourceOptions> source)
    : TSourceSetOptions(std::move(baseType), std::move(source)), SetType(std::move(setType)), Choice(std::move(choice)) {
  // The source model carries the same set type as the set; with no source model nothing is copied.
  if (SourceOptions) SourceOptions->SetType = SetType;
}

TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

TSourceSetChoiceOptions& TNItemSourceSetOptions::TheChoice() const {
  if (!Choice) throw Exception("TNItemSourceSetOptions, no choice model for the source type " + SourceType);
  return *Choice;
}

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TheChoice().SaveToFile(fileName, section);
  Source().SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TheChoice().LoadFromFile(fileName, section);
  // Without the key the file never held a template selection: every table
  // then converts all of its own columns.
  if (!IsNToN() || TModelFile(fileName).RawText().find("MapColumns=") != std::string::npos)
    Source().LoadFromFile(fileName, section);
  // An empty first name skips SetItemName and ReadSample, so the source keeps whatever sample it
  // held before.
  const std::string first = TheChoice().FirstItemName();
  if (first.empty()) return;  // nothing chosen: no table to sample
  Source().SetItemName(first);
  Source().ReadSample();
}

bool TNItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
  // The other side's pointers are checked before use; this side's are guarded by TheChoice and
  // Source, which raise.
  return o && o->Choice && o->SourceOptions && TheChoice().SameAs(*o->Choice) && Source().SameAs(*o->SourceOptions);
}

// Only the choice model gets AfterLoad, unlike the one-item form, which forwards it to the source
// model.
void TNItemSourceSetOptions::AfterLoad() { TheChoice().AfterLoad(); }

void TNItemSourceSetOptions::SetHint(const std::string& text) { TheChoice().SetHint(text); }

void TNItemSourceSetOptions::ConfigOne(int index) {
  // ApplyItem runs first. Clearing the selection for N-to-N without MapColumns lets PrepareConvert
  // default to every column of the item. ReadSample then refreshes the columns for the new item.
  TheChoice().ApplyItem(Source(), index);
  if (IsNToN() && !Source().MapColumns) Source().ClearSelection();
  Source().ReadSample();
}

int TNItemSourceSetOptions::ItemCount() const { return TheChoice().ItemCount(); }

// Replaces text instead of appending to it.
void TNItemSourceSetOptions::Description(std::string& text) const { text = TheChoice().SchemaText(); }

}  // namespace qv
