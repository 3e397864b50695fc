#pragma once
// The row-writer contract between the converter and a destination: the
// converter opens the writer, sets each row's values by column position as
// texts, emits the row, and closes the writer after the last one.
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "formats/DateFormatParser.h"

namespace qv {

class TConvertStatus;
class TTableStruct;

class TDataWriter : public TObject {
 public:
  // Where the running conversion shows its messages (log and run page); set
  // by the converter before BeforeWork, may be none.
  TConvertStatus* Status = nullptr;

  // The destination column names in output order; their number is the
  // writer's column count.
  virtual const std::vector<std::string>& Fields() const = 0;
  // Opens the destination and writes what precedes the rows.
  virtual void BeforeWork() {}
  // Writes what follows the rows and closes the destination.
  virtual void AfterWork() {}
  // Closes the destination without writing it, in place of AfterWork when a
  // run is stopped: what was there before BeforeWork stays as it was. Nothing
  // when the writer is not open.
  virtual void Abandon() {}
  virtual void NewRecord() {}
  // Column index is zero-based.
  virtual void SetValue(int /*index*/, const std::string& /*value*/) {}
  virtual void Write() {}
  virtual bool HasRawRow() const { return false; }
  virtual void RawRow(std::string& text) { text.clear(); }
  virtual void Description(std::string& text) { text.clear(); }
  virtual bool NeedsSourceTableStruct() const { return true; }
  virtual void InitBySourceTableStruct(TTableStruct* /*tableStruct*/) {}
  virtual bool NeedsSourceSample() const { return false; }
  // True when date and time values should arrive as day numbers (see
  // TDataReader::SetDateTimeSerials).
  virtual bool WantsDateTimeSerials() const { return false; }
  virtual void ReadSourceSample(const TSampleRows& /*rows*/) {}

  // "DataWriter class " + class name + "\r\n" + " Desc: " + Description.
  void Describe(std::string& text);
  int FieldCount() const { return int(Fields().size()); }
};

}  // namespace qv
