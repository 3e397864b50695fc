#pragma once
// The column-map grid: a table model over the rows of the column map (Include,
// Source Column, Destination Column, Date Format, NullIf, IsNumeric) and the
// drop-down editor of the date-format column.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QStringList>
#include <functional>
#include <vector>

#include "session/ColumnMapController.h"

class QTableView;

namespace qv {

class TColumnMapModel : public QAbstractTableModel {
 public:
  enum TColumn { Include, Source, Dest, DateFormat, NullIf, IsNumeric, ColumnCount };
  explicit TColumnMapModel(QObject* parent) : QAbstractTableModel(parent) {}

  // The rows shown and edited; owned by the column-map logic.
  void SetRows(std::vector<TColumnMapRow>* rows);
  // Called after the rows changed outside the grid.
  void Reload();
  // Called after an edit by the person (not by Reload).
  std::function<void()> OnEdited;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TColumnMapRow>* Rows_ = nullptr;
};

// The "Date Format" drop-down: "Not A Date" and the destination's formats.
class TDateFormatDelegate : public QStyledItemDelegate {
 public:
  explicit TDateFormatDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  QStringList Formats;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The grid's columns and widths (Include 40, Destination 100, Date Format 100,
// NullIf 60, IsNumeric 70).
QTableView* NewColumnMapGrid(QWidget* page);

}  // namespace qv
