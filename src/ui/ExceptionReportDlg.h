#pragma once
// "Error Message": what went wrong, the screenshot of the window it happened in
// and the recent log, with "Copy" for the whole report. When config.ini names a
// report address, "Send Report" posts it there, and only then: the dialog says
// what goes where before the user chooses to send.
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class TExceptionReportDlg : public QDialog {
  Q_OBJECT
 public:
  TExceptionReportDlg(const std::string& message, const std::string& screenshot, QWidget* parent = nullptr);
  // The text "Copy" puts on the clipboard.
  QString ReportText() const;
  // Posts the report; false (after saying why) when it did not arrive.
  bool Send();
  // The service's answer to a report sent, shown after the dialog closes.
  const std::string& Reply() const { return Reply_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string Message_;
  std::string Screenshot_;
  std::string SystemInfo_;
  std::string ReportAddress_;
  std::string Reply_;
  bool Sent_ = false;
  QString SendInfoText_;
  QLabel* lblMessage_;
  QPlainTextEdit* memMessage_;
  QLabel* imgScreenshot_;
  QPlainTextEdit* memLog_;
  QCheckBox* chkIncludeScreenshot_;
  QCheckBox* chkIncludeLog_;
  QPushButton* btnSend_ = nullptr;
  QLabel* lblNotify_ = nullptr;
  QLabel* lblSendInfo_ = nullptr;
};

// The hook the window installs: saves the screenshot of the active window
// beside the exception file and shows the dialog, then the answer to a report
// sent. Nothing without a window.
void ShowExceptionReportDialog(const std::string& message);

}  // namespace qv
