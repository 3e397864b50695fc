#pragma once
// TXLSWriteBIFF: saves a workbook in xvExcel97 mode as a BIFF8 workbook: a
// compound file whose "Workbook" stream holds the globals substream and one
// substream per sheet. Records the reader kept are written back in their
// places; the groups the model owns (sheet list, shared strings, dimensions,
// rows and cells) are generated from it; a sheet that was not read from a file
// gets the default sheet records. The other streams and storages of a file
// that was read are copied into the new file.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "workbook/biff/BiffStream.h"
#include "workbook/model/XLSBook.h"

namespace qv {

class TXLSSheetSpill;

class TXLSWriteBIFF {
 public:
  explicit TXLSWriteBIFF(TXLSBook& book) : Book_(book) {}
  // The bytes of the "Workbook" stream.
  TByteBuffer BuildStream();
  // The bytes of the whole compound file, built in memory.
  TByteBuffer BuildFile();
  // The whole compound file, the "Workbook" stream going to disk as it is
  // produced; "Filename is missing" for an empty name.
  void WriteFile(const std::string& fileName);
  // The records of one sheet, as the save would write them, into `spill`.
  void WriteSheetAhead(std::size_t index, TXLSSheetSpill& spill);

 private:
  void WriteStream();
  void WriteGlobals();
  void WriteGlobalEntry(const TBIFFRecord& e);
  // FORMAT records of the number formats added to the model, not in `written`.
  void WriteAddedFormats(const std::set<int>& written);
  // XF records of the cell XFs added to the model after the xfCount read ones.
  void WriteAddedXFs(const TBIFFRecordList& list, std::size_t xfCount);
  void WriteSheet(std::size_t index);
  void WriteDefaultSheet(const TBookSheetData& d);
  void WriteRaw(const TBIFFRecord& e);
  bool SheetExtent(const TBookSheetData& d, int& fr, int& lr, int& fc, int& lc);
  void WriteDimensions(const TBookSheetData& d);
  void WriteRowsAndCells(const TBookSheetData& d);
  void WriteBoundSheets();
  void WriteSst();
  int SheetKind(std::size_t index) const;

  TXLSBook& Book_;
  TXLSStream S_;
  std::vector<std::uint32_t> BoundSheetPos_;
  std::uint32_t CryptFrom_ = 0;
  const TBookSheetData* ExtentOf_ = nullptr;
  std::array<int, 4> Extent_{};
  bool HasExtent_ = false;
};

void WriteXLSBook(TXLSBook& book, const std::string& fileName);

// The built-in template: a compound file with a BIFF8 workbook of one empty
// sheet "Sheet1" and the two property-set streams.
TByteBuffer XLSTemplateFile();
// Replaces the book's content with the template (through the BIFF reader).
void LoadXLSTemplate(TXLSBook& book);

// The default records of a new sheet (BOF to SETUP, and WINDOW2 to EOF) that
// the writer and the template share.
void WriteSheetHeadRecords(TXLSStream& s, const TBookSheetData& d, int defaultPaperSize);
void WriteSheetTailRecords(TXLSStream& s, const TBookSheetData& d);

}  // namespace qv
