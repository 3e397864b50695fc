#pragma once
// The base of writers whose destination is one file: the file name (with date
// placeholders), the destination column names and what is known of the source
// columns. TFlatFileWriter adds the open text file with its encoding.
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/DataWriter.h"
#include "platform/DataAccess.h"
#include "platform/DateTime.h"

namespace qv {

class TTableStruct;

// Replaces "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#" and "#ss#" (any letter
// case) by the parts of when, zero-padded to their width.
std::string ExpandFileNameDates(const std::string& name, const TDateTimeParts& when);
// The current local date and time.
TDateTimeParts LocalNowParts();
// Creates every missing folder of fileName's path; throws when that fails.
void ForceFileFolder(const std::string& fileName);

class TFileWriter : public TDataWriter {
 public:
  std::string TableName;
  std::map<std::string, TFieldType> SourceFieldTypes;
  std::map<std::string, int> SourceFieldScales;
  std::string Encoding;
  std::string RawFileName;                  // as given
  std::string FileName;                     // RawFileName with its date placeholders expanded
  std::vector<std::string> FieldNames;      // the value of Fields
  std::vector<std::string> SourceFieldNames;
  TTableStruct* TableStruct = nullptr;      // destination structure, not owned

  const std::vector<std::string>& Fields() const override { return FieldNames; }
  // "To File: " + FileName.
  void Description(std::string& text) override;
  // Table name, source column names and types; the column names become
  // FieldNames only when none are set yet.
  void InitBySourceTableStruct(TTableStruct* tableStruct) override;
  virtual void SetTableStruct(TTableStruct* tableStruct);

  // Sets RawFileName and FileName, expanding the placeholders with the
  // current local time when the name contains "#".
  void SetFileName(const std::string& name);
  void SetFileName(const std::string& name, const TDateTimeParts& when);
};

// Encodings: "ANSI", anything containing "UTF-8" ("UTF-8 + BOM" writes a byte
// order mark), "Unicode Big Endian", and "Unicode" (UTF-16 little-endian) for
// any other text.
class TFlatFileWriter : public TFileWriter {
 public:
  TFlatFileWriter();
  ~TFlatFileWriter() override;

  // Opens the file (see OpenFile).
  void BeforeWork() override;
  // Closes the file.
  void AfterWork() override;

  // Creates the folders; keeps an existing file as FileName + ".bak"; creates
  // the file empty with the encoding's byte order mark.
  void OpenFile();
  // Flushes and closes; throws when the data could not be written.
  void CloseFile();
  bool IsFileOpen() const { return Stream && Stream->is_open(); }
  // Writes text (UTF-8) in the encoding; throws when the file is not open or
  // the write fails.
  void WriteText(const std::string& text);
  // The bytes of text in the encoding, and the encoding's byte order mark.
  std::string EncodeText(const std::string& text) const;
  std::string ByteOrderMark() const;

  std::unique_ptr<std::ofstream> Stream;
};

}  // namespace qv
