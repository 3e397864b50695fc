#pragma once
// A conversion session: the six models of one export in their fixed order
// (conversion type, source set, destination set, item map, row selection,
// miscellaneous), the item the converter runs, and the session file they are
// stored in.
#include <memory>
#include <string>
#include <vector>

#include "session/ConvertItem.h"
#include "session/TaskSession.h"

namespace qv {

class TDataConvertModel;
class TConvertTypeOptions;
class TSourceSetOptions;
class TDestSetOptions;
class TItemMapOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TConvertSessionObjectFactory;

class TConvertSession : public TTaskSession {
 public:
  // `factory` builds the clones (the global session object factory when none
  // is given); not owned.
  explicit TConvertSession(TConvertSessionObjectFactory* factory = nullptr);
  ~TConvertSession() override;

  // Takes the six models, wires the item map to the two sets and fills Models.
  void SetModels(std::unique_ptr<TConvertTypeOptions> convertType, std::unique_ptr<TSourceSetOptions> sourceSet,
                 std::unique_ptr<TDestSetOptions> destSet, std::unique_ptr<TItemMapOptions> itemMap,
                 std::unique_ptr<TConvertRowsSelectOptions> rowsSelect, std::unique_ptr<TConvertMiscOptions> misc);

  void SaveToFile(const std::string& fileName) override;
  void LoadFromFile(const std::string& fileName) override;
  bool SameAs(const TTaskSession& other) const override;
  void SaveModels(const std::string& fileName) override;
  bool IsEmpty() const override;
  std::unique_ptr<TTaskSession> Clone() const override;
  void Description(std::string& text) const override;

  // Whether the session differs from its file (a session without a file
  // always does; so does one whose file can no longer be read).
  bool IsChanged() const;

  // For the executor.
  int ItemCount() const;
  void ConfigOne(int index);
  bool ShouldConvert() const;
  void AfterConvertOne(int index);
  void SourceItemName(std::string& text) const;
  void DestItemName(std::string& text) const;
  void LogModels() const;

  const std::vector<std::unique_ptr<TDataConvertModel>>& Models() const { return Models_; }
  TConvertTypeOptions* ConvertType = nullptr;
  TSourceSetOptions* SourceSet = nullptr;
  TDestSetOptions* DestSet = nullptr;
  TItemMapOptions* ItemMap = nullptr;
  TConvertRowsSelectOptions* RowsSelect = nullptr;
  TConvertMiscOptions* Misc = nullptr;
  std::unique_ptr<TConvertItem> Item;

  // The factory given at construction, else the process-wide one (an
  // exception naming it when that is not set).
  TConvertSessionObjectFactory& Factory() const;

 private:
  std::vector<std::unique_ptr<TDataConvertModel>> Models_;
  TConvertSessionObjectFactory* Factory_;  // nullptr: the process-wide one
};

}  // namespace qv
