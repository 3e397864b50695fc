/*
 * Holds the SQL window's result rows in a table model and shows them in a grid. The model keeps
 * the rows read so far in TPackedRows and lays cell edits from a (row, column) map over them.
 * CommitEdits writes those edits into the rows and CancelEdits drops them. It asks for further
 * rows through FetchRequested, and AppendRows answers that request and opens fetching again. When
 * the first field is a hidden row id, each visible column index is shifted by one before it
 * reaches the rows. The grid records the last header, cell or corner click as the copy mode, and
 * the text viewer shows one value in a modal dialog.
 */
#include "ui/SqlResultGrid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/TextUtil.h"
#include "ui/UiUtil.h"

namespace qv {

namespace {
// Pixel cap that NarrowWideColumns applies after fitting the columns to their contents.
constexpr int kMaxColumnWidth = 200;
}  // namespace

// --- TSqlResultModel -------------------------------------------------------

TSqlResultModel::TSqlResultModel(const std::vector<TDAFieldDef>& fields, bool hiddenFirst, QObject* parent)
    : QAbstractTableModel(parent), Fields_(fields), HiddenFirst_(hiddenFirst && !fields.empty()) {
  // A table with a field named like the row id hides the engine's row id:
  // its rows cannot be told apart for writing back.
  Editable_ = HiddenFirst_;
  // Starts at 1 because field 0 is the hidden row id itself; a later field named rowid turns
  // editing off. Without a hidden first field the loop does not run and editing stays off.
  for (std::size_t i = 1; i < Fields_.size() && Editable_; ++i)
    if (SameText(Fields_[i].Name, "rowid")) Editable_ = false;
}

int TSqlResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Rows_.Size()); }

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
  // Visible columns leave out the hidden row id, so 4 fields with HiddenFirst_ give 3 columns.
  // Child indexes get 0 rows and columns, which keeps the model flat.
  return parent.isValid() ? 0 : int(Fields_.size()) - (HiddenFirst_ ? 1 : 0);
}

std::string TSqlResultModel::Text(int row, int column) const {
  // Pending edits win over stored values. Edits are keyed by visible column, but the stored row is
  // read one column further right when the row id is hidden, so visible column 0 reads stored cell
  // 1.
  const auto edit = Edits_.find({row, column});
  if (edit != Edits_.end()) return edit->second;
  return Rows_.Cell(std::size_t(row), std::size_t(column + (HiddenFirst_ ? 1 : 0)));
}

// Empty when no row id is hidden, so callers get no key to write back with.
std::string TSqlResultModel::RowId(int row) const { return HiddenFirst_ ? Rows_.Cell(std::size_t(row), 0) : ""; }

std::vector<std::string> TSqlResultModel::Labels() const {
  std::vector<std::string> out;
  for (int c = 0; c < columnCount(); ++c) out.push_back(Field(c).Name);
  return out;
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
  // Display and edit roles return the same text, so an editor opens on the value as shown,
  // including any pending edit.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return Q(Text(index.row(), index.column()));
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < columnCount() ? Q(Field(section).Name) : QVariant();
  // Vertical sections are numbered from 1, so row 0 shows as 1.
  return section + 1;  // the record number
}

Qt::ItemFlags TSqlResultModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Read-only results keep the base flags; only editable ones let the view open editors.
  if (Editable_ && index.isValid()) f |= Qt::ItemIsEditable;
  return f;
}

bool TSqlResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!Editable_ || !index.isValid() || role != Qt::EditRole) return false;
  const std::string text = S(value.toString());
  // Text equal to what the cell shows now records nothing and emits nothing.
  if (text == Text(index.row(), index.column())) return false;
  Edits_[{index.row(), index.column()}] = text;
  emit dataChanged(index, index);
  return true;
}

bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const {
  // Fetching_ starts true, so no request goes out before the first AppendRows. After that, at most
  // one request is outstanding until the next AppendRows.
  return !parent.isValid() && !AtEnd_ && !Fetching_;
}

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // Set before emitting, so a slot that answers at once with AppendRows clears it again.
  Fetching_ = true;
  emit FetchRequested();
}

void TSqlResultModel::AppendRows(std::vector<TSqlRow> rows, bool atEnd) {
  Fetching_ = false;
  // Once the end has been reported it stays reported, even if a later call passes false.
  AtEnd_ = AtEnd_ || atEnd;
  // An empty batch still clears the pending fetch and may mark the end, but inserts nothing.
  if (rows.empty()) return;
  // New rows go after the existing ones: with 50 stored and 20 new, rows 50 to 69 are announced.
  beginInsertRows(QModelIndex(), int(Rows_.Size()), int(Rows_.Size() + rows.size()) - 1);
  for (const auto& row : rows) Rows_.Add(row);
  endInsertRows();
}

void TSqlResultModel::CommitEdits() {
  const int offset = HiddenFirst_ ? 1 : 0;
  // Edits use visible columns; the offset moves them back onto the stored columns past the row id.
  for (const auto& [at, text] : Edits_) Rows_.SetCell(std::size_t(at.first), std::size_t(at.second + offset), text);
  Edits_.clear();
}

void TSqlResultModel::CancelEdits() {
  if (Edits_.empty()) return;
  Edits_.clear();
  // Repaints the whole visible range so cells with dropped edits show their stored values again.
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// --- TPanDBGrid ------------------------------------------------------------

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent) {
  setObjectName("SqlGrid");
  setAccessibleName("Result");
  setWordWrap(false);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // The record numbers: as wide as the widest number drawn so far, never narrower.
  verticalHeader()->setMinimumWidth(30);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The header's clicks decide the copy mode; selecting stays the view's own.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SetSelectMode(TGridSelectMode::Column, column, -1); });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) {
    SetSelectMode(TGridSelectMode::Row, currentIndex().isValid() ? currentIndex().column() : -1, row);
  });
  connect(this, &QTableView::pressed, this,
          [this](const QModelIndex& index) { SetSelectMode(TGridSelectMode::Cell, index.column(), index.row()); });
  for (QAbstractButton* corner : findChildren<QAbstractButton*>()) {
    corner->setAccessibleName("Select All");
    connect(corner, &QAbstractButton::clicked, this, [this] {
      if (Select_.Mode != TGridSelectMode::All) SetSelectMode(TGridSelectMode::All, -1, -1);
    });
  }
}

void TPanDBGrid::SetSelectMode(TGridSelectMode mode, int column, int row) {
  if (!model()) return;
  Select_ = {mode, column, row};
  if (mode == TGridSelectMode::Row && row >= 0) setCurrentIndex(model()->index(row, std::max(0, column)));
}

void TPanDBGrid::NarrowWideColumns() {
  if (!model()) return;
  resizeColumnsToContents();
  // Long texts and memos would push the other columns out of sight.
  for (int c = 0; c < model()->columnCount(); ++c)
    if (columnWidth(c) > kMaxColumnWidth) setColumnWidth(c, kMaxColumnWidth);
}

// --- TTextViewerForm -------------------------------------------------------

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TextViewerForm");
  setWindowTitle("Text");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  memText_ = new QPlainTextEdit(this);
  memText_->setObjectName("memText");
  memText_->setAccessibleName("Text");
  memText_->setReadOnly(true);
  memText_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(memText_);
  resize(584, 362);
}

void TTextViewerForm::ShowText(const QString& text) {
  memText_->setPlainText(text);
  if (QWidget* owner = parentWidget()) move(owner->window()->geometry().center() - rect().center());
  exec();
}

}  // namespace qv
