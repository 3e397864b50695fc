#pragma once
// A scheduled task's properties: its program or actions, its schedule with
// next and last run, its settings and its comments; the account dialog and
// the action chooser it opens.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "platform/TaskScheduler.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;

namespace qv {

class TTriggerPanels;

// "Task Account Details": user name and password, or the system account.
class TfrmTaskAccount : public QDialog {
 public:
  TfrmTaskAccount(QWidget* parent, const std::string& userName);
  // Empty for the system account.
  std::string UserName() const;
  std::string Password() const;

 private:
  QLineEdit* edtUser_ = nullptr;
  QLineEdit* edtPassword_ = nullptr;
  QCheckBox* chkSystem_ = nullptr;
};

// "Select Action": which kind of action "Add" makes.
class TSelectActionsForm : public QDialog {
 public:
  explicit TSelectActionsForm(QWidget* parent);
  TTaskActionKind Kind() const;

 private:
  QListWidget* lbActions_ = nullptr;
};

class TPropsDlg : public QDialog {
 public:
  // Reads the task again; OK writes the dialog's values and saves the task,
  // Cancel leaves it as it was.
  TPropsDlg(QWidget* parent, TTaskItem& task, TTaskScheduler& scheduler);

  QTabWidget* Tabs() const { return pgcProps_; }

 protected:
  void accept() override;
  void reject() override;

 private:
  QWidget* BuildTaskTab();
  QWidget* BuildScheduleTab();
  QWidget* BuildSettingsTab();
  QWidget* BuildCustomTab();
  void LoadValues();
  // Keeps the shown action's and trigger's fields in the dialog's copies.
  void StoreAction();
  void ShowAction(int row);
  void StoreTrigger();
  void ShowTrigger(int row);
  void AddAction();
  void DeleteAction();
  void EditAccount();
  void FillActionRow(int row);

  TTaskItem& Task_;
  bool Newer_ = true;
  std::vector<TTaskAction> Actions_;
  int ShownAction_ = -1;
  std::vector<TTaskTrigger> Triggers_;
  int ShownTrigger_ = -1;
  std::string Account_;

  QTabWidget* pgcProps_ = nullptr;
  QLineEdit* edtApplication_ = nullptr;
  QLineEdit* edtParameters_ = nullptr;
  QLineEdit* edtWorkDir_ = nullptr;
  QLineEdit* edtCreator_ = nullptr;
  QLineEdit* edtAccount_ = nullptr;
  QTreeWidget* lvActions_ = nullptr;
  QStackedWidget* pnlActionFields_ = nullptr;
  std::array<QLineEdit*, 3> ExecFields_{};
  std::array<QLineEdit*, 5> MailFields_{};
  QPlainTextEdit* edtMailBody_ = nullptr;
  QLineEdit* edtMessageTitle_ = nullptr;
  QPlainTextEdit* edtMessageBody_ = nullptr;
  QCheckBox* chkHighest_ = nullptr;
  QLabel* lblNextRun_ = nullptr;
  QLabel* lblLastRun_ = nullptr;
  QListWidget* lbTriggers_ = nullptr;
  TTriggerPanels* Panels_ = nullptr;
  QListWidget* lbFlags_ = nullptr;
  std::vector<QComboBox*> Durations_;
  QCheckBox* chkRestart_ = nullptr;
  QComboBox* cbbPriority_ = nullptr;
  QSpinBox* speIdle_ = nullptr;
  QSpinBox* speIdleWait_ = nullptr;
  QPlainTextEdit* edtComment_ = nullptr;
  QPlainTextEdit* edtData_ = nullptr;
};

}  // namespace qv
