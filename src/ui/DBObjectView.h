#pragma once
// The database tree: the database node, its "Tables" and "Views" folders and
// their objects, the schema label and combo (hidden for kinds without
// schemas), and the tree popup with Refresh, Create Table, Drop Table, View
// Table Struct and View Table Data.
#include <QObject>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TCreateTableDlg;
class TDBObjectFactory;
class TDBDictionary;

class TDBObjectView : public QObject {
  Q_OBJECT
 public:
  TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaCombo, QMenu* popup, QObject* parent);

  // Binds the tree to the factory's catalogue and fills it.
  void Bind(TDBObjectFactory* factory);
  // Empties tree and combo, disables the tree-menu items.
  void Clear();
  void Refresh();

  std::string SelectedTable() const;
  std::string SelectedObject() const;
  std::string CurrentSchema() const;
  QAction* MenuItem(const char* name) const;
  QTreeWidgetItem* FolderNode(const char* text) const;

 signals:
  // Double-click on the tree and "View Table Data".
  void ViewData();
  // Before a statement that reopens the connection: open queries must close.
  void ConnectionReopening();

 private:
  void TreeChanged();
  void DropTable();
  void ViewTableStruct();
  void CreateTable();
  // Makes the named table the tree's selection, if listed (any letter case).
  void SelectTable(const std::string& name);
  void SchemaChanged(const QString& schema);
  void FillFolder(QTreeWidgetItem* folder, const std::vector<std::string>& names, int image);

  QTreeWidget* Tree_;
  QLabel* SchemaLabel_;
  QComboBox* SchemaCombo_;
  QMenu* Popup_;
  TDBObjectFactory* Factory_ = nullptr;
  TDBDictionary* Dictionary_ = nullptr;
  QAction* Items_[5] = {};
  TCreateTableDlg* StructDlg_ = nullptr;  // the viewing-mode dialog, made on first use
};

}  // namespace qv
