/*
 * Keeps a sheet's records in an anonymous temporary file. Append writes at the logical end Size_,
 * Patch overwrites bytes already written, and CopyTo streams the whole file into a TXLSStream in 1
 * MiB chunks.
 */
#include "workbook/model/XLSSheetSpill.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Exception.h"

namespace qv {

TXLSSheetSpill::TXLSSheetSpill() {
  // errno is cleared so that Check's message reports this call's failure and not an older one.
  errno = 0;
  File_ = std::tmpfile();
  Check(File_ != nullptr, "create");
}

TXLSSheetSpill::~TXLSSheetSpill() {
  if (File_) std::fclose(File_);
}

void TXLSSheetSpill::Check(bool ok, const char* what) const {
  if (!ok) throw Exception(std::string("Can not ") + what + " the temporary file of a sheet: " + std::strerror(errno));
}

void TXLSSheetSpill::Append(const std::uint8_t* bytes, std::size_t n) {
  errno = 0;
  // Seeks to Size_ first because Patch and CopyTo leave the file position elsewhere.
  Check(fseeko(File_, static_cast<off_t>(Size_), SEEK_SET) == 0, "write");
  Check(std::fwrite(bytes, 1, n, File_) == n, "write");
  Size_ += n;
}

void TXLSSheetSpill::Patch(std::uint64_t position, const std::uint8_t* bytes, std::size_t n) {
  if (position + n > Size_) throw Exception("Patch beyond the end of a sheet's temporary file");
  errno = 0;
  Check(fseeko(File_, static_cast<off_t>(position), SEEK_SET) == 0, "write");
  Check(std::fwrite(bytes, 1, n, File_) == n, "write");
}

void TXLSSheetSpill::CopyTo(TXLSStream& stream) const {
  errno = 0;
  // Flushing before the seek lets reading follow writing on the same stdio stream.
  Check(std::fflush(File_) == 0 && fseeko(File_, 0, SEEK_SET) == 0, "read");
  std::vector<std::uint8_t> buf(1u << 20);
  std::uint64_t left = Size_;
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left));
    Check(std::fread(buf.data(), 1, n, File_) == n, "read");
    stream.Write(buf.data(), n);
    left -= n;
  }
}

}  // namespace qv
