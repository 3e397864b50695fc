/*
 * Builds the wizard page dialogs: a painted step strip on the left, a body layout for each page's
 * controls, and a bottom row with Back, Next and Cancel. Back and Next only call the OnBack and
 * OnNext callbacks. Cancel, Escape (through reject) and the window's close box all end in
 * closeEvent, which asks CanClose before OnClose runs. TConvertDlg passes that question to
 * OnCloseQuery, and TSimpleSummaryDlg shows the session's description in a read-only text box.
 */
#include "ui/WizardDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "session/ConvertSession.h"
#include "ui/SummaryControllers.h"
#include "ui/UiUtil.h"

namespace qv {

TWizardStepImage::TWizardStepImage(QWidget* parent) : QWidget(parent) {
  setObjectName("wimg1");
  setFixedWidth(137);
  setAccessibleName("Steps");
  setAutoFillBackground(true);
}

// The accessible description lists each step as "caption: comment" joined by "; ", with "> "
// before the current one, so screen readers get the same text that paintEvent draws.
void TWizardStepImage::SetSteps(std::vector<std::pair<std::string, std::string>> steps, int index) {
  Steps_ = std::move(steps);
  Index_ = index;
  QStringList text;
  for (std::size_t i = 0; i < Steps_.size(); ++i)
    text << QString("%1%2: %3").arg(int(i) == index ? "> " : "", Q(Steps_[i].first), Q(Steps_[i].second));
  setAccessibleDescription(text.join("; "));
  update();
}

void TWizardStepImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Dark));
  QFont caption = font();
  caption.setBold(true);
  const int lineH = fontMetrics().height();
  // Each step takes two text lines plus 18 pixels. With a 13-pixel line, captions start at y 16,
  // 60 and 104, and the highlight box starts 4 pixels above its caption and is 36 pixels tall.
  int y = 16;
  for (std::size_t i = 0; i < Steps_.size(); ++i) {
    // An Index_ outside the list, such as -1, highlights no step.
    const bool current = int(i) == Index_;
    const QRect box(6, y - 4, width() - 12, 2 * lineH + 10);
    if (current) p.fillRect(box, palette().color(QPalette::Highlight));
    p.setPen(current ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::BrightText));
    p.setFont(caption);
    p.drawText(QRect(12, y, width() - 18, lineH), Qt::AlignLeft | Qt::AlignVCenter,
               QString("%1. %2").arg(int(i) + 1).arg(Q(Steps_[i].first)));
    p.setFont(font());
    p.drawText(QRect(22, y + lineH + 2, width() - 28, lineH), Qt::AlignLeft | Qt::AlignVCenter,
               Q(Steps_[i].second));
    y += 2 * lineH + 18;
  }
}

TWizardDlg::TWizardDlg() {
  // The object name is the class name without its first letter, so TWizardDlg gets "WizardDlg".
  // TUIPackage::Bind can match the form itself by that name.
  setObjectName(Q(ClassName()).mid(1));
  setWindowModality(Qt::ApplicationModal);
  resize(624, 442);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 8);
  auto* top = new QHBoxLayout;
  outer->addLayout(top, 1);
  wimg1 = new TWizardStepImage(this);
  top->addWidget(wimg1);
  Body_ = new QVBoxLayout;
  Body_->setContentsMargins(10, 10, 10, 0);
  top->addLayout(Body_, 1);
  Buttons_ = new QHBoxLayout;
  Buttons_->setContentsMargins(10, 0, 10, 0);
  Buttons_->addStretch(1);
  outer->addLayout(Buttons_);
  btnBack_ = AddButton("btnBack", "Back");
  btnNext_ = AddButton("btnNext", "Next");
  btnCancel_ = AddButton("btnCancel", "Cancel");
  // Both callbacks are optional; while one is unset, its button does nothing.
  connect(btnBack_, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnBack) OnBack(this); }); });
  connect(btnNext_, &QPushButton::clicked, this, [this] { Guarded([this] { if (OnNext) OnNext(this); }); });
  // Cancel closes through closeEvent, like the close box, so CanClose can still keep the page
  // open.
  connect(btnCancel_, &QPushButton::clicked, this, [this] { close(); });
  // Centred on the screen, as every page is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

QPushButton* TWizardDlg::AddButton(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, this);
  b->setObjectName(name);
  // In Qt button text, "&&" stands for one literal ampersand, so the accessible name reads "Save
  // && Exit" as "Save & Exit".
  b->setAccessibleName(QString(caption).replace("&&", "&"));
  // With autoDefault off, no button becomes the default when it gets focus, so Enter does not
  // press Back or Next.
  b->setAutoDefault(false);
  Buttons_->addWidget(b);
  return b;
}

void TWizardDlg::SetSteps(const std::vector<std::pair<std::string, std::string>>& steps, int index) {
  wimg1->SetSteps(steps, index);
  // The title follows the current step's caption only for a valid index; otherwise the previous
  // title stays.
  if (index >= 0 && index < int(steps.size())) setWindowTitle(Q(steps[std::size_t(index)].first));
}

void TWizardDlg::HideBack() { btnBack_->hide(); }

void TWizardDlg::closeEvent(QCloseEvent* event) {
  bool allowed = true;
  Guarded([&] { allowed = CanClose(); });
  if (!allowed) {
    event->ignore();
    return;
  }
  // Not QDialog's: it would reject, and rejecting closes the page again.
  event->accept();
  // OnClose runs only after the close has been accepted.
  if (OnClose) Guarded([this] { OnClose(this); });
}

// The base summary page shows nothing; subclasses fill it in.
void TSummaryDlg::ShowSummary(TConvertSession&) {}

bool TConvertDlg::CanClose() {
  bool allowed = true;
  // The handler may set allowed to false to keep the page open; with no handler set, closing is
  // always allowed.
  if (OnCloseQuery) OnCloseQuery(allowed);
  return allowed;
}

TSimpleSummaryDlg::TSimpleSummaryDlg() {
  memSummary_ = new QPlainTextEdit(this);
  memSummary_->setObjectName("memSummary");
  memSummary_->setReadOnly(true);
  memSummary_->setAccessibleName("Summary");
  auto* caption = new QLabel("Summary", this);
  caption->setObjectName("lblSummary");
  caption->setAccessibleName("Summary");
  caption->setBuddy(memSummary_);
  Body()->addWidget(caption);
  Body()->addWidget(memSummary_, 1);
  AddRunOptions(this, Body());
}

void TSimpleSummaryDlg::ShowSummary(TConvertSession& session) {
  std::string text;
  // Description fills text through its reference argument, and the whole text replaces the box's
  // contents.
  session.Description(text);
  memSummary_->setPlainText(Q(text));
}

}  // namespace qv
