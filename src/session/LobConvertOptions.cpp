#include "session/LobConvertOptions.h"

#include <typeinfo>

namespace qv {

void TLobConvertOptions::Assign(const TLobConvertOptions& other) {
  ExportClob = other.ExportClob;
  ExportBlob = other.ExportBlob;
}

void TLobConvertOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  f.WriteFlag(section, "ExportBlob", ExportBlob);
  f.WriteFlag(section, "ExportClob", ExportClob);
}

void TLobConvertOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  ExportBlob = f.ReadFlag(section, "ExportBlob", false);
  ExportClob = f.ReadFlag(section, "ExportClob", false);
}

bool TLobConvertOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TLobConvertOptions*>(&other);
  return o && typeid(*this) == typeid(other) && ExportClob == o->ExportClob && ExportBlob == o->ExportBlob;
}

void TBlobUnloadOptions::Assign(const TLobConvertOptions& other) {
  TLobConvertOptions::Assign(other);
  if (const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other)) {
    ToSeparateFile = o->ToSeparateFile;
    FolderRoot = o->FolderRoot;
    FolderFileCount = o->FolderFileCount;
  }
}

void TBlobUnloadOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TLobConvertOptions::SaveToFile(fileName, section);
  TModelFile f(fileName);
  f.WriteFlag(section, "ToSeparateFile", ToSeparateFile);
  f.WriteText(section, "FolderRoot", FolderRoot);
  f.WriteInteger(section, "FolderFileCount", FolderFileCount);
}

void TBlobUnloadOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TLobConvertOptions::LoadFromFile(fileName, section);
  TModelFile f(fileName);
  ToSeparateFile = f.ReadFlag(section, "ToSeparateFile", false);
  FolderRoot = f.ReadText(section, "FolderRoot");
  FolderFileCount = f.ReadInteger(section, "FolderFileCount", 1000);
}

bool TBlobUnloadOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TBlobUnloadOptions*>(&other);
  return o && TLobConvertOptions::SameAs(other) && ToSeparateFile == o->ToSeparateFile &&
         FolderRoot == o->FolderRoot && FolderFileCount == o->FolderFileCount;
}

std::string TBlobUnloadOptions::RowFileBase(std::int64_t row) const {
  return BlobRowFileBase(FolderRoot, FolderFileCount, row);
}

std::string TBlobUnloadOptions::BlobFileName(std::int64_t row, const std::string& fieldName) const {
  return RowFileBase(row) + "." + fieldName + ".blob";
}

}  // namespace qv
