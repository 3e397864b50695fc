/*
 * Stores shared strings in fixed-size chunks, with a live flag and a reference count per entry.
 * Equal plain texts are found through an open-addressing hash table whose slots hold index+1 (0
 * empty, kTombstone deleted). Entries read from a file are appended without touching the table,
 * which is rebuilt on the next AddRaw. Released entries are reused by later adds, and free entries
 * at the end shrink the store.
 */
#include "workbook/model/BookSST.h"

#include <functional>

#include "platform/Exception.h"

namespace qv {

std::string TBookSST::EscapeXlsx(const std::string& text) {
  // Text without "_x" needs no change and is returned as is.
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 12);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') out += "_x005F";
    // Scanning goes on behind the protected underscore, so the next sequence
    // that shares its closing underscore is protected as well.
    out += text[i];
  }
  return out;
}

std::uint32_t TBookSST::HashOf(std::string_view text) {
  // Folds the 64-bit hash into 32 bits so that its upper half still affects slot positions.
  const std::uint64_t h = std::hash<std::string_view>()(text);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint32_t TBookSST::AppendEntry() {
  // A new chunk is added only when all existing chunks are full, so entries already stored never
  // move.
  if (Size_ == Chunks_.size() << kChunkBits) Chunks_.push_back(std::make_unique<TSSTEntry[]>(std::size_t{1} << kChunkBits));
  Live_.push_back(true);
  return Size_++;
}

void TBookSST::FreeEntry(std::uint32_t index) {
  At(index) = TSSTEntry();
  Live_[index] = false;
}

std::int64_t TBookSST::FindSlot(std::string_view text, std::uint32_t hash, std::int64_t& insertAt) const {
  insertAt = -1;
  if (Slots_.empty()) return -1;
  const std::size_t mask = Slots_.size() - 1;
  // Linear probing from hash & mask: the table size is a power of two and never more than half
  // full, so an empty slot ends the loop. insertAt records the first empty or tombstone slot.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const TSlot& s = Slots_[i];
    if (s.Entry == 0) {
      if (insertAt < 0) insertAt = static_cast<std::int64_t>(i);
      return -1;
    }
    if (s.Entry == kTombstone) {
      if (insertAt < 0) insertAt = static_cast<std::int64_t>(i);
      continue;
    }
    // The hash is compared first, so texts are read only on a likely match.
    if (s.Hash == hash && At(s.Entry - 1).Text == text) return static_cast<std::int64_t>(i);
  }
}

void TBookSST::Rehash(std::size_t minEntries) {
  std::size_t size = 1024;
  while (size < minEntries * 2) size *= 2;
  std::vector<TSlot> old;
  old.swap(Slots_);
  Slots_.assign(size, TSlot());
  // Rebuilding drops tombstones, so SlotsUsed_ counts only occupied slots again.
  SlotsUsed_ = 0;
  const std::size_t mask = size - 1;
  // The slot holds the bits of the hash that give the position: no text is read.
  for (const TSlot& s : old) {
    if (s.Entry == 0 || s.Entry == kTombstone) continue;
    std::size_t i = s.Hash & mask;
    while (Slots_[i].Entry != 0) i = (i + 1) & mask;
    Slots_[i] = s;
    ++SlotsUsed_;
  }
}

void TBookSST::InsertSlot(std::uint32_t hash, std::uint32_t index) {
  // At most half full, tombstones counted, so probes stay short.
  if ((SlotsUsed_ + 1) * 2 > Slots_.size()) Rehash(SlotsUsed_ + 1);
  const std::size_t mask = Slots_.size() - 1;
  std::size_t i = hash & mask;
  while (Slots_[i].Entry != 0 && Slots_[i].Entry != kTombstone) i = (i + 1) & mask;
  // Reusing a tombstone leaves SlotsUsed_ unchanged, because that slot was already counted.
  if (Slots_[i].Entry == 0) ++SlotsUsed_;
  Slots_[i].Hash = hash;
  Slots_[i].Entry = index + 1;
}

void TBookSST::BuildHash() {
  Slots_.clear();
  SlotsUsed_ = 0;
  // Leaves room for 256 more entries before the next rehash.
  Rehash(Size_ + 256);
  for (std::uint32_t i = 0; i < Size_; ++i) {
    // Freed and rich entries stay out of the table, so Add never returns a rich entry for plain
    // text.
    if (!Live_[i] || At(i).Rich) continue;
    const std::uint32_t h = HashOf(At(i).Text);
    std::int64_t at;
    // The first of equal texts read from a file keeps the look-up.
    if (FindSlot(At(i).Text, h, at) < 0) InsertSlot(h, i);
  }
  HashBuilt_ = true;
}

std::uint32_t TBookSST::Add(const std::string& raw) {
  // With EscapeForXlsx, text containing "_x" is protected before the look-up, so equal raw texts
  // meet the same entry.
  if (EscapeForXlsx && raw.find("_x") != std::string::npos) return AddRaw(EscapeXlsx(raw));
  return AddRaw(raw);
}

std::uint32_t TBookSST::AddRaw(const std::string& text) {
  if (!HashBuilt_) BuildHash();
  const std::uint32_t h = HashOf(text);
  std::int64_t at;
  const std::int64_t slot = FindSlot(text, h, at);
  if (slot >= 0) {
    const std::uint32_t found = Slots_[static_cast<std::size_t>(slot)].Entry - 1;
    ++At(found).RefCount;
    return found;
  }
  std::uint32_t index;
  if (!Free_.empty()) {
    // The first free index is reused before the store grows.
    index = *Free_.begin();
    Free_.erase(Free_.begin());
    Live_[index] = true;
  } else {
    index = AppendEntry();
  }
  TSSTEntry& e = At(index);
  e.Text = text;
  e.RefCount = 1;
  InsertSlot(h, index);
  return index;
}

std::uint32_t TBookSST::AppendRead(const std::string& text, std::unique_ptr<TXmlNode> rich) {
  const std::uint32_t index = AppendEntry();
  TSSTEntry& e = At(index);
  e.Text = text;
  e.Rich = std::move(rich);
  // Entries read from a file skip the table, which is rebuilt on the next AddRaw.
  HashBuilt_ = false;
  return index;
}

void TBookSST::AddRef(std::uint32_t index) {
  // Out-of-range or freed indices are ignored.
  if (index < Size_ && Live_[index]) ++At(index).RefCount;
}

void TBookSST::Release(std::uint32_t index) {
  if (index >= Size_ || !Live_[index]) return;
  TSSTEntry& e = At(index);
  if (--e.RefCount > 0) return;
  if (HashBuilt_) {
    std::int64_t at;
    const std::int64_t slot = FindSlot(e.Text, HashOf(e.Text), at);
    // Only a slot that points at this very index is tombstoned; a duplicate read entry that never
    // entered the table leaves the slot of its equal text alone.
    if (slot >= 0 && Slots_[static_cast<std::size_t>(slot)].Entry == index + 1)
      Slots_[static_cast<std::size_t>(slot)].Entry = kTombstone;
  }
  FreeEntry(index);
  // Releasing the last entry shrinks the store, so Free_ holds only indices below Size_.
  if (index + 1 == Size_) {
    --Size_;
    Live_.pop_back();
    // Freed slots that now stand at the end go with it.
    while (Size_ > 0 && !Live_[Size_ - 1]) {
      Free_.erase(Size_ - 1);
      --Size_;
      Live_.pop_back();
    }
  } else {
    Free_.insert(index);
  }
}

const TSSTEntry* TBookSST::Entry(std::uint32_t index) const {
  // Returns null for a freed or out-of-range index, where Text throws instead.
  return index < Size_ && Live_[index] ? &At(index) : nullptr;
}

const std::string& TBookSST::Text(std::uint32_t index) const {
  if (index >= Size_) throw Exception("Index out of range");
  if (!Live_[index]) throw Exception("SST String is Nil");
  return At(index).Text;
}

void TBookSST::Clear() {
  Chunks_.clear();
  Live_.clear();
  Size_ = 0;
  Free_.clear();
  Slots_.clear();
  SlotsUsed_ = 0;
  // The table is rebuilt on the next add.
  HashBuilt_ = false;
}

std::size_t TBookSST::MemoryUsed() const {
  // An estimate: chunk arrays, live flags at one bit each, slots, and string buffers whose
  // capacity exceeds 15, with shorter strings counted as held inside the entry.
  std::size_t n = Chunks_.size() * ((sizeof(TSSTEntry) << kChunkBits) + sizeof(void*)) + Live_.capacity() / 8 +
                  Slots_.capacity() * sizeof(TSlot);
  for (std::uint32_t i = 0; i < Size_; ++i) {
    const std::string& t = At(i).Text;
    if (Live_[i] && t.capacity() > 15) n += t.capacity() + 1;
  }
  return n;
}

}  // namespace qv
