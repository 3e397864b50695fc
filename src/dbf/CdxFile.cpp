/*
 * Reads a compound index file in three layers: ReadHeader decodes one 1024-byte header, WalkTree
 * visits the keys of a tree of 512-byte nodes in stored order, and the public methods build on
 * both. Open must run first. It reads the file header, walks the tag directory to collect each
 * tag's name and header offset, reads those headers into FTags and then copies key type and
 * nullability from each tag's resolved field. WalkKeys, DecodeKey and CanSearch later look tags up
 * by number and their fields in FFields. Damage found anywhere throws through Fail instead of
 * yielding partial data.
 */
#include "dbf/CdxFile.h"

#include <cmath>
#include <unordered_set>

#include "dbf/DBFTypes.h"
#include "dbf/DBFValue.h"

namespace qv {

namespace {
// WalkTree also rejects node offsets below half of this, 512.
constexpr int kHeaderSize = 1024;
// Every tree node, leaf or interior, is read as one block of this size.
constexpr int kNodeSize = 512;

// The text at `p` up to its first NUL, at most `size` bytes.
std::string PoolText(const std::uint8_t* p, std::size_t size) {
  std::size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
}  // namespace

TCDXHeader TCDXFile::ReadHeader(std::int64_t offset, const std::string& what) {
  std::uint8_t h[kHeaderSize];
  ReadExact(offset, h, sizeof h, what);
  TCDXHeader hd;
  hd.RootNode = GetLE32(h);
  hd.FreeList = GetLE32(h + 4);
  hd.Version = GetLE32(h + 8);
  hd.KeyLength = GetLE16(h + 12);
  hd.Options = h[14];
  hd.Signature = h[15];
  hd.Desc = GetLE16(h + 502);
  hd.ExpressionLen = GetLE16(h + 504);
  hd.FilterLen = GetLE16(h + 506);
  hd.KeyExprLen = GetLE16(h + 510);
  // The pool holds the key expression, its NUL, then the FOR condition.
  const std::uint8_t* pool = h + 512;
  // At most ExpressionLen - 1 bytes are read, leaving out the NUL, and never more than the
  // 512-byte pool holds; a length of 0 or 1 leaves Expression empty.
  if (hd.ExpressionLen > 1) hd.Expression = PoolText(pool, std::min<std::size_t>(hd.ExpressionLen - 1u, 512));
  // The filter starts after the text actually found plus its NUL, not after ExpressionLen: with
  // expression "NAME" it starts at pool byte 5. When the expression fills the pool, no filter is
  // read.
  const std::size_t filterStart = hd.Expression.size() + 1;
  if (hd.FilterLen > 1 && filterStart < 512)
    hd.Filter = PoolText(pool + filterStart, std::min<std::size_t>(hd.FilterLen - 1u, 512 - filterStart));
  return hd;
}

void TCDXFile::Open() {
  FTags.clear();
  FHeader = ReadHeader(0, "TCDXFile.Open exception");
  // The directory's key length must be 1..240 before the walk sizes its key buffers from it.
  if (FHeader.KeyLength == 0 || FHeader.KeyLength > 240) Fail("TCDXFile.Open exception");
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  // Directory keys are blank-filled tag names and their record numbers are offsets of each tag's
  // own header; all entries are collected before any tag header is read.
  WalkTree(FHeader.RootNode, FHeader.KeyLength, true, "tag directory", [&](const std::uint8_t* key, std::uint32_t rec) {
    entries.emplace_back(IndexKeyText(key, FHeader.KeyLength), rec);
    return true;
  });
  for (const auto& entry : entries) {
    const TCDXHeader th = ReadHeader(entry.second, "TCDXFile node exception");
    TDBFIndexTag tag;
    tag.Name = entry.first;
    tag.Root = th.RootNode;
    tag.KeyLength = th.KeyLength;
    tag.KeyRecLength = th.KeyLength + 8;
    // Option bit 0x01 marks a unique tag and 0x04 a candidate tag; any nonzero Desc means
    // descending order.
    tag.Unique = (th.Options & 0x01) != 0;
    tag.Candidate = (th.Options & 0x04) != 0;
    tag.Descending = th.Desc != 0;
    tag.Expression = th.Expression;
    tag.Filter = th.Filter;
    // A FOR flag with no readable condition text still leaves Filter non-empty, so CanSearch
    // refuses the tag as it would one with a known condition.
    if (tag.Filter.empty() && (th.Options & 0x08)) tag.Filter = "FOR";
    FTags.push_back(tag);
  }
  // Tags whose FieldNo stays negative after this are skipped below and get no key type or
  // nullability from a field.
  ResolveFields();
  for (auto& tag : FTags) {
    if (tag.FieldNo < 0) continue;
    const TIndexField& field = FFields[std::size_t(tag.FieldNo)];
    tag.KeyType = field.Type;
    tag.KeyTypeKnown = true;
    tag.Nullable = field.Nullable;
  }
}

// Only tags whose key type Open took from a field count, and date-time keys ('T') are refused.
bool TCDXFile::GetIndexIsValid(int idxNo) const {
  const auto& tag = Tag(idxNo);
  return tag.KeyTypeKnown && tag.KeyType != 'T';
}

// Walks depth-first with an explicit stack, so deep trees cannot exhaust the call stack. Each key
// is rebuilt into one shared buffer that is valid only during its visit call, and the walk ends as
// soon as the visitor returns false.
void TCDXFile::WalkTree(std::int64_t root, int keyLength, bool blankFill, const std::string& what,
                        const TRawVisitor& visit) {
  const std::int64_t fileSize = Source().Size();
  // A tree cannot hold more distinct nodes than 512-byte blocks in the file, plus one; together
  // with the visited set this stops cycles in damaged child pointers.
  const std::int64_t maxNodes = fileSize / kNodeSize + 1;
  std::unordered_set<std::int64_t> visited;
  std::uint8_t node[kNodeSize];
  std::vector<std::uint8_t> key(static_cast<std::size_t>(keyLength)), prev(static_cast<std::size_t>(keyLength));
  std::vector<std::int64_t> stack{root};
  while (!stack.empty()) {
    const std::int64_t offset = stack.back();
    stack.pop_back();
    // A node must start past the first 512 bytes and fit wholly inside the file: offset 2048 in a
    // 2304-byte file fails, since 2048 + 512 > 2304.
    if (offset < kHeaderSize / 2 || offset + kNodeSize > fileSize)
      Fail(Fmt("Seek error: %lld instead of %lld", static_cast<long long>(std::min(offset, fileSize)),
               static_cast<long long>(offset)) + " (" + what + ")");
    if (!visited.insert(offset).second || std::int64_t(visited.size()) > maxNodes)
      Fail("Index node at " + std::to_string(offset) + " is reached twice (" + what + ")");
    ReadExact(offset, node, sizeof node, "Read FPageSize exception");
    const int attr = GetLE16(node);
    const int count = GetLE16(node + 2);
    // Attribute bit 2 marks a leaf; any other node is read as an interior node.
    if (attr & 2) {
      const std::uint32_t recMask = GetLE32(node + 14);
      const int dupMask = node[18], trailMask = node[19];
      const int recBits = node[20], dupBits = node[21], trailBits = node[22], entrySize = node[23];
      // An entry is 1..8 bytes, its three bit fields must fit in it, and all entries must fit
      // after the 24-byte leaf header.
      if (entrySize < 1 || entrySize > 8 || recBits + dupBits + trailBits > entrySize * 8 ||
          24 + count * entrySize > kNodeSize)
        Fail("Index leaf at " + std::to_string(offset) + " is damaged (" + what + ")");
      // Key bytes are packed from the node's end downward in entry order, so each entry's bytes
      // lie just below the previous one's.
      int pos = kNodeSize;
      for (int i = 0; i < count; ++i) {
        std::uint8_t raw[8] = {};
        for (int b = 0; b < entrySize; ++b) raw[b] = node[24 + i * entrySize + b];
        const std::uint64_t e = GetLE64(raw);
        // Bit counts come from the file: shifts of 64 or more give 0, not undefined behaviour.
        const auto shifted = [e](int bits) { return bits >= 64 ? std::uint64_t(0) : e >> bits; };
        // Fields are taken from the low end: with recBits 16 and dupBits 5, dup comes from bits
        // 16..20 and trail starts at bit 21.
        const std::uint32_t rec = static_cast<std::uint32_t>(e & recMask);
        const int dup = int(shifted(recBits) & std::uint64_t(dupMask));
        const int trail = int(shifted(recBits + dupBits) & std::uint64_t(trailMask));
        // Only the middle of each key is stored: keyLength 10 with dup 3 and trail 2 stores 5
        // bytes, read from pos - 5.
        const int stored = keyLength - dup - trail;
        if (stored < 0) Fail("Index leaf at " + std::to_string(offset) + " is damaged (" + what + ")");
        pos -= stored;
        // The packed key bytes must not reach down into the entry array.
        if (pos < 24 + count * entrySize) Fail("Index leaf at " + std::to_string(offset) + " is damaged (" + what + ")");
        // The first `dup` bytes repeat the previous key (of this leaf or the one before).
        for (int b = 0; b < dup; ++b) key[std::size_t(b)] = prev[std::size_t(b)];
        for (int b = 0; b < stored; ++b) key[std::size_t(dup + b)] = node[pos + b];
        // Trailing bytes come back as blanks when blankFill, otherwise as zero bytes.
        for (int b = 0; b < trail; ++b) key[std::size_t(dup + stored + b)] = blankFill ? ' ' : 0;
        prev = key;
        if (!visit(key.data(), rec)) return;
      }
    } else {
      // An interior entry is the full key plus 8 bytes, after a 12-byte node header.
      const int entry = keyLength + 8;
      if (12 + count * entry > kNodeSize) Fail("Index node at " + std::to_string(offset) + " is damaged (" + what + ")");
      // The child offset is the last 4 bytes of each entry, big-endian; children are pushed last
      // to first so the first child is popped next and keys stay in stored order.
      for (int i = count; i-- > 0;) stack.push_back(GetBE32(node + 12 + i * entry + keyLength + 4));
    }
  }
}

// Bytes a key of this field type takes, without a nullable flag byte; 0 marks types DecodeKey and
// CanSearch do not handle.
int TCDXFile::FieldKeyLength(const TIndexField& field) {
  switch (field.Type) {
    case 'C':
    case 'V':
      return field.Length;
    case 'N':
    case 'F':
    case 'B':
    case 'D':
      return 8;
    case 'I':
      return 4;
    case 'L':
      return 1;
    default:
      return 0;
  }
}

// Record numbers are stored from 1 and handed to the visitor from 0; a stored 0 is treated as
// damage.
void TCDXFile::WalkKeys(int idxNo, const TKeyVisitor& visit) {
  const TDBFIndexTag& tag = Tag(idxNo);
  if (tag.KeyLength <= 0 || tag.KeyLength > 240) Fail("Index tag \"" + tag.Name + "\" has a wrong key size");
  // Trailing bytes of character keys are blanks; the expression's type says
  // which keys are characters when it can be evaluated, else the field's does.
  const bool blank = tag.ResultType ? tag.ResultType == 'C' : tag.KeyType == 'C' || tag.KeyType == 'V' || !tag.KeyTypeKnown;
  WalkTree(tag.Root, tag.KeyLength, blank, "tag " + tag.Name, [&](const std::uint8_t* key, std::uint32_t rec) {
    if (rec == 0) Fail("Index tag \"" + tag.Name + "\" holds record number 0");
    return visit(key, tag.KeyLength, std::int64_t(rec) - 1);
  });
}

// An empty TIndexKeyValue comes back when the tag has no resolved field, the type has no key
// layout, or the key length fits neither the plain nor the nullable layout.
TIndexKeyValue TCDXFile::DecodeKey(int idxNo, const std::uint8_t* key, int keyLength) const {
  const TDBFIndexTag& tag = Tag(idxNo);
  if (tag.FieldNo < 0) return TIndexKeyValue();
  const TIndexField& field = FFields[std::size_t(tag.FieldNo)];
  const int expected = FieldKeyLength(field);
  if (expected <= 0) return TIndexKeyValue();
  // Keys of nullable fields carry one leading byte: 0 for NULL.
  if (keyLength == expected + 1) {
    if (key[0] == 0) {
      TIndexKeyValue v;
      v.Kind = TIndexKeyValue::kNull;
      return v;
    }
    ++key;
    --keyLength;
  }
  if (keyLength != expected) return TIndexKeyValue();
  switch (field.Type) {
    case 'C':
    case 'V':
      return TIndexKeyValue::FromText(IndexKeyText(key, keyLength));
    case 'N':
    case 'F':
    case 'B':
      return TIndexKeyValue::FromNumber(DecodeFoxProSortableDouble(key));
    case 'D': {
      const double julian = DecodeFoxProSortableDouble(key);
      // Non-finite values and day numbers outside this open range are not turned into dates.
      if (std::isfinite(julian) && julian > 1721425 && julian < 5373485)
        return TIndexKeyValue::FromDate(JulianDayToDate(std::int64_t(std::floor(julian))));
      return TIndexKeyValue();  // an empty date: NULL or 1899-12-30 depending on the field
    }
    case 'I':
      return TIndexKeyValue::FromNumber(DecodeFoxProSortableInt(key));
    case 'L':
      // Any byte other than 'T' reads as false.
      return TIndexKeyValue::FromNumber(key[0] == 'T' ? 1 : 0);
    default:
      return TIndexKeyValue();
  }
}

// A search is offered only for a tag that indexes one resolved field directly, has no FOR
// condition, and whose key length is the field's plain length or that plus the nullable flag byte.
bool TCDXFile::CanSearch(int idxNo) const {
  const TDBFIndexTag& tag = Tag(idxNo);
  if (!tag.ExpressionIsField || tag.FieldNo < 0 || !tag.Filter.empty()) return false;
  const TIndexField& field = FFields[std::size_t(tag.FieldNo)];
  const int expected = FieldKeyLength(field);
  return expected > 0 && (tag.KeyLength == expected || tag.KeyLength == expected + 1);
}

}  // namespace qv
