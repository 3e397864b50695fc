#pragma once
// Compound files (the container of XLS workbooks) as an in-memory tree of
// storages and streams. TCompoundFileReader fills it from a file, and
// TCompoundFileWriter turns it back into a file (version 3, 512-byte sectors).
// Element names are UTF-8 here and compared the way the container does:
// case-insensitively, by UTF-16 length first.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

// A malformed or unreadable compound file, or a misuse of a storage.
class ECompoundFileError : public Exception {
 public:
  using Exception::Exception;
};

using TByteBuffer = std::vector<std::uint8_t>;
using TClsid = std::array<std::uint8_t, 16>;

// The container's order of sibling names: shorter UTF-16 name first, then code
// unit by code unit after upper-casing. Returns <0, 0 or >0.
int CompareCfbNames(const std::u16string& a, const std::u16string& b);
char16_t CfbUpperCase(char16_t c);
// Same name as the container sees it (case-insensitive).
bool SameCfbName(const std::string& a, const std::string& b);

enum class TCompoundEntryKind { Storage, Stream };

class TCompoundStorage;

// One element of a storage: a stream with its bytes or a sub-storage.
class TCompoundEntry {
 public:
  virtual ~TCompoundEntry() = default;
  virtual TCompoundEntryKind Kind() const = 0;
  virtual std::unique_ptr<TCompoundEntry> Clone() const = 0;
  bool IsStorage() const { return Kind() == TCompoundEntryKind::Storage; }
  bool IsStream() const { return Kind() == TCompoundEntryKind::Stream; }

  std::string Name;
  TClsid Clsid{};                 // storages only; kept as read
  std::uint32_t StateBits = 0;    // kept as read
  std::uint64_t CreationTime = 0; // FILETIME, kept as read
  std::uint64_t ModifiedTime = 0;
};

class TCompoundStream : public TCompoundEntry {
 public:
  TCompoundEntryKind Kind() const override { return TCompoundEntryKind::Stream; }
  std::unique_ptr<TCompoundEntry> Clone() const override;
  TByteBuffer Data;
};

class TCompoundStorage : public TCompoundEntry {
 public:
  TCompoundEntryKind Kind() const override { return TCompoundEntryKind::Storage; }
  std::unique_ptr<TCompoundEntry> Clone() const override;

  // Elements in the order they were added or read.
  const std::vector<std::unique_ptr<TCompoundEntry>>& Entries() const { return Entries_; }
  std::vector<std::string> Names() const;

  // nullptr when there is no element of that name (any kind).
  TCompoundEntry* Find(const std::string& name) const;
  TCompoundStream* FindStream(const std::string& name) const;
  TCompoundStorage* FindStorage(const std::string& name) const;
  // As Find, but a missing element or one of the other kind fails.
  TCompoundStream& OpenStream(const std::string& name) const;
  TCompoundStorage& OpenStorage(const std::string& name) const;
  // A new empty element replacing any element of the same name.
  TCompoundStream& CreateStream(const std::string& name);
  TCompoundStorage& CreateStorage(const std::string& name);
  // Adds a ready element, replacing any element of the same name.
  TCompoundEntry& Add(std::unique_ptr<TCompoundEntry> entry);
  // Removes the element; false when there was none.
  bool DestroyElement(const std::string& name);
  // Copies every element except those named in `exclude` into `target`,
  // merging into storages of the same name and replacing streams, as the
  // platform's storage copy does.
  void CopyTo(TCompoundStorage& target, const std::vector<std::string>& exclude = {}) const;
  // Number of streams and storages below this one (not counting itself).
  std::size_t CountElements() const;

 private:
  friend class TCompoundFileReader;  // appends elements already checked for duplicates
  std::vector<std::unique_ptr<TCompoundEntry>> Entries_;
};

// A whole compound file: its root storage, loaded from and saved to disk.
class TCompoundFile {
 public:
  TCompoundFile();
  TCompoundStorage& Root() { return *Root_; }
  const TCompoundStorage& Root() const { return *Root_; }

  // Replaces the content with the file's. Throws ECompoundFileError naming the
  // problem for a file that is not a well-formed compound file.
  void LoadFromFile(const std::string& fileName);
  void LoadFromBytes(const TByteBuffer& bytes);
  // Writes the tree as a version 3 compound file, replacing any file there.
  void SaveToFile(const std::string& fileName) const;
  TByteBuffer SaveToBytes() const;

  // True when the file starts with the compound-file signature.
  static bool IsCompoundFile(const std::string& fileName);
  static bool IsCompoundData(const TByteBuffer& bytes);

 private:
  std::unique_ptr<TCompoundStorage> Root_;
};

}  // namespace qv
