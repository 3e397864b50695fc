#pragma once
// The "Create Batch File" dialog: the logons the unattended run will use, the
// session, log and batch file names; writes the batch file and, on request,
// schedules it through the new-task wizard.
#include <QDialog>
#include <memory>
#include <string>

#include "app/BatchFile.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class TLogonBatchFileCreateDlg : public QDialog {
 public:
  // options: made by TLogonBatchFileCreator::PrepareOptions; kept by the caller.
  TLogonBatchFileCreateDlg(QWidget* parent, TLogonBatchOptions& options);
  // Sets the session file and proposes the log and batch files beside it.
  void SetSessionFile(const std::string& sessionFile);
  // True after a batch file was written.
  bool Created() const { return Created_; }

 private:
  QLineEdit* AddFileRow(const char* name, const QString& caption, const QString& filter, bool save);
  void AddLogonPanel(const char* name, const TDBLogonOption* logon, bool source);
  // Copies, validates and writes; false (with the message shown) when it failed.
  bool WriteBatchFile();
  void OkClick();
  void ScheduleClick();

  TLogonBatchOptions& Options_;
  QGridLayout* Files_ = nullptr;
  QLineEdit* edtSessionFile_ = nullptr;
  QLineEdit* edtLogFile_ = nullptr;
  QLineEdit* edtBatchFile_ = nullptr;
  bool Created_ = false;
};

// The dialog for a session file (empty from the main window's menu), with the
// logons of the application's batch-file creator; true when a file was made.
bool ShowBatchFileDialog(QWidget* parent, const std::string& sessionFile);

}  // namespace qv
