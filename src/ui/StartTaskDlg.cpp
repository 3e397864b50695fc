/*
 * Builds the start dialog from the session kinds. Each kind gets a link that starts a new export,
 * plus a link and a drop-down of recent files that open a saved session. Every action first
 * accepts the dialog and then queues the matching main-form call, so the work runs after the modal
 * loop has ended. The check box writes the show-on-start setting straight away. TDialogFactory
 * opens this dialog, the about box and the update check for the main form, and opens the start
 * dialog by itself at most once per factory.
 */
#include "ui/StartTaskDlg.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/AppSettings.h"
#include "platform/MruList.h"
#include "ui/AboutBox.h"
#include "ui/MainForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/UiUtil.h"
#include "ui/logic/MainFormLogic.h"

namespace qv {

namespace {
// The k-th entry of each table names the controls of the k-th session kind.
const char* const kNewNames[] = {"lnkTableToExcel", "lnkQueryToExcel", "lnkTablesToExcel", "lnkSimilarTablesToExcel"};
const char* const kOpenNames[] = {"lnkTableSession", "lnkQuerySession", "lnkTablesSession", "lnkSimilarTablesSession"};
const char* const kArrowNames[] = {"btnTableSessionMru", "btnQuerySessionMru", "btnTablesSessionMru",
                                   "btnSimilarTablesSessionMru"};
}  // namespace

TStartTaskDlg::TStartTaskDlg(TMainForm* mainForm) : QDialog(mainForm), MainForm_(mainForm) {
  setObjectName("StartTaskDlg");
  setWindowTitle("Start a task - Quorvane");
  auto* outer = new QVBoxLayout(this);
  auto* groups = new QHBoxLayout;
  outer->addLayout(groups, 1);
  auto* newGroup = new QGroupBox("New Export Task", this);
  newGroup->setObjectName("grpNewTask");
  auto* openGroup = new QGroupBox("Open Saved Session", this);
  openGroup->setObjectName("grpOpenSession");
  auto* newLayout = new QVBoxLayout(newGroup);
  auto* openLayout = new QGridLayout(openGroup);
  groups->addWidget(newGroup);
  groups->addWidget(openGroup);

  const auto& kinds = SessionKinds();
  // Each handler closes this dialog first, then runs from the main window's loop.
  const auto later = [this](auto fn) {
    accept();
    QTimer::singleShot(0, MainForm_, [fn] { Guarded(fn); });
  };
  for (int k = 0; k < int(kinds.size()); ++k) {
    const TSessionKind& kind = kinds[std::size_t(k)];
    auto* link = new QCommandLinkButton(Q(kind.StartCaption), newGroup);
    link->setObjectName(kNewNames[k]);
    link->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    // The queued call captures the main form, not this dialog, which lives on ShowStartTask's
    // stack and is gone once exec returns.
    connect(link, &QCommandLinkButton::clicked, this, [this, later, k] { later([form = MainForm_, k] { form->NewExport(k); }); });
    newLayout->addWidget(link);

    auto* open = new QCommandLinkButton(Q(kind.StartCaption), openGroup);
    open->setObjectName(kOpenNames[k]);
    open->setAccessibleName(Q("Open " + kind.StartCaption + " Session"));
    open->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(open, &QCommandLinkButton::clicked, this,
            [this, later, k] { later([form = MainForm_, k] { form->OpenSessionDialog(k); }); });
    auto* arrow = new QToolButton(openGroup);
    arrow->setObjectName(kArrowNames[k]);
    arrow->setText("...");
    arrow->setAccessibleName(Q("Recent " + kind.StartCaption + " Sessions"));
    arrow->setToolTip(arrow->accessibleName());
    // Clicking the button itself opens the session dialog, as the plain link does; the arrow part
    // opens the recent-file menu.
    arrow->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(arrow);
    menu->setObjectName(Q(std::string(kArrowNames[k]) + "Menu"));
    // The recent-file list is read once, when the dialog is built; an empty list gives an empty
    // menu.
    for (const auto& file : TMruList(kind.MruKey).Items()) {
      // No automatic hot keys: a file name's "&" stays a character.
      QString caption = Q(file);
      caption.replace("&", "&&");
      QAction* item = menu->addAction(caption);
      connect(item, &QAction::triggered, this,
              [this, later, k, file] { later([form = MainForm_, k, file] { form->OpenSession(k, file); }); });
    }
    arrow->setMenu(menu);
    connect(arrow, &QToolButton::clicked, this,
            [this, later, k] { later([form = MainForm_, k] { form->OpenSessionDialog(k); }); });
    openLayout->addWidget(open, k, 0);
    openLayout->addWidget(arrow, k, 1);
  }
  newLayout->addStretch();
  // An extra empty row after the last kind takes the spare height, which keeps the links at the
  // top.
  openLayout->setRowStretch(int(kinds.size()), 1);

  auto* bottom = new QHBoxLayout;
  chkNotShow_ = new QCheckBox("Do not show on start", this);
  chkNotShow_->setObjectName("chkNotShow");
  chkNotShow_->setChecked(!TAppSettings::ShowLaunch);
  // clicked fires only on user clicks, not on the setChecked above, so opening the dialog saves
  // nothing.
  connect(chkNotShow_, &QCheckBox::clicked, this, [this] {
    // The box says "do not show", so the setting is its inverse; each click saves at once.
    TAppSettings::ShowLaunch = !chkNotShow_->isChecked();
    TAppSettings::Save();
  });
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  bottom->addWidget(chkNotShow_);
  bottom->addStretch();
  bottom->addWidget(close);
  outer->addLayout(bottom);
  // The size is fixed at 634 by 452 pixels unless the laid-out contents need more.
  setFixedSize(std::max(634, sizeHint().width()), std::max(452, sizeHint().height()));
}

void TDialogFactory::ShowStartTask() {
  TStartTaskDlg dialog(MainForm_);
  dialog.exec();
}

void TDialogFactory::ShowAbout() { ShowAboutBox(MainForm_); }

void TDialogFactory::CheckUpdate() { TNotifyUpdateDlg::CheckUpdate(MainForm_); }

void TDialogFactory::ShowStartTaskOnce() {
  // Direct calls to ShowStartTask do not set the flag, so only this automatic path is limited to
  // one showing.
  if (!TAppSettings::ShowLaunch || StartTaskShown) return;
  // Set before the modal run, so a second call made during it returns early.
  StartTaskShown = true;
  ShowStartTask();
}

}  // namespace qv
