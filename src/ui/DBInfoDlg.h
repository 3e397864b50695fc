#pragma once
// "Database Information": the type and version of the connected databases.
#include <QDialog>

class QPlainTextEdit;

namespace qv {

class TDBInfoDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TDBInfoDlg(QWidget* parent = nullptr);
  QString Text() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* memInfo_;
};

}  // namespace qv
