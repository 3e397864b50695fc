#pragma once
// A child window that shows the rows of one SELECT in a grid. Rows are read
// 50 at a time as the grid scrolls, so a large table opens at once and the
// window stays responsive.
#include <QAbstractTableModel>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTableView;

namespace qv {

class TDAConnection;
class TDAQuery;

class TQueryTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Opens the query at once; a failure throws.
  TQueryTableModel(TDAConnection* connection, const std::string& sql, QObject* parent = nullptr);
  ~TQueryTableModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // Keeps the rows read so far and lets the query go (before the connection closes).
  void CloseQuery();

 private:
  std::unique_ptr<TDAQuery> Query_;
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

}  // namespace qv
