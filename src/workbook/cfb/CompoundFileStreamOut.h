#pragma once
// TCompoundFileStreamOut: saves a compound file whose one large stream is
// written straight to disk as it is produced, so that stream is never held in
// memory. The bytes go to a temporary file beside the target; Finish moves
// them to the sector the layout gives them (the allocation tables come first,
// and their size depends on the stream's), writes the tables, the directory and
// the other streams around them, and renames the file into place. Without
// Finish (an error while producing the stream) the target is left untouched.
#include <cstdint>
#include <string>

#include "workbook/cfb/CompoundFileWriter.h"

namespace qv {

class TCompoundFileStreamOut {
 public:
  // `stream` is an element of `root` whose Data stays empty; both must live
  // until Finish. Fails like TCompoundFileWriter for a tree it cannot save, and
  // with "Can not create file" when the file cannot be created.
  TCompoundFileStreamOut(const TCompoundStorage& root, const TCompoundStream& stream, std::string fileName);
  ~TCompoundFileStreamOut();
  TCompoundFileStreamOut(const TCompoundFileStreamOut&) = delete;
  TCompoundFileStreamOut& operator=(const TCompoundFileStreamOut&) = delete;

  // Appends bytes at the end of the stream.
  void Append(const std::uint8_t* bytes, std::size_t n);
  // Overwrites bytes already appended, at `position` in the stream.
  void Patch(std::uint64_t position, const std::uint8_t* bytes, std::size_t n);
  std::uint64_t Size() const { return Size_; }
  // Completes the file and puts it in place of any file of the target name.
  void Finish();

 private:
  void WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t n);
  void ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t n);
  void MoveStream(std::uint64_t to);
  [[noreturn]] void Fail(const std::string& what) const;

  const TCompoundStorage& Root_;
  const TCompoundStream& Stream_;
  std::string FileName_;
  std::string Target_;  // the file the name leads to, links followed
  std::string TempName_;
  int Fd_ = -1;
  std::uint64_t Base_ = 0;  // file offset of the stream's first byte while it is written
  std::uint64_t Size_ = 0;
};

}  // namespace qv
