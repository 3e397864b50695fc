#include "ui/LinkLabel.h"

#include "ui/Shell.h"
#include "ui/UiUtil.h"

namespace qv {

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::RichText);
  setCursor(Qt::PointingHandCursor);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The address kept here is opened, never the one in the shown text.
  connect(this, &QLabel::linkActivated, this, [this] {
    if (!Address_.empty()) OpenUrl(Address_);
  });
}

void TLinkLabel::SetAddress(const std::string& address) {
  Address_ = address;
  const QString text = Q(address).toHtmlEscaped();
  setText(address.empty() ? QString() : QString("<a href=\"%1\">%1</a>").arg(text));
  setAccessibleName(Q(address));
  setToolTip(Q(address));
}

}  // namespace qv
