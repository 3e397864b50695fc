/*
 * Reads a dBase MDX production index. Open parses the file header and each tag's entry and
 * 260-byte header into FTags and FIndexHeaders, then resolves the tags' fields. WalkKeys walks one
 * tag's B-tree depth-first and hands each leaf key, with its zero-based record number, to a
 * visitor. DecodeKey turns stored key bytes into text, number or date values, and CanSearch says
 * whether a tag's keys match a single plain field. Open must run before the others, since they
 * rely on the tags and header it fills.
 */
#include "dbf/MdxFile.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "dbf/DBFTypes.h"
#include "dbf/DBFValue.h"

namespace qv {

namespace {
constexpr int kMaxTags = 48;
constexpr int kTagHeaderSize = 260;

// Returns the bytes before the first NUL, or all `size` bytes when there is none, so a name
// filling its whole field still comes back whole.
std::string NameUpToNul(const std::uint8_t* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
}  // namespace

int TMDXFile::NodeSize() const {
  // A non-zero BlockAdder is the node size in bytes; otherwise BlockSize counts 512-byte pages, so
  // BlockSize 2 gives 1024.
  int size = FHeader.BlockAdder ? FHeader.BlockAdder : FHeader.BlockSize * 512;
  return size;
}

void TMDXFile::Open() {
  // Clearing first keeps a repeated Open from appending the tags twice.
  FTags.clear();
  FIndexHeaders.clear();
  std::uint8_t h[47];
  ReadExact(0, h, sizeof h, "TMDXFile.Open exception");
  FHeader.MdxVersion = h[0];
  FHeader.BlockSize = GetLE16(h + 20);
  FHeader.BlockAdder = GetLE16(h + 22);
  FHeader.ProdFlag = h[24];
  FHeader.NumTags = h[25];
  FHeader.TagSize = h[26];
  FHeader.TagsUsed = GetLE16(h + 28);
  FHeader.Language = h[31];
  FHeader.NumPages = GetLE32(h + 32);
  if (FHeader.TagsUsed > kMaxTags) Fail("TMDXFile.Open exception: " + std::to_string(FHeader.TagsUsed) + " tags");
  const int nodeSize = NodeSize();
  if (nodeSize < 512 || nodeSize % 512 != 0 || nodeSize > 32768)
    Fail("TMDXFile.Open exception: block size " + std::to_string(nodeSize));
  // A zero TagSize in the header falls back to 32-byte tag entries.
  const int tagSize = FHeader.TagSize ? FHeader.TagSize : 32;
  const std::size_t nameSize = FLongTagNames ? 33 : 11;
  if (tagSize < int(4 + nameSize)) Fail("TMDXFile.Open tag exception");
  std::vector<std::uint8_t> entry(static_cast<std::size_t>(tagSize));
  for (int i = 0; i < FHeader.TagsUsed; ++i) {
    // Tag entries start one tag-sized slot past 512; with 32-byte entries the first is at 544 and
    // the third at 608.
    ReadExact(tagSize + 512 + std::int64_t(i) * tagSize, entry.data(), entry.size(), "TMDXFile.Open tag exception");
    TDBFIndexTag tag;
    tag.Name = NameUpToNul(entry.data() + 4, nameSize);
    const std::uint32_t headerPage = GetLE32(entry.data());
    std::uint8_t th[kTagHeaderSize];
    ReadExact(std::int64_t(headerPage) * 512, th, sizeof th, "TIndexHeader exception");
    TMDXIndexHeader ih;
    ih.RootPage = GetLE32(th);
    ih.NumPages = GetLE32(th + 4);
    ih.KeyFormat = th[8];
    ih.KeyType = static_cast<char>(th[9]);
    ih.KeyLen = GetLE16(th + 12);
    ih.MaxNumKeys = GetLE16(th + 14);
    ih.KeyRecLen = GetLE16(th + 18);
    ih.Unique = th[23];
    ih.ForExist = th[245];
    tag.Expression = NameUpToNul(th + 24, 220);
    tag.KeyType = ih.KeyType;
    // Only C, N, F and D keys count as known; other tags are kept but their keys decode to empty
    // values.
    tag.KeyTypeKnown = ih.KeyType == 'C' || ih.KeyType == 'N' || ih.KeyType == 'F' || ih.KeyType == 'D';
    tag.KeyLength = ih.KeyLen;
    tag.KeyRecLength = ih.KeyRecLen;
    tag.Unique = (ih.KeyFormat & 0x40) != 0;
    tag.Descending = (ih.KeyFormat & 0x08) != 0;
    tag.Root = std::int64_t(ih.RootPage) * 512;
    if (ih.ForExist) tag.Filter = "FOR";  // the condition's text is not kept in the header
    FTags.push_back(tag);
    FIndexHeaders.push_back(ih);
  }
  ResolveFields();
}

void TMDXFile::WalkKeys(int idxNo, const TKeyVisitor& visit) {
  const TDBFIndexTag& tag = Tag(idxNo);
  const int nodeSize = NodeSize();
  const int keyLen = tag.KeyLength;
  const int recLen = tag.KeyRecLength;
  // A node holds 8 header bytes, then key records, then a 4-byte pointer, so a tag whose single
  // record cannot fit is refused before any node is read.
  if (keyLen <= 0 || recLen < keyLen + 4 || 8 + recLen + 4 > nodeSize)
    Fail("Index tag \"" + tag.Name + "\" has a wrong key size");
  const std::int64_t fileSize = Source().Size();
  // Distinct nodes cannot outnumber the file's 512-byte pages plus one, so a tree that loops fails
  // instead of running forever.
  const std::int64_t maxNodes = fileSize / 512 + 1;
  std::unordered_set<std::int64_t> visited;
  std::vector<std::uint8_t> node(static_cast<std::size_t>(nodeSize));
  // Depth-first, children in order, so leaves come left to right.
  std::vector<std::int64_t> stack{tag.Root};
  while (!stack.empty()) {
    const std::int64_t offset = stack.back();
    stack.pop_back();
    if (offset < 512 || offset + nodeSize > fileSize)
      Fail("Index tag \"" + tag.Name + "\" points outside the file (page " + std::to_string(offset / 512) + ")");
    if (!visited.insert(offset).second || std::int64_t(visited.size()) > maxNodes)
      Fail("Index tag \"" + tag.Name + "\" has a node reached twice (page " + std::to_string(offset / 512) + ")");
    ReadExact(offset, node.data(), node.size(), "Read FPageSize exception");
    const std::uint32_t numKeys = GetLE32(node.data());
    // With 1024-byte nodes and 16-byte records, at most 63 keys fit, since 8 + 63 × 16 + 4 = 1020.
    if (8 + std::int64_t(numKeys) * recLen + 4 > nodeSize)
      Fail("Index tag \"" + tag.Name + "\" has a node with " + std::to_string(numKeys) + " keys");
    const auto pointer = [&](std::uint32_t i) { return GetLE32(node.data() + 8 + std::size_t(i) * std::size_t(recLen)); };
    // A zero pointer after the last record marks a leaf; in an interior node all numKeys + 1
    // pointers are child page numbers.
    const bool leaf = pointer(numKeys) == 0;
    if (leaf) {
      for (std::uint32_t i = 0; i < numKeys; ++i) {
        const std::uint32_t rec = pointer(i);
        if (rec == 0) Fail("Index tag \"" + tag.Name + "\" holds record number 0");
        // Record numbers are stored 1-based and passed on 0-based; a false return from the visitor
        // ends the whole walk.
        if (!visit(node.data() + 8 + std::size_t(i) * std::size_t(recLen) + 4, keyLen, std::int64_t(rec) - 1)) return;
      }
    } else {
      // Children are pushed last to first, so the first child is popped next and leaves come out
      // in key order.
      for (std::uint32_t i = numKeys + 1; i-- > 0;) stack.push_back(std::int64_t(pointer(i)) * 512);
    }
  }
}

TIndexKeyValue TMDXFile::DecodeKey(int idxNo, const std::uint8_t* key, int keyLength) const {
  const TDBFIndexTag& tag = Tag(idxNo);
  switch (tag.KeyType) {
    case 'C':
      return TIndexKeyValue::FromText(IndexKeyText(key, keyLength));
    case 'N':
    case 'F':
      if (keyLength >= 12) return TIndexKeyValue::FromNumber(DecodeDBaseNumeric(key));
      break;
    case 'D':
      if (keyLength >= 8) {
        double julian = 0;
        std::uint64_t bits = GetLE64(key);
        std::memcpy(&julian, &bits, sizeof julian);
        // Values that are not finite or fall outside this open range yield an empty date rather
        // than a date.
        if (std::isfinite(julian) && julian > 1721425 && julian < 5373485)
          return TIndexKeyValue::FromDate(JulianDayToDate(std::int64_t(std::floor(julian))));
        return TIndexKeyValue();  // an empty date
      }
      break;
    default:
      break;
  }
  return TIndexKeyValue();
}

bool TMDXFile::CanSearch(int idxNo) const {
  const TDBFIndexTag& tag = Tag(idxNo);
  // A tag qualifies only when its expression is one resolved field and it has no filter.
  if (!tag.ExpressionIsField || tag.FieldNo < 0 || !tag.Filter.empty()) return false;
  const TIndexField& field = FFields[std::size_t(tag.FieldNo)];
  switch (tag.KeyType) {
    case 'C': return field.Type == 'C' && tag.KeyLength == field.Length;
    case 'N':
    case 'F': return (field.Type == 'N' || field.Type == 'F') && tag.KeyLength == 12;
    case 'D': return field.Type == 'D' && tag.KeyLength == 8;
    default: return false;
  }
}

}  // namespace qv
