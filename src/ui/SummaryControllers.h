#pragma once
// The run options of the summary page: which rows are converted, how many
// errors are tolerated and which log file is written; their packages and
// controllers.
#include <string>

#include "ui/WizardFramework.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace qv {

// The page's controls below the summary memo.
void AddRunOptions(QWidget* page, QVBoxLayout* body);

class TConvertRowsSelectUIPackage : public TUIPackage {
 public:
  TConvertRowsSelectUIPackage();
};
class TConvertMiscUIPackage : public TUIPackage {
 public:
  TConvertMiscUIPackage();
};

class TConvertRowsSelectController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;

 private:
  void ShowPart();
  QComboBox* Type_ = nullptr;
  QSpinBox* Rows_ = nullptr;
  QSpinBox* Skip_ = nullptr;
  QLabel* SkipLabel_ = nullptr;
};

class TConvertMiscController : public TDataConvertController {
 public:
  void CreateView() override;
  void LoadOptions() override;
  void SaveOptions() override;
  // A new log file name: created as a test, emptied when that fails.
  void SetLogFile(const std::string& fileName);

 private:
  QSpinBox* Errors_ = nullptr;
  QLineEdit* LogFile_ = nullptr;
};

}  // namespace qv
