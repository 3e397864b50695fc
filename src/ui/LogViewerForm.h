#pragma once
// "Log": the in-memory log of this run.
#include <QDialog>

class QPlainTextEdit;

namespace qv {

class TLogViewerForm : public QDialog {
  Q_OBJECT
 public:
  explicit TLogViewerForm(QWidget* parent = nullptr);
  QString Text() const;

 private:
  QPlainTextEdit* memLog_;
};

}  // namespace qv
