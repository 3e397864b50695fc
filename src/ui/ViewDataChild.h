#pragma once
// A child window that shows the rows of one SELECT in a grid. Rows are read
// 50 at a time as the grid scrolls, so a large table opens at once and the
// window stays responsive.
#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTableView;

namespace qv {

class TDAConnection;
class TDAQuery;
class TDBObjectFactory;

class TQueryTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Opens the query at once; a failure throws. With countRecords the rows of
  // the statement are counted too (-1 when counting fails).
  TQueryTableModel(TDAConnection* connection, const std::string& sql, QObject* parent = nullptr,
                   bool countRecords = false);
  ~TQueryTableModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // Keeps the rows read so far and lets the query go (before the connection closes).
  void CloseQuery();
  long long RecordCount() const { return RecordCount_; }
  // Reads every remaining row.
  void FetchAll();

 private:
  std::unique_ptr<TDAQuery> Query_;
  long long RecordCount_ = -1;
  std::vector<QString> Headers_;
  std::vector<std::vector<QString>> Rows_;
};

class TViewDataChild : public QWidget {
  Q_OBJECT
 public:
  TViewDataChild(TDAConnection* connection, const std::string& sql, QWidget* parent = nullptr);
  TQueryTableModel* Model() const { return Model_; }
  QTableView* Grid() const { return Grid_; }
  void CloseQuery();

 private:
  TQueryTableModel* Model_;
  QTableView* Grid_;
};

// "View Data": the rows of a SELECT in a modal window with a navigator and
// the record count, for the pages that let a person look at a source table.
class TViewDataForm : public QDialog {
  Q_OBJECT
 public:
  explicit TViewDataForm(QWidget* parent = nullptr);
  void Bind(TDBObjectFactory* factory) { Factory_ = factory; }
  // Opens the SELECT, shows the window modally, lets the query go afterwards.
  void ShowWithSQL(const std::string& sql);
  // The grid over the open query, before ShowWithSQL returns.
  QTableView* Grid() const { return Grid_; }
  QLabel* CountLabel() const { return lblCount_; }

 private:
  void MoveTo(int row);

  TDBObjectFactory* Factory_ = nullptr;
  QTableView* Grid_;
  QLabel* lblCount_;
  TQueryTableModel* Model_ = nullptr;
};

}  // namespace qv
