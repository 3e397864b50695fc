/*
 * Reads and writes dBase-family index files. A CDX and an MDX node format each turn a TIndexNode
 * into its fixed-size bytes and back, and two free-space managers hand out and take back nodes
 * through the file header's free chain. BuildTree and the Build*File functions lay out whole files
 * from sorted entries, while TIndexTree changes single keys in place. A tree change reads the
 * nodes from root to leaf into a vector of steps and edits the leaf in memory; Settle then writes
 * it back, carrying splits, merges and changed separators up that same path. A separator is its
 * child's last entry: CDX separators carry the record too, MDX ones only the key.
 */
#include "dbf/IndexWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "dbf/DBFTypes.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Little-endian 16- and 32-bit stores; PutB32 stores big-endian, the order used by CDX interior
// entries and by the sortable integer key.
void Put16(std::uint8_t* p, unsigned v) {
  p[0] = std::uint8_t(v & 0xFF);
  p[1] = std::uint8_t((v >> 8) & 0xFF);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t((v >> (8 * i)) & 0xFF);
}
void PutB32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t((v >> (8 * (3 - i))) & 0xFF);
}
// An offset of -1 (no neighbour) is stored as all ones and read back as -1; every other offset
// must fit 32 bits.
std::uint32_t Link(std::int64_t offset) { return offset < 0 ? 0xFFFFFFFFu : std::uint32_t(offset); }
std::int64_t Unlink(std::uint32_t v) { return v == 0xFFFFFFFFu ? -1 : std::int64_t(v); }

// The number of bits needed to hold value, at most 32: 0 gives 0, 1 gives 1, 10 gives 4, 255 gives
// 8 and 256 gives 9.
int BitsFor(std::uint64_t value) {
  int bits = 0;
  while (bits < 32 && (std::uint64_t(1) << bits) <= value) ++bits;
  return bits;
}

// --- CDX nodes ------------------------------------------------------------------

class TCdxNodeFormat : public TIndexNodeFormat {
 public:
  // Keys pad with blanks when blank is set and with zero bytes otherwise; the duplicate and
  // trailing counts need FCountBits bits each, which is 4 for a 10-byte key.
  TCdxNodeFormat(int keyLength, bool blank) : FKeyLength(keyLength), FFill(blank ? ' ' : '\0') {
    FCountBits = BitsFor(std::uint64_t(keyLength));
  }
  int NodeSize() const override { return 512; }
  int KeyLength() const override { return FKeyLength; }
  bool SeparatorHasRec() const override { return true; }
  // Interior entries are the key, the record and the child (4 bytes each) after a 12-byte header:
  // a 10-byte key gives 500 / 18 = 27 entries.
  int InteriorCapacity() const override { return (512 - 12) / (FKeyLength + 8); }

  // Counts the pad bytes at the key's end; a leaf does not store them.
  int Trail(const std::string& key) const {
    int t = 0;
    while (t < FKeyLength && key[std::size_t(FKeyLength - 1 - t)] == FFill) ++t;
    return t;
  }
  // Counts the leading bytes shared with the leaf's previous key, never reaching into the trailing
  // pad; the first key of a leaf shares none.
  int Dup(const std::string* prev, const std::string& key, int trail) const {
    if (!prev) return 0;
    int d = 0;
    const int limit = FKeyLength - trail;
    while (d < limit && (*prev)[std::size_t(d)] == key[std::size_t(d)]) ++d;
    return d;
  }
  // The bytes this key adds to a leaf's key area once its shared prefix and its padding are taken
  // off.
  int StoredBytes(const std::string* prev, const std::string& key) const override {
    const int t = Trail(key);
    return FKeyLength - t - Dup(prev, key, t);
  }
  // Each leaf entry packs the record, the duplicate count and the trailing count, and the record
  // takes at least 8 bits. Example: a largest record of 1000 needs 10 bits, and with a 10-byte key
  // 10 + 4 + 4 = 18 bits round up to 3 bytes.
  int EntrySize(std::uint32_t maxRec) const {
    const int recBits = std::max(BitsFor(maxRec), 8);
    return (recBits + 2 * FCountBits + 7) / 8;
  }
  // A leaf holds a 24-byte header, then packed entries growing forward, then keys growing back
  // from the node's end; all of it must fit 512 bytes.
  bool LeafFits(int count, std::int64_t stored, std::uint32_t maxRec) const override {
    return 24 + std::int64_t(count) * EntrySize(maxRec) + stored <= 512;
  }

  // Returns false instead of writing past the node when the entries do not fit. Bytes 0-1 hold the
  // attribute (value 2 marks a leaf, value 1 the root), bytes 2-3 the count and bytes 4-11 the
  // sibling links.
  bool Encode(const TIndexNode& node, bool root, std::uint8_t* out) const override {
    std::memset(out, 0, 512);
    const int n = int(node.Entries.size());
    Put16(out + 2, unsigned(n));
    Put32(out + 4, Link(node.Left));
    Put32(out + 8, Link(node.Right));
    if (!node.Leaf) {
      Put16(out, root ? 1 : 0);
      // Interior entries are stored whole: the key, then the record and the child offset, both
      // big-endian.
      if (12 + n * (FKeyLength + 8) > 512) return false;
      for (int i = 0; i < n; ++i) {
        std::uint8_t* e = out + 12 + i * (FKeyLength + 8);
        std::memcpy(e, node.Entries[std::size_t(i)].Key.data(), std::size_t(FKeyLength));
        PutB32(e + FKeyLength, node.Entries[std::size_t(i)].Rec);
        PutB32(e + FKeyLength + 4, std::uint32_t(node.Children[std::size_t(i)]));
      }
      return true;
    }
    Put16(out, root ? 3 : 2);
    std::uint32_t maxRec = 0;
    for (const auto& e : node.Entries) maxRec = std::max(maxRec, e.Rec);
    const int entrySize = EntrySize(maxRec);
    // The record field takes every bit the two counts leave in the entry: 3-byte entries with
    // 4-bit counts give 16 record bits.
    const int recBits = std::min(32, entrySize * 8 - 2 * FCountBits);
    // Key bytes are laid down from the node's end, in entry order, while the packed entries fill
    // forward from byte 24; the two areas must never meet.
    int pos = 512;
    const std::string* prev = nullptr;
    for (int i = 0; i < n; ++i) {
      const TIndexEntry& en = node.Entries[std::size_t(i)];
      const int trail = Trail(en.Key);
      const int dup = Dup(prev, en.Key, trail);
      const int stored = FKeyLength - trail - dup;
      pos -= stored;
      if (pos < 24 + n * entrySize) return false;
      std::memcpy(out + pos, en.Key.data() + dup, std::size_t(stored));
      // Entry bits from low to high are the record, the duplicate count and the trailing count,
      // written as entrySize little-endian bytes.
      const std::uint64_t bits = std::uint64_t(en.Rec) | (std::uint64_t(dup) << recBits) |
                                 (std::uint64_t(trail) << (recBits + FCountBits));
      for (int b = 0; b < entrySize; ++b) out[24 + i * entrySize + b] = std::uint8_t((bits >> (8 * b)) & 0xFF);
      prev = &en.Key;
    }
    if (pos < 24 + n * entrySize) return false;
    // The rest of the leaf header holds the free bytes between entries and keys, the record mask,
    // the two count masks, the three bit widths and the entry size; Decode reads these back rather
    // than assuming them.
    Put16(out + 12, unsigned(pos - 24 - n * entrySize));
    Put32(out + 14, recBits >= 32 ? 0xFFFFFFFFu : (std::uint32_t(1) << recBits) - 1);
    out[18] = std::uint8_t((1u << FCountBits) - 1);
    out[19] = std::uint8_t((1u << FCountBits) - 1);
    out[20] = std::uint8_t(recBits);
    out[21] = std::uint8_t(FCountBits);
    out[22] = std::uint8_t(FCountBits);
    out[23] = std::uint8_t(entrySize);
    return true;
  }

  // Leaves are decoded with the widths and masks stored in the node itself, so leaves packed with
  // other widths can be read as well.
  TIndexNode Decode(const std::uint8_t* in) const override {
    TIndexNode node;
    const int attr = GetLE16(in);
    const int n = GetLE16(in + 2);
    node.Left = Unlink(GetLE32(in + 4));
    node.Right = Unlink(GetLE32(in + 8));
    node.Leaf = (attr & 2) != 0;
    if (!node.Leaf) {
      if (12 + n * (FKeyLength + 8) > 512) throw EDBFIndexError("Index node is damaged");
      for (int i = 0; i < n; ++i) {
        const std::uint8_t* e = in + 12 + i * (FKeyLength + 8);
        node.Entries.push_back({std::string(reinterpret_cast<const char*>(e), std::size_t(FKeyLength)),
                                GetBE32(e + FKeyLength)});
        node.Children.push_back(GetBE32(e + FKeyLength + 4));
      }
      return node;
    }
    const std::uint32_t recMask = GetLE32(in + 14);
    const int dupMask = in[18], trailMask = in[19];
    const int recBits = in[20], dupBits = in[21], entrySize = in[23];
    // Each entry is read into 8 bytes, so a wider entry, or an entry area that runs past the node,
    // counts as damage.
    if (entrySize < 1 || entrySize > 8 || 24 + n * entrySize > 512) throw EDBFIndexError("Index leaf is damaged");
    int pos = 512;
    // Each key is rebuilt from the previous key's prefix, its own stored bytes (taken backward
    // from the node's end) and pad bytes; the first previous key is all padding.
    std::string prev(std::size_t(FKeyLength), FFill);
    for (int i = 0; i < n; ++i) {
      std::uint8_t raw[8] = {};
      std::memcpy(raw, in + 24 + i * entrySize, std::size_t(entrySize));
      const std::uint64_t e = GetLE64(raw);
      // Shifting a 64-bit value by 64 or more bits is undefined in C++, so such shifts give 0
      // here.
      const auto shifted = [e](int bits) { return bits >= 64 ? std::uint64_t(0) : e >> bits; };
      const std::uint32_t rec = std::uint32_t(e & recMask);
      const int dup = int(shifted(recBits) & std::uint64_t(dupMask));
      // Some writers let a leaf's first key lean on the leaf before; such a
      // leaf cannot be rewritten on its own.
      if (i == 0 && dup > 0) throw EDBFIndexError("Index leaf shares its first key with the leaf before");
      const int trail = int(shifted(recBits + dupBits) & std::uint64_t(trailMask));
      const int stored = FKeyLength - dup - trail;
      pos -= stored;
      // A negative stored length, or keys that reach into the entry area, means the counts
      // contradict each other.
      if (stored < 0 || pos < 24 + n * entrySize) throw EDBFIndexError("Index leaf is damaged");
      std::string key = prev.substr(0, std::size_t(dup));
      key.append(reinterpret_cast<const char*>(in + pos), std::size_t(stored));
      key.append(std::size_t(trail), FFill);
      node.Entries.push_back({key, rec});
      prev = std::move(key);
    }
    return node;
  }

 private:
  int FKeyLength;
  char FFill;
  int FCountBits;
};

// --- MDX nodes ------------------------------------------------------------------

class TMdxNodeFormat : public TIndexNodeFormat {
 public:
  // recLength is one entry's size (a 4-byte pointer plus the key). A node holds as many entries as
  // fit after 12 bytes, and an interior node has one pointer more than keys: with a 16-byte entry
  // and 1024-byte nodes, 63 keys and 64 children.
  TMdxNodeFormat(int keyLength, int recLength, int nodeSize, char keyType)
      : FKeyLength(keyLength), FRecLength(recLength), FNodeSize(nodeSize), FKeyType(keyType) {
    FMaxKeys = (nodeSize - 12) / recLength;
  }
  int NodeSize() const override { return FNodeSize; }
  int KeyLength() const override { return FKeyLength; }
  bool SeparatorHasRec() const override { return false; }
  int InteriorCapacity() const override { return FMaxKeys + 1; }
  // MDX keys are stored whole, so only the count limits a leaf.
  int StoredBytes(const std::string*, const std::string&) const override { return 0; }
  bool LeafFits(int count, std::int64_t, std::uint32_t) const override { return count <= FMaxKeys; }

  // Numeric keys compare by their decoded numbers and date keys by the 8-byte doubles they hold;
  // every other type compares bytewise.
  int CompareKeys(const std::string& a, const std::string& b) const override {
    if (FKeyType == 'N' || FKeyType == 'F') {
      const double x = DecodeDBaseNumeric(reinterpret_cast<const std::uint8_t*>(a.data()));
      const double y = DecodeDBaseNumeric(reinterpret_cast<const std::uint8_t*>(b.data()));
      return x < y ? -1 : x > y ? 1 : 0;
    }
    if (FKeyType == 'D') {
      double x = 0, y = 0;
      std::memcpy(&x, a.data(), 8);
      std::memcpy(&y, b.data(), 8);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    return TIndexNodeFormat::CompareKeys(a, b);
  }

  // The count word holds the keys. An interior node with n children stores n pointers but only n -
  // 1 keys, because its last child's bound lives in the parent. Leaf pointers are record numbers,
  // and interior pointers are child offsets in 512-byte pages.
  bool Encode(const TIndexNode& node, bool, std::uint8_t* out) const override {
    std::memset(out, 0, std::size_t(FNodeSize));
    const int n = int(node.Entries.size());
    const int keys = node.Leaf ? n : n - 1;
    if (keys > FMaxKeys) return false;
    Put32(out, std::uint32_t(std::max(keys, 0)));
    for (int i = 0; i < n; ++i) {
      std::uint8_t* e = out + 8 + i * FRecLength;
      Put32(e, node.Leaf ? node.Entries[std::size_t(i)].Rec : std::uint32_t(node.Children[std::size_t(i)] / 512));
      if (node.Leaf || i < n - 1) std::memcpy(e + 4, node.Entries[std::size_t(i)].Key.data(), std::size_t(FKeyLength));
    }
    return true;
  }

  TIndexNode Decode(const std::uint8_t* in) const override {
    TIndexNode node;
    const std::uint32_t keys = GetLE32(in);
    // The extra 4 bytes are the pointer after the last key, which must also lie inside the node.
    if (keys > std::uint32_t(FMaxKeys) || 8 + std::int64_t(keys) * FRecLength + 4 > FNodeSize)
      throw EDBFIndexError("Index node is damaged");
    const auto pointer = [&](std::uint32_t i) { return GetLE32(in + 8 + std::size_t(i) * std::size_t(FRecLength)); };
    // A zero pointer after the last key marks a leaf, since an interior node keeps its last child
    // there.
    node.Leaf = pointer(keys) == 0;
    for (std::uint32_t i = 0; i < keys; ++i) {
      std::string key(reinterpret_cast<const char*>(in + 8 + i * std::size_t(FRecLength) + 4), std::size_t(FKeyLength));
      if (node.Leaf) {
        node.Entries.push_back({std::move(key), pointer(i)});
      } else {
        node.Entries.push_back({std::move(key), 0});
        node.Children.push_back(std::int64_t(pointer(i)) * 512);
      }
    }
    if (!node.Leaf) {
      node.Entries.push_back({std::string(std::size_t(FKeyLength), '\0'), 0});  // filled from the parent
      node.Children.push_back(std::int64_t(pointer(keys)) * 512);
    }
    return node;
  }

 private:
  int FKeyLength, FRecLength, FNodeSize;
  char FKeyType;
  int FMaxKeys;
};

// --- Free space -----------------------------------------------------------------

// CDX: the file header's free-list word heads a chain through each free node's first word.
class TCdxSpace : public TIndexSpace {
 public:
  explicit TCdxSpace(TWritableFile& file) : FFile(file) {}
  // Takes the head of the free chain when it is a whole node inside the file and makes that node's
  // first word the new head. Otherwise it appends a zeroed node at the next 512-byte boundary past
  // the end.
  std::int64_t Allocate() override {
    std::uint8_t h[4];
    if (FFile.ReadAt(4, h, 4) != 4) throw EDBFIndexError("Index header cannot be read");
    const std::uint32_t head = GetLE32(h);
    if (head != 0 && head % 512 == 0 && std::int64_t(head) + 512 <= FFile.Size()) {
      std::uint8_t next[4];
      if (FFile.ReadAt(head, next, 4) != 4) throw EDBFIndexError("Index free list is damaged");
      Write(4, next);
      return head;
    }
    const std::int64_t end = (FFile.Size() + 511) / 512 * 512;
    std::vector<std::uint8_t> zero(512, 0);
    if (FFile.WriteAt(end, zero.data(), zero.size()) != zero.size()) throw EDBFIndexError("Index file cannot grow");
    return end;
  }
  // Zeroes the node, stores the old head in its first word and makes the node the new head, so the
  // last node freed is the first reused.
  void Release(std::int64_t offset) override {
    std::uint8_t h[4];
    if (FFile.ReadAt(4, h, 4) != 4) throw EDBFIndexError("Index header cannot be read");
    std::vector<std::uint8_t> node(512, 0);
    std::memcpy(node.data(), h, 4);
    if (FFile.WriteAt(offset, node.data(), node.size()) != node.size()) throw EDBFIndexError("Index write failed");
    std::uint8_t me[4];
    Put32(me, std::uint32_t(offset));
    Write(4, me);
  }

 private:
  void Write(std::int64_t at, const std::uint8_t* v) {
    if (FFile.WriteAt(at, v, 4) != 4) throw EDBFIndexError("Index write failed");
  }
  TWritableFile& FFile;
};

// MDX: FreePage (header byte 36) heads a chain of free blocks; NumPages (32) counts the file's pages.
class TMdxSpace : public TIndexSpace {
 public:
  // The block size in 512-byte pages comes from header bytes 20-21, and 0 is taken as 1.
  explicit TMdxSpace(TWritableFile& file) : FFile(file) {
    std::uint8_t h[44];
    if (FFile.ReadAt(0, h, sizeof h) != sizeof h) throw EDBFIndexError("Index header cannot be read");
    FBlockPages = std::max<int>(1, GetLE16(h + 20));
  }
  // Free blocks are named by page number. Popping one moves the head to the word stored at the
  // block's start and lowers the word at byte 40, never below 0.
  std::int64_t Allocate() override {
    std::uint8_t h[44];
    if (FFile.ReadAt(0, h, sizeof h) != sizeof h) throw EDBFIndexError("Index header cannot be read");
    const std::uint32_t head = GetLE32(h + 36);
    const int size = FBlockPages * 512;
    if (head != 0 && std::int64_t(head) * 512 + size <= FFile.Size()) {
      std::uint8_t next[4];
      if (FFile.ReadAt(std::int64_t(head) * 512, next, 4) != 4) throw EDBFIndexError("Index free list is damaged");
      Put32(h + 36, GetLE32(next));
      Put32(h + 40, GetLE32(h + 40) > 0 ? GetLE32(h + 40) - 1 : 0);
      WriteHeader(h);
      return std::int64_t(head) * 512;
    }
    // A new block goes after both the header's page count and the file's real end, whichever is
    // further, and the page count grows by one block.
    const std::uint32_t pages = std::max<std::uint32_t>(GetLE32(h + 32), std::uint32_t((FFile.Size() + 511) / 512));
    std::vector<std::uint8_t> zero(std::size_t(size), 0);
    if (FFile.WriteAt(std::int64_t(pages) * 512, zero.data(), zero.size()) != zero.size())
      throw EDBFIndexError("Index file cannot grow");
    Put32(h + 32, pages + std::uint32_t(FBlockPages));
    WriteHeader(h);
    return std::int64_t(pages) * 512;
  }
  // Pushes the block onto the free chain: the old head goes into its first word, its page becomes
  // the head and the word at byte 40 rises by one.
  void Release(std::int64_t offset) override {
    std::uint8_t h[44];
    if (FFile.ReadAt(0, h, sizeof h) != sizeof h) throw EDBFIndexError("Index header cannot be read");
    std::vector<std::uint8_t> block(std::size_t(FBlockPages) * 512, 0);
    std::memcpy(block.data(), h + 36, 4);
    if (FFile.WriteAt(offset, block.data(), block.size()) != block.size()) throw EDBFIndexError("Index write failed");
    Put32(h + 36, std::uint32_t(offset / 512));
    Put32(h + 40, GetLE32(h + 40) + 1);
    WriteHeader(h);
  }

 private:
  // Rewrites only header bytes 32-43: the page count, the free head and the word at 40.
  void WriteHeader(const std::uint8_t* h) {
    if (FFile.WriteAt(32, h + 32, 12) != 12) throw EDBFIndexError("Index write failed");
  }
  TWritableFile& FFile;
  int FBlockPages = 2;
};

// --- Bulk building --------------------------------------------------------------

// Appends a tag's nodes to `file` (at node-size boundaries from its end) and
// returns the root's offset.
std::int64_t BuildTree(std::string& file, const TIndexNodeFormat& format, const std::vector<TIndexEntry>& entries,
                       int align) {
  // The entries must already be in index order. The do-while makes an empty entry list still
  // produce one empty leaf, which then becomes the root.
  const int size = format.NodeSize();
  struct TPlanned {
    TIndexNode Node;
    std::int64_t Offset = 0;
  };
  // Leaves, packed as full as they go.
  std::vector<TPlanned> level;
  std::size_t i = 0;
  do {
    TPlanned leaf;
    std::int64_t stored = 0;
    std::uint32_t maxRec = 0;
    while (i < entries.size()) {
      const std::string* prev = leaf.Node.Entries.empty() ? nullptr : &leaf.Node.Entries.back().Key;
      const int add = format.StoredBytes(prev, entries[i].Key);
      const std::uint32_t rec = std::max(maxRec, entries[i].Rec);
      // A leaf takes entries until the next one would not fit; for CDX the fit depends on the
      // compressed bytes and on the largest record so far.
      if (!format.LeafFits(int(leaf.Node.Entries.size()) + 1, stored + add, rec)) break;
      stored += add;
      maxRec = rec;
      leaf.Node.Entries.push_back(entries[i++]);
    }
    // A key that does not fit even an empty leaf would loop forever, so it is refused.
    if (leaf.Node.Entries.empty() && i < entries.size()) throw EDBFIndexError("Index key does not fit a node");
    level.push_back(std::move(leaf));
  } while (i < entries.size());

  // Reserves each node's bytes at the next align boundary, as absolute offsets in file, and links
  // each node to its neighbours in the same level, with -1 at both ends.
  const auto place = [&](std::vector<TPlanned>& nodes) {
    for (auto& p : nodes) {
      file.resize((file.size() + std::size_t(align) - 1) / std::size_t(align) * std::size_t(align), '\0');
      p.Offset = std::int64_t(file.size());
      file.resize(file.size() + std::size_t(size), '\0');
    }
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      nodes[k].Node.Left = k > 0 ? nodes[k - 1].Offset : -1;
      nodes[k].Node.Right = k + 1 < nodes.size() ? nodes[k + 1].Offset : -1;
    }
  };
  // Takes pointers into file only while no resize can happen, because placing later levels grows
  // file and may move its buffer.
  const auto emit = [&](const std::vector<TPlanned>& nodes, bool root) {
    for (const auto& p : nodes)
      if (!format.Encode(p.Node, root, reinterpret_cast<std::uint8_t*>(&file[std::size_t(p.Offset)])))
        throw EDBFIndexError("Index node overflows while building");
  };
  place(level);
  while (level.size() > 1) {
    // Every level except the top is encoded as non-root.
    emit(level, false);
    std::vector<TPlanned> up;
    // Capacity is at least 2, so each level is smaller than the one below it.
    const std::size_t cap = std::size_t(std::max(2, format.InteriorCapacity()));
    // Even groups so the last interior node is not left nearly empty.
    const std::size_t groups = (level.size() + cap - 1) / cap;
    std::size_t k = 0;
    for (std::size_t g = 0; g < groups; ++g) {
      // Spreads the remaining nodes evenly over the remaining groups: 30 leaves with capacity 27
      // make 2 groups of 15 rather than 27 and 3.
      const std::size_t take = (level.size() - k) / (groups - g);
      TPlanned node;
      node.Node.Leaf = false;
      for (std::size_t j = 0; j < take; ++j, ++k) {
        // A parent's entry for a child is that child's last entry; an empty entry stands in for an
        // empty child.
        node.Node.Entries.push_back(level[k].Node.Entries.empty() ? TIndexEntry{} : level[k].Node.Entries.back());
        node.Node.Children.push_back(level[k].Offset);
      }
      up.push_back(std::move(node));
    }
    place(up);
    level = std::move(up);
  }
  // The single node left is written as the root.
  emit(level, true);
  return level.front().Offset;
}

// Writes the local date as three bytes: the year counted from yearBase, the month and the day.
void TodayBytes(std::uint8_t* p, int yearBase) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  p[0] = std::uint8_t((t.tm_year + 1900 - yearBase) & 0xFF);
  p[1] = std::uint8_t(t.tm_mon + 1);
  p[2] = std::uint8_t(t.tm_mday);
}

// Builds a 1024-byte CDX tag header holding the root offset, key length, option byte, descending
// flag and the lengths (terminator included) of the key and FOR expressions. Both expressions
// follow from byte 512, NUL-separated, and it throws when together with their terminators they
// pass 512 bytes.
std::string CdxHeaderBytes(std::uint32_t root, int keyLength, std::uint8_t options, bool descending,
                           const std::string& expression, const std::string& filter) {
  std::string h(1024, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(&h[0]);
  Put32(p, root);
  Put16(p + 12, unsigned(keyLength));
  p[14] = options;
  p[15] = 1;
  Put16(p + 502, descending ? 1 : 0);
  Put16(p + 504, unsigned(expression.size() + 1));
  Put16(p + 506, unsigned(filter.size() + 1));
  Put16(p + 510, unsigned(expression.size() + 1));
  if (expression.size() + filter.size() + 2 > 512) throw EDBFIndexError("Index expression is too long: " + expression);
  std::memcpy(p + 512, expression.data(), expression.size());
  std::memcpy(p + 512 + expression.size() + 1, filter.data(), filter.size());
  return h;
}

}  // namespace

// Bytewise order; when one key is a prefix of the other, the shorter sorts first.
int TIndexNodeFormat::CompareKeys(const std::string& a, const std::string& b) const {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::unique_ptr<TIndexNodeFormat> MakeCdxNodeFormat(int keyLength, bool blankFill) {
  return std::make_unique<TCdxNodeFormat>(keyLength, blankFill);
}
std::unique_ptr<TIndexNodeFormat> MakeMdxNodeFormat(int keyLength, int keyRecLength, int nodeSize, char keyType) {
  return std::make_unique<TMdxNodeFormat>(keyLength, keyRecLength, nodeSize, keyType);
}
std::unique_ptr<TIndexSpace> MakeCdxSpace(TWritableFile& file) { return std::make_unique<TCdxSpace>(file); }
std::unique_ptr<TIndexSpace> MakeMdxSpace(TWritableFile& file) { return std::make_unique<TMdxSpace>(file); }

// Maps a double onto 8 bytes whose unsigned big-endian order is numeric order: positive values get
// the sign bit set and negative values are inverted. 1.0 (3FF0...) becomes BFF0..., -1.0 (BFF0...)
// becomes 400F... and -2.0 becomes 3FFF..., so -2 < -1 < 1 bytewise.
std::string FoxProSortableDouble(double value) {
  if (value == 0) value = 0;  // -0 sorts as 0
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  bits = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[std::size_t(i)] = char((bits >> (8 * (7 - i))) & 0xFF);
  return s;
}

// Flipping the sign bit and storing big-endian makes bytewise order follow signed order: -1
// becomes 7FFFFFFF and 0 becomes 80000000.
std::string FoxProSortableInt(std::int32_t value) {
  const std::uint32_t v = std::uint32_t(value) ^ 0x80000000u;
  std::string s(4, '\0');
  PutB32(reinterpret_cast<std::uint8_t*>(&s[0]), v);
  return s;
}

// Builds a 12-byte key. Byte 0 is 0x34 plus the decimal exponent, byte 1 is the digit count
// shifted left by 2 with bit 0 set and 0x80 added for negative values, and the digits follow two
// per byte, high nibble first. NaN and infinities are taken as 0.
std::string DBaseNumericKey(double value) {
  std::string s(12, '\0');
  auto* p = reinterpret_cast<std::uint8_t*>(&s[0]);
  if (!std::isfinite(value)) value = 0;
  const bool negative = value < 0;
  // Up to 20 significant digits; the exponent counts the digits before the point.
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.19e", std::fabs(value));
  std::string mantissa;
  for (const char* c = digits; *c && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') mantissa += *c;
  int exponent = std::atoi(std::strchr(digits, 'e') + 1) + 1;
  // dBase writes 15 significant digits; more would only carry binary noise.
  if (mantissa.size() > 15) {
    std::snprintf(digits, sizeof digits, "%.14e", std::fabs(value));
    mantissa.clear();
    for (const char* c = digits; *c && *c != 'e'; ++c)
      if (*c >= '0' && *c <= '9') mantissa += *c;
    exponent = std::atoi(std::strchr(digits, 'e') + 1) + 1;
  }
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.empty()) exponent = 0;
  // Example: 123.45 leaves the digits 12345 once the trailing zeros go, with exponent 3, giving
  // the bytes 37 15 12 34 50; zero leaves no digits and exponent 0, giving 34 05.
  p[0] = std::uint8_t(0x34 + exponent);
  p[1] = std::uint8_t((std::max<std::size_t>(mantissa.size(), 1) << 2) | 1 | (negative ? 0x80 : 0));
  for (std::size_t i = 0; i < mantissa.size() && i < 20; ++i) {
    const int d = mantissa[i] - '0';
    p[2 + i / 2] |= std::uint8_t(i % 2 == 0 ? d << 4 : d);
  }
  return s;
}

// Stores the double's bits as they are, least significant byte first.
std::string DBaseDateKey(double julian) {
  std::string s(8, '\0');
  std::uint64_t bits = 0;
  std::memcpy(&bits, &julian, sizeof bits);
  for (int i = 0; i < 8; ++i) s[std::size_t(i)] = char((bits >> (8 * i)) & 0xFF);
  return s;
}

// --- Single-key changes -----------------------------------------------------------

TIndexTree::TIndexTree(TWritableFile& file, const TIndexNodeFormat& format, TIndexSpace& space, std::int64_t root,
                       std::string tagName)
    : FFile(file), FFormat(format), FSpace(space), FRoot(root), FTagName(std::move(tagName)) {}

// Every tree error names the tag and, on a new line, the index file.
void TIndexTree::Fail(const std::string& text) const {
  throw EDBFIndexError("Index tag \"" + FTagName + "\": " + text + "\r\n" + FFile.FileName());
}

// Offset 0 holds a file header and is never a node, so it fails just as an unreadable node does.
// bound is the key the parent holds for this node.
TIndexNode TIndexTree::Read(std::int64_t offset, const std::string* bound) {
  std::vector<std::uint8_t> bytes(std::size_t(FFormat.NodeSize()));
  if (offset <= 0 || FFile.ReadAt(offset, bytes.data(), bytes.size()) != bytes.size())
    Fail("node at " + std::to_string(offset) + " cannot be read");
  TIndexNode node = FFormat.Decode(bytes.data());
  // MDX interior nodes keep no key for their last child: it is the parent's bound.
  if (!node.Leaf && bound && !FFormat.SeparatorHasRec()) node.Entries.back().Key = *bound;
  return node;
}

// Encodes before writing, so a node that does not fit fails without touching the file.
void TIndexTree::Write(std::int64_t offset, const TIndexNode& node, bool root) {
  std::vector<std::uint8_t> bytes(std::size_t(FFormat.NodeSize()));
  if (!FFormat.Encode(node, root, bytes.data())) Fail("node does not fit");
  if (FFile.WriteAt(offset, bytes.data(), bytes.size()) != bytes.size())
    Fail("node at " + std::to_string(offset) + " cannot be written");
}

// Walks from the root to the leaf where target belongs and returns each node on the way with the
// index chosen in it. In a leaf that index is the first entry not below target; in an interior
// node it is the first child whose separator is not below target, or else the last child. keyOnly
// compares keys alone and so finds the first of several equal keys.
std::vector<TIndexTree::TStep> TIndexTree::Locate(const TIndexEntry& target, bool keyOnly) {
  std::vector<TStep> path;
  std::string bound;
  bool haveBound = false;
  std::int64_t offset = FRoot;
  for (int depth = 0;; ++depth) {
    // A walk deeper than 64 levels means the node links form a loop.
    if (depth > 64) Fail("tree is too deep (a cycle?)");
    TStep step;
    step.Offset = offset;
    step.Node = Read(offset, haveBound ? &bound : nullptr);
    const auto& en = step.Node.Entries;
    if (step.Node.Leaf) {
      int i = 0;
      while (i < int(en.size()) && (keyOnly ? FFormat.CompareKeys(en[std::size_t(i)].Key, target.Key) < 0
                                            : FFormat.Compare(en[std::size_t(i)], target) < 0))
        ++i;
      step.Index = i;
      path.push_back(std::move(step));
      break;
    }
    if (en.empty()) Fail("interior node without entries");
    int i = 0;
    const bool withRec = FFormat.SeparatorHasRec() && !keyOnly;
    while (i + 1 < int(en.size()) && (withRec ? FFormat.Compare(en[std::size_t(i)], target) < 0
                                              : FFormat.CompareKeys(en[std::size_t(i)].Key, target.Key) < 0))
      ++i;
    step.Index = i;
    // An MDX node's last child has no separator of its own, so it inherits the bound this node
    // received; CDX separators are always stored.
    if (i + 1 < int(en.size()) || FFormat.SeparatorHasRec()) {
      bound = en[std::size_t(i)].Key;
      haveBound = true;
    }
    offset = step.Node.Children[std::size_t(i)];
    path.push_back(std::move(step));
  }
  return path;
}

// Moves path to the next leaf: it climbs to the nearest ancestor that has a child to the right,
// steps to that child and descends along first children, passing each node its separator as bound.
// Returns false, with path unchanged, when the current leaf is the last.
bool TIndexTree::NextLeaf(std::vector<TStep>& path) {
  std::size_t depth = path.size() - 1;
  while (depth > 0) {
    TStep& parent = path[depth - 1];
    if (parent.Index + 1 < int(parent.Node.Entries.size())) break;
    --depth;
  }
  if (depth == 0) return false;
  path.resize(depth);
  ++path.back().Index;
  while (true) {
    TStep& up = path.back();
    const std::size_t i = std::size_t(up.Index);
    TStep step;
    step.Offset = up.Node.Children[i];
    const std::string bound = up.Node.Entries[i].Key;
    step.Node = Read(step.Offset, &bound);
    step.Index = 0;
    const bool leaf = step.Node.Leaf;
    path.push_back(std::move(step));
    if (leaf) return true;
  }
}

// Returns the record of the first entry with this key, moving to the next leaf when the search
// lands past a leaf's end; gives nullopt when the first key not below it differs.
std::optional<std::uint32_t> TIndexTree::FindKey(const std::string& key) {
  std::vector<TStep> path = Locate(TIndexEntry{key, 0}, true);
  while (true) {
    const TStep& leaf = path.back();
    if (leaf.Index < int(leaf.Node.Entries.size())) {
      const TIndexEntry& e = leaf.Node.Entries[std::size_t(leaf.Index)];
      if (FFormat.CompareKeys(e.Key, key) == 0) return e.Rec;
      return std::nullopt;
    }
    if (!NextLeaf(path)) return std::nullopt;
  }
}

void TIndexTree::Insert(const TIndexEntry& entry) {
  // CDX separators carry records, so the walk lands at the exact place; an MDX walk goes by key
  // alone and the loop below finds the place.
  std::vector<TStep> path = Locate(entry, !FFormat.SeparatorHasRec());
  // MDX separators hold keys only: walk on past equal keys of lower records.
  while (!FFormat.SeparatorHasRec()) {
    TStep& leaf = path.back();
    auto& en = leaf.Node.Entries;
    while (leaf.Index < int(en.size()) && FFormat.Compare(en[std::size_t(leaf.Index)], entry) < 0) ++leaf.Index;
    if (leaf.Index < int(en.size())) break;
    // The walk goes on in a copy, so path stays at the end of the current leaf when the next leaf
    // starts at or above entry.
    std::vector<TStep> next = path;
    if (!NextLeaf(next)) break;
    const auto& first = next.back().Node.Entries;
    if (first.empty() || FFormat.Compare(first.front(), entry) >= 0) break;
    path = std::move(next);
  }
  TStep& leaf = path.back();
  // Only the in-memory leaf changes here; Settle writes it and handles splits and separator
  // updates up the path.
  leaf.Node.Entries.insert(leaf.Node.Entries.begin() + leaf.Index, entry);
  Settle(path, path.size() - 1);
}

// Finds the exact key and record, following the leaves when equal keys spill over, and fails when
// it is not there.
void TIndexTree::Remove(const TIndexEntry& entry) {
  std::vector<TStep> path = Locate(entry, !FFormat.SeparatorHasRec());
  while (true) {
    TStep& leaf = path.back();
    auto& en = leaf.Node.Entries;
    while (leaf.Index < int(en.size()) && FFormat.Compare(en[std::size_t(leaf.Index)], entry) < 0) ++leaf.Index;
    if (leaf.Index < int(en.size())) break;
    if (!NextLeaf(path)) break;
  }
  TStep& leaf = path.back();
  if (leaf.Index >= int(leaf.Node.Entries.size()) ||
      FFormat.Compare(leaf.Node.Entries[std::size_t(leaf.Index)], entry) != 0)
    Fail("the key of record " + std::to_string(entry.Rec) + " is missing");
  leaf.Node.Entries.erase(leaf.Node.Entries.begin() + leaf.Index);
  // A leaf that fits into its right neighbour (same parent) goes into it.
  if (path.size() > 1 && leaf.Node.Leaf) {
    TStep& parent = path[path.size() - 2];
    const std::size_t at = std::size_t(parent.Index);
    if (at + 1 < parent.Node.Entries.size()) {
      const std::int64_t rightOffset = parent.Node.Children[at + 1];
      TIndexNode right = Read(rightOffset, nullptr);
      TIndexNode merged = right;
      merged.Entries.insert(merged.Entries.begin(), leaf.Node.Entries.begin(), leaf.Node.Entries.end());
      merged.Left = leaf.Node.Left;
      std::vector<std::uint8_t> bytes(std::size_t(FFormat.NodeSize()));
      // Merges only when the right sibling is a leaf and the combined entries still encode into
      // one node. The merged node keeps the right sibling's offset and last entry, so the parent's
      // separator for it stays valid.
      if (right.Leaf && FFormat.Encode(merged, false, bytes.data())) {
        Write(rightOffset, merged, false);
        // The left neighbour now links to the merged node; the emptied leaf's node goes back to
        // free space and its entry leaves the parent.
        if (merged.Left >= 0) SetSibling(merged.Left, true, rightOffset);
        leaf.Node.Entries.clear();
        leaf.Node.Left = -1;
        leaf.Node.Right = -1;
        FSpace.Release(leaf.Offset);
        parent.Node.Entries.erase(parent.Node.Entries.begin() + std::ptrdiff_t(at));
        parent.Node.Children.erase(parent.Node.Children.begin() + std::ptrdiff_t(at));
        path.pop_back();
        Settle(path, path.size() - 1);
        return;
      }
    }
  }
  Settle(path, path.size() - 1);
}

// Rewrites one link of a node, keeping the root flag when the node is the root.
void TIndexTree::SetSibling(std::int64_t offset, bool right, std::int64_t value) {
  // MDX nodes keep no sibling links.
  if (!FFormat.SeparatorHasRec()) return;
  TIndexNode n = Read(offset, nullptr);
  (right ? n.Right : n.Left) = value;
  Write(offset, n, offset == FRoot);
}

// Writes path[depth] after a change and repairs what that change breaks above it, recursing toward
// the root: it removes an empty node, shrinks or grows the root, splits a node that overflows, and
// carries a changed last entry into the parent's separator.
void TIndexTree::Settle(std::vector<TStep>& path, std::size_t depth) {
  TStep& step = path[depth];
  TIndexNode& node = step.Node;
  const bool root = depth == 0;
  std::vector<std::uint8_t> bytes(std::size_t(FFormat.NodeSize()));

  if (!root && node.Entries.empty()) {
    // An empty node leaves the tree: its neighbours link past it.
    if (node.Left >= 0) SetSibling(node.Left, true, node.Right);
    if (node.Right >= 0) SetSibling(node.Right, false, node.Left);
    FSpace.Release(step.Offset);
    TStep& parent = path[depth - 1];
    // parent.Index is this node's slot in the parent, as set by Locate or NextLeaf.
    parent.Node.Entries.erase(parent.Node.Entries.begin() + parent.Index);
    parent.Node.Children.erase(parent.Node.Children.begin() + parent.Index);
    Settle(path, depth - 1);
    return;
  }
  // An interior root that has lost every child is reset to a default, empty node at the same
  // offset.
  if (root && !node.Leaf && node.Entries.empty()) {
    node = TIndexNode();
    Write(step.Offset, node, true);
    return;
  }
  if (root && !node.Leaf && node.Entries.size() == 1) {
    // A root with one child takes that child's place.
    const std::int64_t child = node.Children[0];
    // The child is read with its separator as bound, written over the root's offset, and its own
    // node is freed; only one level collapses per call.
    TIndexNode only = Read(child, &node.Entries[0].Key);
    only.Left = only.Right = -1;
    FSpace.Release(child);
    node = std::move(only);
    Write(step.Offset, node, true);
    return;
  }
  // When the node fits it is written. If its last entry now differs from the separator the parent
  // holds for it, that separator is replaced (with the record for CDX, 0 for MDX) and the parent
  // is settled in turn.
  if (FFormat.Encode(node, root, bytes.data())) {
    if (FFile.WriteAt(step.Offset, bytes.data(), bytes.size()) != bytes.size()) Fail("node cannot be written");
    if (!root) {
      TIndexEntry& sep = path[depth - 1].Node.Entries[std::size_t(path[depth - 1].Index)];
      const TIndexEntry& last = node.Entries.back();
      if (sep.Key != last.Key || sep.Rec != (FFormat.SeparatorHasRec() ? last.Rec : 0)) {
        sep.Key = last.Key;
        sep.Rec = FFormat.SeparatorHasRec() ? last.Rec : 0;
        Settle(path, depth - 1);
      }
    }
    return;
  }
  // Split: the upper half keeps the node's place, the lower half moves to a
  // new node. Compressed keys make halves by count uneven in bytes: the cut
  // moves until both halves fit.
  TIndexNode lower, upper;
  const auto cut = [&](std::size_t half) {
    lower = TIndexNode();
    upper = TIndexNode();
    lower.Leaf = upper.Leaf = node.Leaf;
    lower.Entries.assign(node.Entries.begin(), node.Entries.begin() + std::ptrdiff_t(half));
    upper.Entries.assign(node.Entries.begin() + std::ptrdiff_t(half), node.Entries.end());
    if (!node.Leaf) {
      lower.Children.assign(node.Children.begin(), node.Children.begin() + std::ptrdiff_t(half));
      upper.Children.assign(node.Children.begin() + std::ptrdiff_t(half), node.Children.end());
    }
    return FFormat.Encode(lower, false, bytes.data()) && FFormat.Encode(upper, false, bytes.data());
  };
  // Tries the middle first and then cuts further out each way: 9 entries try 4, 5, 3, 6, 2, 7 and
  // 1. cut only encodes into scratch bytes to test the fit.
  const std::size_t size = node.Entries.size();
  if (size < 2) Fail("a key does not fit a node");
  bool fits = cut(size / 2);
  for (std::size_t d = 1; !fits && d < size / 2; ++d) fits = cut(size / 2 + d) || cut(size / 2 - d);
  if (!fits) Fail("a node cannot be split");
  // MDX interior entries keep no records.
  if (FFormat.SeparatorHasRec() == false) {
    for (auto& e : lower.Entries) e.Rec = node.Leaf ? e.Rec : 0;
  }
  if (root) {
    // The root stays where the tag header points: both halves move out.
    const std::int64_t a = FSpace.Allocate();
    const std::int64_t b = FSpace.Allocate();
    lower.Left = -1;
    lower.Right = b;
    upper.Left = a;
    upper.Right = -1;
    Write(a, lower, false);
    Write(b, upper, false);
    TIndexNode top;
    top.Leaf = false;
    // The new root separates by each half's last entry.
    top.Entries = {lower.Entries.back(), upper.Entries.back()};
    if (!FFormat.SeparatorHasRec()) top.Entries[0].Rec = top.Entries[1].Rec = 0;
    top.Children = {a, b};
    node = std::move(top);
    Write(step.Offset, node, true);
    return;
  }
  // lower gets a new node between the old left neighbour and this node. upper keeps this offset
  // and the right link, so the right neighbour needs no change.
  const std::int64_t a = FSpace.Allocate();
  lower.Left = node.Left;
  lower.Right = step.Offset;
  upper.Left = a;
  upper.Right = node.Right;
  Write(a, lower, false);
  if (lower.Left >= 0) SetSibling(lower.Left, true, a);
  node = std::move(upper);
  Write(step.Offset, node, false);
  // The parent gains the lower half's entry before this node's, whose largest
  // entry may have changed too; every change above happens from here on only,
  // so no caller looks at a path the split has made stale.
  TStep& parent = path[depth - 1];
  TIndexEntry lowSep = lower.Entries.back();
  TIndexEntry highSep = node.Entries.back();
  if (!FFormat.SeparatorHasRec()) lowSep.Rec = highSep.Rec = 0;
  parent.Node.Entries[std::size_t(parent.Index)] = highSep;
  parent.Node.Entries.insert(parent.Node.Entries.begin() + parent.Index, lowSep);
  parent.Node.Children.insert(parent.Node.Children.begin() + parent.Index, a);
  Settle(path, depth - 1);
}

// --- Whole files ------------------------------------------------------------------

std::string BuildCdxFile(const std::vector<TIndexTagDef>& tags, const std::vector<std::vector<TIndexEntry>>& entries) {
  // Bytes 0-1023 are the file header and bytes 1024-1535 the tag directory's single node; each tag
  // then appends its 1024-byte header and its tree.
  std::string file(1024 + 512, '\0');
  std::vector<TIndexEntry> directory;
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const TIndexTagDef& tag = tags[t];
    // Character keys pad with blanks, and keys of other types with zero bytes.
    const bool blank = tag.KeyType == 'C';
    auto format = MakeCdxNodeFormat(tag.KeyLength, blank);
    const std::int64_t header = std::int64_t(file.size());
    file.resize(file.size() + 1024, '\0');
    const std::int64_t root = BuildTree(file, *format, entries[t], 512);
    // 0x60 is always set, joined by the unique, nullable, candidate and FOR-condition bits.
    std::uint8_t options = 0x60;
    if (tag.Unique) options |= 0x01;
    if (tag.Nullable) options |= 0x02;
    if (tag.Candidate) options |= 0x04;
    if (!tag.Filter.empty()) options |= 0x08;
    const std::string h = CdxHeaderBytes(std::uint32_t(root), tag.KeyLength, options, tag.Descending, tag.Expression,
                                         tag.Filter);
    // The header is filled in after the tree is built, so that it can hold the root's offset.
    file.replace(std::size_t(header), 1024, h);
    // A directory key is the tag name uppercased and cut or blank-padded to 10 characters, and its
    // record field holds the tag header's offset.
    std::string name = UpperCase(tag.Name).substr(0, 10);
    name.resize(10, ' ');
    directory.push_back({name, std::uint32_t(header)});
  }
  // Sorted by name and then encoded as one root leaf; more tags than one 512-byte node holds make
  // it throw.
  std::sort(directory.begin(), directory.end(), [](const TIndexEntry& a, const TIndexEntry& b) { return a.Key < b.Key; });
  TIndexNode dir;
  dir.Entries = directory;
  auto dirFormat = MakeCdxNodeFormat(10, true);
  if (!dirFormat->Encode(dir, true, reinterpret_cast<std::uint8_t*>(&file[1024])))
    throw EDBFIndexError("Too many index tags for one file");
  // The file header points to the directory node at 1024, with 10-byte keys.
  file.replace(0, 1024, CdxHeaderBytes(1024, 10, 0xE0, false, "", ""));
  return file;
}

std::string BuildMdxFile(const std::vector<TIndexTagDef>& tags, const std::vector<std::vector<TIndexEntry>>& entries,
                         const TMdxFileFacts& facts) {
  // Nodes are 1024-byte blocks, that is two 512-byte pages, and pointers in the file are page
  // numbers.
  constexpr int kBlock = 1024;
  const int tagSize = facts.LongTagNames ? 48 : 32;
  if (tags.size() > 47) throw EDBFIndexError("An index file holds at most 47 tags");
  // Covers the header page, the tag table starting at tagSize + 512 and room for 48 slots, rounded
  // up to whole pages: 2560 bytes with 32-byte slots and 3072 with 48-byte slots.
  const std::size_t headerArea = std::max<std::size_t>(2048, std::size_t(tagSize + 512 + 48 * tagSize + 511) / 512 * 512);
  std::string file(headerArea, '\0');
  auto* h = reinterpret_cast<std::uint8_t*>(&file[0]);
  h[0] = 2;
  // The header holds a version byte, dates, the table stem (at most 16 bytes), the block size in
  // pages and in bytes, the slot sizes, the tag count and the language; the page count at 32 is
  // filled in last.
  TodayBytes(h + 1, 1900);
  std::memcpy(h + 4, facts.TableStem.data(), std::min<std::size_t>(facts.TableStem.size(), 16));
  Put16(h + 20, kBlock / 512);
  Put16(h + 22, kBlock);
  h[24] = 1;
  h[25] = 48;
  h[26] = std::uint8_t(tagSize);
  Put16(h + 28, unsigned(tags.size()));
  h[31] = facts.Language;
  TodayBytes(h + 44, 1900);
  // The tag table is also a binary tree by name (1-based links).
  std::vector<int> less(tags.size(), 0), more(tags.size(), 0), back(tags.size(), 0);
  // Each tag after the first is inserted by uppercased name into a binary tree rooted at tag 0,
  // with equal names going right. Tags B, A and C give less[0] = 2, more[0] = 3 and back[1] =
  // back[2] = 1.
  for (std::size_t i = 1; i < tags.size(); ++i) {
    std::size_t at = 0;
    while (true) {
      const bool goLess = UpperCase(tags[i].Name) < UpperCase(tags[at].Name);
      int& link = goLess ? less[at] : more[at];
      if (link == 0) {
        link = int(i) + 1;
        back[i] = int(at) + 1;
        break;
      }
      at = std::size_t(link - 1);
    }
  }
  // Slot names hold 10 or 32 characters plus a terminator.
  const std::size_t nameSize = facts.LongTagNames ? 33 : 11;
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const TIndexTagDef& tag = tags[t];
    // The entry size is the key plus a 4-byte pointer, rounded up to 4: a 10-byte key gives 16
    // bytes and (1024 - 12) / 16 = 63 keys per node.
    const int recLength = (tag.KeyLength + 4 + 3) / 4 * 4;
    auto format = MakeMdxNodeFormat(tag.KeyLength, recLength, kBlock, tag.KeyType);
    const std::size_t headerAt = file.size();
    file.resize(file.size() + kBlock, '\0');
    const std::size_t firstNode = file.size();
    // The tag's nodes start right after its header block, on page boundaries.
    const std::int64_t root = BuildTree(file, *format, entries[t], 512);
    // The header pointer is taken after BuildTree, because its appends may have moved the buffer.
    auto* th = reinterpret_cast<std::uint8_t*>(&file[headerAt]);
    std::uint8_t keyFormat = 0x10;
    if (tag.Descending) keyFormat |= 0x08;
    if (tag.Unique) keyFormat |= 0x40;
    // The tag header holds the root page, the page count of the tag's nodes, the key format, type
    // and length, the keys per node, the entry size, the expression from byte 24, the first node's
    // page and a date.
    Put32(th, std::uint32_t(root / 512));
    Put32(th + 4, std::uint32_t((file.size() - firstNode) / 512));
    th[8] = keyFormat;
    th[9] = std::uint8_t(tag.KeyType);
    Put16(th + 12, unsigned(tag.KeyLength));
    Put16(th + 14, unsigned((kBlock - 12) / recLength));
    Put16(th + 18, unsigned(recLength));
    th[20] = 5;
    th[23] = tag.Unique ? 0x40 : 0;
    // Expressions of 220 bytes or more are refused.
    if (tag.Expression.size() >= 220) throw EDBFIndexError("Index expression is too long: " + tag.Expression);
    std::memcpy(th + 24, tag.Expression.data(), tag.Expression.size());
    th[246] = 1;
    Put32(th + 248, std::uint32_t(firstNode / 512));
    // BuildTree places the root last, so this is the root's page again.
    Put32(th + 252, std::uint32_t((file.size() - kBlock) / 512));
    TodayBytes(th + 257, 1900);
    // Slot t holds the header page and the name, followed by the key format, the three tree links,
    // a fixed 2 and the key type.
    auto* entry = reinterpret_cast<std::uint8_t*>(&file[std::size_t(tagSize + 512) + t * std::size_t(tagSize)]);
    Put32(entry, std::uint32_t(headerAt / 512));
    // The name is cut so that the zeroed slot keeps room for a terminator.
    const std::string name = UpperCase(tag.Name).substr(0, nameSize - 1);
    std::memcpy(entry + 4, name.data(), name.size());
    std::uint8_t* info = entry + 4 + nameSize;
    info[0] = keyFormat;
    info[1] = std::uint8_t(less[t]);
    info[2] = std::uint8_t(more[t]);
    info[3] = std::uint8_t(back[t]);
    info[4] = 2;
    info[5] = std::uint8_t(tag.KeyType);
  }
  // Resizing file may have moved its buffer, so the header pointer is taken again before the page
  // count is stored.
  h = reinterpret_cast<std::uint8_t*>(&file[0]);
  // The page count covers the whole file; TMdxSpace later grows it as blocks are added.
  Put32(h + 32, std::uint32_t(file.size() / 512));
  return file;
}

}  // namespace qv
