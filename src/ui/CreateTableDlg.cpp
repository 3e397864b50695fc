/*
 * A dialog that designs a new table, or shows an existing one, as a column grid and an index grid
 * over one shared table design, and runs the generated statement. Both grid models work on
 * Design_. The dialog inserts and deletes design rows itself and wraps the model notifications
 * around those changes. BindCreator and BindCatalogue fit the grids, type lists and schema picker
 * to the database. The table creator builds SQL both for the SQL view and for OK, which validates
 * the design, points at the first problem, runs the statement and shows the outcome. SetViewOnly
 * turns the dialog into a viewer whose OK only accepts.
 */
#include "ui/CreateTableDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include "base/Log.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/TableCreator.h"
#include "ui/SqlMessageForm.h"
#include "ui/TableDesignModels.h"
#include "ui/UiUtil.h"

namespace qv {

namespace {

// Copies the strings in order into a list for combo boxes and delegates.
QStringList Items(const std::vector<std::string>& items) {
  QStringList out;
  for (const auto& s : items) out << Q(s);
  return out;
}

// Shared grid setup. With single-item selection, currentIndex names the one row that the insert
// and delete buttons act on.
QTableView* Grid(QWidget* parent, const char* name, const QString& accessible, QAbstractItemModel* model) {
  auto* grid = Named(new QTableView(parent), name, accessible);
  grid->setModel(model);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // Row height is the font height plus 10 pixels.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 10);
  grid->horizontalHeader()->setStretchLastSection(true);
  // The corner button selects every cell; a screen reader says so.
  for (QAbstractButton* corner : grid->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select all");
  return grid;
}

// The small insert and delete buttons beside a grid.
QToolButton* RowButton(QWidget* parent, const char* name, const char* hint, const QString& accessible,
                       QStyle::StandardPixmap icon) {
  // With the icon-only style the text is never drawn, but it still names the button.
  auto* b = Named(new QToolButton(parent), name, accessible);
  b->setToolTip(hint);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setText(accessible);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return b;
}

// Lays out the tab page itself: the grid takes all spare width, and the two buttons stack on the
// right above a stretch.
QWidget* GridPage(QWidget* parent, QTableView* grid, QToolButton* insert, QToolButton* remove) {
  auto* layout = new QHBoxLayout(parent);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(grid, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(insert);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  return parent;
}

}  // namespace

// The design panel and the SQL panel share the same space; only one is visible at a time, starting
// with the design form.
TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateTableDlg");
  setWindowTitle("Create Table");
  resize(644, 388);
  auto* root = new QVBoxLayout(this);
  pnlDesign_ = new QWidget(this);
  pnlDesign_->setObjectName("pnlDesign");
  BuildDesignPanel(pnlDesign_);
  root->addWidget(pnlDesign_, 1);

  pnlSql_ = new QWidget(this);
  pnlSql_->setObjectName("pnlSql");
  auto* sqlLayout = new QVBoxLayout(pnlSql_);
  sqlLayout->setContentsMargins(0, 0, 0, 0);
  synSql_ = NewSqlViewer(pnlSql_, "synSql", "SQL");
  sqlLayout->addWidget(synSql_);
  pnlSql_->hide();
  root->addWidget(pnlSql_, 1);

  auto* bottom = new QHBoxLayout;
  btnChangeView_ = Named(new QToolButton(this), "btnChangeView", "Change View");
  btnChangeView_->setText("View Form");
  btnChangeView_->setPopupMode(QToolButton::MenuButtonPopup);
  btnChangeView_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* menu = new QMenu(btnChangeView_);
  menu->setObjectName("pmChangeView");
  QAction* viewSql = menu->addAction("View SQL");
  viewSql->setObjectName("actViewSql");
  QAction* viewForm = menu->addAction("View Form");
  viewForm->setObjectName("actViewForm");
  btnChangeView_->setMenu(menu);
  // ShowSql builds SQL through the creator and runs inside Guarded; ShowForm only swaps the
  // panels.
  connect(viewSql, &QAction::triggered, this, [this] { Guarded([this] { ShowSql(); }); });
  connect(viewForm, &QAction::triggered, this, [this] { ShowForm(); });
  // The button itself switches to the view not shown.
  connect(btnChangeView_, &QToolButton::clicked, this, [this] {
    // A hidden SQL panel means the form is showing, so a click switches to SQL, and the reverse.
    Guarded([this] { pnlSql_->isHidden() ? ShowSql() : ShowForm(); });
  });
  bottom->addWidget(btnChangeView_);
  bottom->addStretch(1);
  auto* ok = Named(new QPushButton("OK", this), "btnOK", "OK");
  ok->setDefault(true);
  auto* cancel = Named(new QPushButton("Cancel", this), "btnCancel", "Cancel");
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkClick(); }); });
  connect(cancel, &QPushButton::clicked, this, [this] {
    // Cancel clears Created_, so a caller reading it after reject sees false.
    Created_ = false;
    reject();
  });
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  root->addLayout(bottom);

  // One message form is created here and reused to show each run's result.
  SqlMessage_ = new TSqlMessageForm(this);
  setTabOrder(btnChangeView_, ok);
  setTabOrder(ok, cancel);
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::BuildDesignPanel(QWidget* panel) {
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  cbbSchema_ = Named(new QComboBox(panel), "cbbSchema", "Schema");
  cbbSchema_->setMinimumWidth(120);
  lblSchema_ = Named(new QLabel("Schema", panel), "lblSchema", "Schema");
  lblSchema_->setBuddy(cbbSchema_);
  edtTableName_ = Named(new QLineEdit(panel), "edtTableName", "Table Name");
  auto* lbl1 = Named(new QLabel("Table Name", panel), "lbl1", "Table Name");
  lbl1->setBuddy(edtTableName_);
  cbbFieldTypeMode_ = Named(new QComboBox(panel), "cbbFieldTypeMode", "Field Type");
  cbbFieldTypeMode_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* lblMode = Named(new QLabel("Field Type ", panel), "lblFieldTypeMode", "Field Type");
  lblMode->setBuddy(cbbFieldTypeMode_);
  top->addWidget(lblSchema_);
  top->addWidget(cbbSchema_);
  top->addWidget(lbl1);
  top->addWidget(edtTableName_, 1);
  top->addSpacing(12);
  top->addWidget(lblMode);
  top->addWidget(cbbFieldTypeMode_);
  layout->addLayout(top);
  // A mode change rewrites the design's types. BindCreator and Reload block this signal while they
  // refill or reset the combo.
  connect(cbbFieldTypeMode_, &QComboBox::currentTextChanged, this, &TCreateTableDlg::FieldTypeModeChanged);

  pcTable_ = Named(new QTabWidget(panel), "pcTable", "Table design");
  pcTable_->tabBar()->setAccessibleName("Table design pages");
  ColumnsModel_ = new TColumnsModel(Design_, ViewOnly_, this);
  ColumnsModel_->TypeEdited = [this](int row) {
    // Only in the auto-detect mode is an edited type recorded through RememberType.
    if (cbbFieldTypeMode_->currentText() == TTableDesign::AutoDetect) Design_.RememberType(row);
  };
  IndexesModel_ = new TIndexesModel(Design_, ViewOnly_, this);
  tsColumns_ = new QWidget(pcTable_);
  tsColumns_->setObjectName("tsColumns");
  tsIndexes_ = new QWidget(pcTable_);
  tsIndexes_->setObjectName("tsIndexes");
  grdColumns_ = Grid(tsColumns_, "grdColumns", "Columns", ColumnsModel_);
  grdIndexes_ = Grid(tsIndexes_, "grdIndexes", "Indexes", IndexesModel_);
  // The data-type list stays empty until BindCreator fills it from the creator's type names; index
  // types are fixed here.
  grdColumns_->setItemDelegateForColumn(TColumnCell::DataType, new TComboDelegate(true, grdColumns_));
  auto* indexTypes = new TComboDelegate(false, grdIndexes_);
  indexTypes->SetItems(Items(TTableDesign::IndexTypes()));
  grdIndexes_->setItemDelegateForColumn(TIndexCell::IndexType, indexTypes);
  // The names take the room left; the other columns their captions' width.
  for (QTableView* grid : {grdColumns_, grdIndexes_}) {
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  grdColumns_->setColumnWidth(TColumnCell::DataType, 190);
  const QFontMetrics metrics = grdColumns_->horizontalHeader()->fontMetrics();
  // Assumes DefaultValue through the last cell sit together at the end of TColumnCell. Each is
  // sized to its caption plus 24 pixels, e.g. a 60-pixel caption gives 84.
  for (int cell = TColumnCell::DefaultValue; cell < TColumnCell::Count; ++cell) {
    const QString caption = ColumnsModel_->headerData(cell, Qt::Horizontal, Qt::DisplayRole).toString();
    grdColumns_->setColumnWidth(cell, metrics.horizontalAdvance(caption) + 24);
  }
  grdIndexes_->setColumnWidth(TIndexCell::Columns, 220);
  grdIndexes_->setColumnWidth(TIndexCell::IndexType, 130);
  const auto add = QStyle::SP_FileDialogNewFolder;
  const auto remove = QStyle::SP_TrashIcon;
  // RowButtons_ order is fixed: 0 and 1 for columns, 2 and 3 for indexes. The connects and the tab
  // order below use those positions.
  RowButtons_[0] = RowButton(tsColumns_, "btnInsertColumn", "Insert Column", "Insert Column", add);
  RowButtons_[1] = RowButton(tsColumns_, "btnDeleteColumn", "Delete Column", "Delete Column", remove);
  // The index buttons keep the column hints; their names tell them apart.
  RowButtons_[2] = RowButton(tsIndexes_, "btnInsertIndex", "Insert Column", "Insert Index", add);
  RowButtons_[3] = RowButton(tsIndexes_, "btnDeleteIndex", "Delete Column", "Delete Index", remove);
  GridPage(tsColumns_, grdColumns_, RowButtons_[0], RowButtons_[1]);
  GridPage(tsIndexes_, grdIndexes_, RowButtons_[2], RowButtons_[3]);
  connect(RowButtons_[0], &QToolButton::clicked, this, [this] { InsertRow(true); });
  connect(RowButtons_[1], &QToolButton::clicked, this, [this] { DeleteRow(true); });
  connect(RowButtons_[2], &QToolButton::clicked, this, [this] { InsertRow(false); });
  connect(RowButtons_[3], &QToolButton::clicked, this, [this] { DeleteRow(false); });
  pcTable_->addTab(tsColumns_, "Columns");
  pcTable_->addTab(tsIndexes_, "Indexes");
  layout->addWidget(pcTable_, 1);

  // Tab order: schema, name, mode, the tab bar, then each grid followed by its two buttons.
  setTabOrder(cbbSchema_, edtTableName_);
  setTabOrder(edtTableName_, cbbFieldTypeMode_);
  setTabOrder(cbbFieldTypeMode_, pcTable_);
  setTabOrder(pcTable_, grdColumns_);
  setTabOrder(grdColumns_, RowButtons_[0]);
  setTabOrder(RowButtons_[0], RowButtons_[1]);
  setTabOrder(RowButtons_[1], grdIndexes_);
  setTabOrder(grdIndexes_, RowButtons_[2]);
  setTabOrder(RowButtons_[2], RowButtons_[3]);
}

void TCreateTableDlg::SetViewOnly() {
  ViewOnly_ = true;
  // All four row buttons hide, so the grids can no longer gain or lose rows from the dialog.
  for (QToolButton* b : RowButtons_) b->hide();
  edtTableName_->setReadOnly(true);
  // Switching modes would only rewrite the shown types.
  cbbFieldTypeMode_->setEnabled(false);
}

void TCreateTableDlg::BindCreator(TTableCreator* creator) {
  Creator_ = creator;
  Design_.BindCreator(creator);
  // With no creator the design is unbound, and the grids keep their earlier type list and column
  // visibility.
  if (!creator) return;
  static_cast<TComboDelegate*>(grdColumns_->itemDelegateForColumn(TColumnCell::DataType))
      ->SetItems(Items(creator->DataTypeNames));
  // Unsupported columns and the index tab are hidden rather than removed, so cell numbers stay the
  // same for PointTo and the delegates.
  grdColumns_->setColumnHidden(TColumnCell::AutoIncrement, !creator->SupportsAutoIncrement());
  grdColumns_->setColumnHidden(TColumnCell::DefaultValue, !creator->SupportsDefaultValues());
  grdColumns_->setColumnHidden(TColumnCell::NotNull, !creator->SupportsNotNull());
  pcTable_->setTabVisible(pcTable_->indexOf(tsIndexes_), creator->SupportsIndexes());
  // The blocker keeps the clear and the refill from firing FieldTypeModeChanged and rewriting the
  // design's types.
  const QSignalBlocker quiet(cbbFieldTypeMode_);
  cbbFieldTypeMode_->clear();
  cbbFieldTypeMode_->addItems(Items(Design_.FieldTypeModes()));
}

void TCreateTableDlg::BindCatalogue(TDBDictionary* catalogue) {
  // A null catalogue is handled like one without schemas.
  const bool schemas = catalogue && catalogue->SupportsSchemas();
  lblSchema_->setVisible(schemas);
  cbbSchema_->setVisible(schemas);
  cbbSchema_->clear();
  if (!schemas) return;
  cbbSchema_->addItems(Items(catalogue->GetSchemas()));
  // Uses the schema in use, or the default when none is set. findText yields -1 when the name is
  // absent, which leaves no selection.
  const std::string current = catalogue->SchemaName.empty() ? catalogue->DefaultSchema() : catalogue->SchemaName;
  cbbSchema_->setCurrentIndex(cbbSchema_->findText(Q(current)));
}

void TCreateTableDlg::SetTableName(const std::string& name) {
  // Without a bound creator the name is kept exactly as given.
  edtTableName_->setText(Q(Creator_ ? Creator_->NormalizeTableName(name) : name));
}

std::string TCreateTableDlg::GetTableName() const { return S(edtTableName_->text()); }

void TCreateTableDlg::Reload() {
  ColumnsModel_->Reset();
  IndexesModel_->Reset();
  {
    const QSignalBlocker quiet(cbbFieldTypeMode_);
    // Returns to the first mode quietly, so the types just loaded are not rewritten.
    cbbFieldTypeMode_->setCurrentIndex(0);
  }
  // Switching to the indexes tab first makes the final switch to columns a real change, even when
  // columns was already current.
  pcTable_->setCurrentWidget(tsIndexes_);
  pcTable_->setCurrentWidget(tsColumns_);
}

void TCreateTableDlg::FillFromColumns() {
  Design_.FillFromColumns(ColumnList_);
  Reload();
}

void TCreateTableDlg::FillFromTableInfo(const TTableInfo& info) {
  cbbSchema_->setCurrentIndex(cbbSchema_->findText(Q(info.SchemaName)));
  // An existing table shows its own name, not the one a new table would get.
  edtTableName_->setText(Q(info.TableName));
  Design_.FillFromTableInfo(info);
  Reload();
}

void TCreateTableDlg::FieldTypeModeChanged(const QString& mode) {
  // An empty text arrives while the combo is cleared or holds nothing, and it is ignored.
  if (mode.isEmpty()) return;
  Design_.ApplyFieldTypeMode(S(mode));
  // Only the data-type column changes, so just that column is repainted, e.g. rows 0 to 2 for
  // three columns. With no columns there is no range to send.
  if (!Design_.Columns.empty())
    emit ColumnsModel_->dataChanged(ColumnsModel_->index(0, TColumnCell::DataType),
                                    ColumnsModel_->index(int(Design_.Columns.size()) - 1, TColumnCell::DataType));
}

void TCreateTableDlg::InsertRow(bool columns) {
  QTableView* grid = columns ? grdColumns_ : grdIndexes_;
  // -1 when nothing is current. The design chooses where that places the new row and returns the
  // position it used.
  const int selected = grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
  // Focus moves to the grid so the new row's first cell is ready to type in.
  grid->setFocus();
  if (columns) {
    const int at = Design_.InsertColumn(selected);
    ColumnsModel_->Insert(at);
    grid->setCurrentIndex(ColumnsModel_->index(at, TColumnCell::FieldName));
  } else {
    const int at = Design_.InsertIndex(selected);
    IndexesModel_->Insert(at);
    grid->setCurrentIndex(IndexesModel_->index(at, TIndexCell::IndexName));
  }
}

void TCreateTableDlg::DeleteRow(bool columns) {
  QTableView* grid = columns ? grdColumns_ : grdIndexes_;
  const int count = grid->model()->rowCount();
  if (count == 0) return;
  const int selected = grid->currentIndex().isValid() ? grid->currentIndex().row() : -1;
  // DeletePosition turns the selection and the row count into the row to delete, or a negative
  // value when none can be chosen.
  const int row = TTableDesign::DeletePosition(selected, count);
  if (row < 0) {
    ShowInfo(this, columns ? "Please select the COLUMN you want to delete."
                           : "Please select the INDEX you want to delete.");
    return;
  }
  if (columns) {
    // Begin comes before the erase and End after it, so the model's remove notification surrounds
    // the actual change to Design_.
    ColumnsModel_->BeginRemove(row);
    Design_.Columns.erase(Design_.Columns.begin() + row);
    ColumnsModel_->EndRemove();
  } else {
    IndexesModel_->BeginRemove(row);
    Design_.Indexes.erase(Design_.Indexes.begin() + row);
    IndexesModel_->EndRemove();
  }
}

void TCreateTableDlg::PointTo(const TDesignProblem& problem) {
  switch (problem.Where) {
    case TDesignProblem::TableName:
      edtTableName_->setFocus();
      return;
    case TDesignProblem::ColumnsTab:
      pcTable_->setCurrentWidget(tsColumns_);
      grdColumns_->setFocus();
      return;
    case TDesignProblem::ColumnCell:
    case TDesignProblem::IndexCell: {
      const bool columns = problem.Where == TDesignProblem::ColumnCell;
      QTableView* grid = columns ? grdColumns_ : grdIndexes_;
      pcTable_->setCurrentWidget(columns ? tsColumns_ : tsIndexes_);
      // The matching tab is made current first, so the cell at the problem's Row and Cell can be
      // selected and scrolled into view.
      const QModelIndex at = grid->model()->index(problem.Row, problem.Cell);
      grid->setCurrentIndex(at);
      grid->scrollTo(at);
      grid->setFocus();
      return;
    }
    // Any other place has nothing to focus.
    default:
      return;
  }
}

void TCreateTableDlg::ShowSql() {
  // The button text names the view now shown.
  btnChangeView_->setText("View SQL");
  pnlDesign_->hide();
  pnlSql_->show();
  // Without a creator the SQL panel opens with its earlier text.
  if (!Creator_) return;
  // Info_ keeps the table info alive, because the creator receives only a raw pointer to it.
  Info_ = Design_.ReadTableInfo(S(cbbSchema_->currentText()), GetTableName());
  Creator_->SetTableInfo(Info_.get());
  Creator_->BuildSQL();
  synSql_->setText(Q(Creator_->SQLText()));
}

void TCreateTableDlg::ShowForm() {
  btnChangeView_->setText("View Form");
  pnlSql_->hide();
  pnlDesign_->show();
}

void TCreateTableDlg::OkClick() {
  // In view-only mode OK closes without validating or running anything.
  if (ViewOnly_) {
    accept();
    return;
  }
  // Cleared first, so every early return leaves Created_ false.
  Created_ = false;
  // An edit still open in a grid counts: leaving its cell commits it.
  for (QTableView* grid : {grdColumns_, grdIndexes_}) {
    const QModelIndex at = grid->currentIndex();
    grid->setCurrentIndex(QModelIndex());
    grid->setCurrentIndex(at);
  }
  const TDesignProblem problem = Design_.Validate(GetTableName());
  if (problem) {
    TLog::Global().Debug("TCreateTableDlg.ValidateInput " + problem.Message);
    // MessageFirst sets the order: either show the message on the columns tab and then move focus,
    // or move focus to the spot and then explain.
    if (problem.MessageFirst) {
      pcTable_->setCurrentWidget(tsColumns_);
      ShowInfo(this, Q(problem.Message));
      PointTo(problem);
    } else {
      PointTo(problem);
      ShowInfo(this, Q(problem.Message));
    }
    return;
  }
  Info_ = Design_.ReadTableInfo(S(cbbSchema_->currentText()), GetTableName());
  // Creator_ is used without a check here, so outside view-only mode OK needs a creator bound
  // through BindCreator.
  Creator_->SetTableInfo(Info_.get());
  // BeforeRun_, when set, runs after validation and just before the statement is built and run.
  if (BeforeRun_) BeforeRun_();
  const bool created = Creator_->BuildAndRun();
  // The outcome and the SQL are shown modally either way. The dialog accepts only on success, so
  // after a failure the design stays open for changes.
  SqlMessage_->SetMessage(created ? "Table created." : "Table create failed.", false);
  SqlMessage_->SetSql(Creator_->SQLText());
  SqlMessage_->exec();
  Created_ = created;
  if (created) accept();
}

}  // namespace qv
