#pragma once
// Reads a compound file held in memory: header, sector allocation tables,
// directory and stream contents. Every structure is checked before use, so a
// damaged or hostile file ends in ECompoundFileError naming the problem; chain
// walks are bounded by the sector count and allocations by the file size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workbook/cfb/CompoundFile.h"

namespace qv {

namespace cfb {
constexpr std::uint32_t MaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t DifSect = 0xFFFFFFFC;
constexpr std::uint32_t FatSect = 0xFFFFFFFD;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSect = 0xFFFFFFFF;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr std::uint32_t MiniStreamCutoff = 4096;
constexpr std::uint32_t MiniSectorSize = 64;
constexpr std::uint32_t DirEntrySize = 128;
// Directory entry types.
constexpr std::uint8_t TypeUnused = 0;
constexpr std::uint8_t TypeStorage = 1;
constexpr std::uint8_t TypeStream = 2;
constexpr std::uint8_t TypeRoot = 5;
}  // namespace cfb

// One directory entry as stored.
struct TCfbDirEntry {
  std::uint32_t Id = 0;
  std::u16string Name;
  std::uint8_t Type = 0;
  std::uint8_t Color = 0;  // 0 red, 1 black
  std::uint32_t Left = cfb::NoStream;
  std::uint32_t Right = cfb::NoStream;
  std::uint32_t Child = cfb::NoStream;
  TClsid Clsid{};
  std::uint32_t StateBits = 0;
  std::uint64_t CreationTime = 0;
  std::uint64_t ModifiedTime = 0;
  std::uint32_t StartSector = 0;
  std::uint64_t Size = 0;
};

class TCompoundFileReader {
 public:
  // Reads the whole file; ECompoundFileError when it cannot be read or is malformed.
  explicit TCompoundFileReader(const std::string& fileName);
  explicit TCompoundFileReader(TByteBuffer bytes, std::string label = "");
  // The bytes of a file; ECompoundFileError naming the file when it cannot be read.
  static TByteBuffer ReadFile(const std::string& fileName);

  std::uint16_t MajorVersion() const { return Major_; }
  std::uint16_t MinorVersion() const { return Minor_; }
  std::uint32_t SectorSize() const { return SectorSize_; }
  std::uint32_t SectorCount() const { return SectorCount_; }
  std::uint32_t FatSectorCount() const { return static_cast<std::uint32_t>(FatSectors_.size()); }
  std::uint32_t DifatSectorCount() const { return DifatSectorCount_; }
  std::uint32_t FirstDirectorySector() const { return FirstDirSector_; }
  std::uint32_t MiniFatSectorCount() const { return MiniFatSectorCount_; }

  // Every directory slot as read, used or not; slot 0 is the root.
  const std::vector<TCfbDirEntry>& Directory() const { return Dir_; }
  // Ids of the elements of a storage (or the root, id 0), in the tree's order.
  const std::vector<std::uint32_t>& Children(std::uint32_t storageId) const;
  // The stream's bytes (for the root: the mini stream).
  TByteBuffer ReadStream(std::uint32_t id) const;
  // Id of the element `name` directly below storage `storageId`, or cfb::NoStream.
  std::uint32_t FindChild(std::uint32_t storageId, const std::string& name) const;
  // The whole content as a tree of storages and streams.
  std::unique_ptr<TCompoundStorage> ReadTree() const;

 private:
  [[noreturn]] void Fail(const std::string& problem) const;
  void ReadHeader();
  void ReadFat();
  void ReadDirectory();
  void ReadMiniStructures();
  void BuildTree();
  std::uint64_t SectorOffset(std::uint32_t sector) const;
  // The sectors of a chain; `needed` sectors exactly, or up to ENDOFCHAIN when
  // `needed` is 0. Loops, free or out-of-range sectors fail.
  std::vector<std::uint32_t> Chain(std::uint32_t start, std::uint64_t needed, const std::string& what) const;
  std::vector<std::uint32_t> MiniChain(std::uint32_t start, std::uint64_t needed, const std::string& what) const;
  std::uint32_t ReadU32(std::uint64_t offset) const;
  void ReadSubtree(std::uint32_t id, int depth, TCompoundStorage& into) const;

  std::string Label_;
  TByteBuffer Data_;
  std::uint16_t Major_ = 0;
  std::uint16_t Minor_ = 0;
  std::uint32_t SectorSize_ = 512;
  std::uint32_t SectorCount_ = 0;
  std::uint32_t HeaderFatCount_ = 0;
  std::uint32_t FirstDirSector_ = 0;
  std::uint32_t FirstMiniFatSector_ = 0;
  std::uint32_t MiniFatSectorCount_ = 0;
  std::uint32_t FirstDifatSector_ = 0;
  std::uint32_t DifatSectorCount_ = 0;
  std::vector<std::uint32_t> FatSectors_;
  std::vector<std::uint32_t> Fat_;
  std::vector<std::uint32_t> MiniFat_;
  TByteBuffer MiniStream_;
  std::vector<TCfbDirEntry> Dir_;
  std::vector<std::vector<std::uint32_t>> ChildrenOf_;
};

}  // namespace qv
