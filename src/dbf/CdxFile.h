#pragma once
// TCDXFile: the structural compound index of FoxPro, Visual FoxPro and
// Codebase tables. A 1024-byte header describes the tag directory, itself a
// tree whose keys are tag names and whose record numbers are the offsets of
// the tags' own 1024-byte headers. Nodes are 512 bytes; leaves are compressed.
#include "dbf/IndexFile.h"

namespace qv {

// The fields of a 1024-byte CDX header the reader uses.
struct TCDXHeader {
  std::uint32_t RootNode = 0;
  std::uint32_t FreeList = 0;
  std::uint32_t Version = 0;
  std::uint16_t KeyLength = 0;
  std::uint8_t Options = 0;  // 0x01 unique, 0x08 FOR condition
  std::uint8_t Signature = 0;
  std::uint16_t Desc = 0;
  std::uint16_t ExpressionLen = 0;
  std::uint16_t FilterLen = 0;
  std::uint16_t KeyExprLen = 0;
  std::string Expression;
  std::string Filter;
};

class TCDXFile : public TDBFIndexFile {
 public:
  using TDBFIndexFile::TDBFIndexFile;
  void Open() override;
  const char* KindName() const override { return "CDX"; }
  const TCDXHeader& Header() const { return FHeader; }

  void WalkKeys(int idxNo, const TKeyVisitor& visit) override;
  TIndexKeyValue DecodeKey(int idxNo, const std::uint8_t* key, int keyLength) const override;
  bool CanSearch(int idxNo) const override;
  // Visual FoxPro date-time keys are not read.
  bool GetIndexIsValid(int idxNo) const override;

 private:
  TCDXHeader ReadHeader(std::int64_t offset, const std::string& what);
  // Walks a tree from `root` with keys of `keyLength`; record numbers as stored.
  using TRawVisitor = std::function<bool(const std::uint8_t* key, std::uint32_t recNo)>;
  void WalkTree(std::int64_t root, int keyLength, bool blankFill, const std::string& what, const TRawVisitor& visit);
  // The key length a field's keys take in this format; 0 when not read.
  static int FieldKeyLength(const TIndexField& field);

  TCDXHeader FHeader;
};

}  // namespace qv
