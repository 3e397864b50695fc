#pragma once
// Writes a tree of storages and streams as a compound file of major version 3
// (512-byte sectors, 64-byte mini sectors, mini-stream cutoff 4096). Siblings
// are linked as a red-black tree in the container's name order; more than 109
// FAT sectors get DIFAT sectors.
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/cfb/CompoundFile.h"

namespace qv {

// A stream of the tree whose bytes are kept elsewhere (its Data is not used):
// its size, and its bytes only when they are needed in the image.
struct TCompoundExternalStream {
  const TCompoundStream* Stream = nullptr;
  std::uint64_t Size = 0;
  const TByteBuffer* Bytes = nullptr;
};

class TCompoundFileWriter {
 public:
  explicit TCompoundFileWriter(const TCompoundStorage& root) : Root_(root) {}
  // The file's bytes; ECompoundFileError for a tree the format cannot hold
  // (bad or duplicate names, too large).
  TByteBuffer Build() const;
  // Writes the same bytes to the file, replacing any file there; the large
  // streams go from their buffers straight to the file.
  void SaveToFile(const std::string& fileName) const;
  // The file's bytes with `ext.Stream` holding `ext.Bytes`.
  TByteBuffer Build(const TCompoundExternalStream& ext) const;
  // For a save that writes `ext.Stream`'s bytes itself: the bytes of the file
  // before its first large stream; the large streams in file order, each from
  // its own sector on and padded to a whole one (null for the external
  // stream); and the external stream's first sector (EndOfChain when it is
  // not a large stream).
  TByteBuffer BuildHead(const TCompoundExternalStream& ext, std::vector<const TByteBuffer*>& bigStreams,
                        std::uint32_t& extStart) const;

  // Left/right/color of a balanced red-black tree over `count` nodes given in
  // ascending order: returns the root index (or -1 when count is 0) and fills
  // the vectors (-1 for no child; color 1 black, 0 red).
  static int BuildRedBlackTree(std::size_t count, std::vector<int>& left, std::vector<int>& right,
                               std::vector<std::uint8_t>& color);

 private:
  // The file's bytes; with `bigStreams`, only the bytes before the first large
  // stream, and the large streams (which follow, in order, each padded to a
  // whole sector) are listed there instead of copied.
  TByteBuffer BuildImage(std::vector<const TByteBuffer*>* bigStreams, const TCompoundExternalStream* ext,
                         std::uint32_t* extStart) const;

  const TCompoundStorage& Root_;
};

}  // namespace qv
