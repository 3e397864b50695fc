#pragma once
// The wizard pages: each a separate dialog with the step strip on the left, the
// page's own controls, and a button panel at the bottom.
#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/RttiUtil.h"

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class TConvertSession;

// A vertical list of step captions, each with its comment, the current one highlighted.
class TWizardStepImage : public QWidget {
 public:
  explicit TWizardStepImage(QWidget* parent);
  void SetSteps(std::vector<std::pair<std::string, std::string>> steps, int index);
  int Index() const { return Index_; }
  const std::vector<std::pair<std::string, std::string>>& Steps() const { return Steps_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::pair<std::string, std::string>> Steps_;
  int Index_ = 0;
};

class TWizardDlg : public QDialog, public TObject {
 public:
  TWizardDlg();
  std::function<void(TWizardDlg*)> OnBack;
  std::function<void(TWizardDlg*)> OnNext;
  std::function<void(TWizardDlg*)> OnClose;

  void SetSteps(const std::vector<std::pair<std::string, std::string>>& steps, int index);
  void HideBack();
  TWizardStepImage* wimg1 = nullptr;
  QPushButton* BackButton() const { return btnBack_; }
  QPushButton* NextButton() const { return btnNext_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { close(); }
  // The page's own controls go here; buttons may be added to the panel.
  QVBoxLayout* Body() const { return Body_; }
  QBoxLayout* ButtonPanel() const { return Buttons_; }
  QPushButton* AddButton(const char* name, const QString& caption);
  // Closing is allowed; TConvertDlg asks first.
  virtual bool CanClose() { return true; }

 private:
  QVBoxLayout* Body_ = nullptr;
  QBoxLayout* Buttons_ = nullptr;
  QPushButton* btnBack_ = nullptr;
  QPushButton* btnNext_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

class TSummaryDlg : public TWizardDlg {
 public:
  virtual void ShowSummary(TConvertSession& session);
};

class TConvertDlg : public TWizardDlg {
 public:
  std::function<void()> OnStop;
  std::function<void()> OnSaveSession;
  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void()> OnView;
  virtual void BeforeConvert() {}
  virtual void AfterConvert() {}

 protected:
  bool CanClose() override;
};

class TSimpleSummaryDlg : public TSummaryDlg {
 public:
  TSimpleSummaryDlg();
  void ShowSummary(TConvertSession& session) override;

 private:
  QPlainTextEdit* memSummary_ = nullptr;
};
// The run pages, TOutputDlg and TOutputAllDlg, are in RunPage.h.

}  // namespace qv
