#pragma once
// Writes a tree of storages and streams as a compound file of major version 3
// (512-byte sectors, 64-byte mini sectors, mini-stream cutoff 4096). Siblings
// are linked as a red-black tree in the container's name order; more than 109
// FAT sectors get DIFAT sectors.
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/CompoundFile.h"

namespace qv {

class TCompoundFileWriter {
 public:
  explicit TCompoundFileWriter(const TCompoundStorage& root) : Root_(root) {}
  // The file's bytes; ECompoundFileError for a tree the format cannot hold
  // (bad or duplicate names, too large).
  TByteBuffer Build() const;
  // Writes the same bytes to the file, replacing any file there; the large
  // streams go from their buffers straight to the file.
  void SaveToFile(const std::string& fileName) const;

  // Left/right/color of a balanced red-black tree over `count` nodes given in
  // ascending order: returns the root index (or -1 when count is 0) and fills
  // the vectors (-1 for no child; color 1 black, 0 red).
  static int BuildRedBlackTree(std::size_t count, std::vector<int>& left, std::vector<int>& right,
                               std::vector<std::uint8_t>& color);

 private:
  // The file's bytes; with `bigStreams`, only the bytes before the first large
  // stream, and the large streams (which follow, in order, each padded to a
  // whole sector) are listed there instead of copied.
  TByteBuffer BuildImage(std::vector<const TByteBuffer*>* bigStreams) const;

  const TCompoundStorage& Root_;
};

}  // namespace qv
