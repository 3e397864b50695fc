/*
 * Builds the update notice dialog and runs the update check. NotifyUpdate and CheckUpdate read the
 * default web service settings and stop early when the update site is empty or its address has a
 * problem. Otherwise RunCheck asks the service through HttpGet, and the reply callback compares
 * the local short version with the answer. When a dialog is due, the callback fills LocalVersion
 * and RemoteVersion, then calls ShowUpdateNotice or ShowLatestNotice, which both go through
 * ShowNotice to set the texts and run exec. Only NotifyUpdate consults AutomaticCheckStarts, and
 * the check time is recorded once the reply is handled, whether or not a dialog appears.
 */
#include "ui/NotifyUpdateDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Log.h"
#include "base/ProgramVersion.h"
#include "platform/TaskTrigger.h"
#include "ui/LinkLabel.h"
#include "ui/UiUtil.h"
#include "ui/logic/WebServiceLogic.h"
#include "ui/net/WebClient.h"

namespace qv {

namespace {
// Plain text format shows header and version strings exactly as given, never as rich text; word
// wrap lets a long header break within the dialog's width.
QLabel* NoticeLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont font = label->font();
  font.setFamily("Tahoma");
  font.setPixelSize(13);
  label->setFont(font);
  return label;
}

// Asks the service, then on the window's thread shows the notice (always for
// the manual check, only for a newer version otherwise) and records the check.
void RunCheck(QWidget* parent, const TWebServiceSettings& settings, bool manual) {
  const std::string full = ProgramVersionText();
  const std::string local = ShortVersion(full);
  TLog::Global().Debug(std::string("TNotifyUpdateDlg.") + (manual ? "CheckUpdate" : "NotifyUpdate") +
                       " asks " + JoinAddress(settings.UpdateSite, "versioncheck.php"));
  const std::string url = VersionCheckAddress(settings.UpdateSite, full, UpdateUserId());
  // If the parent window is destroyed before the reply arrives, the QPointer turns null, so the
  // dialog gets no parent instead of a dangling one.
  QPointer<QWidget> owner(parent);
  // Settings, local and manual are captured by value because RunCheck has already returned when
  // the reply callback runs.
  HttpGet(url, parent, [owner, settings, local, manual](const THttpResult& reply) {
    Guarded([&] {
      // A failed request tells of nothing newer; another status is an empty answer.
      std::string remote = local;
      if (reply.Ok) remote = reply.Status == 200 ? CleanAnswer(reply.Body.toStdString()) : "";
      else TLog::Global().Debug("TNotifyUpdateDlg.UpdateAvailable " + S(reply.Error));
      const bool available = UpdateAvailable(local, remote);
      // For the manual check a dialog always appears: with an update it links the product page,
      // otherwise it says the version is the latest and links the update news.
      if (available || manual) {
        // The dialog lives on the stack and ShowNotice blocks in exec, so RecordUpdateCheck runs
        // only after the person closes it.
        TNotifyUpdateDlg dialog(owner);
        dialog.LocalVersion = local;
        dialog.RemoteVersion = remote;
        dialog.setWindowTitle(manual ? "Check Update" : "Upgrade Notify");
        if (available) dialog.ShowUpdateNotice(settings.ProductPage);
        else dialog.ShowLatestNotice(UpdateNewsAddress(settings.UpdateSite));
      }
      RecordUpdateCheck(NowDateTime());
    });
  });
}
}  // namespace

TNotifyUpdateDlg::TNotifyUpdateDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("NotifyUpdateDlg");
  setWindowTitle("Upgrade Notify");
  setAutoFillBackground(true);
  QPalette cream = palette();
  cream.setColor(QPalette::Window, QColor(255, 251, 240));
  setPalette(cream);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 12);
  lblHeader_ = NoticeLabel("lblHeader", this);
  lblHeader_->setText("Updates are available for ");
  lblNotify_ = NoticeLabel("lblNotify", this);
  lblNotify_->setText(UpdateNoticeText);
  lblLink_ = new TLinkLabel(this);
  lblLink_->setObjectName("lblLink");
  lblLink_->setFont(lblHeader_->font());
  layout->addWidget(lblHeader_);
  layout->addSpacing(6);
  layout->addWidget(lblNotify_);
  layout->addWidget(lblLink_);
  layout->addStretch(1);
  auto* row = new QHBoxLayout;
  chkNotShow_ = new QCheckBox("Do not remind me again", this);
  chkNotShow_->setObjectName("chkNotShow");
  // The checkbox starts from the stored setting, and each click saves it at once, whether or not
  // Close is pressed later.
  chkNotShow_->setChecked(NotNotifyUpdateSet());
  connect(chkNotShow_, &QCheckBox::clicked, this, [](bool checked) { Guarded([checked] { SaveNotNotifyUpdate(checked); }); });
  btnClose_ = new QPushButton("Close", this);
  btnClose_->setObjectName("btnClose");
  btnClose_->setDefault(true);
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(chkNotShow_);
  row->addStretch(1);
  row->addWidget(btnClose_);
  layout->addLayout(row);
  setMinimumSize(460, 163);
  resize(460, 163);
}

int TNotifyUpdateDlg::ShowNotice(const std::string& header, const char* notify, const std::string& link) {
  lblHeader_->setText(Q(header));
  lblNotify_->setText(notify);
  lblLink_->SetAddress(link);
  // Resizing after the new texts are set gives the wrapped labels their new heights before the
  // modal loop starts.
  adjustSize();
  return exec();
}

int TNotifyUpdateDlg::ShowUpdateNotice(const std::string& productPage) {
  return ShowNotice(UpdateNoticeHeader(RemoteVersion), UpdateNoticeText, productPage);
}

int TNotifyUpdateDlg::ShowLatestNotice(const std::string& newsPage) {
  return ShowNotice(LatestNoticeHeader(LocalVersion), LatestNoticeText, newsPage);
}

// Each early exit is silent to the person: an empty site returns at once, and an address problem
// is only logged.
void TNotifyUpdateDlg::NotifyUpdate(QWidget* parent) {
  const TWebServiceSettings settings = DefaultWebServiceSettings();
  if (settings.UpdateSite.empty()) return;
  const std::string problem = ServiceAddressProblem(settings.UpdateSite);
  if (!problem.empty()) {
    TLog::Global().Debug("TNotifyUpdateDlg.NotifyUpdate: " + problem);
    return;
  }
  // This time gate applies only to the automatic check; CheckUpdate skips it.
  if (!AutomaticCheckStarts(NowDateTime())) return;
  RunCheck(parent, settings, false);
}

void TNotifyUpdateDlg::CheckUpdate(QWidget* parent) {
  const TWebServiceSettings settings = DefaultWebServiceSettings();
  // Unlike NotifyUpdate, a missing or faulty address is reported in an info box.
  if (settings.UpdateSite.empty()) {
    ShowInfo(parent, NoUpdateServiceText);
    return;
  }
  const std::string problem = ServiceAddressProblem(settings.UpdateSite);
  if (!problem.empty()) {
    ShowInfo(parent, Q(problem));
    return;
  }
  RunCheck(parent, settings, true);
}

}  // namespace qv
