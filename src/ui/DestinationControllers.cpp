/*
 * Connects the export wizards' destination widgets to their option models. Each UI package lists
 * the control names it must find (Required_) and may find (Optional_). Each controller's
 * CreateView takes those controls from its package and wraps them in a TSimpleView that reports
 * changes; LoadOptions copies the model into the widgets with events muted, and SaveOptions copies
 * them back. Composite controllers pass sub-models to their sub-controllers in SetModel, and in
 * InitUIForSubControllers bind them to sub-packages and chain their OnChange into their own
 * Changed(). The column-map page keeps its rows in the Qt-free TFieldMapController and shows them
 * through the grid's TColumnMapModel.
 */
#include "ui/DestinationControllers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QUrl>
#include <filesystem>

#include "base/AppSettings.h"
#include "convert/ExcelObject.h"
#include "platform/TextUtil.h"
#include "session/ColumnMapController.h"
#include "session/DestSetContainOptions.h"
#include "session/DestSetOptions.h"
#include "session/ExcelExportOptions.h"
#include "session/FileDestOptions.h"
#include "session/SourceSetOptions.h"
#include "ui/ColumnMapGrid.h"
#include "ui/SimpleView.h"
#include "ui/logic/DestinationLogic.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// True only for a non-blank name that names an existing regular file; the error_code overload
// turns filesystem errors into false instead of an exception.
bool IsFile(const std::string& name) {
  std::error_code ec;
  return !Trim(name).empty() && fs::is_regular_file(name, ec);
}

// The sheets of an existing workbook, in their order.
std::vector<std::string> WorkbookSheets(const std::string& fileName) {
  // Reads the workbook through the native Excel object and returns the names it lists in
  // SheetNames.
  TNativeExcelObject book;
  book.FileName = fileName;
  book.ReadFile();
  book.ListSheets();
  return book.SheetNames;
}

}  // namespace

// ---- packages ----

TDestFileUIPackage::TDestFileUIPackage() { Required_ = {"edtDataFile", "cbbEncoding"}; }
// The typed-cells box is optional, so the controller null-tests CellTypes_ before every use.
TExcelExportUIPackage::TExcelExportUIPackage() {
  Required_ = {"chkNewFile", "cbbSheetName", "btnNewSheet", "edtRecordsPerSheet"};
  Optional_ = {"chkCellTypes"};
}
// Binds the composite package's own controls first, then lets both sub-packages find theirs on the
// same form.
void TFileDestUIPackage::Bind(QWidget* form) {
  TUIPackage::Bind(form);
  DestFile.Bind(form);
  Export.Bind(form);
}
// Like the sheet package, the typed-cells box is the only optional control here.
TExcelDestSetContainUIPackage::TExcelDestSetContainUIPackage() {
  Required_ = {"edtDataFolder", "edtDataFile", "cbbEncoding", "rgFileType", "rgStoreType", "edtRecordsPerSheet"};
  Optional_ = {"chkCellTypes"};
}
// The set page's own controls first, then the container's, all on the same form.
void TNItemDestSetUIPackage::Bind(QWidget* form) {
  TUIPackage::Bind(form);
  Contain.Bind(form);
}
// The map check box exists only on the set page; whether it was found decides later whether the
// numeric column and the map flag are shown.
TFieldMapUIPackage::TFieldMapUIPackage() {
  Required_ = {"grdFields", "btnSelectAll", "btnSelectNone"};
  Optional_ = {"cbMapColumns"};
}

// ---- file ----

void TDestFileController::CreateView() {
  auto* pkg = PartAs<TDestFileUIPackage>();
  Edit_ = pkg->Get<QLineEdit>("edtDataFile");
  Encoding_ = pkg->Get<QComboBox>("cbbEncoding");
  // Edits of the name and encoding reach the controller as "OnChange".
  auto view = std::make_unique<TSimpleView>();
  view->Watch(Edit_, "OnChange", &QLineEdit::textChanged);
  view->Watch(Encoding_, "OnChange", &QComboBox::currentIndexChanged);
  View_ = std::move(view);
  // Until a source is chosen the name is made from "query".
  View_->MuteEvents();
  // Muted, so this first suggestion is not reported as a user change.
  SuggestFor("query");
  View_->RestoreEvents();
}

// SuggestDataFileName gets the item name, the current text (its folder is kept), the Documents
// folder and the extension the page stored on the edit as the "defaultExt" property.
void TDestFileController::SuggestFor(const std::string& itemName) {
  Edit_->setText(Q(SuggestDataFileName(itemName, S(Edit_->text()), DocumentsFolder(),
                                       S(Edit_->property("defaultExt").toString()))));
}

void TDestFileController::LoadOptions() {
  auto& o = ModelAs<TDestFileOptions>(Model_);
  View_->MuteEvents();
  Edit_->setText(Q(o.DestFile));
  // An encoding not in the list gives findText -1, which leaves no selection, so SaveOptions would
  // then store empty text.
  Encoding_->setCurrentIndex(Encoding_->findText(Q(o.Encoding)));
  View_->RestoreEvents();
}

void TDestFileController::SaveOptions() {
  auto& o = ModelAs<TDestFileOptions>(Model_);
  o.DestFile = S(Edit_->text());
  o.Encoding = S(Encoding_->currentText());
}

bool TDestFileController::Validate() {
  const std::string message = CheckDataFile(S(Edit_->text()));
  // An empty message means the name is accepted; otherwise Invalid marks the edit with the message
  // and its result becomes the answer.
  return message.empty() || Invalid(Edit_, message);
}

// ---- sheet ----

void TExcelExportController::CreateView() {
  auto* pkg = PartAs<TExcelExportUIPackage>();
  Replace_ = pkg->Get<QCheckBox>("chkNewFile");
  Sheet_ = pkg->Get<QComboBox>("cbbSheetName");
  Records_ = pkg->Get<QSpinBox>("edtRecordsPerSheet");
  CellTypes_ = pkg->Get<QCheckBox>("chkCellTypes");
  // Replace starts checked, so SetFileName does not list an existing workbook's sheets until it is
  // unchecked.
  Replace_->setChecked(true);
  // Until a source names it (a query whose data was not shown does not).
  Sheet_->setCurrentText(DefaultSheetName);
  auto view = std::make_unique<TSimpleView>();
  view->Watch(Replace_, "OnClick", &QCheckBox::toggled);
  view->Watch(Sheet_, "OnChange", &QComboBox::currentTextChanged);
  view->Watch(Records_, "OnChange", &QSpinBox::valueChanged);
  // The optional typed-cells box is watched only when the page has it.
  if (CellTypes_) view->Watch(CellTypes_, "OnClick", &QCheckBox::toggled);
  // The maximum is checked before the change goes on.
  QObject::connect(Records_, &QSpinBox::valueChanged, Records_, [this] { Guarded([this] { RecordsChanged(); }); });
  // The slot's context is the sheet combo, so Qt drops the connection when the combo is destroyed.
  QObject::connect(pkg->Get<QPushButton>("btnNewSheet"), &QPushButton::clicked, Sheet_,
                   [this] { Guarded([this] { NewSheet(); }); });
  View_ = std::move(view);
}

void TExcelExportController::RecordsChanged() {
  // A message comes back only when the value has to change; setting the corrected Value emits
  // valueChanged again and re-enters this method with that value before the message is shown.
  const auto check = CheckRecordsPerSheet(FileName_, Records_->value());
  if (check.Message.empty()) return;
  Records_->setValue(check.Value);
  ShowInfo(Records_->window(), Q(check.Message));
}

void TExcelExportController::NewSheet() {
  bool ok = false;
  QInputDialog dialog(Sheet_->window());
  dialog.setObjectName("dlgNewSheet");
  dialog.setWindowTitle("New Sheet");
  dialog.setLabelText("Sheet Name");
  ok = dialog.exec() == QDialog::Accepted;
  const QString name = dialog.textValue().trimmed();
  // A cancelled dialog or a name that is blank after trimming adds nothing.
  if (!ok || name.isEmpty()) return;
  // The new name is appended and made current; names already listed are not checked, so one can
  // appear twice.
  Sheet_->addItem(name);
  Sheet_->setCurrentIndex(Sheet_->count() - 1);
}

void TExcelExportController::SetFileName(const std::string& fileName) {
  FileName_ = fileName;
  // Remembers whether a caller (LoadOptions, SourceChanged) had already muted the view, so that it
  // is not unmuted here.
  const bool wasMuted = View_->Muted();
  View_->MuteEvents();
  // The format's maximum is set with signals blocked, so RecordsChanged does not run and warn
  // about it.
  Records_->blockSignals(true);
  Records_->setValue(MaxRecordsPerSheet(fileName));
  Records_->blockSignals(false);
  const bool exists = IsFile(fileName);
  Replace_->setEnabled(exists);
  // clear() also empties the editable text, so the typed sheet is saved first.
  const QString text = Sheet_->currentText();
  Sheet_->clear();
  // Sheets are listed only for a non-blank name of an existing workbook that is not being
  // replaced; adding the first entry makes it current, so the DefaultSheetName fallback applies
  // only to a workbook with no sheets.
  if (!Trim(fileName).empty() && !Replace_->isChecked() && exists) {
    for (const auto& s : WorkbookSheets(fileName)) Sheet_->addItem(Q(s));
    if (Sheet_->currentText().isEmpty()) Sheet_->setCurrentText(DefaultSheetName);
  } else {
    // A list without entries keeps the sheet typed so far.
    Sheet_->setCurrentText(text);
  }
  // Unmutes only when the view was not muted on entry.
  if (!wasMuted) View_->RestoreEvents();
}

void TExcelExportController::SelectSheet(const std::string& name) {
  std::vector<std::string> entries;
  for (int i = 0; i < Sheet_->count(); ++i) entries.push_back(S(Sheet_->itemText(i)));
  // The chosen name comes from the entries now listed, which may be none.
  const std::string chosen = qv::SelectSheet(entries, name);
  // With nothing listed the name is typed into the editable combo; otherwise findText needs an
  // exact entry, and a miss leaves no selection.
  if (entries.empty()) Sheet_->setCurrentText(Q(chosen));
  else Sheet_->setCurrentIndex(Sheet_->findText(Q(chosen)));
}

void TExcelExportController::LoadOptions() {
  auto& o = ModelAs<TExcelExportOptions>(Model_);
  View_->MuteEvents();
  // The box first: an existing workbook that is not replaced lists its sheets.
  Replace_->setChecked(o.ReplaceExistFile);
  // FileEdit, set by TFileDestController, supplies the file part's live text; without it the
  // stored FileName is used.
  SetFileName(FileEdit ? S(FileEdit->text()) : o.FileName);
  // After SetFileName, so the wanted sheet is looked up in the list just built for this file.
  SelectSheet(o.SheetName);
  // Loaded after SetFileName, which resets the spin to the format maximum; blocked so the stored
  // limit is not checked and reported here.
  Records_->blockSignals(true);
  Records_->setValue(o.RecordLimit);
  Records_->blockSignals(false);
  if (CellTypes_) CellTypes_->setChecked(IsTypedCells(o.CellTypes));
  View_->RestoreEvents();
}

void TExcelExportController::SaveOptions() {
  auto& o = ModelAs<TExcelExportOptions>(Model_);
  o.FileName = FileName_;
  o.ReplaceExistFile = Replace_->isChecked();
  o.SheetName = S(Sheet_->currentText());
  o.RecordLimit = Records_->value();
  // SaveType is always written as "Replace"; the check box goes only to ReplaceExistFile.
  o.SaveType = "Replace";
  if (CellTypes_) o.CellTypes = CellTypes_->isChecked() ? kCellTypesTyped : kCellTypesText;
}

bool TExcelExportController::Validate() {
  // An empty sheet name is the only case rejected.
  if (Sheet_->currentText().isEmpty()) return Invalid(Sheet_, ChooseSheetText);
  return true;
}

TFileDestController::TFileDestController() { Subs_ = {&DestFile_, &Export_}; }

// The base first; the model must be a TFileDestOptions, whose two sub-models go to the file and
// sheet parts.
void TFileDestController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  auto& o = ModelAs<TFileDestOptions>(model);
  DestFile_.SetModel(o.DestFile.get());
  Export_.SetModel(o.Export.get());
}

void TFileDestController::InitUIForSubControllers() {
  auto* pkg = PartAs<TFileDestUIPackage>();
  DestFile_.Init(&pkg->DestFile);
  Export_.Init(&pkg->Export);
  // Lets the sheet part read the file name straight from the file edit when it loads.
  Export_.FileEdit = DestFile_.Edit();
  // Brings the sheet part in line with the name already in the edit.
  Export_.SetFileName(S(DestFile_.Edit()->text()));
  // A file-name change rebuilds the sheet part, saves it at once because SetFileName may have
  // replaced its records and sheet, and reports one change for both.
  DestFile_.OnChange = [this](TDataConvertController*) {
    Export_.SetFileName(S(DestFile_.Edit()->text()));
    Export_.SaveOptions();
    Changed();
  };
  Export_.OnChange = [this](TDataConvertController*) { Changed(); };
}

// ---- destination sets ----

std::string TDestSetController::SourceItemName() const {
  // Empty when there is no source set or no source options.
  if (!SourceSet_ || !SourceSet_->SourceOptions) return {};
  std::string name;
  SourceSet_->SourceOptions->SourceItemName(name);
  return name;
}

void TDestSetController::ViewOutput() {
  auto* set = dynamic_cast<TDestSetOptions*>(Model_);
  auto* file = set ? dynamic_cast<TFileDestOptions*>(set->DestOptions.get()) : nullptr;
  // Opens only when the model is a set whose destination is a file destination and the file
  // exists; otherwise nothing happens.
  if (file && IsFile(file->DestFile->DestFile))
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(file->DestFile->DestFile)));
}

T1ItemDestSetController::T1ItemDestSetController() { Subs_ = {&FileDest_}; }

void T1ItemDestSetController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  // The set's DestOptions is handed on as the file destination's model.
  FileDest_.SetModel(ModelAs<TDestSetOptions>(model).DestOptions.get());
}

void T1ItemDestSetController::InitUIForSubControllers() {
  // The set's own package is the file destination's part.
  FileDest_.Init(Part_);
  FileDest_.OnChange = [this](TDataConvertController*) { Changed(); };
}

void T1ItemDestSetController::SourceChanged() {
  const std::string item = SourceItemName();
  // Without a source item name the destination is left as it is.
  if (item.empty()) return;
  // The new name and sheet are this page's own change: passed on once below.
  auto& file = FileDest_.DestFile();
  // Muted, so the suggestion does not fire the file part's OnChange, which would rebuild the sheet
  // part and report a change of its own.
  file.View()->MuteEvents();
  file.SuggestFor(item);
  file.View()->RestoreEvents();
  // Done by hand because the mute kept the file part's OnChange from doing it.
  FileDest_.Export().SetFileName(S(file.Edit()->text()));
  FileDest_.Export().View()->MuteEvents();
  FileDest_.Export().SelectSheet(item);
  FileDest_.Export().View()->RestoreEvents();
  // The new name and sheet go into the stored options before the single change below.
  FileDest_.SaveSessionOptions();
  Changed();
}

// ---- set container ----

std::string TExcelDestSetContainController::Checked(QGroupBox* group) const {
  // The text of the first checked radio button in the group, or empty when none is checked.
  for (auto* b : group->findChildren<QRadioButton*>())
    if (b->isChecked()) return S(b->text());
  return {};
}

void TExcelDestSetContainController::Check(QGroupBox* group, const std::string& text) {
  // Needs an exact text match; unknown text checks the first button, and an empty group is left
  // alone.
  const auto buttons = group->findChildren<QRadioButton*>();
  for (auto* b : buttons)
    if (S(b->text()) == text) {
      b->setChecked(true);
      return;
    }
  if (!buttons.isEmpty()) buttons.front()->setChecked(true);
}

void TExcelDestSetContainController::CreateView() {
  auto* pkg = PartAs<TExcelDestSetContainUIPackage>();
  Folder_ = pkg->Get<QLineEdit>("edtDataFolder");
  File_ = pkg->Get<QLineEdit>("edtDataFile");
  Encoding_ = pkg->Get<QComboBox>("cbbEncoding");
  FileType_ = pkg->Get<QGroupBox>("rgFileType");
  StoreType_ = pkg->Get<QGroupBox>("rgStoreType");
  Records_ = pkg->Get<QSpinBox>("edtRecordsPerSheet");
  CellTypes_ = pkg->Get<QCheckBox>("chkCellTypes");
  const std::string folder = DefaultExportFolder();
  std::error_code ec;
  // Makes sure the default export folder exists; failures are ignored through the error_code.
  fs::create_directories(folder, ec);
  Folder_->setText(Q(folder));
  auto view = std::make_unique<TSimpleView>();
  view->Watch(Folder_, "OnChange", &QLineEdit::textChanged);
  view->Watch(File_, "OnChange", &QLineEdit::textChanged);
  view->Watch(Records_, "OnChange", &QSpinBox::valueChanged);
  if (CellTypes_) view->Watch(CellTypes_, "OnClick", &QCheckBox::toggled);
  // StoreTypeChanged runs on every toggle, both the button going off and the one going on.
  for (auto* b : StoreType_->findChildren<QRadioButton*>()) {
    view->Watch(b, "OnClick", &QRadioButton::toggled);
    QObject::connect(b, &QRadioButton::toggled, b, [this] { StoreTypeChanged(); });
  }
  for (auto* b : FileType_->findChildren<QRadioButton*>()) {
    view->Watch(b, "OnClick", &QRadioButton::toggled);
    // Only the button turned on runs FileTypeChanged, so one switch runs it once.
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
      if (on) Guarded([this] { FileTypeChanged(); });
    });
  }
  QObject::connect(Records_, &QSpinBox::valueChanged, Records_, [this] { Guarded([this] { RecordsChanged(); }); });
  View_ = std::move(view);
  // Applies the first buttons' state once all controls and the view are in place.
  StoreTypeChanged();
  FileTypeChanged();
}

void TExcelDestSetContainController::StoreTypeChanged() {
  // SetEditState decides from the store type which of folder and file may be edited; the browse
  // buttons and captions, found by name, follow their edits.
  const TSetEditState state = SetEditState(Checked(StoreType_));
  Folder_->setEnabled(state.FolderEnabled);
  File_->setEnabled(state.FileEnabled);
  for (const char* name : {"btnBrowseDataFolder", "lblDataFolder"})
    if (auto* w = Folder_->window()->findChild<QWidget*>(name)) w->setEnabled(state.FolderEnabled);
  for (const char* name : {"btnBrowseDataFile", "lblDataFile"})
    if (auto* w = File_->window()->findChild<QWidget*>(name)) w->setEnabled(state.FileEnabled);
}

void TExcelDestSetContainController::FileTypeChanged() {
  const std::string ext = FileTypeExtension(Checked(FileType_));
  // An unknown file type leaves every control unchanged.
  if (ext.empty()) return;
  File_->setProperty("defaultExt", Q(ext));
  File_->setProperty("filter", Q(FileTypeFilter(ext)));
  // Only a name containing a dot gets its extension swapped; a bare name keeps its text.
  if (File_->text().contains('.')) File_->setText(Q(ReplaceFileExtension(S(File_->text()), ext)));
  Records_->blockSignals(true);
  // For example "xlsx" gives XlsxMaxRecords and any other extension XlsMaxRecords, set with
  // signals blocked so no warning appears.
  Records_->setValue(ext == "xlsx" ? XlsxMaxRecords : XlsMaxRecords);
  Records_->blockSignals(false);
}

void TExcelDestSetContainController::RecordsChanged() {
  // As for the single sheet, but checked against the file name in this page's edit.
  const auto check = CheckSetRecordsPerSheet(S(File_->text()), Records_->value());
  if (check.Message.empty()) return;
  Records_->setValue(check.Value);
  ShowInfo(Records_->window(), Q(check.Message));
}

void TExcelDestSetContainController::LoadOptions() {
  auto& o = ModelAs<TExcelDestSetContainOptions>(Model_);
  View_->MuteEvents();
  Folder_->setText(Q(o.DestFolder));
  File_->setText(Q(o.DestFile));
  Encoding_->setCurrentIndex(Encoding_->findText(Q(o.Encoding)));
  Check(FileType_, o.FileType);
  // Called explicitly because Check emits no toggled when the button was already checked; it runs
  // before the records are loaded since it resets the spin.
  FileTypeChanged();
  Check(StoreType_, o.StoreType);
  StoreTypeChanged();
  Records_->blockSignals(true);
  // The stored limit is passed through the check first, so an out-of-range value loads already
  // corrected and without a message.
  Records_->setValue(CheckSetRecordsPerSheet(o.DestFile, o.RecordLimit).Value);
  Records_->blockSignals(false);
  if (CellTypes_) CellTypes_->setChecked(IsTypedCells(o.CellTypes));
  View_->RestoreEvents();
}

void TExcelDestSetContainController::SaveOptions() {
  auto& o = ModelAs<TExcelDestSetContainOptions>(Model_);
  o.DestFolder = S(Folder_->text());
  o.DestFile = S(File_->text());
  o.Encoding = S(Encoding_->currentText());
  o.FileType = Checked(FileType_);
  o.StoreType = Checked(StoreType_);
  o.RecordLimit = Records_->value();
  if (CellTypes_) o.CellTypes = CellTypes_->isChecked() ? kCellTypesTyped : kCellTypesText;
}

bool TExcelDestSetContainController::Validate() {
  // The first argument is true for every store type except sheets; a Focus of "folder" marks the
  // folder edit and any other value the file edit.
  const auto check = CheckSetTarget(Checked(StoreType_) != StoreTypeSheet, S(Folder_->text()), S(File_->text()));
  if (check.Message.empty()) return true;
  return Invalid(check.Focus == "folder" ? Folder_ : File_, check.Message);
}

TNItemDestSetController::TNItemDestSetController() { Subs_ = {&Contain_}; }

void TNItemDestSetController::SetModel(TDataConvertModel* model) {
  TDataConvertController::SetModel(model);
  // The model must be a TNItemDestSetOptions; its Contain sub-model goes to the container
  // controller.
  Contain_.SetModel(ModelAs<TNItemDestSetOptions>(model).Contain.get());
}

void TNItemDestSetController::InitUIForSubControllers() {
  Contain_.Init(&PartAs<TNItemDestSetUIPackage>()->Contain);
  Contain_.OnChange = [this](TDataConvertController*) { Changed(); };
}

// ---- column map ----

// The view of the column-map grid, its map check box and its two buttons.
class TFileColumnMapView : public TSimpleView {};

TColumnMapPageController::TColumnMapPageController(std::unique_ptr<TFieldMapController> logic)
    : Logic_(std::move(logic)) {}
TColumnMapPageController::~TColumnMapPageController() {
  // The grid outlives the rows it shows.
  if (Rows_) Rows_->SetRows(nullptr);
}

void TColumnMapPageController::SetModels(TSourceOptions* source, TDestOptions* dest) {
  Logic_->SetModels(source, dest);
}

void TColumnMapPageController::CreateView() {
  auto* pkg = PartAs<TFieldMapUIPackage>();
  Grid_ = pkg->Get<QTableView>("grdFields");
  // The grid's model and date-format delegate are cast to the column-map types; only Formats_ is
  // tested for null below.
  Rows_ = dynamic_cast<TColumnMapModel*>(Grid_->model());
  Formats_ = dynamic_cast<TDateFormatDelegate*>(Grid_->itemDelegateForColumn(TColumnMapModel::DateFormat));
  Map_ = pkg->Get<QCheckBox>("cbMapColumns");
  All_ = pkg->Get<QPushButton>("btnSelectAll");
  None_ = pkg->Get<QPushButton>("btnSelectNone");
  // Only the set page's grid has the numeric column.
  Logic_->HasNumericColumn = Map_ != nullptr;
  Grid_->setColumnHidden(TColumnMapModel::IsNumeric, !Map_);
  // The grid model shows the logic's rows through this pointer, which is why the destructor
  // detaches it.
  Rows_->SetRows(&Logic_->Rows);
  auto view = std::make_unique<TFileColumnMapView>();
  if (Map_) {
    view->Watch(Map_, "OnClick", &QCheckBox::toggled);
    QObject::connect(Map_, &QCheckBox::toggled, Map_, [this] { ShowMapFlag(); });
  }
  view->Watch(All_, "OnClick", &QPushButton::clicked);
  view->Watch(None_, "OnClick", &QPushButton::clicked);
  // Without a map check box the map is used; a loaded session that had it off
  // keeps it off until the grid is edited, so merely opening it changes nothing.
  Rows_->OnEdited = [this] { UseMap(); };
  // Ticks every row in the logic, marks the map as used and has the grid show the rows again.
  QObject::connect(All_, &QPushButton::clicked, Grid_, [this] {
    Logic_->SelectAll(true);
    UseMap();
    Rows_->Reload();
  });
  QObject::connect(None_, &QPushButton::clicked, Grid_, [this] {
    Logic_->SelectAll(false);
    UseMap();
    Rows_->Reload();
  });
  View_ = std::move(view);
  RefreshFormats();
  ShowMapFlag();
}

void TColumnMapPageController::UseMap() {
  // Only a page without the map check box switches the map on this way.
  if (!Map_) Logic_->MapColumns = true;
}

void TColumnMapPageController::ShowMapFlag() {
  // On when there is no check box or it is checked; otherwise the grid, its buttons and the
  // "lblColumnsMap" caption are hidden.
  const bool on = !Map_ || Map_->isChecked();
  if (Map_) Logic_->MapColumns = on;
  Grid_->setVisible(on);
  All_->setVisible(on);
  None_->setVisible(on);
  if (auto* caption = Grid_->window()->findChild<QWidget*>("lblColumnsMap")) caption->setVisible(on);
}

void TColumnMapPageController::RefreshFormats() {
  QStringList formats;
  // Formats come only from a destination that has a date-format matcher.
  if (Logic_->Dest() && Logic_->Dest()->DateFormatMatcher)
    for (const auto& f : Logic_->Dest()->DateFormatMatcher->OfferedFormats()) formats << Q(f);
  // Without a list the column goes and the name columns share its room.
  Grid_->setColumnHidden(TColumnMapModel::DateFormat, formats.isEmpty());
  // "Not A Date" goes first, and only when there are formats to choose from.
  if (!formats.isEmpty()) formats.prepend("Not A Date");
  if (Formats_) Formats_->Formats = formats;
}

void TColumnMapPageController::Fill(bool keepStored) {
  TSourceOptions* source = Logic_->Source();
  TDestOptions* dest = Logic_->Dest();
  // Nothing is filled until both source and destination are set.
  if (!source || !dest) return;
  if (!keepStored) {
    // A new source: the old selection names columns it may not have.
    source->ClearSelection();
    dest->Clear();
  }
  // The rows are made also while the map is off, so ticking it shows them.
  const bool flag = source->MapColumns;
  // Forced on so that ModelToView builds the rows, then the stored flag is put back in the source
  // and copied to the logic.
  source->MapColumns = true;
  Logic_->ModelToView();
  source->MapColumns = flag;
  Logic_->MapColumns = flag;
  Rows_->Reload();
}

void TColumnMapPageController::SourceChanged() {
  // A fresh fill, then the map is marked as used and the proposals are saved into the model.
  Fill(false);
  UseMap();
  SaveOptions();
}

void TColumnMapPageController::DestChanged() {
  RefreshFormats();
  TSourceOptions* source = Logic_->Source();
  // With the format column hidden, the rows' formats are left untouched.
  if (!source || Grid_->isColumnHidden(TColumnMapModel::DateFormat)) return;
  // Each row's format is proposed from its source column, its index and the source's sample rows.
  for (std::size_t i = 0; i < Logic_->Rows.size(); ++i)
    Logic_->Rows[i].DateFormat = ProposeDateFormat(Logic_->Dest()->DateFormatMatcher.get(),
                                                   Logic_->Rows[i].SourceColumn, int(i), source->SampleRows);
  Rows_->Reload();
}

void TColumnMapPageController::LoadOptions() {
  View_->MuteEvents();
  // The box shows the stored flag before the rows are built.
  if (Map_ && Logic_->Source()) Map_->setChecked(Logic_->Source()->MapColumns);
  Fill(true);
  ShowMapFlag();
  View_->RestoreEvents();
}

void TColumnMapPageController::SaveOptions() {
  if (Map_) Logic_->MapColumns = Map_->isChecked();
  Logic_->ViewToModel();
}

bool TColumnMapPageController::Validate() {
  const TColumnMapCheck check = Logic_->Check();
  if (check.Ok) return true;
  Invalid(Grid_, check.Message);
  // When the check names a row, that row's destination cell becomes the grid's current cell.
  if (check.FocusRow >= 0) Grid_->setCurrentIndex(Rows_->index(check.FocusRow, TColumnMapModel::Dest));
  return false;
}

void RegisterDestinationAreaClasses() {
  // Registers the two composite packages and the two set controllers with TRttiUtil.
  TRttiUtil::RegisterType<TFileDestUIPackage>();
  TRttiUtil::RegisterType<TNItemDestSetUIPackage>();
  TRttiUtil::RegisterType<T1ItemDestSetController>();
  TRttiUtil::RegisterType<TNItemDestSetController>();
}

}  // namespace qv
