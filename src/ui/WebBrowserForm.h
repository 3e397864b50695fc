#pragma once
// "Web Browser": shows an HTML text (the answer of the report service) in a
// read-only browser; a link opens in the desktop's default browser.
#include <QDialog>
#include <string>

class QTextBrowser;

namespace qv {

class TWebBrowserForm : public QDialog {
  Q_OBJECT
 public:
  explicit TWebBrowserForm(QWidget* parent = nullptr);
  QTextBrowser* WebBrowser() const { return WebBrowser_; }
  void LoadHtml(const std::string& html);

 private:
  QTextBrowser* WebBrowser_;
};

// Shows the text modally, maximised when asked.
void ShowHtml(const std::string& html, bool maximize, QWidget* parent = nullptr);

}  // namespace qv
