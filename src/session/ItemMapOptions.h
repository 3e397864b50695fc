#pragma once
// The item map of a session: which items (tables) take part, in which order,
// and what is prepared on the source and destination before each one. The
// three shapes: one item, several items appended into one destination, and
// several items each into its own destination.
#include <memory>
#include <string>
#include <vector>

#include "session/DataConvertModel.h"

namespace qv {

class TSourceSetOptions;
class TDestSetOptions;
class TItemMapSourceColumnOptions;
class TItemMapDestColumnOptions;

class TItemMapOptions : public TDataConvertModel {
 public:
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
  virtual void SetDestSet(TDestSetOptions* destSet) { DestSet = destSet; }
  // The source set's item count.
  virtual int ItemCount() const;
  // Prepares source and destination for item `index` (zero-based).
  virtual void ConfigOne(int index) = 0;
  virtual void AfterConvertOne(int /*index*/) {}

  TSourceSetOptions* SourceSet = nullptr;  // the session's, not owned
  TDestSetOptions* DestSet = nullptr;      // the session's, not owned
};

// One table into one destination.
class T1To1ItemMapOptions : public TItemMapOptions {
 public:
  int ItemCount() const override { return 1; }
  void ConfigOne(int /*index*/) override {}
};

// Several similar tables appended into one sheet: the destination learns which
// item is the first (its writer is made) and which the last (its writer is
// finished).
class TNTo1ItemMapOptions : public TItemMapOptions {
 public:
  void ConfigOne(int index) override;
};

// One row of the N-to-N item list.
class TItemMapItem : public TObject {
 public:
  TItemMapItem() = default;
  TItemMapItem(bool include, std::string sourceName, std::string destName)
      : Include(include), SourceName(std::move(sourceName)), DestName(std::move(destName)) {}
  bool Include = true;
  std::string SourceName;
  std::string DestName;
  int Tag = 0;  // free for the grid
};

using TItemMapItems = std::vector<std::unique_ptr<TItemMapItem>>;

// Each table into its own workbook or sheet. The item list is not stored by
// this model: the source-column model reads it from the chosen tables.
class TNToNItemMapOptions : public TItemMapOptions {
 public:
  TNToNItemMapOptions(std::unique_ptr<TItemMapSourceColumnOptions> sourceColumns,
                      std::unique_ptr<TItemMapDestColumnOptions> destColumns);
  ~TNToNItemMapOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void SetSourceSet(TSourceSetOptions* sourceSet) override;
  void SetDestSet(TDestSetOptions* destSet) override;
  // The included items.
  int ItemCount() const override;
  void ConfigOne(int index) override;

  // The index in Items of the index-th included item; raises
  // "TNToNItemMapOptions.GetOriginIndex(" + index + ")" when there is none.
  int GetOriginIndex(int index) const;

  TItemMapItems Items;
  TItemMapSourceColumnOptions& SourceColumns() const { return *SourceColumns_; }
  TItemMapDestColumnOptions& DestColumns() const { return *DestColumns_; }

 private:
  std::unique_ptr<TItemMapSourceColumnOptions> SourceColumns_;
  std::unique_ptr<TItemMapDestColumnOptions> DestColumns_;
};

}  // namespace qv
