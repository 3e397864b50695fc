#pragma once
// The SQL window's result: the model over the rows read so far (more are asked
// for as the grid scrolls), the grid with its record numbers and copy modes,
// and the viewer of one long value.
#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/DataAccess.h"
#include "ui/logic/SqlRunner.h"
#include "ui/logic/SqlText.h"

class QPlainTextEdit;

namespace qv {

// The rows read so far, the record numbers, and the cells edited since the
// last Post. Asks for more rows (FetchRequested) as the grid scrolls.
class TSqlResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // hiddenFirst: the first field is the row id used to write edits back.
  TSqlResultModel(const std::vector<TDAFieldDef>& fields, bool hiddenFirst, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  void AppendRows(std::vector<TSqlRow> rows, bool atEnd);
  bool AtEnd() const { return AtEnd_; }
  bool Editable() const { return Editable_; }
  std::string Text(int row, int column) const;
  std::string RowId(int row) const;
  const TDAFieldDef& Field(int column) const { return Fields_.at(std::size_t(column + (HiddenFirst_ ? 1 : 0))); }
  std::vector<std::string> Labels() const;
  // Edited cells, (row, column) -> new text.
  const std::map<std::pair<int, int>, std::string>& Edits() const { return Edits_; }
  // Makes the edits the rows' values (after they were written) or drops them.
  void CommitEdits();
  void CancelEdits();

 signals:
  void FetchRequested();

 private:
  std::vector<TDAFieldDef> Fields_;
  bool HiddenFirst_;
  bool Editable_;
  TPackedRows Rows_;
  std::map<std::pair<int, int>, std::string> Edits_;
  bool AtEnd_ = false;
  bool Fetching_ = true;  // the first rows come with the opening
};

// The result grid: the record-number column, column widths capped at 200
// pixels, and the selection that Copy works on: a click on a column title
// selects the column, on a record number the row, on a cell the cell, on the
// top-left corner the whole grid.
class TPanDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TPanDBGrid(QWidget* parent);
  const TDBGridSelectOptions& SelectOptions() const { return Select_; }
  void SetSelectMode(TGridSelectMode mode, int column, int row);
  void NarrowWideColumns();

 private:
  TDBGridSelectOptions Select_;
};

// "Text": one long value, read-only, with both scroll bars.
class TTextViewerForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTextViewerForm(QWidget* parent);
  void ShowText(const QString& text);
  QPlainTextEdit* Memo() const { return memText_; }

 private:
  QPlainTextEdit* memText_;
};

}  // namespace qv
