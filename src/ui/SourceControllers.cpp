/*
 * Implements the source areas of the wizard: UI packages that name their controls and bind to a
 * form, and controllers that move values between those controls and source option models.
 * Composite controllers list their sub-controllers in Subs_, hand each one its slice of the model
 * in SetModel, initialise each with its sub-package, and wire each OnChange upward. Parts that
 * depend on the source type are created from the session object factory in Setup; SetModel and
 * Init use those parts, so Setup comes first. Loading runs with view events muted, so selecting
 * values from code raises no OnChange.
 */
#include "ui/SourceControllers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <Qsci/qsciscintilla.h>

#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/TextUtil.h"
#include "session/QuerySourceOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "session/TableSourceOptions.h"
#include "ui/SimpleView.h"
#include "ui/UiUtil.h"
#include "ui/logic/WizardLogic.h"

namespace qv {

namespace {

// Returns null when there is no source factory or it is not connected. Callers treat null as "no
// schemas and no tables".
TDBDictionary* Catalogue() {
  TDBObjectFactory* f = SourceDBFactory();
  return f && f->Connection().Connected() ? &f->Dictionary() : nullptr;
}

}  // namespace

// ---- packages ----

TSourceSchemaUIPackage::TSourceSchemaUIPackage() { Required_ = {"lblSourceSchema", "cbbSourceSchema", "chkShowViews"}; }
// Only the sample grid is optional (Optional_ below), and FillGrid is written to tolerate a null
// Grid_.
TSourceTableUIPackage::TSourceTableUIPackage() { Required_ = {"lblSourceTable", "cbbSourceTable"}; }
TSourceQueryUIPackage::TSourceQueryUIPackage() { Required_ = {"edtSql", "btnGetFields"}; }
TSourceItemsUIPackage::TSourceItemsUIPackage() { Required_ = {"grdTableList", "btnSelectAll", "btnSelectNone"}; }
TShowDataSourceUIPackage::TShowDataSourceUIPackage() { Optional_ = {"grdData"}; }

// A composite package binds its own part and then each sub-package to the same form.
void TTableSourceUIPackage::Bind(QWidget* form) {
  TUIPackage::Bind(form);
  Schema.Bind(form);
  Table.Bind(form);
}

void TQuerySourceUIPackage::Bind(QWidget* form) {
  TUIPackage::Bind(form);
  Query.Bind(form);
}

void TShowDataSourceUIPackage::Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) {
  // The inner package class is looked up under the source type plus "_Origin". For example, a type
  // "X" resolves "X_Origin".
  Inner = TRttiUtil::CheckedCast<TUIPackage>(factory.GetSourceTypeClass(sourceType + "_Origin", "SourceUIPackage"),
                                             "TObject");
}

void TShowDataSourceUIPackage::Bind(QWidget* form) {
  TUIPackage::Bind(form);
  if (Inner) Inner->Bind(form);
}

void TSchemaChoiceUIPackage::Bind(QWidget* form) {
  TUIPackage::Bind(form);
  Schema.Bind(form);
  Items.Bind(form);
}

// Unlike the sample grid, the choice package is looked up under the plain source type.
void TNItemSourceSetUIPackage::Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) {
  Choice = TRttiUtil::CheckedCast<TUIPackage>(factory.GetSourceTypeClass(sourceType, "SourceSetChoiceUIPackage"),
                                              "TObject");
}

void TNItemSourceSetUIPackage::Bind(QWidget* form) {
  TUIPackage::Bind(form);
  if (Choice) Choice->Bind(form);
}

// ---- schema ----

TSourceSchemaOptions* TSourceSchemaController::Options() const { return dynamic_cast<TSourceSchemaOptions*>(Model_); }

void TSourceSchemaController::CreateView() {
  auto* pkg = PartAs<TSourceSchemaUIPackage>();
  List_ = pkg->Get<QComboBox>("cbbSourceSchema");
  ShowViews_ = pkg->Get<QCheckBox>("chkShowViews");
  auto view = std::make_unique<TSimpleView>();
  TDBDictionary* catalogue = Catalogue();
  // HasSchemas_ is false with no connection or with a database without schemas. It governs the
  // row's visibility, what SaveOptions stores, and whether Validate complains.
  HasSchemas_ = catalogue && catalogue->SupportsSchemas();
  // Without schemas the row goes and "Show Views" takes the list's place.
  pkg->Control("lblSourceSchema")->setVisible(HasSchemas_);
  List_->setVisible(HasSchemas_);
  if (HasSchemas_) {
    for (const auto& s : catalogue->GetSchemas()) List_->addItem(Q(s));
    std::string current = catalogue->SchemaName;
    // Prefers the dictionary's current schema name and falls back to its default. findText returns
    // -1 for an absent name, which leaves no selection.
    if (current.empty()) current = catalogue->DefaultSchema();
    List_->setCurrentIndex(List_->findText(Q(current)));
  }
  view->Watch(List_, "OnChange", &QComboBox::currentIndexChanged);
  view->Watch(ShowViews_, "OnClick", &QCheckBox::toggled);
  View_ = std::move(view);
}

void TSourceSchemaController::SelectSchema(const std::string& name) {
  const int i = List_->findText(Q(name));
  List_->setCurrentIndex(i);
  // Index -1 clears the selection. A message appears only for a non-empty missing name when
  // schemas are supported, so an empty stored name stays silent.
  if (i < 0 && !name.empty() && HasSchemas_) ShowInfo(List_->window(), Q(SchemaMissingText(name)));
}

void TSourceSchemaController::LoadOptions() {
  auto* o = Options();
  // Muted so that setting the schema and checkbox from the model does not fire OnChange and refill
  // the table list mid-load.
  View_->MuteEvents();
  SelectSchema(o->SchemaName);
  ShowViews_->setChecked(o->ShowViews);
  View_->RestoreEvents();
}

void TSourceSchemaController::SaveOptions() {
  auto* o = Options();
  // Without schemas the stored SchemaName is kept as loaded.
  if (HasSchemas_) o->SchemaName = S(List_->currentText());
  o->ShowViews = ShowViews_->isChecked();
  // Called after both fields are written, so the refresh sees the new schema and Show Views
  // values.
  o->RefreshTableNames();
}

bool TSourceSchemaController::Validate() {
  // An empty schema list passes. Only a list with entries and nothing chosen is refused.
  if (HasSchemas_ && List_->count() > 0 && List_->currentText().isEmpty()) return Invalid(List_, ChooseSchemaText);
  return true;
}

// ---- table ----

void TSourceTableController::CreateView() {
  List_ = PartAs<TSourceTableUIPackage>()->Get<QComboBox>("cbbSourceTable");
  auto view = std::make_unique<TSimpleView>();
  view->Watch(List_, "OnChange", &QComboBox::currentIndexChanged);
  View_ = std::move(view);
}

void TSourceTableController::Refill(const std::string& schema, bool showViews) {
  const QString previous = List_->currentText();
  std::vector<std::string> names;
  if (TDBDictionary* catalogue = Catalogue()) {
    // Without a catalogue the name list stays empty, and the combo is simply cleared.
    names = catalogue->GetTables(schema);
    if (showViews)
      for (const auto& v : catalogue->GetViews(schema)) names.push_back(v);
  }
  // Remembers the mute state, so a Refill made during a muted load does not unmute events early.
  const bool wasMuted = View_->Muted();
  View_->MuteEvents();
  List_->clear();
  for (const auto& n : names) List_->addItem(Q(n));
  // Keeps the old choice when the new list still holds it. If "Orders" was chosen and the new
  // schema lacks it, findText gives -1, the combo shows nothing, and Validate later refuses.
  List_->setCurrentIndex(List_->findText(previous));
  if (!wasMuted) View_->RestoreEvents();
}

void TSourceTableController::SelectTable(const std::string& name) {
  const int i = List_->findText(Q(name));
  List_->setCurrentIndex(i);
  if (i < 0 && !name.empty()) ShowInfo(List_->window(), Q(TableMissingText(name)));
}

void TSourceTableController::LoadOptions() {
  auto& o = ModelAs<TSourceTableOptions>(Model_);
  View_->MuteEvents();
  SelectTable(o.TableName);
  View_->RestoreEvents();
}

// May store an empty name; Validate rejects a blank one first when the page is checked.
void TSourceTableController::SaveOptions() { ModelAs<TSourceTableOptions>(Model_).TableName = S(List_->currentText()); }

bool TSourceTableController::Validate() {
  if (List_->currentText().trimmed().isEmpty()) return Invalid(List_, ChooseTableText);
  return true;
}

// Schema_ comes before Table_ in Subs_, which sets the order in which the sub-controllers are
// walked.
TTableSourceController::TTableSourceController() { Subs_ = {&Schema_, &Table_}; }

void TTableSourceController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  auto& o = ModelAs<TTableSourceOptions>(model);
  Schema_.SetModel(o.Schema.get());
  Table_.SetModel(o.Table.get());
}

void TTableSourceController::InitUIForSubControllers() {
  auto* pkg = PartAs<TTableSourceUIPackage>();
  Schema_.Init(&pkg->Schema);
  Table_.Init(&pkg->Table);
  // The refill reads the schema part's option object, not its combo.
  auto refill = [this] {
    auto* s = Schema_.Options();
    Table_.Refill(s->SchemaName, s->ShowViews);
  };
  Schema_.OnChange = [refill](TDataConvertController*) { refill(); };
  Table_.OnChange = [this](TDataConvertController*) { TableChosen(); };
  // Stores the combo's initial schema into the option before the first refill reads it. Without
  // this, the table list would come from whatever the model held before.
  Schema_.SaveOptions();
  refill();
}

void TTableSourceController::LoadOptions() {
  // The schema part loads first (sub-controllers in order); the list must
  // already hold the stored schema's tables when the table part selects by name.
  auto& o = ModelAs<TTableSourceOptions>(Model_);
  // Muted so the refill does not trigger TableChosen and a sample read while options are loading.
  Table_.View()->MuteEvents();
  Table_.Refill(o.Schema->SchemaName, o.Schema->ShowViews);
  Table_.View()->RestoreEvents();
}

void TTableSourceController::TableChosen() {
  auto& o = ModelAs<TTableSourceOptions>(Model_);
  // The item name follows the table name. A sample is read only for a non-empty table. Changed
  // then passes the change up, for example to the sample grid.
  o.SetItemName(o.Table->TableName);
  if (!o.Table->TableName.empty()) o.ReadSample();
  Changed();
}

// ---- query ----

void TSourceQueryController::CreateView() {
  auto* pkg = PartAs<TSourceQueryUIPackage>();
  Editor_ = pkg->Get<QsciScintilla>("edtSql");
  auto* show = pkg->Get<QPushButton>("btnGetFields");
  auto view = std::make_unique<TSimpleView>();
  // Typing changes nothing; "Show Data" hands the text on.
  view->Watch(show, "OnClick", &QPushButton::clicked);
  View_ = std::move(view);
}

void TSourceQueryController::LoadOptions() {
  View_->MuteEvents();
  Editor_->setText(Q(ModelAs<TSourceQueryOptions>(Model_).Sql));
  View_->RestoreEvents();
}

void TSourceQueryController::SaveOptions() { ModelAs<TSourceQueryOptions>(Model_).Sql = S(Editor_->text()); }

bool TSourceQueryController::Validate() {
  if (Editor_->text().trimmed().isEmpty()) return Invalid(Editor_, InputQueryText);
  return true;
}

TQuerySourceController::TQuerySourceController() { Subs_ = {&Query_}; }

void TQuerySourceController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  Query_.SetModel(ModelAs<TQuerySourceOptions>(model).Query.get());
}

void TQuerySourceController::InitUIForSubControllers() {
  Query_.Init(&PartAs<TQuerySourceUIPackage>()->Query);
  // With blank SQL, ValidateAll on the query part reports the problem and focuses the editor. No
  // sample is read and no change is passed upward.
  Query_.OnChange = [this](TDataConvertController*) {
    auto& o = ModelAs<TQuerySourceOptions>(Model_);
    if (Trim(o.Query->Sql).empty()) {
      Query_.ValidateAll();
      return;
    }
    o.ReadSample();
    Changed();
  };
}

// ---- sample grid ----

void TShowDataSourceController::Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) {
  Inner_ = TRttiUtil::CheckedCast<TDataConvertController>(
      factory.GetSourceTypeClass(sourceType + "_Origin", "SourceController"), "TObject");
  // The inner controller is the only sub-controller.
  Subs_ = {Inner_.get()};
}

void TShowDataSourceController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  // The inner controller shares this same model rather than a slice of it.
  if (Inner_) Inner_->SetModel(model);
}

void TShowDataSourceController::InitUIForSubControllers() {
  auto* pkg = PartAs<TShowDataSourceUIPackage>();
  Grid_ = pkg->Get<QTableWidget>("grdData");
  Inner_->Init(pkg->Inner.get());
  // Each inner change refills the grid before it is passed upward.
  Inner_->OnChange = [this](TDataConvertController*) {
    FillGrid();
    Changed();
  };
}

void TShowDataSourceController::LoadOptions() { FillGrid(); }

void TShowDataSourceController::FillGrid() {
  if (!Grid_) return;
  auto& o = ModelAs<TSourceOptions>(Model_);
  std::vector<std::vector<std::string>> rows(o.SampleRows.begin(), o.SampleRows.end());
  // At most ten sample rows are shown.
  if (rows.size() > 10) rows.resize(10);
  // pointSize is -1 for a font sized in pixels, so 9 is used then.
  const int fontSize = Grid_->font().pointSize() > 0 ? Grid_->font().pointSize() : 9;
  const auto g = SampleGridLayout(o.OriginColumnNames, rows, fontSize, 64);
  Grid_->clear();
  Grid_->setColumnCount(g.ColCount);
  Grid_->setRowCount(g.RowCount);
  auto cell = [this](int r, int c, const std::string& text) {
    auto* item = new QTableWidgetItem(Q(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Grid_->setItem(r, c, item);
  };
  // Row 0 holds the column names from column 1 on. Column 0 numbers the data rows from 1: three
  // sample rows fill grid rows 1 to 3, labelled "1" to "3".
  for (std::size_t c = 0; c < o.OriginColumnNames.size(); ++c) cell(0, int(c) + 1, o.OriginColumnNames[c]);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    cell(int(r) + 1, 0, std::to_string(r + 1));
    for (std::size_t c = 0; c < rows[r].size(); ++c) cell(int(r) + 1, int(c) + 1, rows[r][c]);
  }
  // Each data column is at least 24 pixels wide, and the number column is fixed at 40.
  for (int c = 1; c < g.ColCount; ++c) Grid_->setColumnWidth(c, std::max(g.Widths[std::size_t(c)], 24));
  Grid_->setColumnWidth(0, 40);
}

void T1ItemSourceSetController::Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) {
  Source_ = TRttiUtil::CheckedCast<TDataConvertController>(factory.GetSourceTypeClass(sourceType, "SourceController"),
                                                           "TObject");
  // A source controller that is itself source-typed, such as the sample-grid controller, gets the
  // same type, so its own inner part is created.
  if (auto* typed = dynamic_cast<TSourceTypedPart*>(Source_.get())) typed->Setup(factory, sourceType);
  Subs_ = {Source_.get()};
}

void T1ItemSourceSetController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  Source_->SetModel(ModelAs<TSourceSetOptions>(model).SourceOptions.get());
}

void T1ItemSourceSetController::InitUIForSubControllers() {
  // The source controller gets this controller's own package, not a sub-package.
  Source_->Init(Part_);
  Source_->OnChange = [this](TDataConvertController*) { Changed(); };
}

// ---- table list ----

void TSourceItemsController::CreateView() {
  auto* pkg = PartAs<TSourceItemsUIPackage>();
  Grid_ = pkg->Get<QTableWidget>("grdTableList");
  // These are connected directly rather than through Watch, so Select All and Select None raise no
  // OnChange. Grid_ as the context ends the connections along with the grid.
  QObject::connect(pkg->Get<QPushButton>("btnSelectAll"), &QPushButton::clicked, Grid_, [this] { SetAll(true); });
  QObject::connect(pkg->Get<QPushButton>("btnSelectNone"), &QPushButton::clicked, Grid_, [this] { SetAll(false); });
  View_ = std::make_unique<TSimpleView>();
}

void TSourceItemsController::Rebuild() {
  // Sorting is off while rows are filled, so rows do not move between the two setItem calls. It is
  // turned back on afterwards.
  Grid_->setSortingEnabled(false);
  Grid_->setRowCount(0);
  // With no schema option attached, the grid ends up empty. Column 0 holds the include checkbox
  // and column 1 the name.
  const std::vector<std::string> names = Schema ? Schema->TableNames : std::vector<std::string>{};
  Grid_->setRowCount(int(names.size()));
  for (std::size_t r = 0; r < names.size(); ++r) {
    auto* include = new QTableWidgetItem;
    include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    include->setCheckState(Qt::Checked);
    Grid_->setItem(int(r), 0, include);
    auto* name = new QTableWidgetItem(Q(names[r]));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    Grid_->setItem(int(r), 1, name);
  }
  Grid_->setSortingEnabled(true);
}

void TSourceItemsController::SetAll(bool include) {
  for (int r = 0; r < Grid_->rowCount(); ++r)
    Grid_->item(r, 0)->setCheckState(include ? Qt::Checked : Qt::Unchecked);
}

std::vector<std::string> TSourceItemsController::Names() const {
  std::vector<std::string> out;
  // Names and Included both read rows in display order, possibly sorted, so their entries line up
  // row by row.
  for (int r = 0; r < Grid_->rowCount(); ++r) out.push_back(S(Grid_->item(r, 1)->text()));
  return out;
}

std::vector<bool> TSourceItemsController::Included() const {
  std::vector<bool> out;
  for (int r = 0; r < Grid_->rowCount(); ++r) out.push_back(Grid_->item(r, 0)->checkState() == Qt::Checked);
  return out;
}

void TSourceItemsController::LoadOptions() {
  View_->MuteEvents();
  Rebuild();
  // Rebuild checks every row. IncludedRows then matches the row names against the stored
  // selection, indexed by row.
  const auto included = IncludedRows(Names(), ModelAs<TSourceItemsOptions>(Model_).SelectedItems);
  for (int r = 0; r < Grid_->rowCount(); ++r)
    Grid_->item(r, 0)->setCheckState(included[std::size_t(r)] ? Qt::Checked : Qt::Unchecked);
  View_->RestoreEvents();
}

void TSourceItemsController::SaveOptions() {
  ModelAs<TSourceItemsOptions>(Model_).SelectedItems = ChosenNames(Names(), Included());
}

bool TSourceItemsController::Validate() {
  const auto inc = Included();
  // At least one row must be checked, so an empty grid is refused as well.
  if (std::find(inc.begin(), inc.end(), true) == inc.end()) return Invalid(Grid_, SelectItemsText);
  return true;
}

TSchemaChoiceController::TSchemaChoiceController() { Subs_ = {&Schema_, &Items_}; }

void TSchemaChoiceController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  auto& o = ModelAs<TSchemaChoiceOptions>(model);
  Schema_.SetModel(o.Schema.get());
  Items_.SetModel(o.ItemsModel.get());
  // Items_ reads the schema part's option object directly, so Rebuild sees the schema stored
  // there.
  Items_.Schema = o.Schema.get();
}

void TSchemaChoiceController::InitUIForSubControllers() {
  auto* pkg = PartAs<TSchemaChoiceUIPackage>();
  Schema_.Init(&pkg->Schema);
  Items_.Init(&pkg->Items);
  // A schema change rebuilds the list, which resets every row to included.
  Schema_.OnChange = [this](TDataConvertController*) { Items_.Rebuild(); };
  // Stores the combo's initial schema before the first Rebuild uses that option.
  Schema_.SaveOptions();
  Items_.Rebuild();
}

void TNItemSourceSetController::Setup(TConvertSessionObjectFactory& factory, const std::string& sourceType) {
  Choice_ = TRttiUtil::CheckedCast<TDataConvertController>(
      factory.GetSourceTypeClass(sourceType, "SourceSetChoiceController"), "TObject");
  Subs_ = {Choice_.get()};
}

void TNItemSourceSetController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  // The choice controller gets the set's Choice sub-model.
  Choice_->SetModel(ModelAs<TNItemSourceSetOptions>(model).Choice.get());
}

void TNItemSourceSetController::InitUIForSubControllers() {
  auto* pkg = PartAs<TNItemSourceSetUIPackage>();
  Choice_->Init(pkg->Choice.get());
  Choice_->OnChange = [this](TDataConvertController*) { Changed(); };
}

// Registers the five composite packages and six composite controllers with TRttiUtil. The leaf
// packages and controllers, used only as members, are not registered.
void RegisterSourceAreaClasses() {
  TRttiUtil::RegisterType<TTableSourceUIPackage>();
  TRttiUtil::RegisterType<TQuerySourceUIPackage>();
  TRttiUtil::RegisterType<TShowDataSourceUIPackage>();
  TRttiUtil::RegisterType<TSchemaChoiceUIPackage>();
  TRttiUtil::RegisterType<TNItemSourceSetUIPackage>();
  TRttiUtil::RegisterType<TTableSourceController>();
  TRttiUtil::RegisterType<TQuerySourceController>();
  TRttiUtil::RegisterType<TShowDataSourceController>();
  TRttiUtil::RegisterType<TSchemaChoiceController>();
  TRttiUtil::RegisterType<T1ItemSourceSetController>();
  TRttiUtil::RegisterType<TNItemSourceSetController>();
}

}  // namespace qv
