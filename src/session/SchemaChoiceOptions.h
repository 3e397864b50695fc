#pragma once
// The list of items an N-source session runs over: for tables, a schema and
// the chosen table names.
#include <memory>
#include <string>
#include <vector>

#include "session/DataConvertModel.h"
#include "session/TableSourceOptions.h"

namespace qv {

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
 public:
  virtual std::string FirstItemName() const = 0;
  virtual int ItemCount() const = 0;
  // Points the source model at item index.
  virtual void ApplyItem(TSourceOptions& source, int index) = 0;
  virtual int IndexOfItem(const std::string& name) const = 0;
  virtual std::vector<std::string> Items() const = 0;
  virtual std::string SchemaText() const = 0;
  // The destination name of an item: the name itself.
  virtual std::string DestItemName(const std::string& name) const { return name; }
  virtual void SetHint(const std::string&) {}
};

// The chosen items as "SelectedItems" (comma-separated delimited text), with
// the legacy keys "Tables", "Collections" and "TableMaps" read while it is empty.
class TSourceItemsOptions : public TDataConvertModel {
 public:
  std::vector<std::string> SelectedItems;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
 public:
  TSchemaChoiceOptions();
  ~TSchemaChoiceOptions() override;

  std::unique_ptr<TSourceSchemaOptions> Schema;
  std::unique_ptr<TSourceItemsOptions> ItemsModel;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  std::string FirstItemName() const override;
  int ItemCount() const override { return int(ItemsModel->SelectedItems.size()); }
  // The table source gets this schema and table index; other sources only the name.
  void ApplyItem(TSourceOptions& source, int index) override;
  // Case-insensitive; -1 when absent.
  int IndexOfItem(const std::string& name) const override;
  std::vector<std::string> Items() const override { return ItemsModel->SelectedItems; }
  // The schema name, or the connection's database name when it is empty.
  std::string SchemaText() const override;
};

// Comma-separated delimited text: an item holding blanks, commas or double
// quotes is quoted ("" for a quote inside); reading also splits unquoted
// items at blanks, as the string lists of older versions did.
std::string CommaDelimitedText(const std::vector<std::string>& items);
std::vector<std::string> ParseCommaDelimitedText(const std::string& text);

}  // namespace qv
