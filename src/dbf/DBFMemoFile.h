#pragma once
// Memo readers: the long texts and binary contents of DBF tables live in a
// file beside the table (".DBT", ".FPT", ".SMT"); a record holds only a block
// number (and in HiPer-Six files the length). One reader per open table.
//
// | class               | file  | header | block size          | memo layout                          |
// | TDBFMemoFile        | .DBT  | 4      | 512                 | text up to the first 0x1A            |
// | TDBFClipperMemo     | .DBT  | 4      | 512                 | FF FF, 2 bytes, LE32 length incl. 8  |
// | TDBFIVMemo          | .DBT  | 22     | LE16 at 20          | FF FF 08 00, LE32 length incl. 8     |
// | TDBFFoxProMemo      | .FPT  | 512    | BE16 at 6           | BE32 type, BE32 length               |
// | TDBFHiPerSixMemo    | .SMT  | 16     | LE16 at 4           | raw bytes, length from the record    |
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/ByteSource.h"

namespace qv {

class TDBFDBase;

class TDBFMemoFile {
 public:
  // Create (Parent, FileName): opens the existing memo file through the
  // table's byte-source opener; a missing file fails with the open error.
  TDBFMemoFile(TDBFDBase* parent, const std::string& fileName);
  virtual ~TDBFMemoFile();
  TDBFMemoFile(const TDBFMemoFile&) = delete;
  TDBFMemoFile& operator=(const TDBFMemoFile&) = delete;

  // Reads the header: block size, next free block.
  virtual void Open();
  // Appends the memo starting at block `startIndex` to `blob`. `len` is used
  // only by HiPer-Six. With `translate`, a table with its own code page gets
  // the memo converted into the system ANSI code page.
  void Read(std::string& blob, std::uint32_t startIndex, std::uint32_t len, bool translate = true);
  void Close();

  std::uint16_t BlockSize() const { return FBlockSize; }
  std::uint32_t NextBlock() const { return FNextBlock; }
  const std::string& FileName() const { return FFileName; }

 protected:
  virtual int HeaderSize() const { return 4; }
  virtual void ParseHeader();
  // Reads the memo at `offset` into `out` (untranslated).
  virtual void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len);
  // Appends `count` bytes at `offset` in pieces of at most one block; a piece
  // coming back short fails with "DBT read error, %d bytes instead of %d".
  void AppendPieces(std::string& out, std::int64_t offset, std::uint64_t count);

  TDBFDBase* FDBF;
  std::vector<std::uint8_t> FHeader;
  std::vector<std::uint8_t> FBuffer;
  std::uint16_t FBlockSize = 512;
  std::uint32_t FNextBlock = 0;
  std::string FFileName;
  std::unique_ptr<TByteSource> FFileStream;
};

class TDBFClipperMemo : public TDBFMemoFile {
 public:
  using TDBFMemoFile::TDBFMemoFile;

 protected:
  void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) override;
};

class TDBFIVMemo : public TDBFMemoFile {
 public:
  using TDBFMemoFile::TDBFMemoFile;

 protected:
  int HeaderSize() const override { return 22; }
  void ParseHeader() override;
  void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) override;
};

class TDBFFoxProMemo : public TDBFMemoFile {
 public:
  using TDBFMemoFile::TDBFMemoFile;

 protected:
  int HeaderSize() const override { return 512; }
  void ParseHeader() override;
  void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) override;
};

class TDBFHiPerSixMemo : public TDBFMemoFile {
 public:
  using TDBFMemoFile::TDBFMemoFile;

 protected:
  int HeaderSize() const override { return 16; }
  void ParseHeader() override;
  void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) override;
};

}  // namespace qv
