/*
 * Parses a compound file held in memory into its directory and then into a tree of
 * TCompoundStorage and TCompoundStream objects. The constructor runs the steps in a fixed order:
 * header, FAT, directory, the child lists of each storage, then the mini stream and mini FAT. The
 * order matters because the directory walk needs Fat_, and ReadStream needs MiniStream_ and
 * MiniFat_. Chain and MiniChain are the only walkers of allocation chains, and both mark visited
 * sectors so a loop fails instead of hanging. Every problem goes through Fail, which throws
 * ECompoundFileError with the label when one was given; ReadTree then copies the checked directory
 * into storages and streams.
 */
#include "workbook/cfb/CompoundFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fstream>

namespace qv {

namespace {

constexpr std::size_t kHeaderSize = 512;
// Limits the recursion of ReadSubtree, one level per nested storage, so a deep but acyclic tree
// cannot exhaust the call stack.
constexpr int kMaxStorageDepth = 256;

// Little-endian reads with no bounds check: callers must already know the bytes at o through o+1
// (o+3, o+7 for the wider reads) exist.
std::uint16_t GetU16(const TByteBuffer& b, std::uint64_t o) {
  return static_cast<std::uint16_t>(b[o] | (b[o + 1] << 8));
}

std::uint32_t GetU32(const TByteBuffer& b, std::uint64_t o) {
  return static_cast<std::uint32_t>(b[o]) | (static_cast<std::uint32_t>(b[o + 1]) << 8) |
         (static_cast<std::uint32_t>(b[o + 2]) << 16) | (static_cast<std::uint32_t>(b[o + 3]) << 24);
}

std::uint64_t GetU64(const TByteBuffer& b, std::uint64_t o) {
  return static_cast<std::uint64_t>(GetU32(b, o)) | (static_cast<std::uint64_t>(GetU32(b, o + 4)) << 32);
}

std::string Num(std::uint64_t v) { return std::to_string(v); }

// Special chain values are printed by name, so messages show "ENDOFCHAIN" rather than a large
// number.
std::string SectorText(std::uint32_t s) {
  switch (s) {
    case cfb::FreeSect: return "FREESECT";
    case cfb::EndOfChain: return "ENDOFCHAIN";
    case cfb::FatSect: return "FATSECT";
    case cfb::DifSect: return "DIFSECT";
    default: return Num(s);
  }
}

}  // namespace

// Clearing errno first keeps a stale value from an earlier call out of the message. The size comes
// from seeking to the end; an empty file yields an empty buffer, which ReadHeader then rejects as
// too short.
TByteBuffer TCompoundFileReader::ReadFile(const std::string& fileName) {
  errno = 0;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw ECompoundFileError("Can not open file \"" + fileName + "\": " + std::strerror(errno));
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw ECompoundFileError("Can not read file \"" + fileName + "\"");
  in.seekg(0, std::ios::beg);
  TByteBuffer data(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) {
    throw ECompoundFileError("Can not read file \"" + fileName + "\"");
  }
  return data;
}

TCompoundFileReader::TCompoundFileReader(const std::string& fileName)
    : TCompoundFileReader(ReadFile(fileName), fileName) {}

// Any failing step throws out of the constructor, so no partly read reader can be used. The order
// of the five steps is required: later steps read the tables that earlier ones fill.
TCompoundFileReader::TCompoundFileReader(TByteBuffer bytes, std::string label)
    : Label_(std::move(label)), Data_(std::move(bytes)) {
  ReadHeader();
  ReadFat();
  ReadDirectory();
  BuildTree();
  ReadMiniStructures();
}

void TCompoundFileReader::Fail(const std::string& problem) const {
  if (Label_.empty()) throw ECompoundFileError("Invalid compound file: " + problem);
  throw ECompoundFileError("Invalid compound file \"" + Label_ + "\": " + problem);
}

void TCompoundFileReader::ReadHeader() {
  // This 512-byte check makes every fixed header offset read below in bounds, including the 109
  // FAT slots at 76 to 511 that ReadFat reads without checks.
  if (Data_.size() < kHeaderSize) Fail("file too short for a header (" + Num(Data_.size()) + " bytes)");
  if (!TCompoundFile::IsCompoundData(Data_)) Fail("bad signature");
  Minor_ = GetU16(Data_, 24);
  Major_ = GetU16(Data_, 26);
  if (GetU16(Data_, 28) != 0xFFFE) Fail("bad byte order mark");
  const std::uint16_t sectorShift = GetU16(Data_, 30);
  // Only version 3 with 512-byte sectors or version 4 with 4096-byte sectors is accepted; a mini
  // sector shift of 6 means 64-byte mini sectors, matching cfb::MiniSectorSize.
  if (!((Major_ == 3 && sectorShift == 9) || (Major_ == 4 && sectorShift == 12))) {
    Fail("unsupported version " + Num(Major_) + " with sector shift " + Num(sectorShift));
  }
  if (GetU16(Data_, 32) != 6) Fail("unsupported mini sector shift " + Num(GetU16(Data_, 32)));
  SectorSize_ = 1u << sectorShift;
  // A version 4 header takes the whole first 4096-byte sector. The sector count that follows is
  // (size - 1) / SectorSize_: a 1800-byte file with 512-byte sectors has sectors 0 to 2, the last
  // holding 264 bytes. The cap keeps every valid sector number below the special chain values.
  if (Data_.size() < SectorSize_) Fail("file too short for a header (" + Num(Data_.size()) + " bytes)");
  // A last sector cut short still counts; reads check the bytes they need.
  SectorCount_ = static_cast<std::uint32_t>(
      std::min<std::uint64_t>((Data_.size() - SectorSize_ + SectorSize_ - 1) / SectorSize_, cfb::MaxRegSect));
  HeaderFatCount_ = GetU32(Data_, 44);
  FirstDirSector_ = GetU32(Data_, 48);
  // ReadStream decides between mini and regular sectors by cfb::MiniStreamCutoff, so another
  // cutoff in the file would misread small streams.
  if (GetU32(Data_, 56) != cfb::MiniStreamCutoff) Fail("unsupported mini stream cutoff " + Num(GetU32(Data_, 56)));
  FirstMiniFatSector_ = GetU32(Data_, 60);
  MiniFatSectorCount_ = GetU32(Data_, 64);
  FirstDifatSector_ = GetU32(Data_, 68);
  DifatSectorCount_ = GetU32(Data_, 72);
  if (HeaderFatCount_ == 0) Fail("no FAT sectors");
  // Bounding the FAT count by the sector count also bounds the loops in ReadFat and the size of
  // Fat_.
  if (HeaderFatCount_ > SectorCount_) {
    Fail("header names " + Num(HeaderFatCount_) + " FAT sectors but the file has only " + Num(SectorCount_) +
         " sectors");
  }
}

// Sector numbering starts after the header-sized first sector: with 512-byte sectors, sector 0 is
// at 512 and sector 3 at 2048.
std::uint64_t TCompoundFileReader::SectorOffset(std::uint32_t sector) const {
  return (static_cast<std::uint64_t>(sector) + 1) * SectorSize_;
}

// Bounds-checked counterpart of GetU32 for offsets taken from the file.
std::uint32_t TCompoundFileReader::ReadU32(std::uint64_t offset) const {
  if (offset + 4 > Data_.size()) Fail("truncated: offset " + Num(offset) + " lies beyond the end of the file");
  return GetU32(Data_, offset);
}

// FAT sector numbers come first from the header's slots, then from DIFAT sectors, each of which
// holds perSector - 1 numbers (127 with 512-byte sectors) and the next DIFAT sector in its last
// slot. The FAT sectors are then concatenated into Fat_, indexed by sector number.
void TCompoundFileReader::ReadFat() {
  const std::uint32_t perSector = SectorSize_ / 4;
  std::vector<bool> seen(SectorCount_, false);
  auto addFatSector = [&](std::uint32_t s) {
    if (s >= SectorCount_) Fail("FAT sector number " + SectorText(s) + " out of range");
    // Each FAT sector is checked to be whole here, so the unchecked GetU32 calls that fill Fat_
    // stay in bounds.
    if (SectorOffset(s) + SectorSize_ > Data_.size()) {
      Fail("truncated: FAT sector " + Num(s) + " lies beyond the end of the file");
    }
    FatSectors_.push_back(s);
  };
  // With a count of 3, only the first three slots at 76, 80 and 84 are read.
  for (std::uint32_t i = 0; i < 109 && FatSectors_.size() < HeaderFatCount_; ++i) addFatSector(GetU32(Data_, 76 + 4 * i));
  std::uint32_t difat = FirstDifatSector_;
  while (FatSectors_.size() < HeaderFatCount_) {
    // The walk is driven by HeaderFatCount_; it stops as soon as enough FAT sectors are known,
    // whatever the header's DIFAT count says.
    if (difat == cfb::EndOfChain || difat == cfb::FreeSect) {
      Fail("DIFAT ends after " + Num(FatSectors_.size()) + " of " + Num(HeaderFatCount_) + " FAT sectors");
    }
    if (difat >= SectorCount_) Fail("DIFAT sector number " + SectorText(difat) + " out of range");
    if (seen[difat]) Fail("DIFAT chain loop at sector " + Num(difat));
    seen[difat] = true;
    const std::uint64_t base = SectorOffset(difat);
    for (std::uint32_t i = 0; i + 1 < perSector && FatSectors_.size() < HeaderFatCount_; ++i) {
      addFatSector(ReadU32(base + 4 * i));
    }
    difat = ReadU32(base + 4 * (perSector - 1));
  }
  // Two 512-byte FAT sectors give 256 entries, covering sectors 0 to 255; a chain reaching a
  // higher sector fails in Chain for lack of an entry.
  Fat_.reserve(static_cast<std::size_t>(FatSectors_.size()) * perSector);
  for (std::uint32_t s : FatSectors_) {
    const std::uint64_t base = SectorOffset(s);
    for (std::uint32_t i = 0; i < perSector; ++i) Fat_.push_back(GetU32(Data_, base + 4 * i));
  }
}

// With needed 0 the walk runs to ENDOFCHAIN; otherwise it stops after exactly needed sectors
// without requiring ENDOFCHAIN there. Example: start 5, Fat_[5] = 6, Fat_[6] = ENDOFCHAIN gives
// {5, 6} for needed 0, and fails with "ends after 2 of 3" for needed 3. The seen marks bound the
// walk to SectorCount_ steps.
std::vector<std::uint32_t> TCompoundFileReader::Chain(std::uint32_t start, std::uint64_t needed,
                                                      const std::string& what) const {
  std::vector<std::uint32_t> chain;
  if (needed > SectorCount_) Fail(what + ": needs " + Num(needed) + " sectors but the file has " + Num(SectorCount_));
  std::vector<bool> seen(SectorCount_, false);
  std::uint32_t s = start;
  while (needed == 0 ? s != cfb::EndOfChain : chain.size() < needed) {
    if (s == cfb::EndOfChain) {
      Fail(what + ": sector chain ends after " + Num(chain.size()) + " of " + Num(needed) + " sectors");
    }
    // FREESECT and the other special values all exceed SectorCount_, which is capped below them,
    // so they fail here and are printed by name.
    if (s >= SectorCount_) Fail(what + ": sector number " + SectorText(s) + " out of range");
    if (seen[s]) Fail(what + ": FAT chain loop at sector " + Num(s));
    seen[s] = true;
    chain.push_back(s);
    if (s >= Fat_.size()) Fail(what + ": sector " + Num(s) + " has no FAT entry");
    s = Fat_[s];
  }
  return chain;
}

// Mini sectors are 64-byte slices of MiniStream_, so a 200-byte mini stream has 3 whole mini
// sectors; the walk never follows a chain past needed.
std::vector<std::uint32_t> TCompoundFileReader::MiniChain(std::uint32_t start, std::uint64_t needed,
                                                          const std::string& what) const {
  const std::uint64_t miniCount = MiniStream_.size() / cfb::MiniSectorSize;
  if (needed > miniCount) Fail(what + ": needs " + Num(needed) + " mini sectors but the mini stream has " + Num(miniCount));
  std::vector<std::uint32_t> chain;
  std::vector<bool> seen(miniCount, false);
  std::uint32_t s = start;
  while (chain.size() < needed) {
    if (s == cfb::EndOfChain) {
      Fail(what + ": mini sector chain ends after " + Num(chain.size()) + " of " + Num(needed) + " sectors");
    }
    if (s >= miniCount) Fail(what + ": mini sector number " + SectorText(s) + " out of range");
    if (seen[s]) Fail(what + ": mini FAT chain loop at mini sector " + Num(s));
    seen[s] = true;
    chain.push_back(s);
    if (s >= MiniFat_.size()) Fail(what + ": mini sector " + Num(s) + " has no mini FAT entry");
    s = MiniFat_[s];
  }
  return chain;
}

// Each directory sector holds 4 entries of 128 bytes (32 in 4096-byte sectors), and an entry's Id
// is its slot index, the number the Left, Right and Child links use.
void TCompoundFileReader::ReadDirectory() {
  const std::vector<std::uint32_t> sectors = Chain(FirstDirSector_, 0, "directory");
  if (sectors.empty()) Fail("empty directory");
  const std::uint32_t perSector = SectorSize_ / cfb::DirEntrySize;
  Dir_.reserve(sectors.size() * perSector);
  for (std::uint32_t s : sectors) {
    const std::uint64_t base = SectorOffset(s);
    // The directory chain may reach the cut-short last sector, so the whole sector is checked
    // before the unchecked field reads.
    if (base + SectorSize_ > Data_.size()) Fail("truncated: directory sector " + Num(s) + " lies beyond the end of the file");
    for (std::uint32_t k = 0; k < perSector; ++k) {
      const std::uint64_t o = base + k * cfb::DirEntrySize;
      TCfbDirEntry e;
      e.Id = static_cast<std::uint32_t>(Dir_.size());
      e.Type = Data_[o + 66];
      e.Color = Data_[o + 67];
      e.Left = GetU32(Data_, o + 68);
      e.Right = GetU32(Data_, o + 72);
      e.Child = GetU32(Data_, o + 76);
      for (int i = 0; i < 16; ++i) e.Clsid[i] = Data_[o + 80 + i];
      e.StateBits = GetU32(Data_, o + 96);
      e.CreationTime = GetU64(Data_, o + 100);
      e.ModifiedTime = GetU64(Data_, o + 108);
      e.StartSector = GetU32(Data_, o + 116);
      e.Size = GetU64(Data_, o + 120);
      // Version 3 files may hold garbage in the high half of the size.
      if (Major_ == 3) e.Size &= 0xFFFFFFFFu;
      const std::uint16_t nameBytes = GetU16(Data_, o + 64);
      // Unused slots keep an empty name, so their name bytes are never checked.
      if (e.Type != cfb::TypeUnused) {
        if (nameBytes > 64) Fail("directory entry " + Num(e.Id) + " has a name length of " + Num(nameBytes) + " bytes");
        // The byte length counts a terminating zero: 10 bytes give 5 code units, of which 4 are
        // read; at most 64 bytes give 31 characters. Reading also stops at the first zero.
        for (std::uint32_t i = 0; i + 1 < nameBytes / 2u; ++i) {
          const char16_t c = static_cast<char16_t>(GetU16(Data_, o + 2 * i));
          if (c == 0) break;
          e.Name += c;
        }
      }
      Dir_.push_back(std::move(e));
    }
  }
  // Dir_ is never empty here, since the chain has at least one sector of at least 4 entries.
  if (Dir_[0].Type != cfb::TypeRoot) Fail("directory entry 0 is not the root entry");
}

// The children of a storage form a binary tree reached from its Child link through Left and Right
// links; an in-order walk with an explicit stack lists them in tree order. The seen marks are
// shared by all storages, so an entry linked twice anywhere fails as a cycle.
void TCompoundFileReader::BuildTree() {
  ChildrenOf_.assign(Dir_.size(), {});
  std::vector<bool> seen(Dir_.size(), false);
  // Marking the root first makes any link back to entry 0 fail as a cycle.
  seen[0] = true;
  // Storages still to expand; each entry is visited at most once, so a cycle
  // anywhere in the sibling or child links is caught.
  std::vector<std::uint32_t> storages{0};
  while (!storages.empty()) {
    const std::uint32_t parent = storages.back();
    storages.pop_back();
    std::vector<std::uint32_t>& out = ChildrenOf_[parent];
    std::vector<std::uint32_t> stack;
    std::uint32_t node = Dir_[parent].Child;
    while (node != cfb::NoStream || !stack.empty()) {
      while (node != cfb::NoStream) {
        if (node >= Dir_.size()) Fail("directory entry " + Num(node) + " out of range (" + Num(Dir_.size()) + " entries)");
        if (seen[node]) Fail("directory cycle at entry " + Num(node));
        seen[node] = true;
        const std::uint8_t type = Dir_[node].Type;
        if (type != cfb::TypeStorage && type != cfb::TypeStream) {
          Fail("directory entry " + Num(node) + " of type " + Num(type) + " is linked into the tree");
        }
        stack.push_back(node);
        node = Dir_[node].Left;
      }
      // After descending left, the deepest pending node is emitted and its right subtree walked:
      // Child 2 with Left 1 and Right 3 gives 1, 2, 3.
      node = stack.back();
      stack.pop_back();
      out.push_back(node);
      if (Dir_[node].Type == cfb::TypeStorage) storages.push_back(node);
      node = Dir_[node].Right;
    }
  }
}

// The root entry's size and start sector describe the mini stream, which lives in regular sectors:
// a 200-byte mini stream with 512-byte sectors needs one sector. Checking the size against the
// file size first bounds the allocation.
void TCompoundFileReader::ReadMiniStructures() {
  const TCfbDirEntry& root = Dir_[0];
  if (root.Size > 0) {
    if (root.Size > Data_.size()) Fail("mini stream size " + Num(root.Size) + " exceeds the file size");
    const std::uint64_t needed = (root.Size + SectorSize_ - 1) / SectorSize_;
    const std::vector<std::uint32_t> chain = Chain(root.StartSector, needed, "mini stream");
    MiniStream_.resize(static_cast<std::size_t>(root.Size));
    std::uint64_t done = 0;
    for (std::uint32_t s : chain) {
      const std::uint64_t n = std::min<std::uint64_t>(SectorSize_, root.Size - done);
      const std::uint64_t o = SectorOffset(s);
      // Some writers leave the file's last sector short; the missing padding reads as zeros.
      if (o >= Data_.size()) Fail("truncated: mini stream continues beyond the end of the file");
      // Only the last sector can come up short; its missing bytes keep the zeros from the resize.
      const std::uint64_t avail = std::min<std::uint64_t>(n, Data_.size() - o);
      for (std::uint64_t i = 0; i < avail; ++i) MiniStream_[done + i] = Data_[o + i];
      done += n;
    }
  }
  // The mini FAT count only gates the read here; the chain is followed to ENDOFCHAIN, each sector
  // giving SectorSize_ / 4 entries, 128 with 512-byte sectors.
  if (MiniFatSectorCount_ > 0 && FirstMiniFatSector_ != cfb::EndOfChain) {
    const std::vector<std::uint32_t> chain = Chain(FirstMiniFatSector_, 0, "mini FAT");
    for (std::uint32_t s : chain) {
      const std::uint64_t base = SectorOffset(s);
      if (base + SectorSize_ > Data_.size()) Fail("truncated: mini FAT sector " + Num(s) + " lies beyond the end of the file");
      for (std::uint32_t i = 0; i < SectorSize_ / 4; ++i) MiniFat_.push_back(GetU32(Data_, base + 4 * i));
    }
  }
}

// A stream id, or an entry outside the tree, returns an empty list, since ChildrenOf_ has one slot
// per directory entry.
const std::vector<std::uint32_t>& TCompoundFileReader::Children(std::uint32_t storageId) const {
  if (storageId >= ChildrenOf_.size()) Fail("directory entry " + Num(storageId) + " out of range");
  return ChildrenOf_[storageId];
}

// The key is converted once; equality under CompareCfbNames makes the lookup case-insensitive, as
// the container compares names.
std::uint32_t TCompoundFileReader::FindChild(std::uint32_t storageId, const std::string& name) const {
  const std::u16string key = Utf8ToUtf16(name);
  for (std::uint32_t id : Children(storageId)) {
    if (CompareCfbNames(Dir_[id].Name, key) == 0) return id;
  }
  return cfb::NoStream;
}

// Entry 0 returns the whole mini stream. A size under 4096 is read from 64-byte mini sectors: 100
// bytes take 2, copied as 64 then 36. MiniChain keeps every mini sector below miniCount, so the
// copy stays inside MiniStream_.
TByteBuffer TCompoundFileReader::ReadStream(std::uint32_t id) const {
  if (id >= Dir_.size()) Fail("directory entry " + Num(id) + " out of range");
  const TCfbDirEntry& e = Dir_[id];
  if (id == 0) return MiniStream_;
  if (e.Type != cfb::TypeStream) Fail("directory entry " + Num(id) + " is not a stream");
  const std::string what = "stream \"" + Utf16ToUtf8(e.Name) + "\"";
  TByteBuffer out;
  if (e.Size == 0) return out;
  if (e.Size < cfb::MiniStreamCutoff) {
    const std::uint64_t needed = (e.Size + cfb::MiniSectorSize - 1) / cfb::MiniSectorSize;
    const std::vector<std::uint32_t> chain = MiniChain(e.StartSector, needed, what);
    out.resize(static_cast<std::size_t>(e.Size));
    std::uint64_t done = 0;
    for (std::uint32_t s : chain) {
      const std::uint64_t n = std::min<std::uint64_t>(cfb::MiniSectorSize, e.Size - done);
      const std::uint64_t o = static_cast<std::uint64_t>(s) * cfb::MiniSectorSize;
      for (std::uint64_t i = 0; i < n; ++i) out[done + i] = MiniStream_[o + i];
      done += n;
    }
    return out;
  }
  if (e.Size > Data_.size()) Fail(what + ": size " + Num(e.Size) + " exceeds the file size");
  const std::uint64_t needed = (e.Size + SectorSize_ - 1) / SectorSize_;
  const std::vector<std::uint32_t> chain = Chain(e.StartSector, needed, what);
  out.resize(static_cast<std::size_t>(e.Size));
  std::uint64_t done = 0;
  for (std::uint32_t s : chain) {
    const std::uint64_t n = std::min<std::uint64_t>(SectorSize_, e.Size - done);
    const std::uint64_t o = SectorOffset(s);
    // Unlike the mini stream, a regular stream's sectors must hold all n bytes, or the read fails.
    if (o + n > Data_.size()) Fail("truncated: " + what + " continues beyond the end of the file");
    for (std::uint64_t i = 0; i < n; ++i) out[done + i] = Data_[o + i];
    done += n;
  }
  return out;
}

// Duplicate names are rejected before any child is read, and children are added in tree order, not
// the sorted order.
void TCompoundFileReader::ReadSubtree(std::uint32_t id, int depth, TCompoundStorage& into) const {
  if (depth > kMaxStorageDepth) Fail("storages nested deeper than " + Num(kMaxStorageDepth) + " levels");
  // Sorting by the container's order finds duplicate names without a quadratic search.
  std::vector<std::uint32_t> sorted = Children(id);
  std::sort(sorted.begin(), sorted.end(),
            [&](std::uint32_t a, std::uint32_t b) { return CompareCfbNames(Dir_[a].Name, Dir_[b].Name) < 0; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (CompareCfbNames(Dir_[sorted[i - 1]].Name, Dir_[sorted[i]].Name) == 0) {
      Fail("storage \"" + into.Name + "\" holds two elements named \"" + Utf16ToUtf8(Dir_[sorted[i]].Name) + "\"");
    }
  }
  for (std::uint32_t child : Children(id)) {
    const TCfbDirEntry& e = Dir_[child];
    std::unique_ptr<TCompoundEntry> entry;
    if (e.Type == cfb::TypeStorage) {
      auto storage = std::make_unique<TCompoundStorage>();
      // Named before the nested call because that call's duplicate message reports into.Name.
      storage->Name = Utf16ToUtf8(e.Name);
      ReadSubtree(child, depth + 1, *storage);
      entry = std::move(storage);
    } else {
      auto stream = std::make_unique<TCompoundStream>();
      stream->Data = ReadStream(child);
      entry = std::move(stream);
    }
    entry->Name = Utf16ToUtf8(e.Name);
    entry->Clsid = e.Clsid;
    entry->StateBits = e.StateBits;
    entry->CreationTime = e.CreationTime;
    entry->ModifiedTime = e.ModifiedTime;
    // Appended directly rather than through Add, since duplicates were already rejected above.
    into.Entries_.push_back(std::move(entry));
  }
}

// Each call builds a fresh tree; the root's name is fixed rather than taken from entry 0, while
// its other metadata is copied.
std::unique_ptr<TCompoundStorage> TCompoundFileReader::ReadTree() const {
  auto root = std::make_unique<TCompoundStorage>();
  root->Name = "Root Entry";
  root->Clsid = Dir_[0].Clsid;
  root->StateBits = Dir_[0].StateBits;
  root->CreationTime = Dir_[0].CreationTime;
  root->ModifiedTime = Dir_[0].ModifiedTime;
  ReadSubtree(0, 0, *root);
  return root;
}

}  // namespace qv
