#include "ui/ViewDataChild.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "base/Log.h"
#include "dbaccess/DAQuery.h"
#include "ui/UiUtil.h"

namespace qv {

namespace {
constexpr int kBatch = 50;
}

TQueryTableModel::TQueryTableModel(TDAConnection* connection, const std::string& sql, QObject* parent)
    : QAbstractTableModel(parent), Query_(std::make_unique<TDAQuery>(connection)) {
  TLog::Global().Debug("TQueryTableModel.Open " + sql);
  Query_->SQL = sql;
  Query_->SetFetchRows(kBatch);
  Query_->TrimFixedChar = true;
  Query_->Open();
  for (const auto& name : Query_->FieldNames()) Headers_.push_back(Q(name));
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
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  return Rows_.at(std::size_t(index.row())).at(std::size_t(index.column()));
}

QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < int(Headers_.size()) ? Headers_[std::size_t(section)] : QVariant();
  return section + 1;
}

bool TQueryTableModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && Query_ && Query_->Active() && !Query_->Eof();
}

void TQueryTableModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  std::vector<std::vector<QString>> batch;
  for (int n = 0; n < kBatch && !Query_->Eof(); ++n) {
    std::vector<QString> row;
    row.reserve(std::size_t(Query_->FieldCount()));
    for (int c = 0; c < Query_->FieldCount(); ++c) row.push_back(Q(Query_->Field(c).AsString()));
    batch.push_back(std::move(row));
    Query_->Next();
  }
  if (batch.empty()) return;
  beginInsertRows(QModelIndex(), int(Rows_.size()), int(Rows_.size() + batch.size()) - 1);
  for (auto& row : batch) Rows_.push_back(std::move(row));
  endInsertRows();
}

void TQueryTableModel::CloseQuery() {
  if (Query_) Query_->Close();
}

TViewDataChild::TViewDataChild(TDAConnection* connection, const std::string& sql, QWidget* parent)
    : QWidget(parent) {
  setObjectName("ViewDataForm");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Grid_ = new QTableView(this);
  Grid_->setObjectName("grdData");
  Grid_->setAccessibleName("Data");
  Model_ = new TQueryTableModel(connection, sql, this);
  Grid_->setModel(Model_);
  Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One line per record; long memo texts show in full as tool tips.
  Grid_->setWordWrap(false);
  Grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Grid_->verticalHeader()->setDefaultSectionSize(Grid_->fontMetrics().height() + 6);
  Grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  Grid_->resizeColumnsToContents();
  // Wide text columns would push the others out of sight.
  for (int c = 0; c < Model_->columnCount(); ++c)
    if (Grid_->columnWidth(c) > 200) Grid_->setColumnWidth(c, 200);
  layout->addWidget(Grid_);
  // The grid's corner button selects every cell; it has no text of its own.
  for (QAbstractButton* corner : Grid_->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All");
}

void TViewDataChild::CloseQuery() { Model_->CloseQuery(); }

}  // namespace qv
