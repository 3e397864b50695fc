#pragma once
// TXLSSheetSpill: the finished records of one sheet, written ahead of the
// save to an anonymous temporary file so the sheet's cells can be freed. The
// save copies them into the workbook stream in the sheet's place. The records
// hold no stream positions, so they read the same wherever they land.
#include <cstdint>
#include <cstdio>

#include "workbook/biff/BiffStream.h"

namespace qv {

class TXLSSheetSpill : public TXLSStreamSink {
 public:
  TXLSSheetSpill();
  ~TXLSSheetSpill() override;
  TXLSSheetSpill(const TXLSSheetSpill&) = delete;
  TXLSSheetSpill& operator=(const TXLSSheetSpill&) = delete;

  void Append(const std::uint8_t* bytes, std::size_t n) override;
  void Patch(std::uint64_t position, const std::uint8_t* bytes, std::size_t n) override;
  std::uint64_t Size() const { return Size_; }
  // Writes every byte held into `stream` at its position.
  void CopyTo(TXLSStream& stream) const;

 private:
  void Check(bool ok, const char* what) const;

  std::FILE* File_ = nullptr;
  std::uint64_t Size_ = 0;
};

}  // namespace qv
