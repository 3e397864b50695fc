/*
 * Keeps a workbook's shared strings with a reference count each and finds an existing equal text
 * through an open-addressing hash table. Slots hold an entry index plus one (0 empty, kTombstone
 * removed) and the upper half of the hash as a quick tag, probed linearly in a power-of-two table.
 * Strings read from a file are appended without hashing and only mark the table stale, so the
 * first Add rebuilds it. Released entries leave free indices that later adds reuse, and rich-text
 * entries are never found by text.
 */
#include "workbook/BookSST.h"

#include <functional>

#include "platform/Exception.h"

namespace qv {

std::string TBookSST::EscapeXlsx(const std::string& text) {
  // Example: "_x0041_" becomes "_x005F_x0041_"; text without "_x" is returned unchanged.
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 12);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the underscore, the "x" and the underscore six places on are checked; the four
    // characters between are not tested.
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') out += "_x005F";
    // Scanning goes on behind the protected underscore, so the next sequence
    // that shares its closing underscore is protected as well.
    out += text[i];
  }
  return out;
}

std::uint64_t TBookSST::HashOf(std::string_view text) { return std::hash<std::string_view>()(text); }

std::int64_t TBookSST::FindSlot(std::string_view text, std::uint64_t hash, std::int64_t& insertAt) const {
  insertAt = -1;
  if (Slots_.empty()) return -1;
  const std::size_t mask = Slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  // The loop ends because the table is kept at most half full, so an empty slot is always reached.
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    const TSlot& s = Slots_[i];
    if (s.Entry == 0) {
      // The first tombstone or empty slot on the path is where an insert of this text belongs.
      if (insertAt < 0) insertAt = static_cast<std::int64_t>(i);
      return -1;
    }
    if (s.Entry == kTombstone) {
      if (insertAt < 0) insertAt = static_cast<std::int64_t>(i);
      continue;
    }
    // The tag is compared first so that most mismatches skip the text comparison.
    if (s.Hash == tag && Entries_[s.Entry - 1]->Text == text) return static_cast<std::int64_t>(i);
  }
}

void TBookSST::Rehash(std::size_t minEntries) {
  std::size_t size = 1024;
  while (size < minEntries * 2) size *= 2;
  std::vector<TSlot> old;
  old.swap(Slots_);
  Slots_.assign(size, TSlot());
  SlotsUsed_ = 0;
  const std::size_t mask = size - 1;
  for (const TSlot& s : old) {
    // Tombstones are dropped here, which is why SlotsUsed_ is counted again from zero.
    if (s.Entry == 0 || s.Entry == kTombstone) continue;
    // The stored tag is only half the hash; the position needs the whole.
    const std::uint64_t h = HashOf(Entries_[s.Entry - 1]->Text);
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (Slots_[i].Entry != 0) i = (i + 1) & mask;
    Slots_[i] = s;
    ++SlotsUsed_;
  }
}

void TBookSST::InsertSlot(std::uint64_t hash, std::uint32_t index) {
  // At most half full, tombstones counted, so probes stay short.
  if ((SlotsUsed_ + 1) * 2 > Slots_.size()) Rehash(SlotsUsed_ + 1);
  const std::size_t mask = Slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (Slots_[i].Entry != 0 && Slots_[i].Entry != kTombstone) i = (i + 1) & mask;
  // Only a formerly empty slot adds to the count; a reused tombstone was counted already.
  if (Slots_[i].Entry == 0) ++SlotsUsed_;
  Slots_[i].Hash = static_cast<std::uint32_t>(hash >> 32);
  Slots_[i].Entry = index + 1;
}

void TBookSST::BuildHash() {
  Slots_.clear();
  SlotsUsed_ = 0;
  // 256 slots of room above the current entries, so the first adds do not rehash at once.
  Rehash(Entries_.size() + 256);
  for (std::uint32_t i = 0; i < Entries_.size(); ++i) {
    // Freed entries and rich-text entries get no slot.
    if (!Entries_[i] || Entries_[i]->Rich) continue;
    const std::uint64_t h = HashOf(Entries_[i]->Text);
    std::int64_t at;
    // The first of equal texts read from a file keeps the look-up.
    if (FindSlot(Entries_[i]->Text, h, at) < 0) InsertSlot(h, i);
  }
  HashBuilt_ = true;
}

std::uint32_t TBookSST::Add(const std::string& raw) {
  if (EscapeForXlsx && raw.find("_x") != std::string::npos) return AddRaw(EscapeXlsx(raw));
  return AddRaw(raw);
}

std::uint32_t TBookSST::AddRaw(const std::string& text) {
  if (!HashBuilt_) BuildHash();
  const std::uint64_t h = HashOf(text);
  std::int64_t at;
  const std::int64_t slot = FindSlot(text, h, at);
  // An equal text shares the existing entry and raises its count instead of adding a copy.
  if (slot >= 0) {
    const std::uint32_t found = Slots_[static_cast<std::size_t>(slot)].Entry - 1;
    ++Entries_[found]->RefCount;
    return found;
  }
  auto e = std::make_unique<TSSTEntry>();
  e->Text = text;
  e->RefCount = 1;
  std::uint32_t index;
  if (!Free_.empty()) {
    // A freed index is filled again before the list grows.
    index = *Free_.begin();
    Free_.erase(Free_.begin());
    Entries_[index] = std::move(e);
  } else {
    // Grows by half plus 256 at once, so push_back does not reallocate on every small step.
    if (Entries_.size() == Entries_.capacity()) Entries_.reserve(Entries_.size() + Entries_.size() / 2 + 256);
    index = static_cast<std::uint32_t>(Entries_.size());
    Entries_.push_back(std::move(e));
  }
  InsertSlot(h, index);
  return index;
}

std::uint32_t TBookSST::AppendRead(const std::string& text, std::unique_ptr<TXmlNode> rich) {
  auto e = std::make_unique<TSSTEntry>();
  e->Text = text;
  e->Rich = std::move(rich);
  // Always appended, so an entry's index is its position in the file; no reference is counted
  // here.
  Entries_.push_back(std::move(e));
  HashBuilt_ = false;
  return static_cast<std::uint32_t>(Entries_.size() - 1);
}

void TBookSST::AddRef(std::uint32_t index) {
  if (index < Entries_.size() && Entries_[index]) ++Entries_[index]->RefCount;
}

void TBookSST::Release(std::uint32_t index) {
  if (index >= Entries_.size() || !Entries_[index]) return;
  TSSTEntry& e = *Entries_[index];
  // Only the last release frees the entry.
  if (--e.RefCount > 0) return;
  if (HashBuilt_) {
    std::int64_t at;
    const std::int64_t slot = FindSlot(e.Text, HashOf(e.Text), at);
    // The slot is removed only when it points to this entry; with duplicate texts read from a file
    // the hashed one may be another.
    if (slot >= 0 && Slots_[static_cast<std::size_t>(slot)].Entry == index + 1)
      Slots_[static_cast<std::size_t>(slot)].Entry = kTombstone;
  }
  Entries_[index].reset();
  // Freed indices at the end shrink the list instead of entering the free set.
  if (index + 1 == Entries_.size()) {
    Entries_.pop_back();
    // Freed slots that now stand at the end go with it.
    while (!Entries_.empty() && !Entries_.back()) {
      Free_.erase(static_cast<std::uint32_t>(Entries_.size() - 1));
      Entries_.pop_back();
    }
  } else {
    Free_.insert(index);
  }
}

const TSSTEntry* TBookSST::Entry(std::uint32_t index) const {
  // nullptr both for an index past the end and for a freed entry.
  return index < Entries_.size() ? Entries_[index].get() : nullptr;
}

// Unlike Entry, this throws for both cases.
const std::string& TBookSST::Text(std::uint32_t index) const {
  if (index >= Entries_.size()) throw Exception("Index out of range");
  if (!Entries_[index]) throw Exception("SST String is Nil");
  return Entries_[index]->Text;
}

void TBookSST::Clear() {
  Entries_.clear();
  Free_.clear();
  Slots_.clear();
  SlotsUsed_ = 0;
  HashBuilt_ = false;
}

std::size_t TBookSST::MemoryUsed() const {
  std::size_t n = Entries_.capacity() * sizeof(void*) + Slots_.capacity() * sizeof(TSlot);
  for (const auto& e : Entries_)
    if (e) n += sizeof(TSSTEntry) + e->Text.capacity() + 32;
  return n;
}

}  // namespace qv
