#pragma once
// The row-reader contract between a source and the converter: rows are read
// one after another from row 1, each column as text by position.
#include <cstdint>
#include <string>

#include "base/RttiUtil.h"

namespace qv {

class TDataReader : public TObject {
 public:
  virtual std::int64_t RowIndex() const { return RowIndex_; }
  // " Row " + RowIndex, for messages.
  virtual void PositionText(std::string& text) const;
  virtual bool HasHeader() const { return HasHeader_; }
  // "DataReader class " + class name + "\r\n" + " Desc: " + Description.
  virtual void Describe(std::string& text);
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Reopen() { Open(); }
  // Opens for a sample of count rows; a reader may fetch only those.
  virtual void OpenFirst(int count);
  // Advances until RowIndex is index.
  virtual void GotoIndex(std::int64_t index) = 0;
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void FieldName(int index, std::string& text) = 0;
  virtual void FieldValue(int index, std::string& text) = 0;
  // The text the converter writes; FieldValue unless the reader differs.
  virtual void FilteredValue(int index, std::string& text) { FieldValue(index, text); }
  // Total rows, -1 when unknown.
  virtual std::int64_t RecordCount() = 0;
  virtual int FieldCount() = 0;
  // True when no GotoIndex(1) is needed before the first row.
  virtual bool IsPositioned() const { return false; }
  // Lets the reader fetch rows ahead on another thread while they are used; the
  // caller promises not to use the reader's connection otherwise meanwhile.
  virtual void SetReadAhead(bool /*on*/) {}
  // Date and time values as their day numbers ("45656.5", days since
  // 1899-12-30 with the time as the fraction) instead of regional text; for
  // writers that store them as dates.
  virtual void SetDateTimeSerials(bool /*on*/) {}
  virtual void Description(std::string& text) = 0;
  virtual void BadFileName(std::string& text) = 0;

 protected:
  bool HasHeader_ = false;
  std::int64_t RowIndex_ = 0;
};

}  // namespace qv
