#pragma once
// A label showing a web address as a link; a click (or Enter on it) opens the
// address in the desktop's browser. Empty, it shows nothing and opens nothing.
#include <QLabel>
#include <string>

namespace qv {

class TLinkLabel : public QLabel {
 public:
  explicit TLinkLabel(QWidget* parent = nullptr);
  // Shown as its own caption, and its accessible name.
  void SetAddress(const std::string& address);
  const std::string& Address() const { return Address_; }

 private:
  std::string Address_;
};

}  // namespace qv
