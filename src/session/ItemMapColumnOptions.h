#pragma once
// The two halves of the N-to-N item list: the source side knows the item names
// (for tables, the chosen tables), the destination side names each item's
// destination and prepares the destination model before the item runs.
#include <string>
#include <vector>

#include "session/DataConvertModel.h"
#include "session/ItemMapOptions.h"

namespace qv {

class TSourceSetOptions;
class TDestSetOptions;

class TItemMapSourceColumnOptions : public TDataConvertModel {
 public:
  // The list shared with the item map; not owned.
  void SetItems(TItemMapItems* items) { Items_ = items; }
  void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
  std::vector<std::string> SourceNames() const;
  // One included item per name, replacing the list.
  void SetItemNames(const std::vector<std::string>& names);
  TItemMapItems& Items() const { return *Items_; }

  TSourceSetOptions* SourceSet = nullptr;

 protected:
  TItemMapItems* Items_ = nullptr;
};

// Tables: the list comes from "SelectedItems" (older files: "SelectedTables",
// then "Tables").
class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
 public:
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
};

class TItemMapDestColumnOptions : public TDataConvertModel {
 public:
  void SetItems(TItemMapItems* items) { Items_ = items; }
  void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
  void SetDestSet(TDestSetOptions* destSet) { DestSet = destSet; }

  virtual void PrepareItem(const std::string& /*sourceName*/) {}
  virtual void DestName(const std::string& name, std::string& text) { text = name; }
  virtual void AfterItem() {}
  virtual void DestItemName(int index, std::string& text) = 0;
  TItemMapItems& Items() const { return *Items_; }

  TSourceSetOptions* SourceSet = nullptr;
  TDestSetOptions* DestSet = nullptr;

 protected:
  TItemMapItems* Items_ = nullptr;
};

// Workbooks: each table's sheet and file are named after the table; with the
// column map off, each table keeps all of its own columns.
class TFileItemMapDestColumnOptions : public TItemMapDestColumnOptions {
 public:
  void PrepareItem(const std::string& sourceName) override;
  void DestItemName(int index, std::string& text) override;
};

}  // namespace qv
