#pragma once
// TXLSReadBIFF: reads a BIFF8 workbook (the "Workbook" stream of a compound
// file) into the workbook model. Cells, sheet names and order, visibility and
// the shared strings go into the model; every record the model does not
// interpret stays in the book's BIFF record lists, and every other stream and
// storage of the compound file in its kept objects, so the XLS writer can put
// them back. Older formats (BIFF2-5) end in a clear error.
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/biff/BiffRecordReader.h"
#include "workbook/model/XLSBook.h"

namespace qv {

// Placeholders in the record lists: the writer generates these groups from the model.
constexpr std::uint16_t bpStyleBlock = 0x8001;
constexpr std::uint16_t bpSheetList = 0x8002;
constexpr std::uint16_t bpNames = 0x8003;
constexpr std::uint16_t bpDrawingGroup = 0x8004;
constexpr std::uint16_t bpStringTable = 0x8005;
constexpr std::uint16_t bpCells = 0x8105;

// Key of a formula cell's attribute holding its BIFF records (FORMULA and the
// ARRAY, SHRFMLA, TABLE and STRING records after it) in hexadecimal.
constexpr const char* kBiffFormulaAttr = "biff8";
// Name of the node a shared string read from an XLS file carries when it has
// font runs or phonetic data: attributes "runs" (position and font, 16 bits
// each) and "ext", in hexadecimal.
constexpr const char* kBiffRichNode = "biff8-si";

class TXLSReadBIFF {
 public:
  explicit TXLSReadBIFF(TXLSBook& book) : Book_(book) {}
  // Reads a file into a book that is in xvExcel97 mode and cleared.
  void ReadFile(const std::string& fileName);
  // Reads a compound file's bytes (or a plain BIFF file, which fails clearly).
  void ReadBytes(const TByteBuffer& bytes, const std::string& label);

 private:
  struct TBoundSheet {
    std::uint32_t Offset = 0;
    int Visibility = 0;
    int Kind = 0;
    std::string Name;
  };
  void ReadStream(TByteBuffer stream);
  void ReadGlobals(TBiffRecordReader& r);
  void GlobalRecord(TBiffRecordReader& r, TBiffRecord& rec);
  void Decrypt(TBiffRecordReader& r, const TBiffRecord& rec);
  void ReadSubstream(TBiffRecordReader& r, const TBoundSheet& bs, std::size_t sheetIndex);
  void StyleRecord(const TBiffRecord& rec);

  TXLSBook& Book_;
  TByteBuffer Stream_;
  std::vector<TBoundSheet> BoundSheets_;
  int RecordNo_ = 0;
};

// Sets the book to xvExcel97, clears it and reads the file; the sheet wrappers
// are rebuilt.
void ReadXLSBook(TXLSBook& book, const std::string& fileName);
// The hooks that let TXLSBook read and write XLS files (Read, Write and the
// xvExcel97 template); TXLSBook starts with them.
TXLSFormatHooks DefaultXLSFormatHooks();
// Sets them again (after a caller replaced them).
void InstallXLSFormatHooks();

// Hexadecimal text of bytes and back (formula records kept in the model).
std::string BytesToHex(const std::uint8_t* data, std::size_t n);
TByteBuffer HexToBytes(const std::string& hex);

}  // namespace qv
