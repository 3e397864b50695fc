#pragma once
// The BIFF record-storage side of a workbook in xvExcel97 mode: the globals
// record list, one record list per sheet, and the compound-file streams and
// storages other than the workbook stream, kept for the writer. The XLS
// reader fills it and the XLS writer reads it; the XLSX side never touches it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct TBIFFRecord {
  std::uint16_t Id = 0;
  std::vector<std::uint8_t> Data;
};

using TBIFFRecordList = std::vector<TBIFFRecord>;

struct TBIFFSheet {
  std::string Name;
  int Visibility = 0;  // 0 visible, 1 hidden, 2 very hidden
  TBIFFRecordList Records;
  bool Filled = false;  // false: the writer uses the default sheet list
};

// A stream or storage of the compound file kept as read ("\x05SummaryInformation",
// "_VBA_PROJECT_CUR/VBA/dir" ...); storages are listed by their paths.
struct TBIFFKeptObject {
  std::string Path;
  bool IsStorage = false;
  std::string Bytes;
};

class TBIFF5 {
 public:
  void Clear() {
    Globals.clear();
    GlobalsFilled = false;
    Sheets.clear();
    KeptObjects.clear();
    StyleRecords.clear();
    Password.clear();
  }

  TBIFFRecordList Globals;
  bool GlobalsFilled = false;
  std::vector<std::unique_ptr<TBIFFSheet>> Sheets;  // same order as the model's sheets
  std::vector<TBIFFKeptObject> KeptObjects;
  TBIFFRecordList StyleRecords;
  std::string Password;  // remembered when a file was decrypted
};

}  // namespace qv
