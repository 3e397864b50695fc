#pragma once
// The update check and its notice: "Upgrade Notify" when the automatic check
// at start finds a newer version, "Check Update" from the Help menu, which
// always answers (a newer version, or "This is the latest version"). The
// service is asked without blocking the window; the notice and the record of
// the check follow on the window's thread when the answer is in.
#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qv {

class TLinkLabel;

class TNotifyUpdateDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TNotifyUpdateDlg(QWidget* parent = nullptr);

  // Once per start of the window: nothing without a usable service address,
  // when "Do not remind me again" is set or when the last check was today.
  static void NotifyUpdate(QWidget* parent = nullptr);
  // "Check Update": says so when no service is configured.
  static void CheckUpdate(QWidget* parent = nullptr);

  std::string LocalVersion;   // the running program's short version
  std::string RemoteVersion;  // the service's answer
  // Fill the texts for the answer and show the dialog modally.
  int ShowUpdateNotice(const std::string& productPage);
  int ShowLatestNotice(const std::string& newsPage);

 private:
  int ShowNotice(const std::string& header, const char* notify, const std::string& link);

  QLabel* lblHeader_;
  QLabel* lblNotify_;
  TLinkLabel* lblLink_;
  QCheckBox* chkNotShow_;
  QPushButton* btnClose_;
};

}  // namespace qv
