/*
 * Holds a compound file as an in-memory tree: a storage owns its child streams and storages, and
 * the root is named "Root Entry". Names compare case-insensitively through CfbUpperCase and
 * CompareCfbNames, and every lookup, replacement and removal relies on that. Creating an entry
 * first checks the name, then replaces any same-named sibling in place or appends. CopyTo merges
 * storages recursively and clones everything else. Loading replaces the whole tree with the
 * reader's result, and saving hands the root to the writer.
 */
#include "workbook/cfb/CompoundFile.h"

#include <fstream>
#include <iterator>

#include "workbook/cfb/CompoundFileReader.h"
#include "workbook/cfb/CompoundFileWriter.h"

namespace qv {

namespace {

// Element names may hold any character but these, and at most 31 UTF-16 units.
void CheckNewName(const std::string& name) {
  // The length is counted in UTF-16 units after conversion, so a character outside the BMP uses
  // two of the 31.
  const std::u16string u = Utf8ToUtf16(name);
  bool ok = !u.empty() && u.size() <= 31;
  for (char16_t c : u) {
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!') ok = false;
  }
  if (!ok) throw ECompoundFileError("Invalid compound file element name \"" + name + "\"");
}

}  // namespace

// Simple upper-casing of the scripts element names use in practice (Latin,
// Greek, Cyrillic, full-width Latin); other characters compare as they are.
char16_t CfbUpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // Apart from a to z, characters below 0xE0 are left unchanged.
  if (c < 0xE0) return c;
  // Latin-1 lower case is shifted down by 0x20, except 0xF7, which has no case.
  if (c <= 0xFE) return c == 0xF7 ? c : static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs upper and lower case. Upper is usually the even code, so 0x101 gives
  // 0x100. In 0x139 to 0x148 and 0x179 to 0x17E upper is odd, so 0x13A gives 0x139.
  if (c >= 0x100 && c <= 0x17F) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x131) return u'I';
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c & 1) == 0 ? static_cast<char16_t>(c - 1) : c;
    return (c & 1) == 1 ? static_cast<char16_t>(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  // These lower-case letters sit 0x50 above their capitals, so 0x451 gives 0x401.
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
  return c;
}

int CompareCfbNames(const std::u16string& a, const std::u16string& b) {
  // Shorter names sort first whatever their letters, so "B" comes before "AA"; equal lengths
  // compare unit by unit after upper-casing.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t x = CfbUpperCase(a[i]);
    const char16_t y = CfbUpperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool SameCfbName(const std::string& a, const std::string& b) {
  return CompareCfbNames(Utf8ToUtf16(a), Utf8ToUtf16(b)) == 0;
}

std::unique_ptr<TCompoundEntry> TCompoundStream::Clone() const {
  return std::make_unique<TCompoundStream>(*this);
}

// A deep copy: each child is cloned recursively, because the owning pointers in Entries_ cannot be
// copied.
std::unique_ptr<TCompoundEntry> TCompoundStorage::Clone() const {
  auto copy = std::make_unique<TCompoundStorage>();
  copy->Name = Name;
  copy->Clsid = Clsid;
  copy->StateBits = StateBits;
  copy->CreationTime = CreationTime;
  copy->ModifiedTime = ModifiedTime;
  for (const auto& e : Entries_) copy->Entries_.push_back(e->Clone());
  return copy;
}

std::vector<std::string> TCompoundStorage::Names() const {
  std::vector<std::string> names;
  for (const auto& e : Entries_) names.push_back(e->Name);
  return names;
}

// A linear, case-insensitive scan that returns the first match, or nullptr when nothing matches.
TCompoundEntry* TCompoundStorage::Find(const std::string& name) const {
  const std::u16string key = Utf8ToUtf16(name);
  for (const auto& e : Entries_) {
    if (CompareCfbNames(Utf8ToUtf16(e->Name), key) == 0) return e.get();
  }
  return nullptr;
}

TCompoundStream* TCompoundStorage::FindStream(const std::string& name) const {
  TCompoundEntry* e = Find(name);
  // A name that belongs to a storage gives nullptr here, as an absent name does.
  return e && e->IsStream() ? static_cast<TCompoundStream*>(e) : nullptr;
}

TCompoundStorage* TCompoundStorage::FindStorage(const std::string& name) const {
  TCompoundEntry* e = Find(name);
  return e && e->IsStorage() ? static_cast<TCompoundStorage*>(e) : nullptr;
}

TCompoundStream& TCompoundStorage::OpenStream(const std::string& name) const {
  TCompoundStream* s = FindStream(name);
  if (!s) throw ECompoundFileError("Stream \"" + name + "\" not found in storage \"" + Name + "\"");
  return *s;
}

TCompoundStorage& TCompoundStorage::OpenStorage(const std::string& name) const {
  TCompoundStorage* s = FindStorage(name);
  if (!s) throw ECompoundFileError("Storage \"" + name + "\" not found in storage \"" + Name + "\"");
  return *s;
}

TCompoundStream& TCompoundStorage::CreateStream(const std::string& name) {
  CheckNewName(name);
  auto s = std::make_unique<TCompoundStream>();
  s->Name = name;
  // Add replaces a same-named entry of either kind, so creating a stream over an existing storage
  // discards that storage and its subtree.
  return static_cast<TCompoundStream&>(Add(std::move(s)));
}

TCompoundStorage& TCompoundStorage::CreateStorage(const std::string& name) {
  CheckNewName(name);
  auto s = std::make_unique<TCompoundStorage>();
  s->Name = name;
  return static_cast<TCompoundStorage&>(Add(std::move(s)));
}

// A replaced entry keeps its position in Entries_; a new name is appended at the end.
TCompoundEntry& TCompoundStorage::Add(std::unique_ptr<TCompoundEntry> entry) {
  const std::u16string key = Utf8ToUtf16(entry->Name);
  for (auto& e : Entries_) {
    if (CompareCfbNames(Utf8ToUtf16(e->Name), key) == 0) {
      e = std::move(entry);
      return *e;
    }
  }
  Entries_.push_back(std::move(entry));
  return *Entries_.back();
}

// Returns false, changing nothing, when no entry has that name.
bool TCompoundStorage::DestroyElement(const std::string& name) {
  const std::u16string key = Utf8ToUtf16(name);
  for (auto it = Entries_.begin(); it != Entries_.end(); ++it) {
    if (CompareCfbNames(Utf8ToUtf16((*it)->Name), key) == 0) {
      Entries_.erase(it);
      return true;
    }
  }
  return false;
}

// Exclusions are matched case-insensitively at this level only. A storage that already exists in
// the target is merged into it recursively, with no exclusions. Every other entry is cloned and
// replaces any same-named target entry.
void TCompoundStorage::CopyTo(TCompoundStorage& target, const std::vector<std::string>& exclude) const {
  for (const auto& e : Entries_) {
    bool skip = false;
    for (const auto& x : exclude) skip = skip || SameCfbName(x, e->Name);
    if (skip) continue;
    if (e->IsStorage()) {
      // A same-named stream in the target does not count as existing here; the cloned storage
      // replaces it.
      TCompoundStorage* existing = target.FindStorage(e->Name);
      if (existing) {
        static_cast<const TCompoundStorage&>(*e).CopyTo(*existing);
        continue;
      }
    }
    target.Add(e->Clone());
  }
}

// Counts every descendant at every depth, but not this storage itself.
std::size_t TCompoundStorage::CountElements() const {
  std::size_t n = 0;
  for (const auto& e : Entries_) {
    ++n;
    if (e->IsStorage()) n += static_cast<const TCompoundStorage&>(*e).CountElements();
  }
  return n;
}

TCompoundFile::TCompoundFile() : Root_(std::make_unique<TCompoundStorage>()) {
  Root_->Name = "Root Entry";
}

void TCompoundFile::LoadFromFile(const std::string& fileName) {
  TCompoundFileReader reader(fileName);
  Root_ = reader.ReadTree();
}

void TCompoundFile::LoadFromBytes(const TByteBuffer& bytes) {
  TCompoundFileReader reader(bytes);
  Root_ = reader.ReadTree();
}

void TCompoundFile::SaveToFile(const std::string& fileName) const {
  TCompoundFileWriter(*Root_).SaveToFile(fileName);
}

TByteBuffer TCompoundFile::SaveToBytes() const {
  return TCompoundFileWriter(*Root_).Build();
}

bool TCompoundFile::IsCompoundFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  TByteBuffer head(8);
  // A file that cannot be opened or is shorter than 8 bytes gives false.
  if (!in.read(reinterpret_cast<char*>(head.data()), 8)) return false;
  return IsCompoundData(head);
}

bool TCompoundFile::IsCompoundData(const TByteBuffer& bytes) {
  static const std::uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Only the first 8 bytes are compared with the compound-file signature; fewer than 8 bytes give
  // false.
  if (bytes.size() < 8) return false;
  for (int i = 0; i < 8; ++i) {
    if (bytes[i] != kSig[i]) return false;
  }
  return true;
}

}  // namespace qv
