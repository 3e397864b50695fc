#pragma once
// The small report window after a table was created or not: the outcome in
// black (red for an error) and the statements that ran.
#include <QDialog>
#include <string>

class QLabel;
class QsciScintilla;

namespace qv {

class TSqlMessageForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSqlMessageForm(QWidget* parent);

  void SetMessage(const std::string& text, bool error);
  void SetSql(const std::string& sql);
  QString Message() const;
  QString Sql() const;

 private:
  QLabel* txtMessage_;
  QsciScintilla* edtSql_;
};

// A read-only SQL editor with highlighting, monospaced 13 px.
QsciScintilla* NewSqlViewer(QWidget* parent, const char* name, const QString& accessibleName);

}  // namespace qv
