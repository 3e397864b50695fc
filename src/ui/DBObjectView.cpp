/*
 * Drives a tree of database objects: a root node named after the database holding a Tables and a
 * Views folder, filled from the bound factory's dictionary. The five actions are added to the
 * given popup ahead of its existing items; they are enabled only while bound, and drop and
 * view-structure only while a table node is current. Bind builds the tree and Clear empties it and
 * drops the factory, so each action is a no-op or a message until Bind runs. Dropping and creating
 * emit ConnectionReopening before any statement runs.
 */
#include "ui/DBObjectView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/SqlExecutor.h"
#include "platform/TextUtil.h"
#include "ui/CreateTableDlg.h"
#include "ui/NewTableCreator.h"
#include "ui/UiUtil.h"
#include "ui/logic/MainFormLogic.h"

namespace qv {

namespace {
struct TItemSpec {
  const char* Name;
  const char* Caption;
  const char* Hint;
};
// Order matches the enum below, which indexes Items_.
const TItemSpec kItems[5] = {
    {"mnuRefresh", "Refresh", "Refresh Object Tree"},
    {"mnuCreateTable", "Create Table", "Create New Table"},
    {"mnuDropTable", "Drop Table", "Drop Table"},
    {"mnuViewTableStruct", "View Table Struct", "View Table Struct"},
    {"mnuViewTableData", "View Table Data", "View Table Data"},
};
enum { kRefresh, kCreate, kDrop, kStruct, kData };

// Image indexes of the node kinds: database, tables, views, table, view.
QIcon NodeIcon(int image) {
  QStyle* style = QApplication::style();
  switch (image) {
    case 0: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case 1:
    case 2: return style->standardIcon(QStyle::SP_DirIcon);
    case 3: return style->standardIcon(QStyle::SP_FileIcon);
    default: return style->standardIcon(QStyle::SP_FileLinkIcon);
  }
}

// Restores the cursor on scope exit, also when the listing throws.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaCombo, QMenu* popup,
                             QObject* parent)
    : QObject(parent), Tree_(tree), SchemaLabel_(schemaLabel), SchemaCombo_(schemaCombo), Popup_(popup) {
  Tree_->setHeaderHidden(true);
  // Long folder names scroll sideways instead of being cut.
  Tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Tree_->header()->setStretchLastSection(false);
  Tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Tree_, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { Popup_->popup(Tree_->viewport()->mapToGlobal(pos)); });
  connect(Tree_, &QTreeWidget::currentItemChanged, this, [this] { TreeChanged(); });
  connect(Tree_, &QTreeWidget::itemDoubleClicked, this, [this] { emit ViewData(); });
  // New actions go before the popup's first existing item, followed by a separator; into an empty
  // popup they are appended without one.
  QAction* before = Popup_->actions().isEmpty() ? nullptr : Popup_->actions().first();
  for (int i = 0; i < 5; ++i) {
    Items_[i] = new QAction(kItems[i].Caption, Popup_);
    Items_[i]->setObjectName(kItems[i].Name);
    Items_[i]->setToolTip(kItems[i].Hint);
    Items_[i]->setStatusTip(kItems[i].Hint);
    Items_[i]->setEnabled(false);
    Popup_->insertAction(before, Items_[i]);
  }
  if (before) Popup_->insertSeparator(before);
  connect(Items_[kRefresh], &QAction::triggered, this, [this] { Guarded([this] { Refresh(); }); });
  connect(Items_[kCreate], &QAction::triggered, this, [this] { Guarded([this] { CreateTable(); }); });
  connect(Items_[kDrop], &QAction::triggered, this, [this] { Guarded([this] { DropTable(); }); });
  connect(Items_[kStruct], &QAction::triggered, this, [this] { Guarded([this] { ViewTableStruct(); }); });
  connect(Items_[kData], &QAction::triggered, this, [this] { emit ViewData(); });
  connect(SchemaCombo_, &QComboBox::textActivated, this, &TDBObjectView::SchemaChanged);
  // Hidden until Bind finds a dictionary that supports schemas.
  SchemaLabel_->setVisible(false);
  SchemaCombo_->setVisible(false);
}

void TDBObjectView::Bind(TDBObjectFactory* factory) {
  TLog::Global().Debug("TDBObjectView.Bind");
  Factory_ = factory;
  // Points into the factory, so the factory must stay alive while bound.
  Dictionary_ = &factory->Dictionary();
  SchemaCombo_->clear();
  const bool schemas = Dictionary_->SupportsSchemas();
  SchemaLabel_->setVisible(schemas);
  SchemaCombo_->setVisible(schemas);
  if (schemas) {
    for (const auto& s : Dictionary_->GetSchemas()) SchemaCombo_->addItem(Q(s));
    SchemaCombo_->setCurrentText(Q(Dictionary_->SchemaName));
    SchemaCombo_->setEnabled(true);
    // Writes back the combo's text so the dictionary's schema agrees with what the combo shows.
    Dictionary_->SchemaName = S(SchemaCombo_->currentText());
  }
  Tree_->clear();
  auto* root = new QTreeWidgetItem(Tree_, QStringList(Q(Dictionary_->DatabaseName())));
  root->setIcon(0, NodeIcon(0));
  root->setToolTip(0, root->text(0));
  const char* folders[2] = {"Tables", "Views"};
  for (int i = 0; i < 2; ++i) {
    auto* folder = new QTreeWidgetItem(root, QStringList(folders[i]));
    folder->setIcon(0, NodeIcon(i + 1));
    // Shows the expand arrow even on an empty folder.
    folder->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  Refresh();
  // Reached only if Refresh did not throw; otherwise the actions stay as they were.
  for (QAction* item : Items_) item->setEnabled(true);
  TreeChanged();
}

void TDBObjectView::Clear() {
  SchemaCombo_->clear();
  Tree_->clear();
  for (QAction* item : Items_) item->setEnabled(false);
  Factory_ = nullptr;
  Dictionary_ = nullptr;
}

QTreeWidgetItem* TDBObjectView::FolderNode(const char* text) const {
  // The root is the single top-level item; null before Bind or after Clear.
  QTreeWidgetItem* root = Tree_->topLevelItem(0);
  if (!root) return nullptr;
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) == text) return root->child(i);
  return nullptr;
}

std::string TDBObjectView::CurrentSchema() const {
  // Empty when the combo is hidden and has no items, which is what the listings get for
  // dictionaries without schemas.
  return SchemaCombo_->isVisible() || SchemaCombo_->count() ? S(SchemaCombo_->currentText()) : "";
}

void TDBObjectView::FillFolder(QTreeWidgetItem* folder, const std::vector<std::string>& names, int image) {
  // takeChildren detaches the old nodes and qDeleteAll frees them.
  qDeleteAll(folder->takeChildren());
  for (const auto& name : names) {
    auto* node = new QTreeWidgetItem(folder, QStringList(Q(name)));
    node->setIcon(0, NodeIcon(image));
  }
  Tree_->expandAll();
}

void TDBObjectView::Refresh() {
  if (!Dictionary_) return;
  TLog::Global().Debug("TDBObjectView.Refresh");
  const TWaitCursor wait;
  // Read both lists before touching the tree, so a failure leaves it as it was.
  const std::string schema = CurrentSchema();
  const auto tables = Dictionary_->GetTables(schema);
  const auto views = Dictionary_->GetViews(schema);
  FillFolder(FolderNode("Tables"), tables, 3);
  FillFolder(FolderNode("Views"), views, 4);
  Tree_->scrollToTop();
}

std::string TDBObjectView::SelectedTable() const {
  QTreeWidgetItem* item = Tree_->currentItem();
  // Only nodes two levels deep, the children of a folder, count; the root and the folders yield an
  // empty name.
  if (!item || !item->parent() || !item->parent()->parent()) return "";
  return TreeSelection(2, S(item->parent()->text(0)), S(item->text(0))).Table;
}

std::string TDBObjectView::SelectedObject() const {
  QTreeWidgetItem* item = Tree_->currentItem();
  if (!item || !item->parent() || !item->parent()->parent()) return "";
  return TreeSelection(2, S(item->parent()->text(0)), S(item->text(0))).Object;
}

QAction* TDBObjectView::MenuItem(const char* name) const {
  for (QAction* item : Items_)
    if (item->objectName() == name) return item;
  return nullptr;
}

void TDBObjectView::TreeChanged() {
  const std::string table = SelectedTable();
  const bool bound = Dictionary_ != nullptr;
  // Re-evaluated on each current-item change, so selecting the root or a folder disables both.
  Items_[kDrop]->setEnabled(bound && !table.empty());
  Items_[kStruct]->setEnabled(bound && !table.empty());
}

void TDBObjectView::SchemaChanged(const QString& schema) {
  if (!Dictionary_) return;
  // Refresh reads the combo, which already shows the new schema; SchemaName is only updated after
  // the lists were read, so a failed refresh keeps the old one.
  if (QTreeWidgetItem* root = Tree_->topLevelItem(0)) root->setText(0, schema);
  Refresh();
  Dictionary_->SchemaName = S(schema);
}

void TDBObjectView::DropTable() {
  QWidget* parent = Tree_->window();
  const std::string table = SelectedTable();
  if (table.empty()) {
    ShowInfo(parent, "Please select a table.");
    return;
  }
  if (!AskQuestion(parent, Q("Drop table " + table + "?"), QMessageBox::Ok | QMessageBox::Cancel)) return;
  const std::string sql = Dictionary_->DropTableSQL(CurrentSchema(), table);
  TLog::Global().Debug("TDBObjectView.DropTable " + sql);
  // Emitted before the statement so listeners can act on the connection first; CreateTable passes
  // the same signal as its before-run step.
  emit ConnectionReopening();
  Factory_->SqlExecutor().Execute(sql);
  Refresh();
}

void TDBObjectView::ViewTableStruct() {
  const std::string table = SelectedTable();
  if (table.empty()) {
    ShowInfo(Tree_->window(), "Please select a table.");
    return;
  }
  // Created once in view-only mode and reused; parented to the tree's window, which owns it.
  if (!StructDlg_) {
    StructDlg_ = new TCreateTableDlg(Tree_->window());
    StructDlg_->SetViewOnly();
  }
  ShowTableStruct(*StructDlg_, *Factory_, CurrentSchema(), table);
}

void TDBObjectView::CreateTable() {
  TNewTableCreator command(Factory_);
  const bool created = command.Execute(Tree_->window(), [this] { emit ConnectionReopening(); });
  // Refreshes even when nothing was created; selects the new table only on success.
  Refresh();
  if (created) SelectTable(command.TableName());
}

void TDBObjectView::SelectTable(const std::string& name) {
  QTreeWidgetItem* folder = FolderNode("Tables");
  for (int i = 0; folder && i < folder->childCount(); ++i)
    if (folder->child(i)->text(0).compare(Q(Trim(name)), Qt::CaseInsensitive) == 0) {
      Tree_->setCurrentItem(folder->child(i));
      Tree_->scrollToItem(folder->child(i));
      return;
    }
}

}  // namespace qv
