#pragma once
// "Rename Tab Name": shows the current caption and takes a new one.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace qv {

class TTabRenameDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TTabRenameDlg(QWidget* parent = nullptr);
  // Shows the dialog for a caption; returns the new text after OK, or a null
  // string after Cancel.
  QString Execute(const QString& caption);

 private:
  QLabel* lblCurrent_;
  QLineEdit* edtNewName_;
};

}  // namespace qv
