#pragma once
// The workbook-wide shared string table: reference-counted entries with a hash
// index over the text. Indexes stay stable while their strings live; a freed
// slot is reused by the next new string.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xml/XmlNode.h"

namespace qv {

struct TSSTEntry {
  std::string Text;  // UTF-8
  int RefCount = 0;
  // Rich text read from a file: the `si` element with its runs as read,
  // written back as it stands (none for plain strings).
  std::unique_ptr<TXmlNode> Rich;
};

class TBookSST {
 public:
  // The XLSX convention writes a character as "_xHHHH_"; a literal text of
  // that shape is protected by "_x005F" in front of it.
  static std::string EscapeXlsx(const std::string& text);

  // Adds (or finds) the text and takes one reference; the text is escaped
  // first when EscapeForXlsx is on.
  std::uint32_t Add(const std::string& text);
  // Adds (or finds) a text exactly as it stands (read from a file) and takes
  // one reference.
  std::uint32_t AddRaw(const std::string& text);
  // Appends an entry as read from a file (no reference, no hash look-up).
  std::uint32_t AppendRead(const std::string& text, std::unique_ptr<TXmlNode> rich = nullptr);
  void AddRef(std::uint32_t index);
  void Release(std::uint32_t index);
  // The text of an entry: "Index out of range" / "SST String is Nil".
  const std::string& Text(std::uint32_t index) const;
  const TSSTEntry* Entry(std::uint32_t index) const;
  // Number of slots, freed ones included.
  std::uint32_t Count() const { return Size_; }
  std::uint32_t FreeCount() const { return static_cast<std::uint32_t>(Free_.size()); }
  void Clear();
  std::size_t MemoryUsed() const;

  bool EscapeForXlsx = true;

 private:
  // The index over the texts: open addressing in one flat array, so a look-up
  // touches one slot and then the entry it names, instead of a chain of nodes.
  struct TSlot {
    std::uint32_t Hash = 0;   // low bits of the text's hash: the home position, and a filter before compares
    std::uint32_t Entry = 0;  // entry index + 1; 0 = empty, kTombstone = removed
  };
  static constexpr std::uint32_t kTombstone = 0xFFFFFFFFu;
  // Entries live in fixed chunks: stable addresses, one allocation per chunk
  // instead of one per entry, and no pointer to follow on a look-up.
  static constexpr unsigned kChunkBits = 12;
  static constexpr std::uint32_t kChunkMask = (1u << kChunkBits) - 1;
  static std::uint32_t HashOf(std::string_view text);
  TSSTEntry& At(std::uint32_t index) const { return Chunks_[index >> kChunkBits][index & kChunkMask]; }
  std::uint32_t AppendEntry();
  void FreeEntry(std::uint32_t index);
  // The slot of the entry with this text, or the slot where it would go (-1 none).
  std::int64_t FindSlot(std::string_view text, std::uint32_t hash, std::int64_t& insertAt) const;
  void InsertSlot(std::uint32_t hash, std::uint32_t index);
  void Rehash(std::size_t minEntries);
  void BuildHash();

  std::vector<std::unique_ptr<TSSTEntry[]>> Chunks_;
  std::vector<bool> Live_;  // per index: false for a freed slot
  std::uint32_t Size_ = 0;
  std::set<std::uint32_t> Free_;
  std::vector<TSlot> Slots_;  // power-of-two size
  std::size_t SlotsUsed_ = 0;  // live entries and tombstones
  bool HashBuilt_ = false;
};

}  // namespace qv
