/*
 * Builds, in code, the export wizards' two destination pages: TSaveExcelDlg for one workbook and
 * TSaveExcelSetEnhanceDlg for a set of files or sheets. Each control gets the object name the
 * destination UI packages look up, and an accessible name made from its caption. The file edits
 * carry "defaultExt" and "filter" properties, read by the Browse button's save dialog and by the
 * file controllers. Both pages end with the column-map grid and its Select All and Select None
 * buttons, and set their tab order explicitly.
 */
#include "ui/DestinationPages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "ui/ColumnMapGrid.h"
#include "ui/UiUtil.h"
#include "ui/logic/DestinationLogic.h"
#include "ui/logic/MainFormLogic.h"

namespace qv {

namespace {

// Captions end in ":"; the names a screen reader says do not.
template <class W>
W* Control(W* w, const char* name, const QString& caption) {
  // For example "Sheet Name:" becomes "Sheet Name", and a "&" mnemonic marker is dropped as well.
  return Named(w, name, QString(caption).remove(':').remove('&'));
}

QLabel* Caption(QWidget* page, const char* name, const QString& text, QWidget* buddy) {
  auto* l = Control(new QLabel(text, page), name, text);
  // The buddy lets the label's mnemonic move focus to its control.
  l->setBuddy(buddy);
  return l;
}

// The edit and its "..." button: a file to save, or a folder.
QHBoxLayout* BrowseRow(QWidget* page, QLineEdit* edit, const char* buttonName, bool folder) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  // For example the button beside "Filename" is named "Browse for Filename".
  auto* browse = Control(new QToolButton(page), buttonName, "Browse for " + edit->accessibleName());
  browse->setText("...");
  row->addWidget(edit, 1);
  row->addWidget(browse);
  QObject::connect(browse, &QToolButton::clicked, edit, [page, edit, folder] {
    QString chosen;
    if (folder) {
      // A folder starts from the edit's text.
      chosen = QFileDialog::getExistingDirectory(page, edit->accessibleName(), edit->text());
    } else {
      // A save dialog that does not ask before overwriting, filtered by the edit's "filter"
      // property and adding its "defaultExt" suffix to names typed without one.
      QFileDialog dialog(page, edit->accessibleName());
      dialog.setObjectName("dlgDataFile");
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
      dialog.setNameFilter(Q(FilterDescription(S(edit->property("filter").toString()))));
      dialog.setDefaultSuffix(edit->property("defaultExt").toString());
      // Starts on the file already named in the edit.
      if (!edit->text().isEmpty()) dialog.selectFile(edit->text());
      if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        chosen = dialog.selectedFiles().first();
    }
    // Cancelling keeps the edit's text; a choice sets it, and textChanged then reaches the
    // controllers.
    if (!chosen.isEmpty()) edit->setText(chosen);
  });
  return row;
}

QSpinBox* RecordsEdit(QWidget* page) {
  auto* spin = Control(new QSpinBox(page), "edtRecordsPerSheet", "Records Per Sheet");
  // 0 is kept as stored sessions have it: the most the format holds.
  spin->setRange(0, INT_MAX);
  // Starts at the xls maximum, matching the "xls" default of both pages' file edits.
  spin->setValue(XlsMaxRecords);
  spin->setMinimumWidth(110);
  return spin;
}

// The hidden encoding row: never shown, kept for the stored "Encoding".
QComboBox* EncodingList(QWidget* page, QGridLayout* grid, int row) {
  auto* list = Control(new QComboBox(page), "cbbEncoding", "Encoding");
  for (const auto& e : EncodingNames()) list->addItem(Q(e));
  // The first encoding name is the current one.
  list->setCurrentIndex(0);
  auto* label = Caption(page, "lblEncoding", "Encoding:", list);
  grid->addWidget(label, row, 0);
  grid->addWidget(list, row, 1);
  label->hide();
  list->hide();
  return list;
}

QCheckBox* CellTypesBox(QWidget* page) {
  return Control(new QCheckBox("Numbers, Dates And Logicals As Typed Cells", page), "chkCellTypes",
                 "Numbers, Dates And Logicals As Typed Cells");
}

// "   Columns Map", the grid, "Select All" and "Select None".
QTableView* ColumnsMap(QWidget* page, QVBoxLayout* body, QWidget* before) {
  body->addWidget(Control(new QLabel("   Columns Map", page), "lblColumnsMap", "Columns Map"));
  QTableView* grid = NewColumnMapGrid(page);
  // Stretch 100 against the spacer's 1, so the grid gets nearly all the spare height while it is
  // shown.
  body->addWidget(grid, 100);
  auto* buttons = new QHBoxLayout;
  auto* all = Control(new QPushButton("Select All", page), "btnSelectAll", "Select All");
  auto* none = Control(new QPushButton("Select None", page), "btnSelectNone", "Select None");
  all->setAutoDefault(false);
  none->setAutoDefault(false);
  buttons->addWidget(all);
  buttons->addWidget(none);
  buttons->addStretch(1);
  body->addLayout(buttons);
  // Takes the room of a hidden grid, so the rows above keep their places.
  body->addStretch(1);
  // The grid follows the control passed as before, then come its two buttons.
  QWidget::setTabOrder(before, grid);
  QWidget::setTabOrder(grid, all);
  QWidget::setTabOrder(all, none);
  return grid;
}

// A radio group of two items, the first selected.
QGroupBox* RadioGroup(QWidget* page, const char* name, const QString& title, const char* first, const char* second,
                      const char* firstName, const char* secondName) {
  // Captioned by a label in the page's grid: a flat group without a frame.
  auto* box = Control(new QGroupBox(page), name, title);
  box->setFlat(true);
  // The style sheet removes the group's frame and spacing.
  box->setStyleSheet("QGroupBox { border: none; margin: 0; padding: 0; }");
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* a = Control(new QRadioButton(first, box), firstName, first);
  auto* b = Control(new QRadioButton(second, box), secondName, second);
  // Both buttons share the box as parent, so Qt keeps them exclusive and only one is checked.
  a->setChecked(true);
  row->addWidget(a);
  row->addWidget(b);
  row->addStretch(1);
  return box;
}

}  // namespace

// Sets both properties the browse dialog and controllers read, and returns the edit so the call
// can wrap its creation.
QLineEdit* FileEditDefaultExt(QLineEdit* edit, const QString& ext, const QString& filter) {
  edit->setProperty("defaultExt", ext);
  edit->setProperty("filter", filter);
  return edit;
}

TSaveExcelDlg::TSaveExcelDlg() {
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  Body()->addLayout(grid);
  // The file edit defaults to "xls" with the Excel filter.
  auto* file = FileEditDefaultExt(Control(new QLineEdit(this), "edtDataFile", "Filename"), "xls", ExcelFilter);
  grid->addWidget(Caption(this, "lblDataFile", "Filename:", file), 0, 0);
  grid->addLayout(BrowseRow(this, file, "btnBrowseDataFile", false), 0, 1);
  auto* replace = Control(new QCheckBox("Replace Existing File", this), "chkNewFile", "Replace Existing File");
  // Disabled until the sheet controller finds that the named file exists.
  replace->setEnabled(false);
  grid->addWidget(replace, 1, 1);
  EncodingList(this, grid, 2);
  auto* sheet = Control(new QComboBox(this), "cbbSheetName", "Sheet Name");
  sheet->setEditable(true);
  // The combo's inner edit gets its own object and accessible name.
  sheet->lineEdit()->setObjectName("edtSheetName");
  sheet->lineEdit()->setAccessibleName("Sheet Name");
  sheet->setMinimumWidth(200);
  auto* newSheet = Control(new QPushButton("New Sheet", this), "btnNewSheet", "New Sheet");
  newSheet->setAutoDefault(false);
  auto* sheetRow = new QHBoxLayout;
  sheetRow->addWidget(sheet);
  sheetRow->addWidget(newSheet);
  sheetRow->addStretch(1);
  grid->addWidget(Caption(this, "lblSheetName", "Sheet Name:", sheet), 3, 0);
  grid->addLayout(sheetRow, 3, 1);
  auto* records = RecordsEdit(this);
  auto* cells = CellTypesBox(this);
  grid->addWidget(Caption(this, "lblRecordsPerSheet", "Records Per Sheet:", records), 4, 0);
  grid->addWidget(records, 4, 1, Qt::AlignLeft);
  grid->addWidget(cells, 5, 1);
  // The column map follows the typed-cells box in the tab order.
  ColumnsMap(this, Body(), cells);
  setTabOrder(file, replace);
  setTabOrder(replace, sheet);
  setTabOrder(sheet, newSheet);
  setTabOrder(newSheet, records);
  setTabOrder(records, cells);
}

TSaveExcelSetEnhanceDlg::TSaveExcelSetEnhanceDlg() {
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  Body()->addLayout(grid);
  // First buttons checked: the file store type and the xls file type, matching the "xls" default
  // of the file edit.
  auto* store = RadioGroup(this, "rgStoreType", "Store Type:", StoreTypeFile, StoreTypeSheet, "rbStoreFile",
                           "rbStoreSheet");
  auto* fileType = RadioGroup(this, "rgFileType", "File Type:", FileTypeXls, FileTypeXlsx, "rbFileTypeXls",
                              "rbFileTypeXlsx");
  grid->addWidget(Caption(this, "lblStoreType", "Store Type:", store), 0, 0);
  grid->addWidget(store, 0, 1);
  auto* folder = Control(new QLineEdit(this), "edtDataFolder", "Data Folder");
  grid->addWidget(Caption(this, "lblDataFolder", "Data Folder:", folder), 1, 0);
  grid->addLayout(BrowseRow(this, folder, "btnBrowseDataFolder", true), 1, 1);
  auto* file = FileEditDefaultExt(Control(new QLineEdit(this), "edtDataFile", "File Name"), "xls", ExcelFilter);
  grid->addWidget(Caption(this, "lblDataFile", "File Name:", file), 2, 0);
  grid->addLayout(BrowseRow(this, file, "btnBrowseDataFile", false), 2, 1);
  EncodingList(this, grid, 3);
  grid->addWidget(Caption(this, "lblFileType", "File Type:", fileType), 4, 0);
  grid->addWidget(fileType, 4, 1);
  auto* records = RecordsEdit(this);
  grid->addWidget(Caption(this, "lblRecordsPerSheet", "Records Per Sheet:", records), 5, 0);
  grid->addWidget(records, 5, 1, Qt::AlignLeft);
  auto* cells = CellTypesBox(this);
  grid->addWidget(cells, 6, 0, 1, 2);
  auto* map = Control(new QCheckBox("Map Columns For Similar Files/Sheets", this), "cbMapColumns",
                      "Map Columns For Similar Files/Sheets");
  grid->addWidget(map, 7, 0, 1, 2);
  // Here the map comes after the map check box, which decides whether it is shown.
  ColumnsMap(this, Body(), map);
  setTabOrder(store, fileType);
  setTabOrder(fileType, folder);
  setTabOrder(folder, file);
  setTabOrder(file, records);
  setTabOrder(records, cells);
  setTabOrder(cells, map);
}

}  // namespace qv
