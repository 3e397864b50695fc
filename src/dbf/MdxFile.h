#pragma once
// TMDXFile: the production index of dBase IV, V and 7 tables. A 47-byte
// header, a table of tag entries from byte 544, one 260-byte header per tag
// and B-tree nodes of `BlockSize` × 512 bytes addressed by 512-byte page.
#include "dbf/IndexFile.h"

namespace qv {

struct TMDXHeader {
  std::uint8_t MdxVersion = 0;
  std::uint16_t BlockSize = 0;   // in 512-byte pages
  std::uint16_t BlockAdder = 0;  // node size in bytes
  std::uint8_t ProdFlag = 0;
  std::uint8_t NumTags = 0;
  std::uint8_t TagSize = 0;
  std::uint16_t TagsUsed = 0;
  std::uint8_t Language = 0;
  std::uint32_t NumPages = 0;
};

// The parts of a tag header (TIndexHeader) the reader uses.
struct TMDXIndexHeader {
  std::uint32_t RootPage = 0;
  std::uint32_t NumPages = 0;
  std::uint8_t KeyFormat = 0;  // 0x08 descending, 0x40 unique
  char KeyType = 0;
  std::uint16_t KeyLen = 0;
  std::uint16_t MaxNumKeys = 0;
  std::uint16_t KeyRecLen = 0;
  std::uint8_t Unique = 0;
  std::uint8_t ForExist = 0;
};

class TMDXFile : public TDBFIndexFile {
 public:
  using TDBFIndexFile::TDBFIndexFile;
  // dBase 7 tables keep 33-character tag names.
  void SetLongTagNames(bool value) { FLongTagNames = value; }
  void Open() override;
  const char* KindName() const override { return "MDX"; }
  const TMDXHeader& Header() const { return FHeader; }
  const std::vector<TMDXIndexHeader>& IndexHeaders() const { return FIndexHeaders; }

  void WalkKeys(int idxNo, const TKeyVisitor& visit) override;
  TIndexKeyValue DecodeKey(int idxNo, const std::uint8_t* key, int keyLength) const override;
  bool CanSearch(int idxNo) const override;

 private:
  int NodeSize() const;

  TMDXHeader FHeader;
  std::vector<TMDXIndexHeader> FIndexHeaders;
  bool FLongTagNames = false;
};

}  // namespace qv
