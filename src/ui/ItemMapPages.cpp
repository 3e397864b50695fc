/*
 * Builds the page where the user picks which tables of the source go into the many-tables export,
 * and the controller that binds it. TItemMapDlg lays out a six-column grid, with only the include
 * and source columns visible, and the two select buttons under the names that TItemMapUIPackage
 * requires; CreateView fetches them by those names. LoadOptions fills the grid from the model's
 * items, taking them from the chosen source first when there are none. SaveOptions writes the
 * ticks back row by row, which relies on the grid rows keeping the order of map.Items.
 */
#include "ui/ItemMapPages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/GlobalStore.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "session/ItemMapColumnOptions.h"
#include "session/TableSourceOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetOptions.h"
#include "ui/SimpleView.h"
#include "ui/ViewDataChild.h"
#include "ui/logic/DestinationLogic.h"

namespace qv {

namespace {
// colCount follows the real columns, so it gives the grid's column count; a new column goes before
// it.
enum TItemColumn { colInclude, colSource, colDest, colFields, colResult, colRows, colCount };
}

TItemMapDlg::TItemMapDlg() {
  auto* grid = new QTableWidget(0, colCount, this);
  grid->setObjectName("grdTables");
  grid->setAccessibleName("Tables");
  grid->setHorizontalHeaderLabels({"Include", "Source Item", "Destination Item", "Fields", "Result", "Rows"});
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setColumnWidth(colInclude, 60);
  // The hidden name and field columns give their room to the source column.
  grid->setColumnWidth(colSource, 240 + 50 + 50);
  for (int c : {colDest, colFields, colResult, colRows}) grid->setColumnHidden(c, true);
  grid->horizontalHeader()->setStretchLastSection(true);
  Body()->addWidget(grid, 1);
  auto* buttons = new QHBoxLayout;
  for (const auto& [name, caption] : {std::pair{"btnSelectAll", "Select All"}, std::pair{"btnSelectNone", "Select None"}}) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAccessibleName(caption);
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  Body()->addLayout(buttons);
}

// These names must match the objectNames set in TItemMapDlg, since CreateView looks the widgets up
// by them.
TItemMapUIPackage::TItemMapUIPackage() { Required_ = {"grdTables", "btnSelectAll", "btnSelectNone"}; }

void TNToNItemMapController::CreateView() {
  auto* pkg = PartAs<TItemMapUIPackage>();
  Grid_ = pkg->Get<QTableWidget>("grdTables");
  // With the grid as connection context, the clicks stop reaching the controller once the grid is
  // destroyed.
  QObject::connect(pkg->Get<QPushButton>("btnSelectAll"), &QPushButton::clicked, Grid_, [this] { SetAll(true); });
  QObject::connect(pkg->Get<QPushButton>("btnSelectNone"), &QPushButton::clicked, Grid_, [this] { SetAll(false); });
  View_ = std::make_unique<TSimpleView>();
}

void TNToNItemMapController::FillGrid() {
  auto& map = ModelAs<TNToNItemMapOptions>(Model_);
  // Dropping to zero rows first discards the old items and cell widgets, so a refill keeps no
  // stale ticks or buttons.
  Grid_->setRowCount(0);
  Grid_->setRowCount(int(map.Items.size()));
  for (std::size_t r = 0; r < map.Items.size(); ++r) {
    const TItemMapItem& item = *map.Items[r];
    auto* include = new QTableWidgetItem;
    include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    include->setCheckState(item.Include ? Qt::Checked : Qt::Unchecked);
    Grid_->setItem(int(r), colInclude, include);
    auto* name = new QTableWidgetItem(Q(item.SourceName));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Grid_->setItem(int(r), colSource, name);
    Grid_->setItem(int(r), colDest, new QTableWidgetItem(Q(item.DestName)));
    // "..." at the cell's right edge; the name stays readable beside it.
    auto* cell = new QWidget(Grid_);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* view = new QToolButton(cell);
    view->setObjectName(QString("btnViewItem%1").arg(r));
    view->setText("...");
    view->setAccessibleName("View " + Q(item.SourceName));
    row->addWidget(view);
    // The row index is copied into the lambda; it stays correct because every refill rebuilds
    // every button.
    const int at = int(r);
    QObject::connect(view, &QToolButton::clicked, Grid_, [this, at] { Guarded([this, at] { ViewRows(at); }); });
    Grid_->setCellWidget(int(r), colSource, cell);
  }
}

void TNToNItemMapController::ViewRows(int row) {
  TDBObjectFactory* factory = SourceDBFactory();
  if (!factory) return;
  TViewDataForm form(Grid_->window());
  form.Bind(factory);
  // The table name is read from the item under the cell widget, so the query targets that row's
  // source name.
  form.ShowWithSQL(factory->Dictionary().SelectSQL("", S(Grid_->item(row, colSource)->text())));
}

void TNToNItemMapController::SourceChanged() {
  auto& map = ModelAs<TNToNItemMapOptions>(Model_);
  auto* set = dynamic_cast<TNItemSourceSetOptions*>(map.SourceSet);
  // Another kind of source set, or no choice made yet, leaves the grid as it is.
  if (!set || !set->Choice) return;
  map.SourceColumns().SetItemNames(set->Choice->Items());
  FillGrid();
}

void TNToNItemMapController::SetAll(bool include) {
  for (int r = 0; r < Grid_->rowCount(); ++r) Grid_->item(r, colInclude)->setCheckState(include ? Qt::Checked : Qt::Unchecked);
}

std::vector<bool> TNToNItemMapController::Included() const {
  std::vector<bool> out;
  // One entry per grid row, in row order; only a fully checked row counts.
  for (int r = 0; r < Grid_->rowCount(); ++r) out.push_back(Grid_->item(r, colInclude)->checkState() == Qt::Checked);
  return out;
}

void TNToNItemMapController::LoadOptions() {
  auto& map = ModelAs<TNToNItemMapOptions>(Model_);
  View_->MuteEvents();
  // With no items yet, the names are first taken from the chosen source; the grid then shows
  // whatever map.Items holds.
  if (map.Items.empty()) SourceChanged();
  else FillGrid();
  View_->RestoreEvents();
}

void TNToNItemMapController::SaveOptions() {
  auto& map = ModelAs<TNToNItemMapOptions>(Model_);
  const auto included = Included();
  // Only the shorter of the two lengths is written: with 5 rows and 4 items, the fifth tick is
  // dropped.
  for (std::size_t r = 0; r < included.size() && r < map.Items.size(); ++r) map.Items[r]->Include = included[r];
}

bool TNToNItemMapController::Validate() {
  if (AnyIncluded(Included())) return true;
  // At least one table must be ticked; otherwise the grid is flagged with the select-items
  // message.
  return Invalid(Grid_, SelectItemsLowerText);
}

// Registers both packages and both controllers with TRttiUtil.
void RegisterItemMapClasses() {
  TRttiUtil::RegisterType<TItemMapUIPackage>();
  TRttiUtil::RegisterType<TNullItemMapUIPackage>();
  TRttiUtil::RegisterType<TNullItemMapController>();
  TRttiUtil::RegisterType<TNToNItemMapController>();
}

}  // namespace qv
