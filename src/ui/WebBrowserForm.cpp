/*
 * Builds a modal dialog filled by a read-only text browser. ShowHtml creates one on the stack,
 * loads the HTML after PrepareHtml, maximises it when asked and runs it until closed. Clicked
 * links with the http, https or mailto scheme go to the desktop's handler.
 */
#include "ui/WebBrowserForm.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/UiUtil.h"
#include "ui/logic/WebServiceLogic.h"

namespace qv {

TWebBrowserForm::TWebBrowserForm(QWidget* parent) : QDialog(parent) {
  setObjectName("WebBrowserForm");
  setWindowTitle("Web Browser");
  QFont font = this->font();
  font.setFamily("Tahoma");
  font.setPointSize(8);
  setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  WebBrowser_ = new QTextBrowser(this);
  WebBrowser_->setObjectName("WebBrowser");
  WebBrowser_->setAccessibleName("Web Browser");
  // Links leave the window: the desktop's browser opens web and mail addresses.
  WebBrowser_->setOpenLinks(false);
  // Because the browser never follows links itself, any other scheme, such as a file or relative
  // link, does nothing when clicked.
  connect(WebBrowser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "mailto") QDesktopServices::openUrl(url);
  });
  layout->addWidget(WebBrowser_);
  resize(584, 362);
  // Centres the dialog on the parent's top-level window; without a parent, Qt's own placement
  // stays.
  if (parent) move(parent->window()->frameGeometry().center() - rect().center());
}

void TWebBrowserForm::LoadHtml(const std::string& html) { WebBrowser_->setHtml(Q(PrepareHtml(html))); }

void ShowHtml(const std::string& html, bool maximize, QWidget* parent) {
  TWebBrowserForm form(parent);
  form.LoadHtml(html);
  if (maximize) form.setWindowState(form.windowState() | Qt::WindowMaximized);
  form.exec();
}

}  // namespace qv
