/*
 * Presents a column-map row vector owned by the caller as a six-column Qt table, and builds the
 * view that shows it. The model holds only a pointer to the rows. SetRows swaps that pointer and
 * Reload resets views after outside changes, while setData writes edits straight into the rows and
 * then calls OnEdited. Check-state roles carry the two boolean columns and the edit role carries
 * the three text columns; the source column is shown but never editable. NewColumnMapGrid puts the
 * model, a combo-box delegate for date formats, fixed widths and edit triggers onto a new table
 * view.
 */
#include "ui/ColumnMapGrid.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

#include "ui/UiUtil.h"

namespace qv {

// Resetting around the pointer swap makes attached views drop every cached row. A null pointer
// gives an empty grid, because each accessor checks Rows_ first.
void TColumnMapModel::SetRows(std::vector<TColumnMapRow>* rows) {
  beginResetModel();
  Rows_ = rows;
  endResetModel();
}

// An empty reset is enough here: the vector may have grown, shrunk or changed in place, and a
// reset makes views ask for the row count and the cells again.
void TColumnMapModel::Reload() {
  beginResetModel();
  endResetModel();
}

int TColumnMapModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invisible root has rows, so any valid parent yields zero.
  return parent.isValid() || !Rows_ ? 0 : int(Rows_->size());
}

int TColumnMapModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TColumnMapModel::data(const QModelIndex& index, int role) const {
  // Rejects a stale index whose row lies past a vector that shrank outside the grid before Reload
  // was called.
  if (!Rows_ || !index.isValid() || index.row() >= int(Rows_->size())) return {};
  const TColumnMapRow& row = (*Rows_)[std::size_t(index.row())];
  const int c = index.column();
  if (role == Qt::CheckStateRole) {
    if (c == Include) return row.Include ? Qt::Checked : Qt::Unchecked;
    if (c == IsNumeric) return row.IsNumeric ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    switch (c) {
      case Source: return Q(row.SourceColumn);
      case Dest: return Q(row.DestColumn);
      case DateFormat: return Q(row.DateFormat);
      case NullIf: return Q(row.NullIf);
      default: return {};
    }
  }
  // Tool tips recurse once with DisplayRole, so they always match the cell text.
  if (role == Qt::ToolTipRole && (c == Source || c == Dest || c == DateFormat)) return data(index, Qt::DisplayRole);
  if (role == Qt::AccessibleTextRole) {
    switch (c) {
      case Include: return row.Include ? "Included" : "Not included";
      case IsNumeric: return row.IsNumeric ? "Numeric" : "Not numeric";
      // Any column other than the two check columns, Source included, is read out by its display
      // text.
      default: return data(index, Qt::DisplayRole);
    }
  }
  return {};
}

bool TColumnMapModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!Rows_ || !index.isValid() || index.row() >= int(Rows_->size())) return false;
  TColumnMapRow& row = (*Rows_)[std::size_t(index.row())];
  const int c = index.column();
  if (role == Qt::CheckStateRole) {
    // Only Qt::Checked counts as on, so a partially checked value (1) clears the flag.
    const bool on = value.toInt() == Qt::Checked;
    if (c == Include) row.Include = on;
    else if (c == IsNumeric) row.IsNumeric = on;
    else return false;
  } else if (role == Qt::EditRole) {
    // Source has no branch here, so an edit aimed at it returns false and the row stays unchanged.
    const std::string text = S(value.toString());
    if (c == Dest) row.DestColumn = text;
    else if (c == DateFormat) row.DateFormat = text;
    else if (c == NullIf) row.NullIf = text;
    else return false;
  } else {
    return false;
  }
  // Only successful writes reach this point. The single cell repaints, then OnEdited lets the
  // owner react; Reload never goes through setData, so it never fires OnEdited.
  emit dataChanged(index, index);
  if (OnEdited) OnEdited();
  return true;
}

Qt::ItemFlags TColumnMapModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  switch (index.column()) {
    case Include:
    case IsNumeric: return f | Qt::ItemIsUserCheckable;
    case Dest:
    case DateFormat:
    case NullIf: return f | Qt::ItemIsEditable;
    default: return f;
  }
}

QVariant TColumnMapModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers count from one: section 0 shows 1.
  if (orientation == Qt::Vertical) return section + 1;
  static const char* const captions[] = {"Include", "Source Column", "Destination Column",
                                         "Date Format", "NullIf", "IsNumeric"};
  // The section is used directly as the array index, so the caption order must follow the TColumn
  // enum.
  return section >= 0 && section < ColumnCount ? QVariant(captions[section]) : QVariant();
}

// Formats is read each time an editor opens, so changes to the list apply from the next edit. The
// combo is editable, so a format that is not in the list can be typed.
QWidget* TDateFormatDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* box = new QComboBox(parent);
  box->setObjectName("cbbDateFormat");
  box->setAccessibleName("Date Format");
  box->setEditable(true);
  box->addItems(Formats);
  return box;
}

void TDateFormatDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // The static_cast depends on this delegate having made the editor in createEditor.
  auto* box = static_cast<QComboBox*>(editor);
  box->setCurrentText(index.data(Qt::EditRole).toString());
}

void TDateFormatDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  // In an editable combo currentText is the typed text, so a free-form format reaches setData and
  // lands in DateFormat.
  model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

QTableView* NewColumnMapGrid(QWidget* page) {
  auto* grid = new QTableView(page);
  grid->setObjectName("grdFields");
  grid->setAccessibleName("Columns Map");
  // The grid is the model's parent, so the model is destroyed with the view.
  auto* model = new TColumnMapModel(grid);
  grid->setModel(model);
  grid->setItemDelegateForColumn(TColumnMapModel::DateFormat, new TDateFormatDelegate(grid));
  // Row height is the font height plus 8 pixels of padding.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
  // Sized to fit the page beside the step strip; a long date format shows
  // whole in its tool tip.
  grid->setColumnWidth(TColumnMapModel::Include, 52);
  grid->setColumnWidth(TColumnMapModel::Source, 100);
  grid->setColumnWidth(TColumnMapModel::Dest, 124);
  grid->setColumnWidth(TColumnMapModel::DateFormat, 100);
  grid->setColumnWidth(TColumnMapModel::NullIf, 50);
  grid->setColumnWidth(TColumnMapModel::IsNumeric, 70);
  grid->horizontalHeader()->setStretchLastSection(true);
  // The corner button selects every cell; it is read out like any other.
  for (auto* corner : grid->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
    corner->setObjectName("btnSelectAllCells");
    corner->setAccessibleName("Select all cells");
  }
  // AnyKeyPressed lets typing start an edit in an editable cell without a double click first.
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  return grid;
}

}  // namespace qv
