/*
 * Keeps a compound file as an in-memory tree of storages and streams and applies the format's
 * naming rules to it. Names are converted between UTF-8 and UTF-16 and compared by length first,
 * then unit by unit after a simple upper-casing, so lookup, replacement and deletion inside a
 * storage ignore case. Each storage owns its entries through unique pointers, and Add overwrites a
 * same-named entry in place instead of appending a duplicate. TCompoundFile holds the root
 * storage, replaces it with the reader's tree on load and hands it to the writer on save.
 */
#include "workbook/CompoundFile.h"

#include <fstream>
#include <iterator>

#include "workbook/CompoundFileReader.h"
#include "workbook/CompoundFileWriter.h"

namespace qv {

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes, choosing the length by range; e.g. 0xE9 is below
// 0x800 and gives 0xC3 0xA9. Its only caller, Utf16ToUtf8, passes lone surrogates already replaced
// by 0xFFFD.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Element names may hold any character but these, and at most 31 UTF-16 units.
void CheckNewName(const std::string& name) {
  // Length is counted in UTF-16 units, so a character outside the BMP takes two of the 31; an
  // empty name is rejected too.
  const std::u16string u = Utf8ToUtf16(name);
  bool ok = !u.empty() && u.size() <= 31;
  for (char16_t c : u) {
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!') ok = false;
  }
  if (!ok) throw ECompoundFileError("Invalid compound file element name \"" + name + "\"");
}

}  // namespace

// Decodes leniently: every byte that does not start a well-formed sequence yields one U+FFFD, and
// decoding resumes at the next byte, so the conversion never fails.
std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  // Each input byte yields at most one UTF-16 unit (four bytes yield two), so the input size is an
  // upper bound.
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b < 0xF5) {
      // Sequence length from the lead byte: 0xC2–0xDF two, 0xE0–0xEF three, 0xF0–0xF4 four.
      len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      std::uint32_t v = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      // A sequence cut off by the end of the string counts as invalid.
      bool good = i + len <= n;
      for (std::size_t k = 1; good && k < len; ++k) {
        const auto c = static_cast<unsigned char>(utf8[i + k]);
        if ((c & 0xC0) != 0x80) good = false;
        v = (v << 6) | (c & 0x3F);
      }
      // Overlong three- and four-byte forms, surrogate values and values above 0x10FFFF are
      // rejected as well.
      const bool overlong = (len == 3 && v < 0x800) || (len == 4 && v < 0x10000);
      if (good && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
      } else {
        // Only the lead byte is consumed on failure; e.g. "\xE2\x82A" gives U+FFFD, U+FFFD, 'A',
        // because 0x82 is then decoded on its own.
        len = 1;
      }
    }
    i += len;
    // Above the BMP a surrogate pair is written; e.g. U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// A high surrogate followed by a low one combines into one code point and consumes both units; any
// other surrogate unit becomes U+FFFD, so the output is always valid UTF-8.
std::string Utf16ToUtf8(const std::u16string& utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    std::uint32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // e.g. 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Simple upper-casing of the scripts element names use in practice (Latin,
// Greek, Cyrillic, full-width Latin); other characters compare as they are.
char16_t CfbUpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // Apart from ASCII, nothing below 0xE0 changes.
  if (c < 0xE0) return c;
  // Latin-1 0xE0–0xFE map down by 0x20, except the division sign 0xF7, which has no case.
  if (c <= 0xFE) return c == 0xF7 ? c : static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A alternates upper and lower in pairs: mostly upper on even codes, but
  // 0x139–0x148 and 0x179–0x17E are shifted by one. So 0x101 maps to 0x100 and 0x13A maps to
  // 0x139.
  if (c >= 0x100 && c <= 0x17F) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Dotless i maps to ASCII I, while 0x138, 0x149 and 0x17F are left as they are.
    if (c == 0x131) return u'I';
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c & 1) == 0 ? static_cast<char16_t>(c - 1) : c;
    return (c & 1) == 1 ? static_cast<char16_t>(c - 1) : c;
  }
  // Greek small letters shift by 0x20, except final sigma 0x3C2.
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  // Cyrillic 0x450–0x45F map to 0x400–0x40F.
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
  return c;
}

// Returns -1, 0 or 1, with shorter names always first; e.g. "Zz" sorts before "abc", and "ab"
// equals "AB".
int CompareCfbNames(const std::u16string& a, const std::u16string& b) {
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

// The copy constructor copies the whole stream, data included.
std::unique_ptr<TCompoundEntry> TCompoundStream::Clone() const {
  return std::make_unique<TCompoundStream>(*this);
}

// Deep copy: every child is cloned recursively, so the copy shares no entry with the original.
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

// Names come in stored order; a replaced entry keeps its original position.
std::vector<std::string> TCompoundStorage::Names() const {
  std::vector<std::string> names;
  for (const auto& e : Entries_) names.push_back(e->Name);
  return names;
}

// Linear scan that converts each entry's name on every call; returns null when nothing matches.
TCompoundEntry* TCompoundStorage::Find(const std::string& name) const {
  const std::u16string key = Utf8ToUtf16(name);
  for (const auto& e : Entries_) {
    if (CompareCfbNames(Utf8ToUtf16(e->Name), key) == 0) return e.get();
  }
  return nullptr;
}

TCompoundStream* TCompoundStorage::FindStream(const std::string& name) const {
  TCompoundEntry* e = Find(name);
  // Null also when the name exists but belongs to the other kind of entry.
  return e && e->IsStream() ? static_cast<TCompoundStream*>(e) : nullptr;
}

TCompoundStorage* TCompoundStorage::FindStorage(const std::string& name) const {
  TCompoundEntry* e = Find(name);
  return e && e->IsStorage() ? static_cast<TCompoundStorage*>(e) : nullptr;
}

// The returned reference stays valid until that entry is replaced or destroyed, because entries
// live behind unique pointers.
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

// After the name check, Add replaces any same-named element, stream or storage alike, with the new
// empty stream.
TCompoundStream& TCompoundStorage::CreateStream(const std::string& name) {
  CheckNewName(name);
  auto s = std::make_unique<TCompoundStream>();
  s->Name = name;
  return static_cast<TCompoundStream&>(Add(std::move(s)));
}

TCompoundStorage& TCompoundStorage::CreateStorage(const std::string& name) {
  CheckNewName(name);
  auto s = std::make_unique<TCompoundStorage>();
  s->Name = name;
  return static_cast<TCompoundStorage&>(Add(std::move(s)));
}

// Add itself checks no name. A case-insensitive match is overwritten in place, destroying the old
// entry and its subtree; otherwise the entry is appended.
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

// Removes the first case-insensitive match together with its whole subtree; returns false when
// there is none.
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

// Merges this storage into target. Excluded names (compared ignoring case) are skipped, and a
// storage matching an existing storage in target is merged into it recursively. Every other entry
// is cloned and added, replacing a same-named entry of either kind.
void TCompoundStorage::CopyTo(TCompoundStorage& target, const std::vector<std::string>& exclude) const {
  for (const auto& e : Entries_) {
    bool skip = false;
    for (const auto& x : exclude) skip = skip || SameCfbName(x, e->Name);
    if (skip) continue;
    if (e->IsStorage()) {
      TCompoundStorage* existing = target.FindStorage(e->Name);
      if (existing) {
        // The exclude list is not passed down to the nested merge.
        static_cast<const TCompoundStorage&>(*e).CopyTo(*existing);
        continue;
      }
    }
    target.Add(e->Clone());
  }
}

// Counts all descendants but not this storage; e.g. one stream plus one storage holding two
// streams gives 4.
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

// Root_ is assigned only after ReadTree returns, so a failed load leaves the previous tree in
// place.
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

// A file that cannot be opened or is shorter than eight bytes gives false, not an exception.
bool TCompoundFile::IsCompoundFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  TByteBuffer head(8);
  if (!in.read(reinterpret_cast<char*>(head.data()), 8)) return false;
  return IsCompoundData(head);
}

bool TCompoundFile::IsCompoundData(const TByteBuffer& bytes) {
  static const std::uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // Only the first eight bytes are compared with the fixed signature; anything after them is
  // ignored.
  if (bytes.size() < 8) return false;
  for (int i = 0; i < 8; ++i) {
    if (bytes[i] != kSig[i]) return false;
  }
  return true;
}

}  // namespace qv
