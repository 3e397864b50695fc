/*
 * Hands a user-guide page, a file, a web address or a mail address to the desktop's default
 * handler through QDesktopServices. The guide and file functions first check that the target
 * exists and show a message instead of opening when it does not.
 */
#include "ui/Shell.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>

#include "ui/UiUtil.h"
#include "ui/logic/HelpFiles.h"

namespace qv {

void OpenGuide(const std::string& anchor, QWidget* parent) {
  const std::string path = GuidePath();
  if (path.empty()) {
    ShowInfo(parent, "The user guide is not installed.");
    return;
  }
  QUrl url = QUrl::fromLocalFile(Q(path));
  // The anchor becomes the URL fragment, so the anchor "logon" opens the guide at "#logon".
  if (!anchor.empty()) url.setFragment(Q(anchor));
  QDesktopServices::openUrl(url);
}

void OpenFile(const std::string& fileName, QWidget* parent) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) {
    ShowInfo(parent, Q("File " + fileName + " not exists."));
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(Q(fileName)));
}

void OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(Q(url))); }

void OpenMail(const std::string& address) { QDesktopServices::openUrl(QUrl(Q("mailto:" + address))); }

}  // namespace qv
