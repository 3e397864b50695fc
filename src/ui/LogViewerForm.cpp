/*
 * Shows a read-only snapshot of the in-memory log in a fixed-width, unwrapped view scrolled to its
 * end. Text returns what the view holds, which is not refreshed after construction.
 */
#include "ui/LogViewerForm.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/Log.h"
#include "ui/UiUtil.h"

namespace qv {

TLogViewerForm::TLogViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("LogViewerForm");
  setWindowTitle("Log");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  memLog_ = new QPlainTextEdit(this);
  memLog_->setObjectName("memLog");
  memLog_->setAccessibleName("Log");
  memLog_->setReadOnly(true);
  memLog_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Log lines are "time TAB level TAB text": narrow tab stops keep them readable.
  memLog_->setTabStopDistance(memLog_->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);
  memLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QString text = Q(TDebugHelper::GetLog());
  text.replace("\r\n", "\n");
  memLog_->setPlainText(text);
  // Scrolling to the maximum puts the newest lines in view on opening.
  memLog_->verticalScrollBar()->setValue(memLog_->verticalScrollBar()->maximum());
  layout->addWidget(memLog_);
  resize(584, 362);
}

// The log as shown, with "\n" line endings.
QString TLogViewerForm::Text() const { return memLog_->toPlainText(); }

}  // namespace qv
