/*
 * Exposes a TTableDesign to two grid views. The column model reads and writes the design's column
 * rows, and the index model its index rows, both through references to a design and a view-only
 * flag held elsewhere. Code that changes the row lists calls Reset, Insert or
 * BeginRemove/EndRemove so the views follow. Cell edits go straight into the design rows, and
 * editing a data type also calls TypeEdited. TComboDelegate supplies list editors that either
 * allow free typing or stay fixed to the list.
 */
#pragma once
// The create-table dialog's grids: a model over the design's columns, one over
// its indexes, and the drop-down cell editor for data and index types.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

#include "ui/UiUtil.h"
#include "ui/logic/TableDesign.h"

namespace qv {

// A drop-down in a grid cell; with free typing for data types.
class TComboDelegate : public QStyledItemDelegate {
 public:
  TComboDelegate(bool editable, QObject* parent) : QStyledItemDelegate(parent), Editable_(editable) {}
  // Items are copied into each editor when it opens, so changing them affects only editors opened
  // afterwards.
  void SetItems(const QStringList& items) { Items_ = items; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* combo = new QComboBox(parent);
    combo->setObjectName("cbbCellEditor");
    // The editor is announced by its column's header caption.
    combo->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
    combo->setEditable(Editable_);
    combo->addItems(Items_);
    // createEditor is const, but the connection needs a non-const receiver that can emit
    // commitData.
    auto* self = const_cast<TComboDelegate*>(this);
    // A choice from the list is taken at once, as the grid shows it.
    connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
    if (Editable_) {
      // Typed text stays as typed: "Date" must not complete to "DateTime".
      combo->setCompleter(nullptr);
      combo->setInsertPolicy(QComboBox::NoInsert);
    }
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    const int at = combo->findText(text);
    // A listed value is selected. An unlisted one is kept as text only when typing is allowed;
    // otherwise the combo shows no choice.
    if (at >= 0) combo->setCurrentIndex(at);
    else if (Editable_) combo->setEditText(text);
    else combo->setCurrentIndex(-1);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // For an editable combo currentText is the typed text, so free-typed sizes reach the model; a
    // fixed combo with no choice gives empty text.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  bool Editable_;
  QStringList Items_;
};

// What both grids' models share: the design's rows, the viewing flag, and
// telling the view of rows reset, inserted and removed.
class TDesignModel : public QAbstractTableModel {
 public:
  // Keeps references, so the design and the flag must outlive the model. Flipping the flag changes
  // flags and setData at once, without a reset.
  TDesignModel(TTableDesign& design, const bool& viewOnly, QObject* parent)
      : QAbstractTableModel(parent), Design_(design), ViewOnly_(viewOnly) {}
  // Only notifies: the row list must already hold its new contents when this runs.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // Call after the row is in the design; the view reads it when endInsertRows fires.
  void Insert(int row) {
    beginInsertRows({}, row, row);
    endInsertRows();
  }
  // Call BeginRemove before removing the row from the design and EndRemove after, so the view
  // still sees the row while it is being removed.
  void BeginRemove(int row) { beginRemoveRows({}, row, row); }
  void EndRemove() { endRemoveRows(); }

 protected:
  TTableDesign& Design_;
  const bool& ViewOnly_;
};

// The column grid over the design's rows.
class TColumnsModel : public TDesignModel {
 public:
  using TDesignModel::TDesignModel;
  // Called with the row after its data type text changed, before dataChanged goes out.
  std::function<void(int row)> TypeEdited;

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(Design_.Columns.size()); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : TColumnCell::Count; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1.
    if (orientation == Qt::Vertical) return section + 1;
    static const char* const captions[TColumnCell::Count] = {"Field Name", "Data Type",   "Default ",
                                                             "Not Null",   "Primary Key", "Auto Increament"};
    return captions[section];
  }
  // The three flag cells show as check boxes instead of text.
  static bool IsCheck(int cell) {
    return cell == TColumnCell::NotNull || cell == TColumnCell::PrimaryKey || cell == TColumnCell::AutoIncrement;
  }
  static bool Flag(const TColumnRow& r, int cell) {
    // Valid only for check cells: any cell other than NotNull or PrimaryKey reads AutoIncrement.
    return cell == TColumnCell::NotNull ? r.NotNull : cell == TColumnCell::PrimaryKey ? r.PrimaryKey : r.AutoIncrement;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || std::size_t(index.row()) >= Design_.Columns.size()) return {};
    const TColumnRow& r = Design_.Columns[std::size_t(index.row())];
    const int cell = index.column();
    if (IsCheck(cell)) {
      // Check cells answer only the check state and a Yes/No text for accessibility; they have no
      // display text.
      if (role == Qt::CheckStateRole) return Flag(r, cell) ? Qt::Checked : Qt::Unchecked;
      if (role == Qt::AccessibleTextRole) return Flag(r, cell) ? "Yes" : "No";
      return {};
    }
    // The hint appears only while the design can be edited.
    if (role == Qt::ToolTipRole && cell == TColumnCell::DataType && !ViewOnly_)
      return "Pick a type, or type one with its size: Numeric(10,2), Varchar(40)";
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole) return {};
    // Any cell other than the name or the type is the default value.
    const std::string& text = cell == TColumnCell::FieldName  ? r.FieldName
                              : cell == TColumnCell::DataType ? r.DataType
                                                              : r.DefaultValue;
    return Q(text);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (ViewOnly_ || !index.isValid()) return f;
    // View-only grids allow selection only; otherwise check cells toggle and text cells open an
    // editor.
    return f | (IsCheck(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || ViewOnly_ || std::size_t(index.row()) >= Design_.Columns.size()) return false;
    const int row = index.row();
    TColumnRow& r = Design_.Columns[std::size_t(row)];
    const int cell = index.column();
    if (IsCheck(cell)) {
      if (role != Qt::CheckStateRole) return false;
      // Only Qt::Checked turns the flag on; a partial state counts as off.
      const bool on = value.toInt() == Qt::Checked;
      // Not Null goes through the design's SetNotNull; the other two flags are set on the row
      // directly.
      if (cell == TColumnCell::NotNull) Design_.SetNotNull(row, on);
      else if (cell == TColumnCell::PrimaryKey) r.PrimaryKey = on;
      else r.AutoIncrement = on;
      // The whole row is announced, not only the toggled cell.
      emit dataChanged(this->index(row, 0), this->index(row, TColumnCell::Count - 1));
      return true;
    }
    if (role != Qt::EditRole) return false;
    const std::string text = S(value.toString());
    if (cell == TColumnCell::FieldName) r.FieldName = text;
    else if (cell == TColumnCell::DataType) r.DataType = text;
    else r.DefaultValue = text;
    // The hook runs after the new type is stored, so it can read the type from the design.
    if (cell == TColumnCell::DataType && TypeEdited) TypeEdited(row);
    emit dataChanged(index, index);
    return true;
  }
};

// The index grid over the design's index rows.
class TIndexesModel : public TDesignModel {
 public:
  using TDesignModel::TDesignModel;

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(Design_.Indexes.size()); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : TIndexCell::Count; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    static const char* const captions[TIndexCell::Count] = {"Index Name", "Columns", "Index Type"};
    return captions[section];
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || std::size_t(index.row()) >= Design_.Indexes.size()) return {};
    // Every index cell is plain text; other roles give nothing.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole) return {};
    const TIndexRow& r = Design_.Indexes[std::size_t(index.row())];
    switch (index.column()) {
      case TIndexCell::IndexName: return Q(r.IndexName);
      case TIndexCell::Columns: return Q(r.Columns);
      // The last column, and any column past Columns, shows the index type.
      default: return Q(r.IndexType);
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Every cell is editable unless the design is only being viewed.
    return ViewOnly_ || !index.isValid() ? f : f | Qt::ItemIsEditable;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || ViewOnly_ || role != Qt::EditRole || std::size_t(index.row()) >= Design_.Indexes.size())
      return false;
    TIndexRow& r = Design_.Indexes[std::size_t(index.row())];
    const std::string text = S(value.toString());
    switch (index.column()) {
      case TIndexCell::IndexName: r.IndexName = text; break;
      case TIndexCell::Columns: r.Columns = text; break;
      // Any column past Columns writes the index type.
      default: r.IndexType = text; break;
    }
    emit dataChanged(index, index);
    return true;
  }
};

}  // namespace qv
