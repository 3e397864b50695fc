#pragma once
// The item-map page of the many-tables export: which of the chosen tables are
// exported, each with a button that shows its rows; its package and controller.
#include <string>
#include <vector>

#include "ui/WizardDlg.h"
#include "ui/WizardFramework.h"

class QTableWidget;

namespace qv {

class TItemMapDlg : public TWizardDlg {
 public:
  TItemMapDlg();
};

class TItemMapUIPackage : public TUIPackage {
 public:
  TItemMapUIPackage();
};
// The package of the shapes without an item-map page.
class TNullItemMapUIPackage : public TPartUIPackage {};

// The shapes whose item list is the source's own (one table, similar tables).
class TNullItemMapController : public TNullController {
 public:
  virtual void SourceChanged() {}
};

class TNToNItemMapController : public TNullItemMapController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;
  // The grid rebuilt from the chosen tables, all included.
  void SourceChanged() override;
  void SetAll(bool include);

 private:
  void FillGrid();
  void ViewRows(int row);
  std::vector<bool> Included() const;
  QTableWidget* Grid_ = nullptr;
};

// The item-map classes in the class registry.
void RegisterItemMapClasses();

}  // namespace qv
