/*
 * Shows the dialog that writes a batch file for an unattended run of a session.
 * ShowBatchFileDialog takes the logons from the application's batch-file creator, or from the
 * global source and target factories when there is none. It lets the creator prepare the options
 * and runs the dialog on them. The dialog shows each logon read-only and edits the three file
 * names. On OK or Create & Schedule it copies them back into the caller's options, checks them and
 * writes the file; scheduling then opens the task list on a new task for that file.
 */
#include "ui/BatchFileDlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "app/App.h"
#include "base/GlobalStore.h"
#include "base/Log.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/LogonOption.h"
#include "platform/Exception.h"
#include "ui/FormRows.h"
#include "ui/Shell.h"
#include "ui/TaskListForm.h"
#include "ui/UiUtil.h"
#include "ui/logic/TaskLogic.h"

namespace qv {

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(QWidget* parent, TLogonBatchOptions& options)
    : QDialog(parent), Options_(options) {
  setObjectName("LogonBatchFileCreateDlg");
  setWindowTitle("Create Batch File");
  auto* outer = new QVBoxLayout(this);
  // Panels are added first, so the file rows follow them; a null logon adds no panel.
  AddLogonPanel("pnlSourceDB", Options_.SourceLogon, true);
  AddLogonPanel("pnlTargetDB", Options_.TargetLogon, false);

  Files_ = new QGridLayout;
  Files_->setColumnStretch(1, 1);
  outer->addLayout(Files_);
  edtSessionFile_ = AddFileRow("SessionFile", Q(BatchSessionFileLabel(Options_.OptionName)),
                               "Session Files (*.uld *.ulq *.uls *.ula);;All Files (*)", false);
  edtLogFile_ = AddFileRow("LogFile", "Log File", "Log Files (*.log);;All Files (*)", true);
  edtBatchFile_ = AddFileRow("BatchFile", "Batch File",
                             "Shell Scripts (*.sh);;Batch Files (*.bat *.cmd);;All Files (*)", true);
  // The initial names are set before the textChanged handler is connected, so stored log and batch
  // names are not replaced by derived ones.
  edtSessionFile_->setText(Q(Options_.SessionFile));
  edtLogFile_->setText(Q(Options_.LogFile));
  edtBatchFile_->setText(Q(Options_.BatchFile));
  // Typing or choosing a session file proposes the other two beside it.
  connect(edtSessionFile_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const std::string session = S(text);
    // Each change replaces both derived names, discarding edits made to them; clearing the session
    // clears them too.
    edtLogFile_->setText(Q(session.empty() ? "" : DeriveFileName(session, ".log")));
    edtBatchFile_->setText(Q(session.empty() ? "" : DeriveFileName(session, BatchFileExtension())));
  });
  outer->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = AddButton(this, buttons, "btnOK", "OK");
  auto* schedule = AddButton(this, buttons, "btnCreateAndSchedule", "Create && Schedule Task");
  auto* cancel = AddButton(this, buttons, "btnCancel", "Cancel");
  ok->setDefault(true);
  outer->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkClick(); }); });
  connect(schedule, &QPushButton::clicked, this, [this] { Guarded([this] { ScheduleClick(); }); });
  connect(cancel, &QPushButton::clicked, this, [this] {
    // Cancel always reports that no file was created.
    Created_ = false;
    reject();
  });
  // At least 460 by 367, larger when the size hint asks, and fixed so the dialog cannot be
  // resized.
  setFixedSize(QSize(460, 367).expandedTo(sizeHint()));
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void TLogonBatchFileCreateDlg::AddLogonPanel(const char* name, const TDBLogonOption* logon, bool source) {
  if (!logon) return;
  const QString caption = Q(LogonPanelCaption(logon->DBType(), source));
  auto* group = new QGroupBox(caption, this);
  group->setObjectName(name);
  group->setAccessibleName(caption);
  auto* layout = new QVBoxLayout(group);
  auto* text = new QPlainTextEdit(Q(LogonPanelText(*logon)), group);
  // The text box is named after its panel with "pnl" replaced by "mem", so pnlSourceDB gives
  // memSourceDB.
  text->setObjectName(QString(name).replace("pnl", "mem"));
  text->setAccessibleName(caption + " logon");
  text->setReadOnly(true);
  // Four lines high plus a margin, whatever the length of the logon text.
  text->setFixedHeight(text->fontMetrics().lineSpacing() * 4 + 10);
  layout->addWidget(text);
  // Appended to the dialog's outer layout, which must already exist when this is called.
  static_cast<QVBoxLayout*>(this->layout())->addWidget(group);
}

QLineEdit* TLogonBatchFileCreateDlg::AddFileRow(const char* name, const QString& caption, const QString& filter,
                                                bool save) {
  QGridLayout* grid = Files_;
  // The row is computed before AddCaptioned adds its widgets, and the browse button goes into
  // column 2 of that row.
  const int row = grid->count() == 0 ? 0 : grid->rowCount();
  auto* edit = AddCaptioned<QLineEdit>(grid, this, qPrintable("edt" + QString(name)), caption);
  auto* browse = new QToolButton(this);
  browse->setObjectName(QString("btnBrowse") + name);
  browse->setText("...");
  browse->setAccessibleName("Browse for the " + caption.toLower());
  browse->setToolTip(browse->accessibleName());
  grid->addWidget(browse, row, 2);
  connect(browse, &QToolButton::clicked, this, [this, edit, caption, filter, save] {
    QFileDialog dialog(this, caption);
    dialog.setObjectName("dlgBrowse");
    // Save rows accept a new file name; the session row accepts only an existing file.
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    // The current text preselects the file, so the dialog opens where it points.
    if (!edit->text().isEmpty()) dialog.selectFile(edit->text());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      edit->setText(dialog.selectedFiles().first());
  });
  return edit;
}

void TLogonBatchFileCreateDlg::SetSessionFile(const std::string& sessionFile) {
  edtSessionFile_->setText(Q(sessionFile));
}

bool TLogonBatchFileCreateDlg::WriteBatchFile() {
  Options_.SessionFile = S(edtSessionFile_->text());
  Options_.LogFile = S(edtLogFile_->text());
  Options_.BatchFile = S(edtBatchFile_->text());
  // The edits are copied into the options first, so even a failed check leaves the caller's
  // options holding what was typed.
  if (!Options_.Validate()) {
    ShowInfo(this, Q(Options_.ErrorMessage));
    return false;
  }
  // The logon is written into the session file: a mistyped name would make a
  // new file holding nothing but the logon.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(Options_.SessionFile, ec)) {
    ShowInfo(this, Q("File " + Options_.SessionFile + " not exists."));
    edtSessionFile_->setFocus();
    return false;
  }
  try {
    // Failures while writing arrive as Exception and are shown rather than passed on.
    Options_.CreateBatchFile();
  } catch (const Exception& e) {
    ShowInfo(this, Q(e.Message()));
    return false;
  }
  TLog::Global().Info("Batch file created: " + Options_.BatchFile);
  return true;
}

void TLogonBatchFileCreateDlg::OkClick() {
  if (!WriteBatchFile()) return;
  ShowInfo(this, Q(BatchCreatedText(Options_.BatchFile)));
  OpenFile(Options_.BatchFile, this);
  Created_ = true;
  accept();
}

void TLogonBatchFileCreateDlg::ScheduleClick() {
  if (!WriteBatchFile()) return;
  // The task runs the batch file itself: its command line is the one written there.
  TTaskListForm list(this);
  // The task list opens on a new task for the written file; the dialog is accepted whatever
  // happens in it.
  list.NewTask(Options_.BatchFile);
  list.exec();
  Created_ = true;
  accept();
}

bool ShowBatchFileDialog(QWidget* parent, const std::string& sessionFile) {
  TLogonBatchFileCreator local;
  const TLogonBatchFileCreator* creator = nullptr;
  // The application's creator is used only when the application is a TConvertApp whose creator is
  // a TLogonBatchFileCreator.
  if (TApp::HasInstance())
    if (auto* app = dynamic_cast<TConvertApp*>(&TApp::Instance()))
      creator = dynamic_cast<const TLogonBatchFileCreator*>(app->BatchFileCreator.get());
  if (!creator) {
    // The window without the application object (tests, tools): the logons of the global store.
    if (TDBObjectFactory* source = GSourceDBFactory.Get()) local.SourceLogon = source->DBLogon().LogonOption.get();
    if (TDBObjectFactory* target = GTargetDBFactory.Get()) local.TargetLogon = target->DBLogon().LogonOption.get();
    creator = &local;
  }
  TLogonBatchOptions options;
  creator->PrepareOptions(options, sessionFile);
  // Without a session, any prepared log and batch names are cleared, leaving them for the session
  // row's handler to fill.
  if (sessionFile.empty()) options.LogFile = options.BatchFile = "";
  TLogonBatchFileCreateDlg dialog(parent, options);
  dialog.exec();
  // True only after OK or scheduling wrote the file.
  return dialog.Created();
}

}  // namespace qv
