/*
 * Turns a tree of storages and streams into the bytes of a compound file. Flatten numbers every
 * element and links each storage's elements through BuildRedBlackTree. BuildImage then places
 * streams under the cutoff in the mini stream and the rest in their own sector chains. It finds
 * how many FAT and DIFAT sectors the file needs, lays the sectors out in a fixed order, and writes
 * the header, DIFAT, FAT, directory, mini FAT, mini stream and large streams. Build, BuildHead and
 * SaveToFile differ in whether large streams are copied into the image or listed for the caller,
 * and in whether one stream's size and bytes come from a TCompoundExternalStream instead of its
 * Data.
 */
#include "workbook/cfb/CompoundFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "workbook/cfb/CompoundFileReader.h"

namespace qv {

namespace {

constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kFatPerSector = kSectorSize / 4;
// The last of a DIFAT sector's 128 slots links to the next DIFAT sector, so 127 slots hold FAT
// sector numbers.
constexpr std::uint32_t kDifatPerSector = kFatPerSector - 1;
// The header itself lists this many FAT sectors; only FAT sectors past these need DIFAT sectors.
constexpr std::uint32_t kHeaderDifat = 109;
constexpr std::uint32_t kDirPerSector = kSectorSize / cfb::DirEntrySize;

// One directory entry as written: its place in the flat list is its directory id, and Left, Right
// and Child hold such ids.
struct TFlatEntry {
  const TCompoundEntry* Src = nullptr;
  std::u16string Name;
  std::uint8_t Type = cfb::TypeUnused;
  // Defaults to 1 (black), the colour BuildRedBlackTree gives every node outside a partly filled
  // deepest level.
  std::uint8_t Color = 1;
  std::uint32_t Left = cfb::NoStream;
  std::uint32_t Right = cfb::NoStream;
  std::uint32_t Child = cfb::NoStream;
  std::uint32_t Start = cfb::EndOfChain;
  std::uint64_t Size = 0;
  bool Mini = false;
};

// Little-endian, like every multi-byte field of the file.
void PutU16(TByteBuffer& b, std::size_t o, std::uint32_t v) {
  b[o] = static_cast<std::uint8_t>(v);
  b[o + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(TByteBuffer& b, std::size_t o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutU64(TByteBuffer& b, std::size_t o, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rounds up: 4097 bytes in 512-byte sectors give 9.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// Sector numbers start after the 512-byte header: sector 0 lies at byte 512, sector 3 at byte
// 2048.
std::size_t SectorOffset(std::uint32_t sector) { return (static_cast<std::size_t>(sector) + 1) * kSectorSize; }

// Flattens the tree: entry 0 is the root, each storage's elements get
// consecutive ids and are linked as a red-black tree under it.
std::vector<TFlatEntry> Flatten(const TCompoundStorage& root, const TCompoundExternalStream* ext) {
  std::vector<TFlatEntry> flat(1);
  flat[0].Src = &root;
  flat[0].Name = u"Root Entry";
  flat[0].Type = cfb::TypeRoot;
  // Storages still to expand; only the root and storages are pushed, which is what makes the cast
  // below valid.
  std::vector<std::uint32_t> pending{0};
  while (!pending.empty()) {
    const std::uint32_t parent = pending.back();
    pending.pop_back();
    const auto& storage = static_cast<const TCompoundStorage&>(*flat[parent].Src);
    std::vector<std::uint32_t> ids;
    for (const auto& e : storage.Entries()) {
      TFlatEntry f;
      f.Src = e.get();
      f.Name = Utf8ToUtf16(e->Name);
      // The 64-byte name field holds 32 UTF-16 units including the terminator, so a name has at
      // most 31.
      if (f.Name.empty() || f.Name.size() > 31) {
        throw ECompoundFileError("Compound file element name \"" + e->Name + "\" must have 1 to 31 characters");
      }
      if (e->IsStorage()) {
        f.Type = cfb::TypeStorage;
      } else {
        f.Type = cfb::TypeStream;
        // The external stream's size comes from ext because its Data is not used.
        f.Size = ext && ext->Stream == e.get() ? ext->Size : static_cast<const TCompoundStream&>(*e).Data.size();
        if (f.Size > 0xFFFFFFFFull) throw ECompoundFileError("Stream \"" + e->Name + "\" is too large for the file");
      }
      // Ids follow the order of flat, so one storage's elements take consecutive ids, and a nested
      // storage is expanded only after its siblings are numbered.
      ids.push_back(static_cast<std::uint32_t>(flat.size()));
      flat.push_back(std::move(f));
      if (e->IsStorage()) pending.push_back(ids.back());
    }
    // Sorting in the container's name order puts equal names next to each other, so one pass over
    // neighbours finds duplicates.
    std::sort(ids.begin(), ids.end(),
              [&](std::uint32_t a, std::uint32_t b) { return CompareCfbNames(flat[a].Name, flat[b].Name) < 0; });
    for (std::size_t i = 1; i < ids.size(); ++i) {
      if (CompareCfbNames(flat[ids[i - 1]].Name, flat[ids[i]].Name) == 0) {
        throw ECompoundFileError("Storage \"" + storage.Name + "\" holds two elements named \"" +
                                 Utf16ToUtf8(flat[ids[i]].Name) + "\"");
      }
    }
    std::vector<int> left, right;
    std::vector<std::uint8_t> color;
    // The returned indices are positions in the sorted ids and are mapped back to directory ids
    // below; an empty storage gets top -1 and so Child NoStream.
    const int top = TCompoundFileWriter::BuildRedBlackTree(ids.size(), left, right, color);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      TFlatEntry& f = flat[ids[i]];
      f.Left = left[i] < 0 ? cfb::NoStream : ids[left[i]];
      f.Right = right[i] < 0 ? cfb::NoStream : ids[right[i]];
      f.Color = color[i];
    }
    flat[parent].Child = top < 0 ? cfb::NoStream : ids[top];
  }
  return flat;
}

// Padding entries (TypeUnused) get only their three links, which are NoStream, and stay zero
// everywhere else.
void WriteDirEntry(TByteBuffer& out, std::size_t o, const TFlatEntry& f) {
  PutU32(out, o + 68, f.Left);
  PutU32(out, o + 72, f.Right);
  PutU32(out, o + 76, f.Child);
  if (f.Type == cfb::TypeUnused) return;
  for (std::size_t i = 0; i < f.Name.size(); ++i) PutU16(out, o + 2 * i, f.Name[i]);
  // The length is in bytes with the terminator: "Workbook" (8 units) gives 18.
  PutU16(out, o + 64, static_cast<std::uint32_t>((f.Name.size() + 1) * 2));
  out[o + 66] = f.Type;
  out[o + 67] = f.Color;
  if (f.Type != cfb::TypeStream) {
    for (int i = 0; i < 16; ++i) out[o + 80 + i] = f.Src->Clsid[i];
  }
  PutU32(out, o + 96, f.Src->StateBits);
  // The root's creation time is always zero in this format.
  PutU64(out, o + 100, f.Type == cfb::TypeRoot ? 0 : f.Src->CreationTime);
  PutU64(out, o + 108, f.Src->ModifiedTime);
  // A storage has no data, so its start sector is written as 0; the root's start is that of the
  // mini stream.
  PutU32(out, o + 116, f.Type == cfb::TypeStorage ? 0 : f.Start);
  PutU64(out, o + 120, f.Size);
}

}  // namespace

// Example with count 5: mid 2 is the top with children 1 and 4, whose left children 0 and 3 sit at
// depth 2; 5 is not one less than a power of two, so 0 and 3 turn red, and every path from the top
// to a missing child then passes two black nodes.
int TCompoundFileWriter::BuildRedBlackTree(std::size_t count, std::vector<int>& left, std::vector<int>& right,
                                           std::vector<std::uint8_t>& color) {
  left.assign(count, -1);
  right.assign(count, -1);
  color.assign(count, 1);
  if (count == 0) return -1;
  // Splitting at the middle fills every level but the deepest; colouring the
  // nodes of a partly filled deepest level red gives every path the same
  // number of black nodes.
  std::vector<int> depth(count, 0);
  int maxDepth = 0;
  std::function<int(int, int, int)> build = [&](int lo, int hi, int d) -> int {
    if (lo >= hi) return -1;
    const int mid = lo + (hi - lo) / 2;
    depth[mid] = d;
    maxDepth = std::max(maxDepth, d);
    left[mid] = build(lo, mid, d + 1);
    right[mid] = build(mid + 1, hi, d + 1);
    return mid;
  };
  const int top = build(0, static_cast<int>(count), 0);
  // True when count+1 is a power of two (7: 8&7 is 0); then every level is full and all nodes stay
  // black.
  const bool perfect = ((count + 1) & count) == 0;
  if (!perfect) {
    for (std::size_t i = 0; i < count; ++i) {
      if (depth[i] == maxDepth) color[i] = 0;
    }
  }
  return top;
}

TByteBuffer TCompoundFileWriter::Build() const { return BuildImage(nullptr, nullptr, nullptr); }

TByteBuffer TCompoundFileWriter::Build(const TCompoundExternalStream& ext) const {
  // A non-empty external stream needs its bytes here, since this overload copies every stream into
  // the image.
  if (ext.Size && (!ext.Bytes || ext.Bytes->size() != ext.Size))
    throw ECompoundFileError("The bytes of the stream written apart are missing");
  return BuildImage(nullptr, &ext, nullptr);
}

TByteBuffer TCompoundFileWriter::BuildHead(const TCompoundExternalStream& ext, std::vector<const TByteBuffer*>& bigStreams,
                                           std::uint32_t& extStart) const {
  // Outputs are reset first; extStart stays EndOfChain when the external stream is empty or goes
  // to the mini stream.
  bigStreams.clear();
  extStart = cfb::EndOfChain;
  return BuildImage(&bigStreams, &ext, &extStart);
}

TByteBuffer TCompoundFileWriter::BuildImage(std::vector<const TByteBuffer*>* bigOut, const TCompoundExternalStream* ext,
                                            std::uint32_t* extStart) const {
  std::vector<TFlatEntry> flat = Flatten(Root_, ext);
  auto bytesOf = [&](const TFlatEntry& f) -> const TByteBuffer* {
    if (ext && f.Src == ext->Stream) return ext->Bytes;
    return &static_cast<const TCompoundStream&>(*f.Src).Data;
  };

  // Small streams go to the mini stream, the rest to their own sectors.
  TByteBuffer mini;
  std::vector<std::uint32_t> miniFat;
  std::vector<std::uint32_t> bigStreams;
  std::uint64_t bigSectors = 0;
  // Entry 0 is the root, so streams start at id 1; empty streams take no sectors and keep Start
  // EndOfChain.
  for (std::uint32_t id = 1; id < flat.size(); ++id) {
    TFlatEntry& f = flat[id];
    if (f.Type != cfb::TypeStream || f.Size == 0) continue;
    // Even an external stream under the cutoff must supply its bytes, because the mini stream lies
    // in the head before any large stream.
    if (f.Size < cfb::MiniStreamCutoff) {
      const TByteBuffer* bytes = bytesOf(f);
      if (!bytes || bytes->size() != f.Size) throw ECompoundFileError("The bytes of a small stream are missing");
      const TByteBuffer& data = *bytes;
      f.Mini = true;
      f.Start = static_cast<std::uint32_t>(miniFat.size());
      // Each small stream takes consecutive mini sectors chained in the mini FAT: 100 bytes
      // starting at mini sector 3 give entries 3→4 and 4→EndOfChain, and the mini stream is padded
      // to 5×64 = 320 bytes.
      const std::uint64_t n = CeilDiv(f.Size, cfb::MiniSectorSize);
      for (std::uint64_t i = 0; i < n; ++i) {
        miniFat.push_back(i + 1 < n ? f.Start + static_cast<std::uint32_t>(i) + 1 : cfb::EndOfChain);
      }
      mini.insert(mini.end(), data.begin(), data.end());
      mini.resize(miniFat.size() * cfb::MiniSectorSize, 0);
    } else {
      bigStreams.push_back(id);
      bigSectors += CeilDiv(f.Size, kSectorSize);
    }
  }

  const std::uint64_t dirSectors = CeilDiv(flat.size(), kDirPerSector);
  const std::uint64_t miniFatSectors = CeilDiv(miniFat.size(), kFatPerSector);
  const std::uint64_t miniStreamSectors = CeilDiv(mini.size(), kSectorSize);
  const std::uint64_t fixed = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
  // The FAT must also map its own sectors and the DIFAT's, so the counts are raised until they
  // cover themselves. Example: 300 fixed sectors plus 1 FAT sector make 301, which needs 3 FAT
  // sectors; 303 still needs 3, so the loop stops. Taking the maximum keeps the counts from
  // shrinking and going back and forth.
  std::uint64_t fatSectors = 1;
  std::uint64_t difatSectors = 0;
  for (;;) {
    const std::uint64_t total = fixed + fatSectors + difatSectors;
    const std::uint64_t fat = CeilDiv(total, kFatPerSector);
    const std::uint64_t difat = fat > kHeaderDifat ? CeilDiv(fat - kHeaderDifat, kDifatPerSector) : 0;
    if (fat == fatSectors && difat == difatSectors) break;
    fatSectors = std::max(fat, fatSectors);
    difatSectors = std::max(difat, difatSectors);
  }
  const std::uint64_t total = fixed + fatSectors + difatSectors;
  if (total >= cfb::MaxRegSect / 2) throw ECompoundFileError("Compound file too large");

  // Layout: FAT, DIFAT, directory, mini FAT, mini stream, then each large stream.
  std::vector<std::uint32_t> fat(fatSectors * kFatPerSector, cfb::FreeSect);
  std::uint32_t next = 0;
  // Gives count consecutive sectors from next, each pointing to the following one; a count of 0
  // uses none and yields EndOfChain.
  auto chain = [&](std::uint64_t count) -> std::uint32_t {
    if (count == 0) return cfb::EndOfChain;
    const std::uint32_t start = next;
    for (std::uint64_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 < count ? next + 1 : cfb::EndOfChain;
    return start;
  };
  const std::uint32_t firstFat = next;
  for (std::uint64_t i = 0; i < fatSectors; ++i) fat[next++] = cfb::FatSect;
  const std::uint32_t firstDifat = difatSectors ? next : cfb::EndOfChain;
  for (std::uint64_t i = 0; i < difatSectors; ++i) fat[next++] = cfb::DifSect;
  const std::uint32_t firstDir = chain(dirSectors);
  const std::uint32_t firstMiniFat = chain(miniFatSectors);
  const std::uint32_t firstMini = chain(miniStreamSectors);
  // The root entry describes the mini stream: its first sector and its size in bytes.
  flat[0].Start = mini.empty() ? cfb::EndOfChain : firstMini;
  flat[0].Size = mini.size();
  // Large streams are chained in bigStreams order right after the mini stream, so they follow each
  // other in the file in that order.
  const std::uint32_t firstBig = next;
  for (std::uint32_t id : bigStreams) flat[id].Start = chain(CeilDiv(flat[id].Size, kSectorSize));

  // With bigOut only the bytes up to the first large stream are built; otherwise the whole file of
  // total sectors.
  TByteBuffer out(SectorOffset(static_cast<std::uint32_t>(bigOut ? firstBig : total)), 0);
  static const std::uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(kSig, kSig + 8, out.begin());
  // Header fields: minor version, major version 3, byte order mark, sector shift 9 (512 bytes) and
  // mini sector shift 6 (64 bytes).
  PutU16(out, 24, 0x003E);
  PutU16(out, 26, 3);
  PutU16(out, 28, 0xFFFE);
  PutU16(out, 30, 9);
  PutU16(out, 32, 6);
  PutU32(out, 44, static_cast<std::uint32_t>(fatSectors));
  PutU32(out, 48, firstDir);
  PutU32(out, 56, cfb::MiniStreamCutoff);
  PutU32(out, 60, firstMiniFat);
  PutU32(out, 64, static_cast<std::uint32_t>(miniFatSectors));
  PutU32(out, 68, firstDifat);
  PutU32(out, 72, static_cast<std::uint32_t>(difatSectors));
  // The header lists the first 109 FAT sectors; later ones go to DIFAT sectors.
  for (std::uint32_t i = 0; i < kHeaderDifat; ++i) {
    PutU32(out, 76 + 4 * i, i < fatSectors ? firstFat + i : cfb::FreeSect);
  }
  for (std::uint64_t d = 0; d < difatSectors; ++d) {
    const std::size_t base = SectorOffset(firstDifat + static_cast<std::uint32_t>(d));
    for (std::uint32_t i = 0; i < kDifatPerSector; ++i) {
      const std::uint64_t k = kHeaderDifat + d * kDifatPerSector + i;
      PutU32(out, base + 4 * i, k < fatSectors ? firstFat + static_cast<std::uint32_t>(k) : cfb::FreeSect);
    }
    // The last slot of each DIFAT sector links to the next one, with EndOfChain after the last.
    PutU32(out, base + 4 * kDifatPerSector,
           d + 1 < difatSectors ? firstDifat + static_cast<std::uint32_t>(d) + 1 : cfb::EndOfChain);
  }
  for (std::size_t i = 0; i < fat.size(); ++i) {
    PutU32(out, SectorOffset(firstFat + static_cast<std::uint32_t>(i / kFatPerSector)) + 4 * (i % kFatPerSector), fat[i]);
  }
  for (std::size_t i = 0; i < dirSectors * kDirPerSector; ++i) {
    const std::size_t o = SectorOffset(firstDir + static_cast<std::uint32_t>(i / kDirPerSector)) +
                          (i % kDirPerSector) * cfb::DirEntrySize;
    // Entries past the last element fill the directory's final sector as unused entries.
    WriteDirEntry(out, o, i < flat.size() ? flat[i] : TFlatEntry());
  }
  for (std::size_t i = 0; i < miniFatSectors * kFatPerSector; ++i) {
    const std::size_t o = SectorOffset(firstMiniFat + static_cast<std::uint32_t>(i / kFatPerSector)) + 4 * (i % kFatPerSector);
    PutU32(out, o, i < miniFat.size() ? miniFat[i] : cfb::FreeSect);
  }
  if (!mini.empty()) std::copy(mini.begin(), mini.end(), out.begin() + SectorOffset(firstMini));
  for (std::uint32_t id : bigStreams) {
    const TByteBuffer* data = bytesOf(flat[id]);
    // extStart is set only when the external stream is large, since this loop covers only large
    // streams.
    if (ext && flat[id].Src == ext->Stream && extStart) *extStart = flat[id].Start;
    if (bigOut) {
      // The external stream is listed as null: its bytes are the caller's.
      bigOut->push_back(ext && flat[id].Src == ext->Stream ? nullptr : data);
    } else {
      if (!data || data->size() != flat[id].Size) throw ECompoundFileError("The bytes of a large stream are missing");
      std::copy(data->begin(), data->end(), out.begin() + SectorOffset(flat[id].Start));
    }
  }
  return out;
}

void TCompoundFileWriter::SaveToFile(const std::string& fileName) const {
  // The large streams (a workbook's cells) are not copied into a file image:
  // that copy would double the memory a large workbook needs at its save.
  std::vector<const TByteBuffer*> streams;
  // No external stream is passed, so every listed buffer is a stream's own Data.
  const TByteBuffer head = BuildImage(&streams, nullptr, nullptr);
  // errno is cleared so that a value left by earlier calls is not reported as the cause.
  errno = 0;
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw ECompoundFileError("Can not create file \"" + fileName + "\": " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  static const char kZeros[kSectorSize] = {};
  for (const TByteBuffer* data : streams) {
    out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    const std::size_t tail = data->size() % kSectorSize;
    // Each large stream is padded to a whole sector, matching the layout where the next one starts
    // on its own sector.
    if (tail) out.write(kZeros, static_cast<std::streamsize>(kSectorSize - tail));
  }
  // The stream's failure state persists, so this one check after close catches a failed write
  // anywhere above.
  out.close();
  if (!out) throw ECompoundFileError("Can not write file \"" + fileName + "\": " + std::strerror(errno));
}

}  // namespace qv
