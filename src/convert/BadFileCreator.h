#pragma once
// The rejected-row ("bad") file of one conversion item: rows the destination
// refused are written as quoted CSV (UTF-8 with a byte order mark) to the file
// the reader names. The file is created on the first rejected row; a run that
// rejects nothing leaves no bad file behind. Failures here never stop a
// conversion: they are logged at level debug.
#include <memory>
#include <string>

#include "base/RttiUtil.h"
#include "convert/TxtWriter.h"

namespace qv {

class TDataReader;

class TBadFileCreator : public TObject {
 public:
  TBadFileCreator();
  ~TBadFileCreator() override;

  std::string FileName;
  TDataReader* Reader = nullptr;  // the item's reader, not owned
  int ColumnCount = 0;

  // File name, header flag and column names from reader.
  void Init(TDataReader* reader);
  void StartCreate() { HasRows_ = false; }
  // The reader's current row as one line of the file, opening it first.
  void AddReaderRow();
  // text + line end, for writers that can give their row as text.
  void AddRawLine(const std::string& text);
  // Closes the file; deletes it when no row was written.
  void Finish();
  bool HasRows() const { return HasRows_; }
  bool IsOpen() const { return IsOpen_; }
  TTxtWriter& Writer() const { return *Writer_; }

 private:
  void OpenFile();

  std::unique_ptr<TTxtWriter> Writer_;
  bool IsOpen_ = false;
  bool HasRows_ = false;
};

}  // namespace qv
