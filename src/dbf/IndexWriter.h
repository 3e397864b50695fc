#pragma once
// Writing production index files. Two ways:
//  - whole files from sorted keys (BuildCdxFile, BuildMdxFile): creation,
//    REINDEX, PACK, ZAP, CREATE/DROP INDEX; the caller writes a work file and
//    renames it over the old one;
//  - single keys (TIndexTree): insert and remove one entry in a tag's B-tree,
//    splitting full nodes, freeing empty ones (onto the file's free list),
//    merging a leaf into its right neighbour when both fit in one node.
// Node layouts are those the readers walk (CdxFile.h, MdxFile.h): CDX nodes of
// 512 bytes with compressed leaves; MDX blocks of entries of the key record
// length. Every tree keeps its entries in (key, record number) order; an
// interior entry holds the largest entry below its child (MDX: the key only,
// and the last child has none).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/ByteSource.h"
#include "dbf/IndexFile.h"

namespace qv {

// One tag as written.
struct TIndexTagDef {
  std::string Name;
  std::string Expression;
  std::string Filter;
  char KeyType = 'C';  // 'C', 'N', 'D', 'L', or 'I' (CDX integer keys)
  int KeyLength = 0;
  bool Unique = false;
  bool Descending = false;
  bool Candidate = false;  // CDX: duplicates refused
  bool Nullable = false;   // CDX: keys carry a leading null byte
};

struct TIndexEntry {
  std::string Key;        // KeyLength bytes as stored
  std::uint32_t Rec = 0;  // 1-based record number
};

struct TIndexNode {
  bool Leaf = true;
  std::vector<TIndexEntry> Entries;    // leaf: keys; interior: the largest entry below each child
  std::vector<std::int64_t> Children;  // interior: file offsets, one per entry
  std::int64_t Left = -1, Right = -1;  // sibling offsets where the format keeps them
};

// The byte layout of one tag's nodes.
class TIndexNodeFormat {
 public:
  virtual ~TIndexNodeFormat() = default;
  virtual int NodeSize() const = 0;
  virtual int KeyLength() const = 0;
  // False when the node does not fit; `out` holds NodeSize() bytes.
  virtual bool Encode(const TIndexNode& node, bool root, std::uint8_t* out) const = 0;
  // Throws EDBFIndexError on a node that cannot be decoded.
  virtual TIndexNode Decode(const std::uint8_t* in) const = 0;
  // Key order (<0, 0, >0); bytes unless the keys are dBase numbers or dates.
  virtual int CompareKeys(const std::string& a, const std::string& b) const;
  // CDX interior entries carry record numbers, MDX ones do not.
  virtual bool SeparatorHasRec() const = 0;
  // Bulk building: bytes a leaf key takes after `prev` (null at a leaf's start),
  // and whether a leaf of `count` keys taking `stored` bytes fits.
  virtual int StoredBytes(const std::string* prev, const std::string& key) const = 0;
  virtual bool LeafFits(int count, std::int64_t stored, std::uint32_t maxRec) const = 0;
  virtual int InteriorCapacity() const = 0;

  int Compare(const TIndexEntry& a, const TIndexEntry& b) const {
    const int c = CompareKeys(a.Key, b.Key);
    return c != 0 ? c : a.Rec < b.Rec ? -1 : a.Rec > b.Rec ? 1 : 0;
  }
};

std::unique_ptr<TIndexNodeFormat> MakeCdxNodeFormat(int keyLength, bool blankFill);
// nodeSize: the file's block size in bytes; keyRecLength: key length + 4 rounded up to 4.
std::unique_ptr<TIndexNodeFormat> MakeMdxNodeFormat(int keyLength, int keyRecLength, int nodeSize, char keyType);

// Free nodes and growth of one index file.
class TIndexSpace {
 public:
  virtual ~TIndexSpace() = default;
  virtual std::int64_t Allocate() = 0;
  virtual void Release(std::int64_t offset) = 0;
};

// One tag's B-tree in an open file. The root stays at its offset.
class TIndexTree {
 public:
  TIndexTree(TWritableFile& file, const TIndexNodeFormat& format, TIndexSpace& space, std::int64_t root,
             std::string tagName);
  void Insert(const TIndexEntry& entry);
  // Throws EDBFIndexError when the entry is not in the tree.
  void Remove(const TIndexEntry& entry);
  // The record of the first entry with that key, if any.
  std::optional<std::uint32_t> FindKey(const std::string& key);

 private:
  struct TStep {
    std::int64_t Offset = 0;
    TIndexNode Node;
    int Index = 0;  // chosen child (interior) or position (leaf)
  };
  TIndexNode Read(std::int64_t offset, const std::string* bound);
  void Write(std::int64_t offset, const TIndexNode& node, bool root);
  // The path to the leaf position of the first entry not less than `target`
  // (keys only when `keyOnly`); at the end of the last leaf when none.
  std::vector<TStep> Locate(const TIndexEntry& target, bool keyOnly);
  bool NextLeaf(std::vector<TStep>& path);
  // Writes path[depth] after a change, splitting or dropping it as needed,
  // and carries the change up.
  void Settle(std::vector<TStep>& path, std::size_t depth);
  void SetSibling(std::int64_t offset, bool right, std::int64_t value);
  [[noreturn]] void Fail(const std::string& text) const;

  TWritableFile& FFile;
  const TIndexNodeFormat& FFormat;
  TIndexSpace& FSpace;
  std::int64_t FRoot;
  std::string FTagName;
};

// Whole files. `entries[i]` are tag i's entries in (key, record) order.
std::string BuildCdxFile(const std::vector<TIndexTagDef>& tags, const std::vector<std::vector<TIndexEntry>>& entries);

struct TMdxFileFacts {
  std::string TableStem;  // the table's name without folder and extension
  std::uint8_t Language = 0;
  bool LongTagNames = false;  // dBase 7
};
std::string BuildMdxFile(const std::vector<TIndexTagDef>& tags, const std::vector<std::vector<TIndexEntry>>& entries,
                         const TMdxFileFacts& facts);

// Free-list keepers of the two formats over an open file.
std::unique_ptr<TIndexSpace> MakeCdxSpace(TWritableFile& file);
std::unique_ptr<TIndexSpace> MakeMdxSpace(TWritableFile& file);

// Key bytes of the two formats.
std::string FoxProSortableDouble(double value);
std::string FoxProSortableInt(std::int32_t value);
std::string DBaseNumericKey(double value);
std::string DBaseDateKey(double julian);

}  // namespace qv
