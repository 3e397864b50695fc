#pragma once
// The "Scheduled task wizard": the program and its parameters, the task's name
// and schedule, the schedule's details, the account, and a last look before
// the task is saved.
#include <QDialog>
#include <memory>
#include <string>

#include "platform/TaskTrigger.h"
#include "ui/logic/TaskLogic.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

namespace qv {

class TTaskItem;
class TTaskScheduler;
class TTriggerPanels;

class TNewTaskWizard : public QDialog {
 public:
  // application: the file the task runs (the batch file); empty proposes the
  // program itself.
  TNewTaskWizard(QWidget* parent, TTaskScheduler& scheduler, const std::string& application = "");
  ~TNewTaskWizard() override;

  TTaskPage Page() const { return Page_; }
  // The task being made (none before "Task Name" is left).
  TTaskItem* Task() const { return Task_.get(); }
  void Next();
  void Back();

 protected:
  void reject() override;

 private:
  QWidget* NewPage(const char* name, const QString& title);
  QLineEdit* AddEdit(QWidget* page, const char* name, const QString& caption);
  void BuildCustomDataPage();
  void BuildTaskNamePage();
  void BuildTriggerPage();
  void BuildAccountPage();
  void BuildFinishPage();
  void ShowPage(TTaskPage page);
  void UpdateButtons();
  void UpdateSessionChoices();
  TTriggerKind ChosenKind() const;
  bool LeaveTaskName();
  void LeaveTriggerDetails();
  bool LeaveAccountInfo();
  void DropTask();
  void FinishClick();

  TTaskScheduler& Scheduler_;
  std::unique_ptr<TTaskItem> Task_;
  TTaskPage Page_ = TTaskPage::CustomData;
  TTriggerKind Kind_ = TTriggerKind::Once;
  bool Newer_ = true;

  QStackedWidget* Pages_ = nullptr;
  QLineEdit* edtApplication_ = nullptr;
  QLineEdit* edtParameters_ = nullptr;
  QLineEdit* edtWorkDir_ = nullptr;
  QLineEdit* edtCreator_ = nullptr;
  QLineEdit* edtComments_ = nullptr;
  QCheckBox* chkHighest_ = nullptr;
  QLineEdit* edtTaskName_ = nullptr;
  QListWidget* lbSchedule_ = nullptr;
  QWidget* pnlSessionUser_ = nullptr;
  QRadioButton* rbAnyUser_ = nullptr;
  QRadioButton* rbSpecificUser_ = nullptr;
  QLineEdit* edtSessionUser_ = nullptr;
  QWidget* pnlConnection_ = nullptr;
  QRadioButton* rbRemote_ = nullptr;
  TTriggerPanels* Panels_ = nullptr;
  QLineEdit* edtUserName_ = nullptr;
  QLineEdit* edtPassword_ = nullptr;
  QLabel* lblFinishName_ = nullptr;
  QLabel* lblFinishTrigger_ = nullptr;
  QPushButton* btnBack_ = nullptr;
  QPushButton* btnNext_ = nullptr;
  QPushButton* btnAdvanced_ = nullptr;
};

}  // namespace qv
