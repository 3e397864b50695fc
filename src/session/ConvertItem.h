#pragma once
// One item of a session: the models and the reader and writer of the table being
// converted. The session refills it before each table; only the rejected-row
// file creator (and the row-range wrapper) belong to the item.
#include <memory>

#include "base/RttiUtil.h"
#include "convert/BadFileCreator.h"
#include "convert/FilterDataReader.h"

namespace qv {

class TSourceOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TDataReader;
class TDataWriter;

class TConvertItem : public TObject {
 public:
  TConvertItem();
  ~TConvertItem() override;

  bool MultiItem = false;
  TSourceOptions* SourceOptions = nullptr;         // not owned
  TDestOptions* DestOptions = nullptr;             // not owned
  TConvertRowsSelectOptions* RowsSelect = nullptr;  // not owned
  TConvertMiscOptions* Misc = nullptr;             // not owned
  TDataReader* DataReader = nullptr;               // taken from SourceOptions, not owned
  TDataWriter* DataWriter = nullptr;               // taken from DestOptions, not owned
  std::unique_ptr<TBadFileCreator> BadFileCreator;

  // Prepares the source and (unless an appended item keeps the previous
  // writer) the destination, and takes their reader and writer.
  void Prepare();
  // Binds the bad file to the open reader and checks the column counts.
  void DoAfterDataReaderOpen();
  int ErrorsToAllow() const;
  bool ShouldConvert() const;
  // An appended item that is not the first reuses the open writer.
  bool KeepsWriterOpen() const;
  // An appended item that is not the last leaves the writer open.
  bool LeavesWriterOpen() const;

 private:
  std::unique_ptr<TPartRowDataReader> PartRows_;
};

}  // namespace qv
