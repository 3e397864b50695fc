/*
 * Writes the rows the destination refused through a TTxtWriter set up for comma-delimited,
 * double-quoted UTF-8 text with a byte order mark. Init takes the file name, the header flag and
 * the column names from the reader. The first AddReaderRow or AddRawLine opens the file through
 * OpenFile, and Finish closes it and deletes it when HasRows_ shows that nothing was written.
 * IsOpen_ and HasRows_ carry this state from one call to the next. Each open, write and close
 * error is caught here and logged at debug level.
 */
#include "convert/BadFileCreator.h"

#include <filesystem>
#include <fstream>

#include "base/AppSettings.h"
#include "base/Log.h"
#include "dbaccess/DataReader.h"
#include "platform/Exception.h"
#include "platform/Folders.h"

namespace qv {

namespace {

// Whether a file can be created (or appended to) at fileName. An existing file
// is left as it is, so the writer can still keep it as ".bak".
bool CanCreateFile(const std::string& fileName) {
  // Errors go into ec, so none of these filesystem calls throws. Append mode keeps an existing
  // file's contents, and a file that only the probe created is removed again.
  std::error_code ec;
  const std::filesystem::path path(fileName);
  if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
  const bool existed = std::filesystem::exists(path, ec);
  {
    std::ofstream probe(fileName, std::ios::binary | std::ios::app);
    if (!probe.is_open()) return false;
  }
  if (!existed) std::filesystem::remove(path, ec);
  return true;
}

}  // namespace

TBadFileCreator::TBadFileCreator() : Writer_(std::make_unique<TTxtWriter>()) { Writer_->Encoding = "UTF-8 + BOM"; }

TBadFileCreator::~TBadFileCreator() {
  try {
    // A destructor must not throw, so closing errors are swallowed here. Only Finish deletes a
    // file that has no rows.
    if (IsOpen_) Writer_->AfterWork();
  } catch (const std::exception&) {
  }
}

void TBadFileCreator::Init(TDataReader* reader) {
  // A file left open by an item that never finished is closed first.
  if (IsOpen_) Finish();
  Reader = reader;
  if (!reader) throw Exception("TBadFileCreator.Init: no reader");
  reader->BadFileName(FileName);
  TLog::Global().Debug("TBadFileCreator.Init " + FileName);
  Writer_->Delimiter = ",";
  Writer_->QuoteChar = '"';
  Writer_->WriteHeader = reader->HasHeader();
  ColumnCount = reader->FieldCount();
  // A negative field count is treated as zero columns.
  std::vector<std::string> names(std::size_t(ColumnCount < 0 ? 0 : ColumnCount));
  for (int i = 0; i < ColumnCount; ++i) reader->FieldName(i, names[std::size_t(i)]);
  Writer_->FieldNames = names;
  Writer_->SourceFieldNames = names;
  // Cleared so that no source types from an earlier Init remain in the writer.
  Writer_->SourceFieldTypes.clear();
}

void TBadFileCreator::OpenFile() {
  if (IsOpen_) return;
  HasRows_ = false;
  try {
    // When the reader's path cannot be created, the file goes under the user's Documents folder
    // with the same file name. FileName is updated so that Finish removes the file that was
    // actually used.
    if (!CanCreateFile(FileName)) {
      const std::string folder = DocumentsFolder() + PathDelim() + ProductWord;
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      FileName = folder + PathDelim() + std::filesystem::path(FileName).filename().string();
    }
    Writer_->SetFileName(FileName);
    Writer_->BeforeWork();
    IsOpen_ = true;
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("Create bad file error: ") + e.what());
  }
}

void TBadFileCreator::AddReaderRow() {
  OpenFile();
  try {
    if (!Reader) throw Exception("TBadFileCreator.AddReaderRow: no reader");
    Writer_->NewRecord();
    std::string value;
    for (int i = 0; i < ColumnCount; ++i) {
      Reader->FieldValue(i, value);
      Writer_->SetValue(i, value);
    }
    Writer_->Write();
    HasRows_ = true;
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::AddRawLine(const std::string& text) {
  OpenFile();
  try {
    Writer_->WriteText(text + "\r\n");
    HasRows_ = true;
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::Finish() {
  if (IsOpen_) {
    // IsOpen_ is cleared before closing, so a close that throws is not tried again by the
    // destructor.
    IsOpen_ = false;
    try {
      Writer_->AfterWork();
    } catch (const std::exception& e) {
      TLog::Global().Debug(std::string("Close bad file error: ") + e.what());
    }
  }
  // An error code is used so that removing a file that was never created is not an error.
  if (!HasRows_ && !FileName.empty()) {
    std::error_code ec;
    std::filesystem::remove(FileName, ec);
  }
}

}  // namespace qv
