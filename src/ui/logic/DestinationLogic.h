#pragma once
// What the destination, column-map and item-map pages decide without drawing:
// the proposed workbook name, extensions and records per sheet, the checks of
// the file, folder and sheet, and the enabled state of the set page's edits.
#include <string>
#include <vector>

namespace qv {

// Messages of the destination pages.
extern const char* const InputDataFileText;      // "Please input data file name."
extern const char* const ChooseSheetText;        // "choice or input sheet name"
extern const char* const ChooseFolderText;       // "Please choice data file folder."
extern const char* const ChooseDataFileText;     // "Please choice data file."
extern const char* const XlsMaxRecordsText;      // "xls file sheet max records 65536."
extern const char* const XlsxMaxRecordsText;     // "xlsx file sheet max records 1048576."
extern const char* const SelectItemsLowerText;   // "please select items"
extern const char* const ExcelFilter;            // "Excel files (*.xls,*.xlsx)|*.xls;*.xlsx"
extern const char* const DefaultSheetName;       // "Data"
extern const char* const StoreTypeFile;          // "1 Table 1 File"
extern const char* const StoreTypeSheet;         // "1 Table 1 Sheet"
extern const char* const FileTypeXls;            // "Xls (Excel)"
extern const char* const FileTypeXlsx;           // "Xlsx (Excel 2007)"
constexpr int XlsMaxRecords = 65536;
constexpr int XlsxMaxRecords = 1048576;

// The encodings of the (hidden) encoding list, "ANSI" first and selected.
const std::vector<std::string>& EncodingNames();

// The file proposed for an item: "*", "\", "/" and "|" become "_", double
// quotation marks go, lower case; in the folder of current (or documents when
// current has none), with "." + ext.
std::string SuggestDataFileName(const std::string& itemName, const std::string& current,
                                const std::string& documents, const std::string& ext);
// The text after the last point of the name replaced by ext; a name without a
// point is kept.
std::string ReplaceFileExtension(const std::string& fileName, const std::string& ext);
// "xls (excel)" -> "xls", "xlsx (excel 2007)" -> "xlsx" (any letter case); else empty.
std::string FileTypeExtension(const std::string& fileTypeText);
// The filter of a file type's extension ("Excel file (*.xls)|*.xls", ...).
std::string FileTypeFilter(const std::string& ext);

// Records per sheet a workbook of that name holds: 1048576 for ".xlsx" and
// ".xlsb", else 65536.
int MaxRecordsPerSheet(const std::string& fileName);

// A records-per-sheet value after its check: the value kept, or the maximum
// with the message to show.
struct TRecordsCheck {
  int Value = 0;
  std::string Message;  // empty when the value stands
};
// The single-workbook page: every name is checked (xls maximum unless the
// extension is ".xlsx"/".xlsb").
TRecordsCheck CheckRecordsPerSheet(const std::string& fileName, int value);
// The set page: only names ending ".xlsx" or ".xls" are checked.
TRecordsCheck CheckSetRecordsPerSheet(const std::string& fileName, int value);

// The data file check: empty name, or a new file that cannot be created (the
// test file is removed again). Empty text when the file will do.
std::string CheckDataFile(const std::string& fileName);

// The set page's target check; Focus names the edit to focus ("folder"/"file").
struct TSetTargetCheck {
  std::string Message;
  std::string Focus;
};
TSetTargetCheck CheckSetTarget(bool fileMode, const std::string& folder, const std::string& file);
// Which edit the store type enables.
struct TSetEditState {
  bool FolderEnabled = true;
  bool FileEnabled = false;
};
TSetEditState SetEditState(const std::string& storeType);

// The sheet chosen for a name: the entry of that name, or the first entry when
// missing; with no entries the name itself. (Entries compared without regard to case.)
std::string SelectSheet(const std::vector<std::string>& entries, const std::string& name);

// The item map's check: at least one row included.
bool AnyIncluded(const std::vector<bool>& included);

// The summary page's log file: "yyyymmdd.log" in the folder, and the check of
// a chosen name (created as a test; the message when that fails).
std::string DefaultLogFileName(const std::string& folder, int year, int month, int day);
std::string CheckLogFile(const std::string& fileName);

}  // namespace qv
