/*
 * Builds a small form that shows the current tab caption and an edit field for the new one, with
 * OK and Cancel wired to accept and reject. Execute fills both from the given caption and runs the
 * dialog modally, so repeated calls reuse the same widgets.
 */
#include "ui/TabRenameDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

TTabRenameDlg::TTabRenameDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TabRenameDlg");
  setWindowTitle("Rename Tab Name");
  auto* form = new QFormLayout(this);
  lblCurrent_ = new QLabel(this);
  lblCurrent_->setObjectName("lblCurrentName");
  auto* currentCaption = new QLabel("Current Tab name: ", this);
  currentCaption->setObjectName("lblCurrent");
  lblCurrent_->setAccessibleName("Current Tab name");
  form->addRow(currentCaption, lblCurrent_);
  edtNewName_ = new QLineEdit(this);
  edtNewName_->setObjectName("edtNewName");
  edtNewName_->setAccessibleName("New Tab name");
  edtNewName_->setMinimumWidth(260);
  auto* newCaption = new QLabel("New Tab name: ", this);
  newCaption->setObjectName("lblNewName");
  newCaption->setBuddy(edtNewName_);
  form->addRow(newCaption, edtNewName_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TTabRenameDlg::Execute(const QString& caption) {
  lblCurrent_->setText(caption);
  edtNewName_->setText(caption);
  // The old caption is preselected, so typing replaces it, and OK without typing returns it
  // unchanged.
  edtNewName_->selectAll();
  edtNewName_->setFocus();
  // Cancel, Escape and closing the window all end in reject, which gives a null string.
  if (exec() != QDialog::Accepted) return QString();
  return edtNewName_->text();
}

}  // namespace qv
