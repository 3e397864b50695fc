#pragma once
// The DBF logon dialog. TDBFLogonForm is what the logon object creates by name
// (also in the command-line mode, where no window exists): it builds its window
// only when shown. TDBFLogonDialog is that window.
#include <QDialog>
#include <string>

#include "dbaccess/DBLogonForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qv {

class TDBFLogonDialog : public QDialog {
  Q_OBJECT
 public:
  TDBFLogonDialog(TDBLogonOption* option, TDAConnection* connection, TSSHConnection* ssh, TFormUseMode mode,
                  QWidget* parent = nullptr);

  // Connect: checks the folder, connects on a worker thread, remembers the
  // logon; in single-logon mode a successful connect closes the dialog.
  void Connect();
  void ChooseFolder();

 private:
  void FillHistory();
  void HistoryChosen(int index);
  void ShowSettings();
  void TakeSettings();
  void SetStatus(const QString& text, const QColor& color);
  bool RunConnect(std::string& error, bool& noTables);

  TDBLogonOption* Option_;
  TDAConnection* Connection_;
  TSSHConnection* SSH_;
  TFormUseMode Mode_;
  std::string Prefix_;
  QComboBox* cbbRecentDatabases_;
  QLineEdit* edtDbfPath_;
  QToolButton* btnBrowse_;
  QComboBox* cbbDBFFormat_;
  QLineEdit* edtUsername_;
  QLineEdit* edtPassword_;
  QCheckBox* chkSavePassword_;
  QCheckBox* chkUseUnicode_;
  QPushButton* btnConnect_;
  QPushButton* btnHelp_;
  QPushButton* btnCancel_;
  QLabel* lblConnect_;
};

class TDBFLogonForm : public TDBLogonForm {
 public:
  using TDBLogonForm::TDBLogonForm;
  void SetLogonOption(TDBLogonOption* option) override { Option_ = option; }
  void SetConnection(TDAConnection* connection, TSSHConnection* ssh) override {
    Connection_ = connection;
    SSH_ = ssh;
  }
  void SetMode(TFormUseMode mode) override { Mode_ = mode; }
  void ShowModal() override;

 private:
  TDBLogonOption* Option_ = nullptr;
  TDAConnection* Connection_ = nullptr;
  TSSHConnection* SSH_ = nullptr;
  TFormUseMode Mode_ = fumSingleLogon;
};

}  // namespace qv
