/*
 * Implements saving a conversion session: a dialog that checks the chosen file name, the question
 * asked before a changed session is dropped, a save-as step that can go on to the batch-file
 * dialog, and the agent a wizard uses to close, save and load. The agent's calls reach
 * TSessionManager::SaveSessionAs, which runs TSessionSaver::SaveAs, which runs TSessionSaveDlg.
 * The dialog records Saved_ and Batch_, and SaveAs reads both after exec returns. The form mapper
 * must write its values into the session before the session is asked about changes or saved. Load
 * runs in the opposite order: file first, then form.
 */
#include "ui/SessionSaver.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "base/AppSettings.h"
#include "base/Log.h"
#include "session/ConvertSession.h"
#include "ui/BatchFileDlg.h"
#include "ui/UiUtil.h"
#include "ui/WizardFramework.h"
#include "ui/logic/MainFormLogic.h"
#include "ui/logic/WizardLogic.h"

namespace qv {

namespace {
// Uses the session's file name once it has one; otherwise uses the text the session builds from
// its own description.
std::string DisplayName(const TConvertSession& session) {
  if (!session.FileName.empty()) return session.FileName;
  std::string text;
  session.Description(text);
  return text;
}
}  // namespace

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent, const std::string& description, const std::string& fileName,
                                 const std::string& filter, const std::string& defaultExt)
    : QDialog(parent), Filter_(filter), DefaultExt_(defaultExt) {
  setObjectName("SessionSaveDlg");
  setWindowTitle("Save Session");
  setFixedSize(463, 159);
  auto* outer = new QVBoxLayout(this);
  const QString caption = Q(SaveSessionCaption(description));
  auto* label = new QLabel(caption, this);
  label->setObjectName("lblDescription");
  label->setAccessibleName(caption);
  label->setToolTip(caption);
  label->setWordWrap(true);
  outer->addWidget(label);
  auto* row = new QHBoxLayout;
  auto* fileLabel = new QLabel("Session File", this);
  fileLabel->setObjectName("lblSessionFile");
  fileLabel->setAccessibleName("Session File");
  Edit_ = new QLineEdit(Q(fileName), this);
  Edit_->setObjectName("edtSessionFile");
  Edit_->setAccessibleName("Session File");
  fileLabel->setBuddy(Edit_);
  auto* browse = new QToolButton(this);
  browse->setObjectName("btnBrowseSessionFile");
  browse->setText("...");
  browse->setAccessibleName("Browse for the session file");
  row->addWidget(fileLabel);
  row->addWidget(Edit_, 1);
  row->addWidget(browse);
  outer->addLayout(row);
  outer->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto add = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // A button shows "&&" as a single literal ampersand, so the accessible name gets the one "&"
    // that is actually displayed.
    b->setAccessibleName(QString(text).replace("&&", "&"));
    // With auto-default off, only OK (made default below) answers Enter, including Enter pressed
    // in the file-name edit.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  auto* ok = add("btnOK", "OK");
  auto* batch = add("btnSaveAndMakeBatchFile", "Save && Make Batch File");
  auto* cancel = add("btnCancel", "Cancel");
  ok->setDefault(true);
  outer->addLayout(buttons);
  // OK and the batch button both go through Accept, which can keep the dialog open. Cancel only
  // rejects, so Saved_ and Batch_ stay false.
  connect(ok, &QPushButton::clicked, this, [this] { Accept(false); });
  connect(batch, &QPushButton::clicked, this, [this] { Accept(true); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse, &QToolButton::clicked, this, [this] { Browse(); });
}

std::string TSessionSaveDlg::FileName() const { return S(Edit_->text()); }

void TSessionSaveDlg::Browse() {
  QFileDialog dialog(this, "Save Session");
  dialog.setObjectName("dlgSaveSession");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(Q(FilterDescription(Filter_)));
  dialog.setDefaultSuffix(Q(DefaultExt_));
  // Preselects the typed name so the file dialog opens at it. If the dialog is cancelled or
  // returns no file, the edit keeps its text.
  if (!Edit_->text().isEmpty()) dialog.selectFile(Edit_->text());
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    Edit_->setText(dialog.selectedFiles().first());
}

void TSessionSaveDlg::Accept(bool batch) {
  // The check takes the typed name, the default extension and the documents folder. It can return
  // a corrected name along with its verdict.
  const auto check = CheckSessionFileName(S(Edit_->text()), DefaultExt_, DocumentsFolder());
  // The corrected name is written back even when the check fails, so the user sees the name that
  // was actually tested.
  if (!check.FileName.empty()) Edit_->setText(Q(check.FileName));
  if (!check.Ok) {
    ShowInfo(this, Q(check.Message));
    Edit_->setFocus();
    return;
  }
  // These flags are set only here, after a passing check. Closing the dialog any other way leaves
  // both false.
  Saved_ = true;
  Batch_ = batch;
  accept();
}

bool TSessionSaver::AskSave(QWidget* parent, TConvertSession& session) {
  // An empty or unchanged session never prompts. False then means there is nothing to save, not
  // that the user said No.
  if (session.IsEmpty() || !session.IsChanged()) return false;
  return AskQuestion(parent, Q(std::string(SaveChangedSessionText) + "\r\n" + DisplayName(session)));
}

bool TSessionSaver::SaveAs(QWidget* parent, TConvertSession& session) {
  // Batch_ is copied before Saved is tested. A cancelled dialog still leaves it false.
  TSessionSaveDlg dialog(parent, DisplayName(session), session.FileName, session.Filter, session.DefaultExt);
  dialog.exec();
  Batch_ = dialog.MakeBatchFile();
  if (!dialog.Saved()) return false;
  session.SaveToFile(dialog.FileName());
  TLog::Global().Info("Session saved: " + dialog.FileName());
  return true;
}

std::function<void(QWidget*, const std::string&)>& TSessionManager::MakeBatchFile() {
  // The static hook is built once, on the first call. It is returned by reference, so a caller can
  // assign a replacement that later calls will use.
  static std::function<void(QWidget*, const std::string&)> hook = [](QWidget* parent, const std::string& file) {
    ShowBatchFileDialog(parent, file);
  };
  return hook;
}

bool TSessionManager::SaveSessionAs(QWidget* parent, TConvertSession& session) {
  TSessionSaver saver;
  saver.SaveAs(parent, session);
  std::error_code ec;
  // The result comes from the disk, not from SaveAs. If the dialog is cancelled for a session
  // saved earlier, this still returns true. The error_code overload treats a filesystem error as
  // "missing" instead of throwing.
  const bool exists = !session.FileName.empty() && std::filesystem::exists(session.FileName, ec);
  // The batch-file hook runs only when the file exists, the batch button closed the dialog, and
  // the hook is not empty.
  if (exists && saver.BatchUsed() && MakeBatchFile()) MakeBatchFile()(parent, session.FileName);
  return exists;
}

bool TConvertSessionSaveLoadAgent::CanClose(QWidget* parent) {
  try {
    // Writes the form into the session first, so IsChanged sees the latest edits.
    Mapper_.SaveSessionOptions();
    if (!Manager_.AskSave(parent, Session_)) return true;
    // A failed validation returns false and keeps the window open. After SaveSessionAs, closing is
    // allowed whether or not anything was saved.
    if (!Mapper_.ValidateAll()) return false;
    Manager_.SaveSessionAs(parent, Session_);
    return true;
  } catch (const std::exception& e) {
    TLog::Global().Error(std::string("TConvertSessionSaveLoadAgent.CanClose ") + e.what());
    return true;
  }
}

bool TConvertSessionSaveLoadAgent::SaveAs(QWidget* parent) {
  // The order is validate, then copy the form into the session, then save.
  if (!Mapper_.ValidateAll()) return false;
  Mapper_.SaveSessionOptions();
  return Manager_.SaveSessionAs(parent, Session_);
}

void TConvertSessionSaveLoadAgent::Load(const std::string& fileName) {
  // The session is filled from the file before the mapper pushes its options back into the form.
  Session_.LoadFromFile(fileName);
  Mapper_.LoadSessionOptions();
}

}  // namespace qv
