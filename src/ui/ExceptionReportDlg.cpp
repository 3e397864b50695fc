/*
 * Builds and runs the error report dialog: the message, the system information, a screenshot
 * preview and the in-memory log, with Copy and, when a usable report address exists, Send. The
 * constructor decides from that address whether the send controls exist at all. ReportText, Send
 * and the link read the two checkboxes when they run, not when the dialog opened.
 * ShowExceptionReportDialog grabs the screenshot, runs the dialog modally and afterwards shows any
 * reply that Send stored.
 */
#include "ui/ExceptionReportDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/App.h"
#include "base/Log.h"
#include "ui/Shell.h"
#include "ui/UiUtil.h"
#include "ui/WebBrowserForm.h"
#include "ui/logic/DialogLogic.h"
#include "ui/logic/WebServiceLogic.h"
#include "ui/net/WebClient.h"

namespace qv {

TExceptionReportDlg::TExceptionReportDlg(const std::string& message, const std::string& screenshot, QWidget* parent)
    : QDialog(parent), Message_(message), Screenshot_(screenshot) {
  setObjectName("ExceptionReportDlg");
  setWindowTitle("Error Message");
  // Without an application instance SystemInfo_ stays empty and the report has nothing after
  // "System Info:".
  if (TApp::HasInstance()) TApp::Instance().GetSystemInfo(SystemInfo_);
  auto* layout = new QVBoxLayout(this);
  lblMessage_ = new QLabel(Q(ExceptionReportHeadline(message)), this);
  lblMessage_->setObjectName("lblMessage");
  lblMessage_->setToolTip(lblMessage_->text());
  lblMessage_->setWordWrap(true);
  QFont bold = lblMessage_->font();
  bold.setBold(true);
  lblMessage_->setFont(bold);
  layout->addWidget(lblMessage_);

  memMessage_ = new QPlainTextEdit(this);
  memMessage_->setObjectName("memMessage");
  memMessage_->setAccessibleName("Report");
  memMessage_->setReadOnly(true);
  QString info = Q("Exception: " + message + "\r\n\r\nSystem Info: " + SystemInfo_);
  // Line endings become "\n" before display; the log and ReportText are treated the same way.
  memMessage_->setPlainText(info.replace("\r\n", "\n"));
  memMessage_->setMaximumHeight(110);
  layout->addWidget(memMessage_);

  auto* middle = new QHBoxLayout;
  imgScreenshot_ = new QLabel(this);
  imgScreenshot_->setObjectName("imgScreenshot");
  imgScreenshot_->setAccessibleName("Screenshot");
  imgScreenshot_->setToolTip("Open the screenshot");
  imgScreenshot_->setCursor(Qt::PointingHandCursor);
  imgScreenshot_->installEventFilter(this);
  imgScreenshot_->setFixedSize(240, 160);
  imgScreenshot_->setAlignment(Qt::AlignCenter);
  // An empty path leaves the preview blank, and it is hidden below. Otherwise the image is scaled
  // to fit 240 by 160 keeping its aspect, so a 1920x1080 grab shows at 240x135.
  if (!screenshot.empty()) {
    QPixmap pixmap(Q(screenshot));
    imgScreenshot_->setPixmap(pixmap.scaled(imgScreenshot_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  memLog_ = new QPlainTextEdit(this);
  memLog_->setObjectName("memLog");
  memLog_->setAccessibleName("Log");
  memLog_->setReadOnly(true);
  memLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Log lines are "time TAB level TAB text": narrow tab stops keep them readable.
  memLog_->setTabStopDistance(memLog_->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);
  // The log is read once for display; Copy and Send read it again, so lines logged while the
  // dialog is open go with the report without being shown here.
  QString log = Q(TDebugHelper::GetLog());
  memLog_->setPlainText(log.replace("\r\n", "\n"));
  middle->addWidget(imgScreenshot_);
  middle->addWidget(memLog_, 1);
  layout->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout;
  chkIncludeScreenshot_ = new QCheckBox("Include Screenshot", this);
  chkIncludeScreenshot_->setObjectName("chkIncludeScreenshot");
  // With no screenshot the box is unticked and disabled and the preview hidden, so nothing
  // suggests an image would be sent.
  chkIncludeScreenshot_->setChecked(!screenshot.empty());
  chkIncludeScreenshot_->setEnabled(!screenshot.empty());
  imgScreenshot_->setVisible(!screenshot.empty());
  chkIncludeLog_ = new QCheckBox("Include Log", this);
  chkIncludeLog_->setObjectName("chkIncludeLog");
  chkIncludeLog_->setChecked(true);
  // Sending needs a usable address; without one the report only stays here.
  ReportAddress_ = DefaultWebServiceSettings().ReportAddress;
  // A non-empty address that ServiceAddressProblem objects to is logged and cleared, which makes
  // it count as no address: none of the send controls below are created.
  if (!ReportAddress_.empty()) {
    const std::string problem = ServiceAddressProblem(ReportAddress_);
    if (!problem.empty()) {
      TLog::Global().Debug("TExceptionReportDlg: " + problem);
      ReportAddress_.clear();
    }
  }
  // btnSend_, lblSendInfo_ and lblNotify_ exist only in this branch; Send returns on an empty
  // address before it touches them.
  if (!ReportAddress_.empty()) {
    lblSendInfo_ = new QLabel(this);
    lblSendInfo_->setObjectName("lblSendInfo");
    lblSendInfo_->setWordWrap(true);
    SendInfoText_ = QString("Send Report posts this report (the message, the system information, and the log and "
                            "screenshot when ticked) to %1.").arg(QUrl(Q(ReportAddress_)).host());
    lblSendInfo_->setText(SendInfoText_);
    layout->addWidget(lblSendInfo_);
    lblNotify_ = new QLabel(this);
    lblNotify_->setObjectName("lblNotify");
    lblNotify_->setText("<a href=\"#send\">Report error and search the solution</a>");
    lblNotify_->setToolTip("Report error and search the solution");
    lblNotify_->setAccessibleName("Report error and search the solution");
    lblNotify_->setCursor(Qt::PointingHandCursor);
    lblNotify_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link closes the dialog only when Send succeeds, so the caller can then show the reply;
    // on failure the dialog stays open.
    connect(lblNotify_, &QLabel::linkActivated, this, [this] {
      if (Send()) accept();
    });
    layout->addWidget(lblNotify_);
    btnSend_ = new QPushButton("Send Report", this);
    btnSend_->setObjectName("btnSend");
    connect(btnSend_, &QPushButton::clicked, this, [this] { Send(); });
  }
  auto* copy = new QPushButton("Copy", this);
  copy->setObjectName("btnCopy");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  buttons->addWidget(chkIncludeScreenshot_);
  buttons->addWidget(chkIncludeLog_);
  buttons->addStretch();
  if (btnSend_) buttons->addWidget(btnSend_);
  buttons->addWidget(copy);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // Unticking only hides the preview or log view; what is sent or copied depends on the ticks, not
  // on visibility.
  connect(chkIncludeScreenshot_, &QCheckBox::toggled, imgScreenshot_, &QWidget::setVisible);
  connect(chkIncludeLog_, &QCheckBox::toggled, memLog_, &QWidget::setVisible);
  // The copied text never includes the screenshot.
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(ReportText()); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  resize(640, 420);
}

QString TExceptionReportDlg::ReportText() const {
  // The log is fetched at call time, so it holds lines added since the dialog opened, and none of
  // those cleared by an earlier send with the log.
  QString text = Q(ExceptionReportText(Message_, SystemInfo_, chkIncludeLog_->isChecked() ? TDebugHelper::GetLog() : ""));
  return text.replace("\r\n", "\n");
}

bool TExceptionReportDlg::Send() {
  // After one success, further calls post nothing and report success again.
  if (Sent_) return true;
  if (ReportAddress_.empty()) return false;
  const bool withLog = chkIncludeLog_->isChecked();
  const std::string screenshot = chkIncludeScreenshot_->isChecked() ? Screenshot_ : "";
  const std::string log = withLog ? TDebugHelper::GetLog() : "";
  // HttpPostForm hands back its result directly, so the dialog shows the sending state until the
  // post has finished.
  btnSend_->setEnabled(false);
  lblSendInfo_->setText("Sending the report...");
  const THttpResult reply =
      HttpPostForm(ReportAddress_, ExceptionReportFields(Message_, SystemInfo_, screenshot, log));
  // On failure the button and the original info text come back, and the error is logged and shown,
  // so the user can try again.
  if (!reply.Ok) {
    btnSend_->setEnabled(true);
    lblSendInfo_->setText(SendInfoText_);
    TLog::Global().Debug("TExceptionReportDlg.Send: " + S(reply.Error));
    ShowInfo(this, reply.Error);
    return false;
  }
  // The log went with this report; a later one carries only newer lines.
  if (withLog) TDebugHelper::ClearLog();
  // After success btnSend_ and the link stay disabled; ShowExceptionReportDialog shows Reply_ once
  // the dialog closes.
  Reply_ = reply.Body.toStdString();
  Sent_ = true;
  lblSendInfo_->setText("The report has been sent.");
  lblNotify_->setEnabled(false);
  return true;
}

bool TExceptionReportDlg::eventFilter(QObject* watched, QEvent* event) {
  // A release on the preview opens the saved screenshot file; the event still goes on to the base
  // filter.
  if (watched == imgScreenshot_ && event->type() == QEvent::MouseButtonRelease && !Screenshot_.empty())
    OpenFile(Screenshot_, this);
  return QDialog::eventFilter(watched, event);
}

void ShowExceptionReportDialog(const std::string& message) {
  // Only a widgets application can show the dialog; otherwise the function returns without doing
  // anything.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  std::string screenshot;
  QWidget* active = QApplication::activeWindow();
  // Without an active window (focus elsewhere): the main window on screen.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!active && w->isVisible() && qobject_cast<QMainWindow*>(w)) active = w;
  if (active) {
    const std::string path = ScreenshotPath();
    // Saved as JPEG at quality 70; if saving fails, the dialog still opens, only without a
    // screenshot.
    if (active->grab().save(Q(path), "JPG", 70)) screenshot = path;
    else TLog::Global().Debug("ShowExceptionReport: cannot save " + path);
  }
  TExceptionReportDlg dialog(message, screenshot, active);
  dialog.exec();
  if (!dialog.Reply().empty()) ShowHtml(dialog.Reply(), false, active);
}

}  // namespace qv
