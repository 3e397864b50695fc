/*
 * Shows the database information text for the source and target connections, rebuilt from the
 * factories each time the dialog is shown; Copy puts the text on the clipboard.
 */
#include "ui/DBInfoDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/GlobalStore.h"
#include "ui/UiUtil.h"
#include "ui/logic/DialogLogic.h"

namespace qv {

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("DBInfoDlg");
  setWindowTitle("Database Information");
  auto* layout = new QVBoxLayout(this);
  memInfo_ = new QPlainTextEdit(this);
  memInfo_->setObjectName("memInfo");
  memInfo_->setAccessibleName("Database Information");
  memInfo_->setReadOnly(true);
  layout->addWidget(memInfo_);
  auto* buttons = new QHBoxLayout;
  auto* copy = new QPushButton("Copy", this);
  copy->setObjectName("btnCopy");
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  close->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(copy);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(copy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(memInfo_->toPlainText() + "\n"); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  setFixedSize(658, 348);
}

void TDBInfoDlg::showEvent(QShowEvent* event) {
  memInfo_->clear();
  TDAConnection* source = FactoryConnection(GSourceDBFactory);
  TDAConnection* target = FactoryConnection(GTargetDBFactory);
  // The target is passed as null when both factories share one connection, so it is not described
  // twice.
  QString text = Q(DBInfoText(source, target == source ? nullptr : target));
  // Leaves only single line breaks in the shown text.
  text.replace("\r\n", "\n");
  memInfo_->setPlainText(text);
  QDialog::showEvent(event);
}

QString TDBInfoDlg::Text() const { return memInfo_->toPlainText(); }

}  // namespace qv
