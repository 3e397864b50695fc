/*
 * Helpers behind the destination page: they derive data and log file names, swap extensions, cap
 * the records per sheet by Excel format, test-create target files, check folders and choose a
 * sheet. Each check returns either an empty text or the message to show. The record checks also
 * return the value to keep, so the page can correct a value and warn in one step.
 */
#include "ui/logic/DestinationLogic.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/TextUtil.h"

namespace qv {

namespace fs = std::filesystem;

const char* const InputDataFileText = "Please input data file name.";
const char* const ChooseSheetText = "choice or input sheet name";
const char* const ChooseFolderText = "Please choice data file folder.";
const char* const ChooseDataFileText = "Please choice data file.";
const char* const XlsMaxRecordsText = "xls file sheet max records 65536.";
const char* const XlsxMaxRecordsText = "xlsx file sheet max records 1048576.";
const char* const SelectItemsLowerText = "please select items";
// A filter is "description|patterns", with ";" between the patterns.
const char* const ExcelFilter = "Excel files (*.xls,*.xlsx)|*.xls;*.xlsx";
const char* const DefaultSheetName = "Data";
const char* const StoreTypeFile = "1 Table 1 File";
const char* const StoreTypeSheet = "1 Table 1 Sheet";
const char* const FileTypeXls = "Xls (Excel)";
const char* const FileTypeXlsx = "Xlsx (Excel 2007)";

const std::vector<std::string>& EncodingNames() {
  static const std::vector<std::string> names = {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode"};
  return names;
}

namespace {
bool EndsText(const std::string& s, const std::string& tail) {
  // The tail is compared without regard to case, so "A.XLSX" ends in ".xlsx".
  return s.size() >= tail.size() && SameText(s.substr(s.size() - tail.size()), tail);
}
// The folder part of a name, with its separator; empty when there is none.
std::string FolderPart(const std::string& fileName) {
  const auto p = fileName.find_last_of("/\\");
  return p == std::string::npos ? std::string() : fileName.substr(0, p + 1);
}
}  // namespace

std::string SuggestDataFileName(const std::string& itemName, const std::string& current,
                                const std::string& documents, const std::string& ext) {
  std::string name;
  for (char c : itemName) {
    if (c == '"') continue;
    name += (c == '*' || c == '\\' || c == '/' || c == '|') ? '_' : c;
  }
  name = LowerCase(name);
  std::string folder = FolderPart(current);
  if (folder.empty()) folder = documents.empty() ? std::string() : documents + "/";
  return folder + name + "." + ext;
}

std::string ReplaceFileExtension(const std::string& fileName, const std::string& ext) {
  const auto dot = fileName.find_last_of('.');
  const auto sep = fileName.find_last_of("/\\");
  // A point in a folder name is not an extension.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return fileName;
  return fileName.substr(0, dot + 1) + ext;
}

std::string FileTypeExtension(const std::string& fileTypeText) {
  // Matching ignores case; any other text gives an empty extension.
  if (SameText(fileTypeText, "xls (excel)")) return "xls";
  if (SameText(fileTypeText, "xlsx (excel 2007)")) return "xlsx";
  return {};
}

std::string FileTypeFilter(const std::string& ext) {
  // Any extension other than "xlsx", including an empty one, gets the xls filter.
  return ext == "xlsx" ? "Excel 2007 file (*.xlsx)|*.xlsx" : "Excel file (*.xls)|*.xls";
}

int MaxRecordsPerSheet(const std::string& fileName) {
  // A .xlsb name also gets the larger limit; any other name gets the xls limit.
  return EndsText(fileName, ".xlsx") || EndsText(fileName, ".xlsb") ? XlsxMaxRecords : XlsMaxRecords;
}

TRecordsCheck CheckRecordsPerSheet(const std::string& fileName, int value) {
  const int max = MaxRecordsPerSheet(fileName);
  // A value above the file's limit is cut to that limit and paired with the message for that
  // format.
  if (value <= max) return {value, {}};
  return {max, max == XlsMaxRecords ? XlsMaxRecordsText : XlsxMaxRecordsText};
}

TRecordsCheck CheckSetRecordsPerSheet(const std::string& fileName, int value) {
  // Unlike CheckRecordsPerSheet, this limits only names ending in .xlsx or .xls; any other name,
  // .xlsb included, keeps its value.
  if (EndsText(fileName, ".xlsx") && value > XlsxMaxRecords) return {XlsxMaxRecords, XlsxMaxRecordsText};
  if (EndsText(fileName, ".xls") && value > XlsMaxRecords) return {XlsMaxRecords, XlsMaxRecordsText};
  return {value, {}};
}

namespace {
// An existing file will do; a new one is created as a test and removed again.
// The system's message when that fails, else empty.
std::string TestCreate(const std::string& fileName) {
  std::error_code ec;
  // An existing file is accepted without being opened. If the existence check itself fails, the
  // file is test-created instead.
  if (fs::exists(fileName, ec)) return {};
  std::ofstream test(fileName, std::ios::binary);
  if (!test) return std::strerror(errno);
  test.close();
  // A failed removal is ignored, because ec swallows the error.
  fs::remove(fileName, ec);
  return {};
}
}  // namespace

std::string CheckDataFile(const std::string& fileName) {
  // A name made only of spaces counts as empty.
  if (Trim(fileName).empty()) return InputDataFileText;
  const std::string error = TestCreate(fileName);
  // On success, the empty error text itself is returned.
  return error.empty() ? error : "Can not create data file \"" + fileName + "\" : " + error;
}

std::string DefaultLogFileName(const std::string& folder, int year, int month, int day) {
  char date[16];
  // The date part is a four-digit year followed by a two-digit month and day, for example
  // "logs/YYYYMMDD.log".
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + date + ".log";
}

std::string CheckLogFile(const std::string& fileName) {
  // An empty log file name passes with no message.
  if (Trim(fileName).empty()) return {};
  const std::string error = TestCreate(fileName);
  return error.empty() ? error
                       : "Can not create log file \"" + fileName + "\": " + error + ", please select another file.";
}

TSetTargetCheck CheckSetTarget(bool fileMode, const std::string& folder, const std::string& file) {
  std::error_code ec;
  const auto missing = [](const std::string& dir) { return "Directory \"" + dir + "\" not exists."; };
  if (fileMode) {
    // The second value names the field the message belongs to, "folder" or "file".
    if (Trim(folder).empty()) return {ChooseFolderText, "folder"};
    if (!fs::is_directory(folder, ec)) return {missing(folder), "folder"};
    return {};
  }
  if (Trim(file).empty()) return {ChooseDataFileText, "file"};
  std::string dir = FolderPart(file);
  // The trailing separator is dropped so the folder is checked as "/out" rather than "/out/". A
  // one-character folder such as "/" is kept as it is.
  if (dir.size() > 1) dir.pop_back();
  // A bare file name with no folder passes without a folder check.
  if (!dir.empty() && !fs::is_directory(dir, ec)) return {missing(dir), "file"};
  return {};
}

TSetEditState SetEditState(const std::string& storeType) {
  // Any store type other than the sheet text counts as file mode.
  const bool file = storeType != StoreTypeSheet;
  return {file, !file};
}

std::string SelectSheet(const std::vector<std::string>& entries, const std::string& name) {
  // With no entries, the typed name is kept. A match is returned in the list's own spelling, and
  // with no match the first entry is used.
  if (entries.empty()) return name;
  for (const auto& e : entries)
    if (SameText(e, name)) return e;
  return entries.front();
}

bool AnyIncluded(const std::vector<bool>& included) {
  for (bool b : included)
    if (b) return true;
  return false;
}

}  // namespace qv
