#pragma once
// The source areas of the export wizards: the UI packages that find their
// controls, the views over them and the controllers between the views and the
// source option objects (schema, table, query, the chosen tables, the sample grid).
#include <memory>
#include <string>
#include <vector>

#include "ui/WizardFramework.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QsciScintilla;

namespace qv {

class TConvertSessionObjectFactory;
class TSourceSchemaOptions;

// Packages and controllers that hold an inner part made for the source type.
class TSourceTypedPart {
 public:
  virtual ~TSourceTypedPart() = default;
  virtual void Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) = 0;
};

// ---- packages ----
class TSourceSchemaUIPackage : public TUIPackage {
 public:
  TSourceSchemaUIPackage();
};
class TSourceTableUIPackage : public TUIPackage {
 public:
  TSourceTableUIPackage();
};
class TTableSourceUIPackage : public TUIPackage {
 public:
  void Bind(QWidget* form) override;
  TSourceSchemaUIPackage Schema;
  TSourceTableUIPackage Table;
};
class TSourceQueryUIPackage : public TUIPackage {
 public:
  TSourceQueryUIPackage();
};
class TQuerySourceUIPackage : public TUIPackage {
 public:
  void Bind(QWidget* form) override;
  TSourceQueryUIPackage Query;
};
// The optional sample grid around the package of the "_Origin" type.
class TShowDataSourceUIPackage : public TUIPackage, public TSourceTypedPart {
 public:
  TShowDataSourceUIPackage();
  void Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) override;
  void Bind(QWidget* form) override;
  std::unique_ptr<TUIPackage> Inner;
};
class TSourceItemsUIPackage : public TUIPackage {
 public:
  TSourceItemsUIPackage();
};
class TSchemaChoiceUIPackage : public TUIPackage {
 public:
  void Bind(QWidget* form) override;
  TSourceSchemaUIPackage Schema;
  TSourceItemsUIPackage Items;
};
class TNItemSourceSetUIPackage : public TUIPackage, public TSourceTypedPart {
 public:
  void Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) override;
  void Bind(QWidget* form) override;
  std::unique_ptr<TUIPackage> Choice;
};

// ---- controllers ----
class TSourceSchemaController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;
  // Selects the schema; a missing non-empty name is reported.
  void SelectSchema(const std::string& name);
  TSourceSchemaOptions* Options() const;

 private:
  QComboBox* List_ = nullptr;
  QCheckBox* ShowViews_ = nullptr;
  bool HasSchemas_ = false;
};

class TSourceTableController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;
  // The schema's tables (and views); the selection kept when still present.
  void Refill(const std::string& schema, bool showViews);
  void SelectTable(const std::string& name);
  QComboBox* List() const { return List_; }

 private:
  QComboBox* List_ = nullptr;
};

class TTableSourceController : public TDataConvertController {
 public:
  TTableSourceController();
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  void LoadOptions() override;

 private:
  void TableChosen();
  TSourceSchemaController Schema_;
  TSourceTableController Table_;
};

class TSourceQueryController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;

 private:
  QsciScintilla* Editor_ = nullptr;
};

class TQuerySourceController : public TDataConvertController {
 public:
  TQuerySourceController();
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;

 private:
  TSourceQueryController Query_;
};

// Refills the sample grid whenever the inner source controller reports a change.
class TShowDataSourceController : public TDataConvertController, public TSourceTypedPart {
 public:
  void Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) override;
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  void LoadOptions() override;
  void FillGrid();

 private:
  std::unique_ptr<TDataConvertController> Inner_;
  QTableWidget* Grid_ = nullptr;
};

class T1ItemSourceSetController : public TDataConvertController, public TSourceTypedPart {
 public:
  void Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) override;
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;

 private:
  std::unique_ptr<TDataConvertController> Source_;
};

class TSourceItemsController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool Validate() override;
  // One row per name of the schema, every row included.
  void Rebuild();
  void SetAll(bool include);
  TSourceSchemaOptions* Schema = nullptr;

 private:
  std::vector<std::string> Names() const;
  std::vector<bool> Included() const;
  QTableWidget* Grid_ = nullptr;
};

class TSchemaChoiceController : public TDataConvertController {
 public:
  TSchemaChoiceController();
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  TSourceItemsController& Items() { return Items_; }

 private:
  TSourceSchemaController Schema_;
  TSourceItemsController Items_;
};

class TNItemSourceSetController : public TDataConvertController, public TSourceTypedPart {
 public:
  void Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) override;
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  // The item-choice sub-controller ("Next" stores the chosen tables through it).
  TDataConvertController* ChoiceController() const { return Choice_.get(); }

 private:
  std::unique_ptr<TDataConvertController> Choice_;
};

// The source-area classes in the class registry.
void RegisterSourceAreaClasses();

}  // namespace qv
