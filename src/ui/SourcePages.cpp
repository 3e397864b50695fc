/*
 * Builds the widgets and layouts of three wizard pages, each filling its Body() layout and hiding
 * the Back button. The table page pairs a schema list and a table list with a "Show Views" box,
 * then a caption and a sample grid. The query page puts an SQL-highlighting editor, with its own
 * popup and word-wrap switch, above a "Show Data" button and the same kind of sample grid. The
 * table-list page shows a schema row over a sortable two-column table list with select-all and
 * select-none buttons. Shared helpers make the captions, sample grids and schema lists, so the
 * same object names recur across pages.
 */
#include "ui/SourcePages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include "ui/UiUtil.h"
#include "ui/logic/WizardLogic.h"

namespace qv {

namespace {

// Makes a caption on the page through Named. A buddy, when given, is the widget that takes focus
// when the label's mnemonic is used.
QLabel* Label(QWidget* page, const char* name, const QString& text, QWidget* buddy = nullptr) {
  auto* l = Named(new QLabel(text, page), name, text);
  if (buddy) l->setBuddy(buddy);
  return l;
}

// The sample grid: a plain string grid, two columns and two rows until filled.
QTableWidget* SampleGrid(QWidget* page) {
  auto* grid = Named(new QTableWidget(2, 2, page), "grdData", "Sample data");
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  // The sample is read-only: no key or click starts editing a cell.
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return grid;
}

// Schema row: "Schema", the list (230 wide), then "Show Views" when wanted there.
QComboBox* SchemaList(QWidget* page) {
  auto* list = Named(new QComboBox(page), "cbbSourceSchema", "Schema");
  list->setFixedWidth(230);
  return list;
}

}  // namespace

TOpenTableDlg::TOpenTableDlg() {
  auto* grid = new QGridLayout;
  Body()->addLayout(grid);
  auto* schema = SchemaList(this);
  auto* table = Named(new QComboBox(this), "cbbSourceTable", "Table");
  table->setMinimumWidth(230);
  // The table list grows to fit its longest entry but never shrinks below the 230 width the schema
  // list is fixed at.
  table->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* views = Named(new QCheckBox("Show Views", this), "chkShowViews", "Show Views");
  grid->addWidget(Label(this, "lblSourceSchema", "Schema", schema), 0, 0);
  grid->addWidget(schema, 0, 1, Qt::AlignLeft);
  grid->addWidget(Label(this, "lblSourceTable", "Table", table), 1, 0);
  // The table list and the check box share the second cell of row 1, and the stretch keeps both
  // against the left edge.
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(table);
  tableRow->addWidget(views);
  tableRow->addStretch(1);
  grid->addLayout(tableRow, 1, 1);
  // Column 1 takes all spare width, so the caption column stays only as wide as its labels.
  grid->setColumnStretch(1, 1);
  Body()->addWidget(Label(this, "lblMaxRows", MaxRowsCaption));
  // Stretch factor 1 gives the sample grid the page's spare height.
  Body()->addWidget(SampleGrid(this), 1);
  HideBack();
  // The tab order is set explicitly: schema, then table, then Show Views.
  setTabOrder(schema, table);
  setTabOrder(table, views);
}

TOpenQueryDlg::TOpenQueryDlg() {
  auto* editor = Named(new QsciScintilla(this), "edtSql", "Query");
  auto* lexer = new QsciLexerSQL(editor);
  // The system fixed-width font is set both as default and for every lexer style, so columns of
  // SQL line up.
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  lexer->setDefaultFont(mono);
  lexer->setFont(mono);
  editor->setLexer(lexer);
  editor->setUtf8(true);
  // The popup offers what a person edits a query with.
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor, &QWidget::customContextMenuRequested, editor, [editor](const QPoint& at) {
    QMenu menu(editor);
    menu.setObjectName("pmSql");
    menu.addAction("Cut", editor, &QsciScintilla::cut)->setEnabled(editor->hasSelectedText());
    menu.addAction("Copy", editor, &QsciScintilla::copy)->setEnabled(editor->hasSelectedText());
    menu.addAction("Paste", editor, &QsciScintilla::paste);
    menu.addAction("Select All", editor, [editor] { editor->selectAll(); });
    menu.exec(editor->mapToGlobal(at));
  });
  auto* top = new QHBoxLayout;
  top->addWidget(Label(this, "lblQuery", "Query", editor));
  top->addStretch(1);
  auto* wrap = Named(new QCheckBox("Word Wrap", this), "chkWordWrap", "Word Wrap");
  connect(wrap, &QCheckBox::toggled, editor, [editor](bool on) {
    editor->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  });
  top->addWidget(wrap);
  Body()->addLayout(top);
  Body()->addWidget(editor, 1);
  auto* row = new QHBoxLayout;
  auto* show = Named(new QPushButton("Show Data", this), "btnGetFields", "Show Data");
  // Keeps "Show Data" from becoming the button that Enter activates.
  show->setAutoDefault(false);
  row->addWidget(show);
  row->addWidget(Label(this, "lblMaxRows", MaxRowsCaption));
  row->addStretch(1);
  Body()->addLayout(row);
  Body()->addWidget(SampleGrid(this), 1);
  HideBack();
  setTabOrder(editor, wrap);
  setTabOrder(wrap, show);
}

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg() {
  auto* schema = SchemaList(this);
  auto* views = Named(new QCheckBox("Show Views", this), "chkShowViews", "Show Views");
  auto* row = new QHBoxLayout;
  row->addWidget(Label(this, "lblSourceSchema", "Schema", schema));
  row->addWidget(schema);
  row->addWidget(views);
  row->addStretch(1);
  Body()->addLayout(row);
  // The list starts with no rows. Column 0 is "Include" and column 1 is the table name.
  auto* list = Named(new QTableWidget(0, 2, this), "grdTableList", "Tables");
  list->setHorizontalHeaderLabels({"Include", "Table"});
  list->verticalHeader()->hide();
  list->setColumnWidth(1, 240);
  // Stretching is off so the Table column keeps its 240 width instead of filling the rest of the
  // row.
  list->horizontalHeader()->setStretchLastSection(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Sorting is on and starts ascending by the table name column.
  list->setSortingEnabled(true);
  list->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
  Body()->addWidget(list, 1);
  auto* buttons = new QHBoxLayout;
  auto* all = Named(new QPushButton("Select All", this), "btnSelectAll", "Select All");
  auto* none = Named(new QPushButton("Select None", this), "btnSelectNone", "Select None");
  // Neither button becomes the default that Enter presses.
  all->setAutoDefault(false);
  none->setAutoDefault(false);
  buttons->addWidget(all);
  buttons->addWidget(none);
  buttons->addStretch(1);
  Body()->addLayout(buttons);
  HideBack();
  setTabOrder(schema, views);
  setTabOrder(views, list);
  setTabOrder(list, all);
  setTabOrder(all, none);
}

}  // namespace qv
