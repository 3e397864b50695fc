/*
 * The logon window for a folder of DBF tables. ShowSettings copies the bound logon option into the
 * fields and TakeSettings copies the fields back, so the option is the only state shared with the
 * rest of the program. Construction picks a history prefix from which factory connection is bound,
 * fills the recent list and loads the preselected entry. Connect checks the folder, takes the
 * fields, connects on a worker thread while a local event loop keeps the window painted, then asks
 * before accepting a folder with no tables. TDBFLogonForm::ShowModal builds this dialog only when
 * it is shown.
 */
#include "ui/DBFLogonForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/GlobalStore.h"
#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBFDBLogonOption.h"
#include "dbaccess/LogonHistory.h"
#include "platform/TextUtil.h"
#include "ui/UiUtil.h"
#include "ui/Shell.h"
#include "ui/logic/DialogLogic.h"

namespace qv {

namespace {
// Builds a form caption tied to its field: the buddy links label and field, and the field gets the
// caption as its accessible name.
QLabel* Caption(const char* name, const char* text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setBuddy(buddy);
  buddy->setAccessibleName(text);
  return label;
}
}  // namespace

TDBFLogonDialog::TDBFLogonDialog(TDBLogonOption* option, TDAConnection* connection, TSSHConnection* ssh,
                                 TFormUseMode mode, QWidget* parent)
    : QDialog(parent), Option_(option), Connection_(connection), SSH_(ssh), Mode_(mode) {
  setObjectName("DBFLogonForm");
  setWindowTitle(ProductWord);
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  outer->addLayout(form);

  cbbRecentDatabases_ = new QComboBox(this);
  cbbRecentDatabases_->setObjectName("cbbRecentDatabases");
  cbbRecentDatabases_->setMinimumWidth(260);
  form->addRow(Caption("lblRecentDatabases", "Recent Databases", cbbRecentDatabases_, this), cbbRecentDatabases_);

  edtDbfPath_ = new QLineEdit(this);
  edtDbfPath_->setObjectName("edtDbfPath");
  btnBrowse_ = new QToolButton(this);
  btnBrowse_->setObjectName("btnDbfPath");
  btnBrowse_->setText("...");
  btnBrowse_->setAccessibleName("Choose DBF Path");
  btnBrowse_->setToolTip("Choose DBF Path");
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(edtDbfPath_);
  pathRow->addWidget(btnBrowse_);
  form->addRow(Caption("lblDbfPath", "DBF Path", edtDbfPath_, this), pathRow);

  cbbDBFFormat_ = new QComboBox(this);
  cbbDBFFormat_->setObjectName("cbbDBFFormat");
  for (const auto& item : DBFFormatComboItems()) cbbDBFFormat_->addItem(Q(item));
  form->addRow(Caption("lblDBFFormat", "DBF Format", cbbDBFFormat_, this), cbbDBFFormat_);

  edtUsername_ = new QLineEdit(this);
  edtUsername_->setObjectName("edtUsername");
  form->addRow(Caption("lblUsername", "Username", edtUsername_, this), edtUsername_);

  edtPassword_ = new QLineEdit(this);
  edtPassword_->setObjectName("edtPassword");
  edtPassword_->setEchoMode(QLineEdit::Password);
  form->addRow(Caption("lblPassword", "Password", edtPassword_, this), edtPassword_);

  chkSavePassword_ = new QCheckBox("Save Password", this);
  chkSavePassword_->setObjectName("chkSavePassword");
  chkUseUnicode_ = new QCheckBox("Use Unicode", this);
  chkUseUnicode_->setObjectName("chkUseUnicode");
  chkUseUnicode_->setChecked(true);
  auto* checks = new QHBoxLayout;
  checks->addWidget(chkSavePassword_);
  checks->addWidget(chkUseUnicode_);
  checks->addStretch();
  form->addRow(QString(), checks);

  auto* buttons = new QHBoxLayout;
  btnHelp_ = new QPushButton("Help", this);
  btnHelp_->setObjectName("btnHelp");
  btnHelp_->setAutoDefault(false);
  lblConnect_ = new QLabel("Not Connected.", this);
  lblConnect_->setObjectName("lblConnect");
  lblConnect_->setAccessibleName("Connection status");
  btnConnect_ = new QPushButton("Connect", this);
  btnConnect_->setObjectName("btnConnect");
  btnConnect_->setDefault(true);
  btnCancel_ = new QPushButton("Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  btnCancel_->setAutoDefault(false);
  buttons->addWidget(btnHelp_);
  buttons->addWidget(lblConnect_, 1);
  buttons->addWidget(btnConnect_);
  buttons->addWidget(btnCancel_);
  outer->addLayout(buttons);

  connect(btnConnect_, &QPushButton::clicked, this, &TDBFLogonDialog::Connect);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnBrowse_, &QToolButton::clicked, this, &TDBFLogonDialog::ChooseFolder);
  connect(btnHelp_, &QPushButton::clicked, this, [] { OpenGuide("logon"); });
  connect(cbbRecentDatabases_, QOverload<int>::of(&QComboBox::activated), this, &TDBFLogonDialog::HistoryChosen);

  // In config mode the button only tests the connection and the status starts empty; in
  // switch-logon mode connect, help and status are hidden, leaving Cancel.
  switch (Mode_) {
    case fumConfig:
      btnConnect_->setText("Test Connection");
      lblConnect_->clear();
      break;
    case fumSwitchLogon:
      btnConnect_->hide();
      btnHelp_->hide();
      lblConnect_->hide();
      break;
    default:
      setWindowTitle("Logon - Quorvane");
      break;
  }

  TDAConnection* source = FactoryConnection(GSourceDBFactory);
  TDAConnection* target = FactoryConnection(GTargetDBFactory);
  // The prefix depends on whether the bound connection is the source, the target, and whether two
  // distinct connections exist; it keys the remembered last server here and is passed on to
  // ConnectAndRemember.
  Prefix_ = LogonFormPrefix(Connection_ == source, Connection_ == target, source && target && source != target);
  FillHistory();
  // Runs after FillHistory, so for a separate target connection VisualFoxPro overrides the format
  // a loaded history entry set.
  if (target && Connection_ == target && source != target) cbbDBFFormat_->setCurrentText("VisualFoxPro");
  // Never smaller than 384 by 232, larger if the layout asks for it.
  resize(std::max(384, sizeHint().width()), std::max(232, sizeHint().height()));
}

void TDBFLogonDialog::FillHistory() {
  const std::string listKey = Option_->RegistryListKey();
  const auto names = LogonHistoryNames(listKey);
  for (const auto& name : names) cbbRecentDatabases_->addItem(Q(name));
  // A negative index means nothing to preselect and the fields keep their defaults.
  const int index = PreselectedHistoryIndex(names, ReadLastServer(listKey, Prefix_));
  if (index < 0) return;
  cbbRecentDatabases_->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, so the entry is loaded by calling the handler
  // directly.
  HistoryChosen(index);
}

void TDBFLogonDialog::HistoryChosen(int index) {
  if (index < 0) return;
  // Replaces the option's settings with the stored entry of that name before the fields show them.
  Option_->LoadFromRegistry(S(cbbRecentDatabases_->itemText(index)));
  ShowSettings();
}

void TDBFLogonDialog::ShowSettings() {
  // Username, path and format exist only on the DBF option; any other option only gets the shared
  // fields.
  auto* dbf = dynamic_cast<TDBFDBLogonOption*>(Option_);
  if (dbf) {
    edtUsername_->setText(Q(dbf->Username));
    edtDbfPath_->setText(Q(dbf->Database));
    cbbDBFFormat_->setCurrentIndex(DBFFormatComboIndex(dbf->DBFFormat));
  }
  // UseUnicode is kept as the text "True" or "False", matching TakeSettings.
  chkUseUnicode_->setChecked(SameText(Option_->UseUnicode, "True"));
  edtPassword_->setText(Q(Option_->Password));
  chkSavePassword_->setChecked(Option_->SavePassword);
}

void TDBFLogonDialog::TakeSettings() {
  if (auto* dbf = dynamic_cast<TDBFDBLogonOption*>(Option_)) {
    dbf->Username = Trim(S(edtUsername_->text()));
    dbf->Database = Trim(S(edtDbfPath_->text()));
    dbf->DBFFormat = DBFFormatFromCombo(S(cbbDBFFormat_->currentText()));
  }
  Option_->Password = Trim(S(edtPassword_->text()));
  Option_->UseUnicode = chkUseUnicode_->isChecked() ? "True" : "False";
  Option_->SavePassword = chkSavePassword_->isChecked();
}

void TDBFLogonDialog::SetStatus(const QString& text, const QColor& color) {
  lblConnect_->setText(text);
  // Changes only the text colour of the label's own palette copy.
  QPalette p = lblConnect_->palette();
  p.setColor(QPalette::WindowText, color);
  lblConnect_->setPalette(p);
}

void TDBFLogonDialog::ChooseFolder() {
  const QString dir = QFileDialog::getExistingDirectory(this, "DBF Path", edtDbfPath_->text());
  // A cancelled folder dialog returns an empty string and leaves the path as it was.
  if (!dir.isEmpty()) edtDbfPath_->setText(dir);
}

bool TDBFLogonDialog::RunConnect(std::string& error, bool& noTables) {
  // Scanning a large folder takes a while: connect on a worker thread while this
  // thread keeps the window painted. Nothing else touches the connection or the
  // log in the meantime (the dialog is disabled).
  bool ok = false;
  // Captures ok, error and noTables by reference; this is sound because RunConnect waits for the
  // thread before those locals go away.
  QThread* worker = QThread::create([&] {
    try {
      ok = ConnectAndRemember(*Option_, *Connection_, *SSH_, Prefix_);
      if (ok) {
        // Lists the tables over the same connection; noTables is true when the unqualified listing
        // is empty, and a failure here is caught like a connect failure.
        TDBFDBDictionary dictionary;
        dictionary.SetConnection(Connection_);
        noTables = dictionary.GetTables("").empty();
      }
    } catch (const std::exception& e) {
      error = e.what();
      ok = false;
    }
  });
  QEventLoop loop;
  // Connected before start, so a thread that finishes at once still ends the loop.
  connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  setEnabled(false);
  worker->start();
  // Keeps painting and other events going while ignoring clicks and keys until the thread
  // finishes.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Waits for the thread to end fully before deleting it and reading the results.
  worker->wait();
  delete worker;
  setEnabled(true);
  return ok;
}

void TDBFLogonDialog::Connect() {
  const std::string folder = Trim(S(edtDbfPath_->text()));
  const std::string pathError = DBFPathError(folder);
  // A bad folder stops here before the option is changed.
  if (!pathError.empty()) {
    ShowInfo(this, Q(pathError));
    edtDbfPath_->setFocus();
    return;
  }
  // Resets any earlier red status to the normal text colour.
  SetStatus("Connecting ...", palette().color(QPalette::WindowText));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Must run before RunConnect, which connects with what the option holds.
  TakeSettings();
  std::string error;
  bool noTables = false;
  const bool ok = RunConnect(error, noTables);
  // Restored before any message box appears.
  QApplication::restoreOverrideCursor();
  if (!ok) {
    SetStatus("Cannot Connect.", Qt::red);
    TLog::Global().Error(error);
    // ConnectAndRemember can return false without throwing, leaving error empty, so a generic
    // message stands in.
    ShowInfo(this, Q(error.empty() ? "Cannot Connect." : error));
    return;
  }
  // In config mode an empty folder still counts as success; otherwise declining the question
  // disconnects again.
  if (noTables && Mode_ != fumConfig &&
      !AskQuestion(this, Q("There are no DBF tables in " + folder + ". Log on to this folder anyway?"))) {
    Connection_->Disconnect();
    SetStatus("Not Connected.", palette().color(QPalette::WindowText));
    edtDbfPath_->setFocus();
    return;
  }
  SetStatus(Mode_ == fumConfig ? "Successful!" : "Connected.", Qt::darkGreen);
  // Only single-logon mode closes the dialog; config mode stays open to show the result.
  if (Mode_ == fumSingleLogon) accept();
}

void TDBFLogonForm::ShowModal() {
  // Parented to the active window; the dialog lives on the stack only while exec blocks.
  TDBFLogonDialog dialog(Option_, Connection_, SSH_, Mode_, QApplication::activeWindow());
  dialog.exec();
}

}  // namespace qv
