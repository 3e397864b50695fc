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
#include "dbf/DBFTypes.h"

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

  // Appends a value (bytes as stored, already in the table's code page) and
  // returns its first block. Blocks of earlier values are never reused; the
  // header's next free block is rewritten after every write. A short write
  // fails with "Written %d bytes instead of %d".
  virtual std::uint32_t Write(const std::string& bytes);
  // Empties the file: only the header block stays, next free block reset.
  void Zap();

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
  // The bytes a value occupies from its first block on (before padding).
  virtual std::string BlockImage(const std::string& bytes) const;
  // The next free block number written into the header.
  virtual void StoreNextBlock(std::uint32_t block);
  // Where the first block of the file ends (the size Zap cuts to).
  virtual std::int64_t FirstBlockEnd() const { return FBlockSize; }
  virtual std::uint32_t EmptyNextBlock() const { return 1; }
  TWritableFile& Writer();
  void WriteExact(std::int64_t offset, const std::string& bytes);
  void WriteHeader();

  TDBFDBase* FDBF;
  std::vector<std::uint8_t> FHeader;
  std::vector<std::uint8_t> FBuffer;
  std::uint16_t FBlockSize = 512;
  std::uint32_t FNextBlock = 0;
  std::string FFileName;
  std::unique_ptr<TByteSource> FFileStream;
  std::unique_ptr<TWritableFile> FWriter;
};

class TDBFClipperMemo : public TDBFMemoFile {
 public:
  using TDBFMemoFile::TDBFMemoFile;

 protected:
  void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) override;
  std::string BlockImage(const std::string& bytes) const override;
};

class TDBFIVMemo : public TDBFMemoFile {
 public:
  using TDBFMemoFile::TDBFMemoFile;

 protected:
  int HeaderSize() const override { return 22; }
  void ParseHeader() override;
  void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) override;
  std::string BlockImage(const std::string& bytes) const override;
};

class TDBFFoxProMemo : public TDBFMemoFile {
 public:
  using TDBFMemoFile::TDBFMemoFile;

 protected:
  int HeaderSize() const override { return 512; }
  void ParseHeader() override;
  void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) override;
  std::string BlockImage(const std::string& bytes) const override;
  void StoreNextBlock(std::uint32_t block) override;
  std::int64_t FirstBlockEnd() const override { return 512; }
  std::uint32_t EmptyNextBlock() const override { return 8; }
};

class TDBFHiPerSixMemo : public TDBFMemoFile {
 public:
  using TDBFMemoFile::TDBFMemoFile;

 protected:
  int HeaderSize() const override { return 16; }
  void ParseHeader() override;
  void ReadMemo(std::string& out, std::int64_t offset, std::uint32_t len) override;
  std::int64_t FirstBlockEnd() const override { return 512; }
  std::uint32_t EmptyNextBlock() const override { return 8; }

 public:
  // Values start at a block boundary at the end of the file; the record keeps
  // their length, so nothing marks their end.
  std::uint32_t Write(const std::string& bytes) override;
};

// Creates a new, empty memo file of the dialect's memo class (replacing any
// file of that name); `tableFileName` names the table it belongs to. A short
// write fails with "Write error, written %d instead of %d".
void CreateMemoFile(TDBFFormat format, const std::string& memoFileName, const std::string& tableFileName);

}  // namespace qv
