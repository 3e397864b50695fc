/*
 * Holds the destination side of a session: either one destination model, or a container that sets
 * up a shared destination model for each table in turn. Both kinds keep the base type and the
 * destination model in the base class, and Dest throws when that model is absent. The single-item
 * kind saves, loads and compares only the destination model. The many-item kind saves, loads and
 * compares only its container, and its ConfigOne must run before each table is written.
 */
#include "session/DestSetOptions.h"

#include "platform/Exception.h"

namespace qv {

TDestSetOptions::TDestSetOptions(std::string destType, std::unique_ptr<TDestOptions> dest)
    : DestType(std::move(destType)), DestOptions(std::move(dest)) {}

TDestSetOptions::~TDestSetOptions() = default;

// Every method that goes through Dest fails with this exception, rather than dereferencing null,
// when the factory gave no destination model.
TDestOptions& TDestSetOptions::Dest() const {
  if (!DestOptions) throw Exception(ClassName() + ", no destination model for the destination type " + DestType);
  return *DestOptions;
}

// --- T1ItemDestSetOptions ---------------------------------------------------

T1ItemDestSetOptions::T1ItemDestSetOptions(std::string destType, std::unique_ptr<TDestOptions> dest)
    : TDestSetOptions(std::move(destType), std::move(dest)) {}

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  Dest().SaveToFile(fileName, section);
}

// AfterLoad runs only after the keys are read, so it sees the loaded values.
void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Dest().LoadFromFile(fileName, section);
  Dest().AfterLoad();
}

bool T1ItemDestSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const T1ItemDestSetOptions*>(&other);
  // The other side's model is checked for null directly, because Dest would throw for it instead
  // of returning false.
  return o && o->DestOptions && Dest().SameAs(*o->DestOptions);
}

void T1ItemDestSetOptions::Description(std::string& text) const { Dest().Description(text); }

// --- TNItemDestSetOptions ---------------------------------------------------

TNItemDestSetOptions::TNItemDestSetOptions(std::string baseType, std::unique_ptr<TDestSetContainOptions> contain,
                                           std::unique_ptr<TDestOptions> dest)
    : TDestSetOptions(std::move(baseType), std::move(dest)), Contain(std::move(contain)) {}

TNItemDestSetOptions::~TNItemDestSetOptions() = default;

TDestSetContainOptions& TNItemDestSetOptions::TheContain() const {
  if (!Contain) throw Exception("TNItemDestSetOptions, no container model for the destination type " + DestType);
  return *Contain;
}

// The destination model is filled per item by ConfigOne, so only the container's keys are stored.
void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TheContain().SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TheContain().LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TNItemDestSetOptions*>(&other);
  return o && o->Contain && TheContain().SameAs(*o->Contain);
}

void TNItemDestSetOptions::AfterLoad() { TheContain().AfterLoad(); }

// The container writes the item's path and settings into the destination first. AfterLoad then
// runs so the destination derives its state from those values, just as it does after loading.
void TNItemDestSetOptions::ConfigOne(const TItemNamePair& items) {
  TheContain().ConfigOne(Dest(), items);
  Dest().AfterLoad();
}

void TNItemDestSetOptions::Description(std::string& text) const { TheContain().Target(text); }

}  // namespace qv
