/*
 * Keeps the large-object flags, plus the separate-file settings of the unload variant, in key
 * tables, so that save, load and comparison run over one list. TBlobUnloadOptions repeats the two
 * flags in its own table and builds per-row file names under FolderRoot.
 */
#include "session/LobConvertOptions.h"

#include <typeinfo>

#include "session/ModelKeys.h"

namespace qv {

namespace {
const TModelKeys<TLobConvertOptions>& LobKeys() {
  using M = TLobConvertOptions;
  // Built once, on the first call.
  static const auto keys = TModelKeys<M>().Flag("ExportBlob", &M::ExportBlob, false).Flag("ExportClob", &M::ExportClob, false);
  return keys;
}

// The large-object flags again, then the file keys.
const TModelKeys<TBlobUnloadOptions>& BlobKeys() {
  using M = TBlobUnloadOptions;
  static const auto keys = TModelKeys<M>()
                               .Flag("ExportBlob", &M::ExportBlob, false)
                               .Flag("ExportClob", &M::ExportClob, false)
                               .Flag("ToSeparateFile", &M::ToSeparateFile, false)
                               .Text("FolderRoot", &M::FolderRoot)
                               .Integer("FolderFileCount", &M::FolderFileCount, 1000);
  return keys;
}
}  // namespace

TLobConvertOptions::TLobConvertOptions() {
  // Defaults first set the absent-key value false, then the constructor turns text export on.
  LobKeys().Defaults(*this);
  ExportClob = true;
}

TBlobUnloadOptions::TBlobUnloadOptions() {
  // The base constructor has already set ExportClob true; BlobKeys' defaults would reset it to
  // false, so it is saved and put back.
  const bool exportClob = ExportClob;
  BlobKeys().Defaults(*this);
  ExportClob = exportClob;
}

// Copies only the two flags.
void TLobConvertOptions::Assign(const TLobConvertOptions& other) {
  ExportClob = other.ExportClob;
  ExportBlob = other.ExportBlob;
}

void TLobConvertOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  LobKeys().Save(*this, fileName, section);
}

void TLobConvertOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  LobKeys().Load(*this, fileName, section);
}

bool TLobConvertOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TLobConvertOptions*>(&other);
  // The typeid check keeps a base model from matching a derived one with the same flags.
  return o && typeid(*this) == typeid(other) && LobKeys().Same(*this, *o);
}

void TBlobUnloadOptions::Assign(const TLobConvertOptions& other) {
  TLobConvertOptions::Assign(other);
  // The file settings are copied only from another unload model; otherwise they keep their values.
  if (const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other)) {
    ToSeparateFile = o->ToSeparateFile;
    FolderRoot = o->FolderRoot;
    FolderFileCount = o->FolderFileCount;
  }
}

void TBlobUnloadOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  BlobKeys().Save(*this, fileName, section);
}

void TBlobUnloadOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  BlobKeys().Load(*this, fileName, section);
}

bool TBlobUnloadOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other);
  return o && typeid(*this) == typeid(other) && BlobKeys().Same(*this, *o);
}

std::string TBlobUnloadOptions::RowFileBase(std::int64_t row) const {
  return BlobRowFileBase(FolderRoot, FolderFileCount, row);
}

std::string TBlobUnloadOptions::BlobFileName(std::int64_t row, const std::string& fieldName) const {
  // For example, field "Photo" gives RowFileBase(row) + ".Photo.blob".
  return RowFileBase(row) + "." + fieldName + ".blob";
}

}  // namespace qv
