#pragma once
// The SQL window: an editor for SQL over the logged-on folder, the result in a
// grid read in batches as it scrolls, the outcome of other statements in the
// info memo. Statements run on a worker thread (logic/SqlRunner.h); "Stop
// Execute" interrupts the one running. Edited result cells are kept until
// "Post" writes them back to the table.
#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/DataAccess.h"
#include "ui/SqlResultGrid.h"
#include "ui/logic/SqlRunner.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QsciScintilla;

namespace qv {

class TDBObjectFactory;

class TSqlForm : public QWidget {
  Q_OBJECT
 public:
  TSqlForm(TDBObjectFactory* factory, QWidget* parent = nullptr);
  ~TSqlForm() override;

  void SetText(const QString& text);
  QString Text() const;
  // Loads a file into the editor (not added to the recent files).
  void LoadFile(const QString& fileName);
  void actRunSqlExecute();
  // Lets the open result go and waits for the worker (before the connection closes).
  void CloseQuery();
  bool Running() const { return Running_; }

  QsciScintilla* Editor() const { return edtSql_; }
  TPanDBGrid* Grid() const { return SqlGrid_; }
  TSqlResultModel* Model() const { return Model_; }
  QPlainTextEdit* InfoMemo() const { return memInfo_; }
  QLabel* StatusPanel() const { return lblStatus_; }
  TTextViewerForm* TextViewer() const { return TextViewer_; }
  QAction* Action(const char* name) const;
  // Reads every remaining row (copying a column or the grid needs them).
  void FetchAll();

 signals:
  // A failed script reopens the connection: open results must go first.
  void ConnectionReopening();

 private:
  void BuildActions();
  QToolBar* BuildNavigator();
  void SetRunning(bool running);
  void Opened(int serial, const std::vector<TDAFieldDef>& fields);
  void RowsArrived(int serial, std::vector<TSqlRow> rows, bool atEnd, const std::string& error);
  void Finished(int serial, const TSqlOutcome& outcome);
  void AppendInfo(const QString& text);
  void SetInfoRed(bool red);
  void ShowMemo(bool memo);
  void ReopenConnection();
  void CellClicked(const QModelIndex& index);
  void CopyGrid();
  void PasteGrid();
  void ChooseFont();
  void OpenSqlFile();
  void SaveSql();
  void FillRecentMenu();
  void PostEdits();
  void CancelEdits();

  TDBObjectFactory* Factory_;
  QsciScintilla* edtSql_;
  TPanDBGrid* SqlGrid_;
  QPlainTextEdit* memInfo_;
  QStackedWidget* Place_;
  QStatusBar* SqlStatusBar_;
  QLabel* lblStatus_;
  QToolBar* dbnvgr1_ = nullptr;
  QMenu* pmRecent_ = nullptr;
  TTextViewerForm* TextViewer_;
  TSqlResultModel* Model_ = nullptr;
  std::unique_ptr<TSqlRunner> Runner_;
  int Serial_ = 0;  // the run whose events count
  int FetchBatch_ = 0;         // rows asked for at the last scroll step
  QElapsedTimer SinceRows_;    // since the last rows arrived
  bool Running_ = false;
  std::string EditTable_;  // the table edited rows are written to, as the text named it
};

}  // namespace qv
