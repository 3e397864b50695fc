#pragma once
// Large-object options of the table reader: whether text and binary large
// fields are exported, and whether binary values go to files of their own.
#include <cstdint>

#include "dbaccess/DBReader.h"
#include "session/DataConvertModel.h"

namespace qv {

class TLobConvertOptions : public TDataConvertModel {
 public:
  TLobConvertOptions();

  // A new model exports text memos; a session file without the key did not.
  bool ExportClob;
  bool ExportBlob;

  virtual void Assign(const TLobConvertOptions& other);

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

class TBlobUnloadOptions : public TLobConvertOptions, public TLobFileTarget {
 public:
  TBlobUnloadOptions();

  bool ToSeparateFile;
  std::string FolderRoot;
  int FolderFileCount;

  void Assign(const TLobConvertOptions& other) override;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  bool SavesToFiles() const override { return ToSeparateFile; }
  // FolderRoot + "/" + 8 digits (row div FolderFileCount) + "/" + 8 digits row;
  // the sub-folder is created. A count below 1 counts as 1000 (no division by 0).
  std::string RowFileBase(std::int64_t row) const override;
  // RowFileBase(row) + "." + field name + ".blob".
  std::string BlobFileName(std::int64_t row, const std::string& fieldName) const;
};

}  // namespace qv
