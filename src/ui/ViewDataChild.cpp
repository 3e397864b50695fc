/*
 * Shows the rows of an SQL query in a read-only table. TQueryTableModel opens a TDAQuery when it
 * is built and reads rows into strings in batches, through Qt's lazy canFetchMore/fetchMore calls;
 * it can also ask the query for a record count. TViewDataChild is a widget that shows one such
 * model, and CloseQuery closes its query. TViewDataForm is a modal dialog: each ShowWithSQL call
 * builds a model, shows it until the dialog closes, then detaches it from the grid. The navigator
 * buttons move the current cell, fetching more rows first when the target row has not been read
 * yet.
 */
#include "ui/ViewDataChild.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Log.h"
#include "dbaccess/DAQuery.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "ui/UiUtil.h"

namespace qv {

namespace {
// The number of rows each fetchMore adds; it is also handed to the query as its fetch row setting.
constexpr int kBatch = 50;

// Read-only, one line per record (long memo texts show whole as tool tips).
void SetUpGrid(QTableView* grid) {
  grid->setObjectName("grdData");
  grid->setAccessibleName("Data");
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The same height for every row, one text line plus a few pixels, so long text never makes a row
  // taller.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
}

void NarrowWideColumns(QTableView* grid) {
  grid->resizeColumnsToContents();
  // Wide text columns would push the others out of sight.
  for (int c = 0; c < grid->model()->columnCount(); ++c)
    if (grid->columnWidth(c) > 200) grid->setColumnWidth(c, 200);
}
}  // namespace

TQueryTableModel::TQueryTableModel(TDAConnection* connection, const std::string& sql, QObject* parent,
                                   bool countRecords)
    : QAbstractTableModel(parent), Query_(std::make_unique<TDAQuery>(connection)) {
  TLog::Global().Debug("TQueryTableModel.Open " + sql);
  Query_->SQL = sql;
  Query_->SetFetchRows(kBatch);
  Query_->TrimFixedChar = true;
  Query_->RecordCountEnabled = countRecords;
  // Open is not inside the try, so a failure to open leaves the constructor as an exception. Only
  // the record count is allowed to fail.
  Query_->Open();
  if (countRecords) {
    try {
      RecordCount_ = Query_->RecordCount();
    } catch (const std::exception& e) {
      TLog::Global().Debug(std::string("TQueryTableModel.RecordCount ") + e.what());
      // -1 means there is no count; ShowWithSQL then leaves the count label empty.
      RecordCount_ = -1;
    }
  }
  for (const auto& name : Query_->FieldNames()) Headers_.push_back(Q(name));
  // Reads the first batch now, so the view starts with up to 50 rows.
  fetchMore(QModelIndex());
}

TQueryTableModel::~TQueryTableModel() = default;

int TQueryTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(Rows_.size());
}

int TQueryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(Headers_.size());
}

QVariant TQueryTableModel::data(const QModelIndex& index, int role) const {
  // Display and tool tip return the same full text, so a cell cut off by its column width shows
  // whole on hover.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  return Rows_.at(std::size_t(index.row())).at(std::size_t(index.column()));
}

QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < int(Headers_.size()) ? Headers_[std::size_t(section)] : QVariant();
  // Row headers count from 1: section 0 shows 1.
  return section + 1;
}

bool TQueryTableModel::canFetchMore(const QModelIndex& parent) const {
  // Rows are fetched only for the top level, and only while the query is open and has rows left;
  // after CloseQuery nothing more is fetched.
  return !parent.isValid() && Query_ && Query_->Active() && !Query_->Eof();
}

void TQueryTableModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // The batch is read before beginInsertRows so the exact range is known. E.g. with 50 rows held
  // and 50 read, rows 50 to 99 are announced.
  std::vector<std::vector<QString>> batch;
  for (int n = 0; n < kBatch && !Query_->Eof(); ++n) {
    std::vector<QString> row;
    row.reserve(std::size_t(Query_->FieldCount()));
    for (int c = 0; c < Query_->FieldCount(); ++c) row.push_back(Q(Query_->Field(c).AsString()));
    batch.push_back(std::move(row));
    Query_->Next();
  }
  // A query already at its end yields no rows. Announcing an insert from n to n−1 would be an
  // empty range, so it is skipped.
  if (batch.empty()) return;
  beginInsertRows(QModelIndex(), int(Rows_.size()), int(Rows_.size() + batch.size()) - 1);
  for (auto& row : batch) Rows_.push_back(std::move(row));
  endInsertRows();
}

void TQueryTableModel::FetchAll() {
  while (canFetchMore(QModelIndex())) fetchMore(QModelIndex());
}

void TQueryTableModel::CloseQuery() {
  // Rows already read stay in the model and remain visible.
  if (Query_) Query_->Close();
}

TViewDataChild::TViewDataChild(TDAConnection* connection, const std::string& sql, QWidget* parent)
    : QWidget(parent) {
  setObjectName("ViewDataForm");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Grid_ = new QTableView(this);
  SetUpGrid(Grid_);
  Model_ = new TQueryTableModel(connection, sql, this);
  Grid_->setModel(Model_);
  Grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  NarrowWideColumns(Grid_);
  layout->addWidget(Grid_);
  // The grid's corner button selects every cell; it has no text of its own.
  for (QAbstractButton* corner : Grid_->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All");
}

void TViewDataChild::CloseQuery() { Model_->CloseQuery(); }

TViewDataForm::TViewDataForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ViewDataForm");
  setWindowTitle("View Data");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  const struct {
    const char* name;
    const char* caption;
    QStyle::StandardPixmap icon;
  } moves[] = {{"btnFirst", "First", QStyle::SP_MediaSkipBackward},
               {"btnPrior", "Prior", QStyle::SP_MediaSeekBackward},
               {"btnNext", "Next", QStyle::SP_MediaSeekForward},
               {"btnLast", "Last", QStyle::SP_MediaSkipForward}};
  auto* navigator = new QWidget(this);
  navigator->setObjectName("navData");
  auto* navLayout = new QHBoxLayout(navigator);
  navLayout->setContentsMargins(0, 0, 0, 0);
  for (const auto& m : moves) {
    auto* b = new QToolButton(navigator);
    b->setObjectName(m.name);
    b->setIcon(style()->standardIcon(m.icon));
    b->setToolTip(m.caption);
    b->setAccessibleName(m.caption);
    navLayout->addWidget(b);
    // The caption is copied into the handler, which uses it to tell the buttons apart. "Last"
    // reads every remaining row before moving.
    const std::string which = m.caption;
    connect(b, &QToolButton::clicked, this, [this, which] {
      if (!Model_) return;
      // With no current cell the position counts as row 0, so "Next" goes to row 1.
      const int row = Grid_->currentIndex().isValid() ? Grid_->currentIndex().row() : 0;
      if (which == "First") MoveTo(0);
      else if (which == "Prior") MoveTo(row - 1);
      else if (which == "Next") MoveTo(row + 1);
      else {
        Model_->FetchAll();
        MoveTo(Model_->rowCount() - 1);
      }
    });
  }
  lblCount_ = new QLabel(this);
  lblCount_->setObjectName("lblCount");
  lblCount_->setAccessibleName("Record count");
  top->addWidget(navigator);
  top->addStretch();
  top->addWidget(lblCount_);
  layout->addLayout(top);
  Grid_ = new QTableView(this);
  SetUpGrid(Grid_);
  layout->addWidget(Grid_, 1);
  auto* bottom = new QHBoxLayout;
  auto* close = new QPushButton("Close", this);
  close->setObjectName("btnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  bottom->addStretch();
  bottom->addWidget(close);
  layout->addLayout(bottom);
  resize(625, 447);
}

void TViewDataForm::MoveTo(int row) {
  if (!Model_ || Model_->rowCount() == 0) return;
  while (row >= Model_->rowCount() && Model_->canFetchMore(QModelIndex())) Model_->fetchMore(QModelIndex());
  row = std::max(0, std::min(row, Model_->rowCount() - 1));
  Grid_->setCurrentIndex(Model_->index(row, std::max(0, Grid_->currentIndex().column())));
}

void TViewDataForm::ShowWithSQL(const std::string& sql) {
  TLog::Global().Debug("TViewDataForm.ShowWithSQL " + sql);
  const bool count = Factory_->Dictionary().CanCountRecords(sql);
  // The model has no Qt parent; this local owner deletes it when ShowWithSQL returns, which is
  // after the grid has been detached below.
  auto model = std::make_unique<TQueryTableModel>(&Factory_->Connection(), sql, nullptr, count);
  Model_ = model.get();
  Grid_->setModel(Model_);
  for (QAbstractButton* corner : Grid_->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All");
  // E.g. "120 Records"; empty when counting was not requested or failed.
  lblCount_->setText(count && Model_->RecordCount() >= 0 ? QString("%1 Records").arg(Model_->RecordCount())
                                                         : QString());
  NarrowWideColumns(Grid_);
  // Centres the dialog over the owner's window before showing it modally.
  if (QWidget* owner = parentWidget()) move(owner->window()->geometry().center() - rect().center());
  exec();
  // The grid lets go of the model before the model is deleted. A null Model_ makes the navigator
  // handlers do nothing.
  Grid_->setModel(nullptr);
  Model_ = nullptr;
}

}  // namespace qv
