#pragma once
// The destination areas of the export wizards: the packages that find their
// controls, and the controllers between them and the destination models (the
// workbook file, its sheet options, the set container) and the column map.
#include <memory>
#include <string>

#include "ui/WizardFramework.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace qv {

class TSourceSetOptions;
class TSourceOptions;
class TDestOptions;
class TFieldMapController;
class TColumnMapModel;
class TDateFormatDelegate;

// ---- packages ----
class TDestFileUIPackage : public TUIPackage {
 public:
  TDestFileUIPackage();
};
class TExcelExportUIPackage : public TUIPackage {
 public:
  TExcelExportUIPackage();
};
class TFileDestUIPackage : public TUIPackage {
 public:
  void Bind(QWidget* form) override;
  TDestFileUIPackage DestFile;
  TExcelExportUIPackage Export;
};
class TExcelDestSetContainUIPackage : public TUIPackage {
 public:
  TExcelDestSetContainUIPackage();
};
class TNItemDestSetUIPackage : public TUIPackage {
 public:
  void Bind(QWidget* form) override;
  TExcelDestSetContainUIPackage Contain;
};
class TFieldMapUIPackage : public TUIPackage {
 public:
  TFieldMapUIPackage();
};

// ---- the workbook file and its sheet ----
class TDestFileController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;
  // The file proposed for a source item, in the folder already typed.
  void SuggestFor(const std::string& itemName);
  QLineEdit* Edit() const { return Edit_; }

 private:
  QLineEdit* Edit_ = nullptr;
  QComboBox* Encoding_ = nullptr;
};

class TExcelExportController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;
  // A new file name: records per sheet for its extension, "Replace Existing
  // File" enabled when it exists, the sheets of an existing workbook listed.
  void SetFileName(const std::string& fileName);
  void SelectSheet(const std::string& name);
  QLineEdit* FileEdit = nullptr;  // the file part's edit

 private:
  void RecordsChanged();
  void NewSheet();
  std::string FileName_;
  QCheckBox* Replace_ = nullptr;
  QComboBox* Sheet_ = nullptr;
  QSpinBox* Records_ = nullptr;
  QCheckBox* CellTypes_ = nullptr;
};

class TFileDestController : public TDataConvertController {
 public:
  TFileDestController();
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  TDestFileController& DestFile() { return DestFile_; }
  TExcelExportController& Export() { return Export_; }

 private:
  TDestFileController DestFile_;
  TExcelExportController Export_;
};

// ---- destination sets ----
class TDestSetController : public TDataConvertController {
 public:
  virtual void SetSourceOptions(TSourceSetOptions* sourceSet) { SourceSet_ = sourceSet; }
  virtual void SourceChanged() {}
  // Opens the workbook written (last) with the program the system associates.
  virtual void ViewOutput();

 protected:
  // The name of the source's (representative) item.
  std::string SourceItemName() const;
  TSourceSetOptions* SourceSet_ = nullptr;
};

class T1ItemDestSetController : public TDestSetController {
 public:
  T1ItemDestSetController();
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  void SourceChanged() override;
  TFileDestController& FileDest() { return FileDest_; }

 private:
  TFileDestController FileDest_;
};

class TExcelDestSetContainController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;

 private:
  void StoreTypeChanged();
  void FileTypeChanged();
  void RecordsChanged();
  std::string Checked(QGroupBox* group) const;
  void Check(QGroupBox* group, const std::string& text);
  QLineEdit* Folder_ = nullptr;
  QLineEdit* File_ = nullptr;
  QComboBox* Encoding_ = nullptr;
  QGroupBox* FileType_ = nullptr;
  QGroupBox* StoreType_ = nullptr;
  QSpinBox* Records_ = nullptr;
  QCheckBox* CellTypes_ = nullptr;
};

class TNItemDestSetController : public TDestSetController {
 public:
  TNItemDestSetController();
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;

 private:
  TExcelDestSetContainController Contain_;
};

// ---- column map ----
// The grid over the column-map rows; the rows and their rules are the
// session's column-map logic (TFileColumnMapController, Qt-free).
class TColumnMapPageController : public TDataConvertController {
 public:
  explicit TColumnMapPageController(std::unique_ptr<TFieldMapController> logic);
  ~TColumnMapPageController() override;
  void SetModels(TSourceOptions* source, TDestOptions* dest);
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;
  // A new source: one row per column with the proposals.
  void SourceChanged();
  // A new destination: the date-format list again, and the formats detected again.
  void DestChanged();
  TFieldMapController& Logic() const { return *Logic_; }

 private:
  void Fill(bool keepStored);
  void RefreshFormats();
  void ShowMapFlag();
  void UseMap();
  std::unique_ptr<TFieldMapController> Logic_;
  QTableView* Grid_ = nullptr;
  TColumnMapModel* Rows_ = nullptr;
  TDateFormatDelegate* Formats_ = nullptr;
  QCheckBox* Map_ = nullptr;
  QPushButton* All_ = nullptr;
  QPushButton* None_ = nullptr;
};

// The destination-area classes in the class registry.
void RegisterDestinationAreaClasses();

}  // namespace qv
