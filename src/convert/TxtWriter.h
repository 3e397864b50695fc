#pragma once
// Delimited text: one line per row, values between quote characters (or bare
// for numeric source columns when QuoteAll is off), CR LF line ends.
#include <string>

#include "convert/FileWriter.h"

namespace qv {

class TTxtWriter : public TFlatFileWriter {
 public:
  bool QuoteAll = true;
  bool ReplaceLineBreaks = true;
  std::string Line;  // the row being built
  std::string Delimiter = ",";
  char QuoteChar = '"';
  bool WriteHeader = false;
  bool TrailingDelimiter = false;

  // Opens the file, then writes the header line when WriteHeader.
  void BeforeWork() override;
  void NewRecord() override { Line.clear(); }
  void SetValue(int index, const std::string& value) override;
  // Line + CR LF in the encoding.
  void Write() override;

  // value between QuoteChars; a double quote inside is doubled, and with
  // ReplaceLineBreaks CR becomes a blank and LF is dropped.
  std::string QuotedValue(const std::string& value) const;

 private:
  bool IsNumericSourceColumn(int index) const;
};

}  // namespace qv
