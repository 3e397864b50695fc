#pragma once
// Building the rows of the task dialogs: a captioned field in the next row of
// a grid and a button of a button row, each named and readable by a screen
// reader.
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace qv {

// The caption as read out: without mnemonics, colon and ellipsis ("&User name:"
// reads "User name", "Create && Schedule Task" "Create & Schedule Task").
inline QString SpokenCaption(const QString& caption) {
  QString out;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') out += caption[i];
    else if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
  }
  return out.remove("...").remove(':').trimmed();
}

// caption and a new Field in the next row of grid; the label is named as the
// field with "lbl" for its prefix (edtUserName, lblUserName).
template <class Field>
Field* AddCaptioned(QGridLayout* grid, QWidget* parent, const char* name, const QString& caption,
                   Qt::Alignment labelAlignment = Qt::Alignment()) {
  const int row = grid->count() == 0 ? 0 : grid->rowCount();
  auto* label = new QLabel(caption, parent);
  label->setObjectName("lbl" + QString(name).mid(3));
  auto* field = new Field(parent);
  field->setObjectName(name);
  field->setAccessibleName(SpokenCaption(caption));
  label->setBuddy(field);
  grid->addWidget(label, row, 0, labelAlignment);
  grid->addWidget(field, row, 1);
  return field;
}

// A button added to row (when given); Enter stays with the dialog's default.
inline QPushButton* AddButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAccessibleName(SpokenCaption(caption));
  button->setAutoDefault(false);
  if (row) row->addWidget(button);
  return button;
}

}  // namespace qv
