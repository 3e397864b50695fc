#pragma once
// One item of a session: the models and the reader and writer of the table being
// converted. The session refills it before each table; only the rejected-row
// file creator belongs to the item.
#include <memory>

#include "app/RttiUtil.h"
#include "convert/BadFileCreator.h"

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
};

}  // namespace qv
