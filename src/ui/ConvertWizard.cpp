/*
 * Builds and drives the export wizard: a chain of page dialogs over one conversion session. Init
 * gets pages, the UI package and its parts from the session factory and binds the parts to pages.
 * It then creates the session and finally the view configuration, whose controllers link each
 * package part to its session model and pass on source and destination changes. Moves between
 * pages run through callbacks on each page. Next validates through the controllers before showing
 * the following page, Back asks PageBefore for the earlier page, and Close closes the other
 * visible pages and quits the local loop that Run started. The three subclasses differ in their
 * source page and in whether an item map page sits between destination and summary.
 */
#include "ui/ConvertWizard.h"

#include <QEventLoop>
#include <QPushButton>

#include "base/GlobalStore.h"
#include "base/Log.h"
#include "session/ConvertSession.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SessionObjectFactory.h"
#include "session/SourceSetOptions.h"
#include "session/ColumnMapController.h"
#include "ui/DestinationControllers.h"
#include "ui/DestinationPages.h"
#include "ui/ItemMapPages.h"
#include "ui/SourceControllers.h"
#include "ui/RunPage.h"
#include "ui/SourcePages.h"
#include "ui/SummaryControllers.h"
#include "ui/UiUtil.h"
#include "ui/WizardDlg.h"
#include "ui/logic/WizardLogic.h"

namespace qv {

namespace {

// Casts a factory product to the requested class through the RTTI helper, passing the base class
// name for its failure message.
template <class T>
std::unique_ptr<T> As(std::unique_ptr<TObject> obj) {
  return TRttiUtil::CheckedCast<T>(std::move(obj), "TObject");
}

// The type a source area's inner parts are made for: the source type of a
// single source, the set base of a table set.
std::string AreaSourceType(const TConvertTypeOptions& type) {
  // For a set type, the inner parts are built for BaseType of the source type; any other type
  // passes through unchanged.
  return TConvertTypeOptions::IsSetType(type.SourceType) ? TConvertTypeOptions::BaseType(type.SourceType)
                                                          : type.SourceType;
}

// Raises an exception naming the entry when the application object has not set it.
TConvertSessionObjectFactory& SessionFactory() { return *GSessionObjectFactory; }

}  // namespace

// The order matters. Controllers are created and registered with the form mapper before the agent
// receives the mapper, and models are set before Init hands each controller its package part. The
// change hooks are attached last.
TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSessionObjectFactory& factory,
                                                                   TConvertSession& session,
                                                                   TConvertUIPackage& package)
    : Session(session), Package(package) {
  const TConvertTypeOptions& type = *session.ConvertType;
  // A source controller that is a typed part is set up for the area type, matching the source
  // package part that Init sets up the same way.
  auto source = As<TDataConvertController>(factory.NewSourceSetController(type));
  if (auto* typed = dynamic_cast<TSourceTypedPart*>(source.get())) typed->Setup(factory, AreaSourceType(type));
  // Controllers_ owns every controller. The raw pointers kept in the public fields remain valid
  // while this configuration lives, because growing the vector moves the unique_ptrs but not the
  // objects.
  auto add = [this](std::unique_ptr<TDataConvertController> c) {
    Controllers_.push_back(std::move(c));
    return Controllers_.back().get();
  };
  SourceController = add(std::move(source));
  DestController = add(As<TDataConvertController>(factory.NewDestSetController(type)));
  ItemMapController = add(As<TDataConvertController>(factory.NewItemMapController(type)));
  // The field-map controller is wrapped in a page controller. columnMap keeps the typed pointer so
  // SetModels and the change hooks can still reach it after ownership moves into Controllers_.
  auto fieldMap = std::make_unique<TColumnMapPageController>(
      TRttiUtil::CheckedCast<TFieldMapController>(factory.NewFieldMapController(type), "TObject"));
  auto* columnMap = fieldMap.get();
  FieldMapController = add(std::move(fieldMap));
  // Preview and Execute get TNullController, so every package slot below has a controller to Init.
  PreviewController = add(std::make_unique<TNullController>());
  RowsSelectController = add(std::make_unique<TConvertRowsSelectController>());
  ExecuteController = add(std::make_unique<TNullController>());
  MiscController = add(std::make_unique<TConvertMiscController>());
  // Every controller is registered, so FormMapper.SaveSessionOptions in SummaryNext reaches them
  // all.
  for (auto& c : Controllers_) FormMapper.Register(c.get());
  Agent = std::make_unique<TConvertSessionSaveLoadAgent>(session, FormMapper);

  SourceController->SetModel(session.SourceSet);
  DestController->SetModel(session.DestSet);
  // Only a TDestSetController receives the source options. For any other destination controller,
  // dest stays null and the source hook skips it.
  auto* dest = dynamic_cast<TDestSetController*>(DestController);
  if (dest) dest->SetSourceOptions(session.SourceSet);
  ItemMapController->SetModel(session.ItemMap);
  // The column map is given the source and destination option objects directly, not a single
  // session model.
  columnMap->SetModels(session.SourceSet->SourceOptions.get(), session.DestSet->DestOptions.get());
  RowsSelectController->SetModel(session.RowsSelect);
  ExecuteController->SetModel(nullptr);
  MiscController->SetModel(session.Misc);

  using P = TConvertUIPackage;
  SourceController->Init(package.Parts[P::Source].get());
  DestController->Init(package.Parts[P::Dest].get());
  ItemMapController->Init(package.Parts[P::ItemMap].get());
  FieldMapController->Init(package.Parts[P::FieldMap].get());
  PreviewController->Init(package.Parts[P::Preview].get());
  RowsSelectController->Init(package.Parts[P::RowsSelect].get());
  ExecuteController->Init(package.Parts[P::Execute].get());
  MiscController->Init(package.Parts[P::Misc].get());

  // A new source reaches the destination, the item map and the column map;
  // a new destination the column map's date formats.
  auto* itemMap = dynamic_cast<TNullItemMapController*>(ItemMapController);
  // Counts each change, then notifies the optional destination and item-map controllers before the
  // column map, which is always present.
  SourceController->OnChange = [this, dest, itemMap, columnMap](TDataConvertController*) {
    ++SourceChanges;
    TLog::Global().Debug("TConvertSessionViewConfiguration source changed");
    if (dest) dest->SourceChanged();
    if (itemMap) itemMap->SourceChanged();
    columnMap->SourceChanged();
  };
  DestController->OnChange = [columnMap](TDataConvertController*) { columnMap->DestChanged(); };
}

// ---- wizard ----

TConvertWizard::TConvertWizard() = default;
TConvertWizard::~TConvertWizard() {
  // The controllers hold the pages' controls; they go before the pages.
  Config_.reset();
  // The package goes next, still before the pages its parts were bound to.
  Package_.reset();
  Pages_.clear();
}

TWizardDlg* TConvertWizard::NewPage(const std::string& kind, const std::string& role) {
  // The factory picks the dialog class from the kind (a source or destination type) and the role.
  return AddPage(As<TWizardDlg>(Factory_->NewDialog(kind, role)));
}

TWizardDlg* TConvertWizard::AddPage(std::unique_ptr<TWizardDlg> page) {
  // The object name is the class name without its first character, e.g. TItemMapDlg becomes
  // ItemMapDlg.
  page->setObjectName(Q(page->ClassName().substr(1)));
  // Back and Close are wired the same way for every page. Next is set by each creator because its
  // target differs from page to page.
  page->OnBack = [this](TWizardDlg* p) { Back(p); };
  page->OnClose = [this](TWizardDlg* p) { CloseAll(p); };
  Pages_.push_back(std::move(page));
  return Pages_.back().get();
}

// Pages come first because BindPackages needs them. The session follows the package, and the
// configuration comes last because it takes both.
void TConvertWizard::Init(const TConvertTypeOptions& type, TConvertSessionObjectFactory& factory) {
  Type_ = std::make_unique<TConvertTypeOptions>(type);
  Factory_ = &factory;
  CreateSourcePages();
  // An N-to-N conversion gets the destination-set page; every other kind gets the single
  // destination page.
  DestPage_ = NewPage(type.DestType, Type_->IsNToN() ? "DestSet" : "Dest");
  DestPage_->OnNext = [this](TWizardDlg* p) { DestNext(p); };
  CreateMapPages();
  // Pages_ keeps creation order: source, destination, any map page, summary, convert. Back,
  // Execute and the step indexes all rely on that order.
  SummaryPage_ = dynamic_cast<TSummaryDlg*>(NewPage(type.DestType, "Summary"));
  SummaryPage_->OnNext = [this](TWizardDlg*) { SummaryNext(); };
  ConvertPage_ = dynamic_cast<TConvertDlg*>(NewPage(type.SourceType, "Convert"));
  ConvertPage_->OnSaveSession = [this] { Config_->Agent->SaveAs(ConvertPage_); };
  ConvertPage_->OnCloseQuery = [this](bool& allowed) {
    // While CloseAll is closing pages the close is allowed outright; otherwise the save agent
    // decides.
    allowed = Closing_ || Config_->Agent->CanClose(ConvertPage_);
  };

  Package_ = As<TConvertUIPackage>(factory.NewUIPackage(type));
  Package_->Type = std::make_unique<TConvertTypeOptions>(type);
  auto source = As<TUIPackage>(factory.NewSourceAreaUIPackage(type));
  // The source part is set up for the same area type as the source controller, so both are made
  // for one type.
  if (auto* typed = dynamic_cast<TSourceTypedPart*>(source.get())) typed->Setup(factory, AreaSourceType(type));
  Package_->Parts[TConvertUIPackage::Source] = std::move(source);
  Package_->Parts[TConvertUIPackage::Dest] = As<TUIPackage>(factory.NewDestAreaUIPackage(type));
  Package_->Parts[TConvertUIPackage::ItemMap] = As<TUIPackage>(factory.NewItemMapUIPackage(type));
  Package_->Parts[TConvertUIPackage::FieldMap] = std::make_unique<TFieldMapUIPackage>();
  Package_->Parts[TConvertUIPackage::RowsSelect] = std::make_unique<TConvertRowsSelectUIPackage>();
  Package_->Parts[TConvertUIPackage::Misc] = std::make_unique<TConvertMiscUIPackage>();
  // A subclass hook that runs before binding; TNToNWizard uses it to relabel the convert page's
  // view button.
  PackagesCreated();
  BindPackages();
  Session_ = factory.NewSession(type);
  SessionCreated();
  Config_ = std::make_unique<TConvertSessionViewConfiguration>(factory, *Session_, *Package_);

  FillSteps();
  // Each page receives the whole step list and its own index in creation order.
  for (std::size_t i = 0; i < Pages_.size(); ++i) Pages_[i]->SetSteps(Steps_, int(i));
}

void TConvertWizard::FillSteps() { Steps_ = WizardSteps(WizardShapeOf(*Type_)); }

void TConvertWizard::BindPackages() {
  using P = TConvertUIPackage;
  Package_->Parts[P::Source]->Bind(SourcePage_);
  Package_->Parts[P::Dest]->Bind(DestPage_);
  // The field-map part binds to the destination page too, so the column map appears on that page.
  Package_->Parts[P::FieldMap]->Bind(DestPage_);
  // Only a wizard that created an item map page binds that part.
  if (ItemMapPage_) Package_->Parts[P::ItemMap]->Bind(ItemMapPage_);
  Package_->Parts[P::RowsSelect]->Bind(SummaryPage_);
  Package_->Parts[P::Misc]->Bind(SummaryPage_);
}

// Blocks in a local event loop until CloseAll quits it. Loop_ is set only while the loop runs, so
// a close outside Run quits nothing.
void TConvertWizard::Run(TWizardDlg* first) {
  QEventLoop loop;
  Loop_ = &loop;
  first->show();
  first->raise();
  first->activateWindow();
  loop.exec();
  Loop_ = nullptr;
}

// The front page is the source page, since CreateSourcePages runs first in Init.
void TConvertWizard::Execute() { Run(Pages_.front().get()); }

void TConvertWizard::LoadSession(const std::string& fileName) {
  TLog::Global().Info("Load session file: " + fileName);
  Config_->Agent->Load(fileName);
  ShowLoadedSession();
}

void TConvertWizard::ShowLoadedSession() {
  // A loaded session skips the earlier pages and starts at the summary, filled from what the agent
  // just loaded.
  SummaryPage_->ShowSummary(*Session_);
  Run(SummaryPage_);
}

void TConvertWizard::ShowPage(TWizardDlg* next, TWizardDlg* current) {
  next->show();
  next->raise();
  next->activateWindow();
  // The next page is shown and raised before the current one hides, so a wizard window stays on
  // screen throughout.
  if (current) current->hide();
}

void TConvertWizard::ShowSummary(TWizardDlg* current) {
  SummaryPage_->ShowSummary(*Session_);
  ShowPage(SummaryPage_, current);
}

void TConvertWizard::Back(TWizardDlg* page) {
  for (std::size_t i = 0; i < Pages_.size(); ++i)
    if (Pages_[i].get() == page) {
      // PageBefore maps the page's index to the index to return to; a negative result leaves the
      // page in place.
      const int before = PageBefore(int(i));
      if (before >= 0) ShowPage(Pages_[std::size_t(before)].get(), page);
      return;
    }
}

void TConvertWizard::CloseAll(TWizardDlg* page) {
  // Closing_ stops re-entry: closing the other pages fires their OnClose, which calls back into
  // this method.
  if (Closing_) return;
  Closing_ = true;
  for (auto& p : Pages_)
    if (p.get() != page && p->isVisible()) p->close();
  Closing_ = false;
  if (Loop_) Loop_->quit();
}

bool TConvertWizard::DestValid() {
  // Both checks run before anything is saved, and the field map is checked only if the destination
  // passes. Any failure leaves the session untouched.
  if (!Config_->DestController->ValidateAll() || !Config_->FieldMapController->ValidateAll()) return false;
  // The summary describes the target: its options are in the session first.
  Config_->DestController->SaveSessionOptions();
  Config_->FieldMapController->SaveAndNotify();
  return true;
}

void TConvertWizard::DestNext(TWizardDlg* page) {
  if (DestValid()) ShowSummary(page);
}

void TConvertWizard::SummaryNext() {
  // The convert page shows first. All controllers then write their options through the form
  // mapper, and only after that does the run start.
  ShowPage(ConvertPage_, SummaryPage_);
  Config_->FormMapper.SaveSessionOptions();
  // The page runs the session on a worker and comes back to the done state itself.
  if (auto* run = dynamic_cast<TOutputDlg*>(ConvertPage_)) run->Run(*Session_);
}

void T1To1Wizard::CreateSourcePages() {
  SourcePage_ = NewPage(Type_->SourceType, "Source");
  // The source page is the first page, so Back is hidden.
  SourcePage_->HideBack();
  SourcePage_->OnNext = [this](TWizardDlg* p) { SourceNext(p); };
}

void T1To1Wizard::SourceNext(TWizardDlg* page) {
  if (Config_->SourceController->ValidateAll()) ShowPage(DestPage_, page);
}

void TNTo1Wizard::CreateSourcePages() {
  SourcePage_ = NewPage(Type_->SourceType, "SourceSet");
  SourcePage_->HideBack();
  SourcePage_->OnNext = [this](TWizardDlg* p) { SourceNext(p); };
}

void TNTo1Wizard::SourceNext(TWizardDlg* page) {
  auto* set = dynamic_cast<TNItemSourceSetController*>(Config_->SourceController);
  // The table choice is saved before validation, so ValidateAll sees the current selection.
  if (set && set->ChoiceController()) set->ChoiceController()->SaveAndNotify();
  if (!Config_->SourceController->ValidateAll()) return;
  // The first chosen table stands for all of them on the later pages.
  if (Session_->SourceSet->ItemCount() > 0) Session_->SourceSet->ConfigOne(0);
  Config_->SourceController->SaveAndNotify();
  ShowPage(DestPage_, page);
}

void TNToNWizard::CreateMapPages() {
  // The item map page is the wizard's own, not a page kind of the factory.
  ItemMapPage_ = AddPage(std::make_unique<TItemMapDlg>());
  ItemMapPage_->OnNext = [this](TWizardDlg* p) {
    if (!Config_->ItemMapController->ValidateAll()) return;
    Config_->ItemMapController->SaveSessionOptions();
    ShowSummary(p);
  };
}

void TNToNWizard::PackagesCreated() {
  // Looked up by object name; a convert page without that button is left as it is.
  if (auto* view = ConvertPage_->findChild<QPushButton*>("btnView")) {
    view->setText("View Last");
    view->setAccessibleName("View Last");
  }
}

void TNToNWizard::DestNext(TWizardDlg* page) {
  // Here the destination leads to the item map page, whose Next shows the summary.
  if (DestValid()) ShowPage(ItemMapPage_, page);
}

void RegisterWizardClasses() {
  TRttiUtil::RegisterType<T1To1Wizard>();
  TRttiUtil::RegisterType<TNTo1Wizard>();
  TRttiUtil::RegisterType<TNToNWizard>();
  TRttiUtil::RegisterType<TConvertUIPackage>();
  TRttiUtil::RegisterType<TBatchConvertUIPackage>();
  TRttiUtil::RegisterType<TOpenTableDlg>();
  TRttiUtil::RegisterType<TOpenQueryDlg>();
  TRttiUtil::RegisterType<TSelectSourceDBSchemaDlg>();
  TRttiUtil::RegisterType<TSaveExcelDlg>();
  TRttiUtil::RegisterType<TSaveExcelSetEnhanceDlg>();
  TRttiUtil::RegisterType<TItemMapDlg>();
  TRttiUtil::RegisterType<TSimpleSummaryDlg>();
  TRttiUtil::RegisterType<TOutputDlg>();
  TRttiUtil::RegisterType<TOutputAllDlg>();
  RegisterSourceAreaClasses();
  RegisterDestinationAreaClasses();
  RegisterItemMapClasses();
}

namespace {
std::unique_ptr<TConvertWizard> NewWizard(TConvertSessionObjectFactory& factory, const TConvertTypeOptions& type) {
  auto wizard = As<TConvertWizard>(factory.NewWizard(type));
  // A null wizard from the factory becomes an exception naming the conversion type.
  if (!wizard) throw Exception("TConvertSessionObjectFactory.NewWizard Error ConvertTypeOptions: " + type.ToText());
  // Init must run before Execute or LoadSession, because both use the pages, session and
  // configuration it creates.
  wizard->Init(type, factory);
  return wizard;
}
}  // namespace

void RunNewExport(const std::string& convertType) {
  TConvertSessionObjectFactory& factory = SessionFactory();
  NewWizard(factory, TConvertTypeOptions(convertType))->Execute();
}

void RunSessionFile(const std::string& fileName) {
  TConvertSessionObjectFactory& factory = SessionFactory();
  TConvertTypeOptions type;
  // The type is read from the file's content when possible; otherwise the factory derives it from
  // the file's extension.
  if (!type.ReadFromFile(fileName)) type = TConvertTypeOptions(factory.KindOfExtension(SessionFileExtension(fileName)));
  NewWizard(factory, type)->LoadSession(fileName);
}

}  // namespace qv
