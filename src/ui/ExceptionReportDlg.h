#pragma once
// "Error Message": what went wrong, the screenshot of the window it happened in
// and the recent log, with "Copy" for the whole report.
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace qv {

class TExceptionReportDlg : public QDialog {
  Q_OBJECT
 public:
  TExceptionReportDlg(const std::string& message, const std::string& screenshot, QWidget* parent = nullptr);
  // The text "Copy" puts on the clipboard.
  QString ReportText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string Message_;
  std::string Screenshot_;
  std::string SystemInfo_;
  QLabel* lblMessage_;
  QPlainTextEdit* memMessage_;
  QLabel* imgScreenshot_;
  QPlainTextEdit* memLog_;
  QCheckBox* chkIncludeScreenshot_;
  QCheckBox* chkIncludeLog_;
};

// The hook the window installs: saves the screenshot of the active window
// beside the exception file and shows the dialog. Nothing without a window.
void ShowExceptionReportDialog(const std::string& message);

}  // namespace qv
