#pragma once
// The create-table dialog: a new table's name, columns and indexes designed in
// two grids, the SQL that creates it shown on request and run by "OK"; in the
// viewing mode the same dialog shows an existing table's structure read-only.
// What depends on the database kind comes from the bound table creator; the
// rules without drawing are TTableDesign's.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/logic/TableDesign.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;
class QsciScintilla;

namespace qv {

class TDBDictionary;
class TSqlMessageForm;
class TTableCreator;
class TColumnsModel;
class TIndexesModel;

class TCreateTableDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TCreateTableDlg(QWidget* parent);
  ~TCreateTableDlg() override;

  // Viewing mode: read-only, without the insert and delete buttons.
  void SetViewOnly();
  bool ViewOnly() const { return ViewOnly_; }
  void BindCreator(TTableCreator* creator);
  void BindCatalogue(TDBDictionary* catalogue);
  void SetTableName(const std::string& name);
  std::string GetTableName() const;
  void SetColumns(const std::vector<std::string>& nameTypes) { ColumnList_ = nameTypes; }
  void FillFromColumns();
  void FillFromTableInfo(const TTableInfo& info);
  bool Created() const { return Created_; }
  // Runs just before the statements: open queries on the connection let go.
  void SetBeforeRun(std::function<void()> beforeRun) { BeforeRun_ = std::move(beforeRun); }

  TTableDesign& Design() { return Design_; }
  TSqlMessageForm& SqlMessage() const { return *SqlMessage_; }
  // "View SQL" and "View Form".
  void ShowSql();
  void ShowForm();

 private:
  void BuildDesignPanel(QWidget* panel);
  void OkClick();
  void FieldTypeModeChanged(const QString& mode);
  void InsertRow(bool columns);
  void DeleteRow(bool columns);
  void PointTo(const TDesignProblem& problem);
  void Reload();

  bool ViewOnly_ = false;
  bool Created_ = false;
  TTableCreator* Creator_ = nullptr;
  std::vector<std::string> ColumnList_;
  TTableDesign Design_;
  std::unique_ptr<TTableInfo> Info_;  // what the creator was last given
  std::function<void()> BeforeRun_;

  QWidget* pnlDesign_;
  QWidget* pnlSql_;
  QLabel* lblSchema_;
  QComboBox* cbbSchema_;
  QLineEdit* edtTableName_;
  QComboBox* cbbFieldTypeMode_;
  QTabWidget* pcTable_;
  QWidget* tsColumns_;
  QWidget* tsIndexes_;
  QTableView* grdColumns_;
  QTableView* grdIndexes_;
  TColumnsModel* ColumnsModel_;
  TIndexesModel* IndexesModel_;
  QToolButton* RowButtons_[4];
  QsciScintilla* synSql_;
  QToolButton* btnChangeView_;
  TSqlMessageForm* SqlMessage_;
};

}  // namespace qv
