/*
 * Shows a message, red for an error and black otherwise, above a read-only SQL viewer of
 * statements, with a Close button that accepts the dialog. SetMessage and SetSql fill the two
 * parts, and Message and Sql read them back. The viewer comes from NewSqlViewer, which also works
 * as a standalone builder.
 */
#include "ui/SqlMessageForm.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include "ui/UiUtil.h"

namespace qv {

// Builds an SQL-highlighting, UTF-8, read-only editor. The lexer is parented to the editor and
// uses the system fixed-width font for every style.
QsciScintilla* NewSqlViewer(QWidget* parent, const char* name, const QString& accessibleName) {
  auto* editor = new QsciScintilla(parent);
  editor->setObjectName(name);
  editor->setAccessibleName(accessibleName);
  auto* lexer = new QsciLexerSQL(editor);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // 13 pixels at 96 dpi; the editor sizes its text by points.
  mono.setPointSizeF(9.75);
  lexer->setDefaultFont(mono);
  lexer->setFont(mono);
  editor->setLexer(lexer);
  editor->setUtf8(true);
  editor->setReadOnly(true);
  return editor;
}

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SqlMessageForm");
  setWindowTitle("Sql Message");
  resize(511, 331);
  auto* layout = new QVBoxLayout(this);
  txtMessage_ = new QLabel(this);
  txtMessage_->setObjectName("txtMessage");
  txtMessage_->setAccessibleName("Message");
  txtMessage_->setWordWrap(true);
  txtMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtMessage_->setMinimumHeight(89);
  txtMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(txtMessage_);
  edtSql_ = NewSqlViewer(this, "edtSql", "Statements");
  layout->addWidget(edtSql_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setAccessibleName("Close");
  // The default button, so Enter closes the dialog.
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(close);
  layout->addLayout(row);
}

void TSqlMessageForm::SetMessage(const std::string& text, bool error) {
  txtMessage_->setText(Q(text));
  // The colour is set through a style sheet, so each call replaces the previous colour.
  txtMessage_->setStyleSheet(error ? "color: red;" : "color: black;");
}

void TSqlMessageForm::SetSql(const std::string& sql) { edtSql_->setText(Q(sql)); }

QString TSqlMessageForm::Message() const { return txtMessage_->text(); }

QString TSqlMessageForm::Sql() const { return edtSql_->text(); }

}  // namespace qv
