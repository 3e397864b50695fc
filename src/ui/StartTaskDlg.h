#pragma once
// "Start a task - Quorvane": the four new exports, the four kinds of saved
// session with their recent files, and "Do not show on start". TDialogFactory
// opens it, by itself at most once per run.
#include <QDialog>

class QCheckBox;

namespace qv {

class TMainForm;

class TStartTaskDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TStartTaskDlg(TMainForm* mainForm);

 private:
  TMainForm* MainForm_;
  QCheckBox* chkNotShow_;
};

class TDialogFactory {
 public:
  explicit TDialogFactory(TMainForm* mainForm) : MainForm_(mainForm) {}
  void ShowStartTask();
  // Only while ShowLaunch is set and the dialog has not opened by itself yet.
  void ShowStartTaskOnce();
  void ShowAbout();
  // Returns at once; the answer shows when the service has given it.
  void CheckUpdate();
  bool StartTaskShown = false;

 private:
  TMainForm* MainForm_;
};

}  // namespace qv
