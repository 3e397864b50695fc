/*
 * Builds conversion sessions and the objects around them from a conversion type. Lookup tables
 * filled by the Register hooks that RegisterAll calls drive it: file extensions to session kinds,
 * kinds to file settings, and per-role tables that map a source or destination type to a class
 * name. Classes are created from those names through the type registry. The conversion's shape
 * (1-to-1, N-to-1 or N-to-N) decides which set, item-map and window classes are made. The base
 * factory registers nothing and throws for N-to-N column models, while the derived factory at the
 * end fills the tables for table and query sources and Excel destinations.
 */
#include "session/SessionObjectFactory.h"

#include <filesystem>

#include "base/Log.h"
#include "platform/TextUtil.h"
#include "session/ColumnMapController.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/DestSetOptions.h"
#include "session/FileDestOptions.h"
#include "session/ItemMapColumnOptions.h"
#include "session/ItemMapOptions.h"
#include "session/LobConvertOptions.h"
#include "session/SchemaChoiceOptions.h"
#include "session/SourceSetOptions.h"

namespace qv {

namespace {

// An empty entry in the window table means the class is taken from the class tables instead.
const char* const kNoClass = "";

bool IsSetType(const std::string& type) { return TConvertTypeOptions::IsSetType(type); }
std::string BaseType(const std::string& type) { return TConvertTypeOptions::BaseType(type); }

enum class TShape { OneToOne, NToOne, NToN, None };

// The tests run in this order, so a type that answers more than one takes the first matching
// shape.
TShape ShapeOf(const TConvertTypeOptions& type) {
  if (type.Is1To1()) return TShape::OneToOne;
  if (type.IsNTo1()) return TShape::NToOne;
  if (type.IsNToN()) return TShape::NToN;
  return TShape::None;
}

// Never returns, which lets the switch-based builders end without a return statement after their
// switch.
[[noreturn]] void ConvertTypeError(const std::string& operation, const TConvertTypeOptions& type) {
  throw Exception("TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " + type.ToText());
}

// The window classes chosen by conversion type, one row per operation: the
// 1-to-1, N-to-1 and N-to-N class names.
struct TWindowRow {
  const char* Operation;
  const char* OneToOne;
  const char* NToOne;
  const char* NToN;
};

// WindowClassName matches rows by operation name. Every N-to-N entry is filled, while 1-to-1 and
// N-to-1 entries may be empty.
const TWindowRow kWindowClasses[] = {
    {"NewSourceAreaUIPackage", kNoClass, "TNItemSourceSetUIPackage", "TNItemSourceSetUIPackage"},
    {"NewDestAreaUIPackage", kNoClass, kNoClass, "TNItemDestSetUIPackage"},
    {"NewSourceSetController", "T1ItemSourceSetController", "TNItemSourceSetController", "TNItemSourceSetController"},
    {"NewDestSetController", "T1ItemDestSetController", "T1ItemDestSetController", "TNItemDestSetController"},
    {"NewExecuteUIPackage", "TConvertExecuteUIPackage", "TNItemConvertExecuteUIPackage",
     "TNItemConvertExecuteUIPackage"},
    {"NewExcuteController", "TConvertSessionExecuteController", "TNItemConvertSessionExecuteController",
     "TNItemConvertSessionExecuteController"},
    {"NewItemMapUIPackage", "TNullItemMapUIPackage", "TNullItemMapUIPackage", "TItemMapUIPackage"},
    {"NewItemMapController", "TNullItemMapController", "TNullItemMapController", "TNToNItemMapController"},
    {"NewWizard", "T1To1Wizard", "TNTo1Wizard", "TNToNWizard"},
    {"NewUIPackage", "TConvertUIPackage", "TConvertUIPackage", "TBatchConvertUIPackage"},
};

// A class named with its "T" ("TOpenTableDlg").
std::unique_ptr<TObject> CreateByClassName(const std::string& className) {
  return TRttiUtil::CreateObject(QualifiedClassName(className));
}

// A class named as the class tables name it, without the "T" ("TableSourceOptions").
std::unique_ptr<TObject> CreateByTableName(const std::string& name) {
  // For example, "TableSourceOptions" becomes "UTableSourceOptions.TTableSourceOptions", the form
  // under which RegisterSessionModelClasses registers it.
  return TRttiUtil::CreateObject("U" + name + ".T" + name);
}

template <class T>
std::unique_ptr<T> CastTo(std::unique_ptr<TObject> obj) {
  return TRttiUtil::CheckedCast<T>(std::move(obj), "TObject");
}

}  // namespace

// ---- TNameValueTable ----

void TNameValueTable::Set(const std::string& name, const std::string& value) {
  // Names match case-insensitively. Setting an existing name replaces its value in place, which
  // keeps the first-added order and avoids duplicates.
  for (auto& item : Items_)
    if (SameText(item.first, name)) {
      item.second = value;
      return;
    }
  Items_.emplace_back(name, value);
}

std::string TNameValueTable::Value(const std::string& name) const {
  for (const auto& item : Items_)
    if (SameText(item.first, name)) return item.second;
  // An absent name gives an empty string, the same as a name set to empty. The class lookups below
  // treat both cases as missing.
  return {};
}

bool TNameValueTable::Contains(const std::string& name) const {
  for (const auto& item : Items_)
    if (SameText(item.first, name)) return true;
  return false;
}

std::string SessionFileExtension(const std::string& fileName) {
  // Either separator: names written on Windows keep their backslashes.
  const auto slash = fileName.find_last_of("/\\");
  // Both separators count, so C:\runs\a.b\job.uld gives ".uld". A dot that appears only in a
  // folder name yields nothing.
  const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot is not an extension: ".uld" alone, or a name with no dot, gives an empty string.
  // The dot is kept in the result.
  return (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot);
}

// ---- TConvertSessionObjectFactory ----

TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;
TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

// The order is fixed: extensions, file settings, forms, then classes, each through its own hook.
void TConvertSessionObjectFactory::RegisterAll() {
  RegisterExtensions();
  RegisterFileSettings();
  RegisterForms();
  RegisterClasses();
}

void TConvertSessionObjectFactory::AddExtension(const std::string& extension, const std::string& kind) {
  // A repeated extension, matched case-insensitively, replaces the earlier kind.
  Extensions_.Set(extension, kind);
}

void TConvertSessionObjectFactory::AddFileSetting(const std::string& kind, const TSessionFileSetting& setting) {
  // A repeated kind replaces the earlier setting.
  FileSettings_[kind] = setting;
}

void TConvertSessionObjectFactory::AddSourceClass(const std::string& role, const std::string& type,
                                                  const std::string& className) {
  // The role's table is created on first use, so any role string becomes valid once a class has
  // been added under it.
  SourceClasses_[role].Set(type, className);
}

void TConvertSessionObjectFactory::AddDestClass(const std::string& role, const std::string& type,
                                                const std::string& className) {
  DestClasses_[role].Set(type, className);
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
  const std::string ext = SessionFileExtension(fileName);
  if (ext.empty()) return false;
  for (const auto& item : Extensions_.Items())
    if (item.first == ext) return true;
  return false;
}

std::string TConvertSessionObjectFactory::KindOfExtension(const std::string& extension) const {
  return Extensions_.Value(extension);
}

bool TConvertSessionObjectFactory::FindFileSetting(const std::string& kind, TSessionFileSetting& setting) const {
  // Kinds match case-insensitively, so NewSession finds the setting even when the convert type's
  // kind differs in case.
  for (const auto& item : FileSettings_)
    if (SameText(item.first, kind)) {
      setting = item.second;
      return true;
    }
  return false;
}

std::string TConvertSessionObjectFactory::SourceTypeClassName(const std::string& type, const std::string& role) const {
  const auto table = SourceClasses_.find(role);
  // An unregistered role and a missing class under a known role raise different errors, so the
  // message shows which lookup failed.
  if (table == SourceClasses_.end())
    throw Exception("TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: " +
                    type + "/" + role);
  // Csv and Tsv share the Txt row, so type "Csv" under role "SourceOptions" looks up "Txt", while
  // the error messages still show "Csv".
  const std::string key = (type == "Csv" || type == "Tsv") ? "Txt" : type;
  const std::string name = table->second.Value(key);
  if (name.empty())
    throw Exception("TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: " + type +
                    "/" + role);
  return name;
}

std::string TConvertSessionObjectFactory::DestTypeClassName(const std::string& type, const std::string& role) const {
  const auto table = DestClasses_.find(role);
  if (table == DestClasses_.end())
    throw Exception("TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: " +
                    type + "/" + role);
  // Uses the same Csv and Tsv folding as the source lookup.
  const std::string key = (type == "Csv" || type == "Tsv") ? "Txt" : type;
  const std::string name = table->second.Value(key);
  if (name.empty())
    throw Exception("TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: " + type +
                    "/" + role);
  return name;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& type,
                                                                          const std::string& role) {
  return CreateSourceClass(SourceTypeClassName(type, role), type, role);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::GetDestTypeClass(const std::string& type,
                                                                        const std::string& role) {
  return CreateDestClass(DestTypeClassName(type, role), type, role);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreateSourceClass(const std::string& className,
                                                                         const std::string& type,
                                                                         const std::string& /*role*/) {
  // "ShowDataSourceUIPackage" and "ShowDataSourceController" (the data preview
  // wrapping the page of type + "_Origin") are window classes: like the other
  // window classes they come from the registry once the window library is in.
  (void)type;
  // Every source class, window classes included, is created through the registry by its table
  // name.
  return CreateByTableName(className);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::CreateDestClass(const std::string& className,
                                                                       const std::string& type,
                                                                       const std::string& /*role*/) {
  // These take the type; their window counterparts ("FileDestUIPackage", ...)
  // are looked up by name like every other window class.
  if (className == "FileDestOptions" || className == "FolderContainOptions") {
    // The export model is looked up for the same type under the "FileExportOptions" role, for
    // example ExcelExportOptions for "Excel", and is moved into the wrapper built below.
    auto exportModel = CastTo<TFileExportOptions>(GetDestTypeClass(type, "FileExportOptions"));
    if (className == "FileDestOptions") return std::make_unique<TFileDestOptions>(type, std::move(exportModel));
    return std::make_unique<TFolderContainOptions>(type, std::move(exportModel));
  }
  return CreateByTableName(className);
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const std::string& sourceType) {
  // Creates the class registered under the role "SourceOptions" and requires it to be a
  // TSourceOptions.
  return CastTo<TSourceOptions>(GetSourceTypeClass(sourceType, "SourceOptions"));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string& destType) {
  return CastTo<TDestOptions>(GetDestTypeClass(destType, "DestOptions"));
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& type) {
  switch (ShapeOf(type)) {
    case TShape::OneToOne:
      // A 1-to-1 set wraps one source model for the full source type.
      return std::make_unique<T1ItemSourceSetOptions>(type.SourceType, NewSourceOptions(type.SourceType));
    case TShape::NToOne:
    case TShape::NToN: {
      // N-item sets work on the base type. Both the choice model and the per-item source model use
      // it, and the derived factory registers a choice model only under "Table".
      const std::string base = BaseType(type.SourceType);
      auto choice = CastTo<TSourceSetChoiceOptions>(GetSourceTypeClass(base, "SourceSetChoiceOptions"));
      // IsNTo1 separates the two shapes that share this branch and picks the tag string.
      return std::make_unique<TNItemSourceSetOptions>(base, type.IsNTo1() ? "SetTypeNTo1" : "SetTypeNToN",
                                                      std::move(choice), NewSourceOptions(base));
    }
    case TShape::None:
      break;
  }
  // Reached only for the None shape.
  ConvertTypeError("NewSourceSetOptions", type);
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& type) {
  switch (ShapeOf(type)) {
    case TShape::OneToOne:
    case TShape::NToOne:
      // N-to-1 shares the single-item destination set with 1-to-1; only N-to-N gets a container.
      return std::make_unique<T1ItemDestSetOptions>(type.DestType, NewDestOptions(type.DestType));
    case TShape::NToN: {
      const std::string base = BaseType(type.DestType);
      // The container model comes from the role "DestSetContainOptions" for the base type, for
      // example ExcelDestSetContainOptions for "Excel".
      auto contain = CastTo<TDestSetContainOptions>(GetDestTypeClass(base, "DestSetContainOptions"));
      return std::make_unique<TNItemDestSetOptions>(base, std::move(contain), NewDestOptions(base));
    }
    case TShape::None:
      break;
  }
  ConvertTypeError("NewDestSetOptions", type);
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& type) {
  switch (ShapeOf(type)) {
    case TShape::OneToOne:
      return std::make_unique<T1To1ItemMapOptions>();
    case TShape::NToOne:
      return std::make_unique<TNTo1ItemMapOptions>();
    case TShape::NToN:
      // N-to-N column models use the full source and destination types, not the base ones. The
      // base factory throws for both, so only an override that knows the type succeeds.
      return std::make_unique<TNToNItemMapOptions>(NewItemMapSourceColumnOptions(type.SourceType),
                                                   NewItemMapDestColumnOptions(type.DestType));
    case TShape::None:
      break;
  }
  ConvertTypeError("NewItemMapOptions", type);
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(const TConvertTypeOptions& type) {
  auto session = std::make_unique<TConvertSession>(this);
  // The type is copied so that the session owns its own convert type, and the three builders below
  // read that copy. If any builder throws, the partly built session is destroyed along with it.
  auto convertType = std::make_unique<TConvertTypeOptions>(type);
  auto sourceSet = NewSourceSetOptions(*convertType);
  auto destSet = NewDestSetOptions(*convertType);
  auto itemMap = NewItemMapOptions(*convertType);
  session->SetModels(std::move(convertType), std::move(sourceSet), std::move(destSet), std::move(itemMap),
                     std::make_unique<TConvertRowsSelectOptions>(), std::make_unique<TConvertMiscOptions>());
  TSessionFileSetting setting;
  // Without a registered setting for the kind, ApplyFileSetting is not called.
  if (FindFileSetting(type.ConvertType, setting)) session->ApplyFileSetting(setting);
  return session;
}

std::unique_ptr<TTaskSession> TConvertSessionObjectFactory::LoadSession(const std::string& fileName) {
  std::error_code ec;
  // The error_code overload keeps the filesystem check from throwing, so a missing path, a folder
  // and a path that cannot be checked all give the same EInOutError.
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(fileName), ec))
    throw EInOutError("session file: " + fileName + " not exists.");
  TConvertTypeOptions type;
  // A file without a stored type falls back to the kind of its extension. With the derived
  // factory, "job.ulq" gives "QueryToExcel", while an unknown extension gives an empty kind.
  if (!type.ReadFromFile(fileName)) type = TConvertTypeOptions(KindOfExtension(SessionFileExtension(fileName)));
  TLog::Global().Debug("TConvertSessionObjectFactory.LoadSession " + type.ToText());
  auto session = NewSession(type);
  // The models are built for the type first and then loaded from the file.
  session->LoadFromFile(fileName);
  return session;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecutor() {
  return CreateByClassName("TConvertSessionExecutor");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewLogOutputer(const std::string& /*fileName*/,
                                                                      const std::string& /*logFile*/) {
  return CreateByClassName("TLogConvertOutputer");
}

std::string TConvertSessionObjectFactory::DialogClassName(const std::string& itemType,
                                                          const std::string& dlgType) const {
  // The checks run in order, so the Table summary is matched before the general Summary case, and
  // any other item type falls through to TSimpleSummaryDlg.
  if (itemType == "Table" && dlgType == "Source") return "TOpenTableDlg";
  if (itemType == "Query" && dlgType == "Source") return "TOpenQueryDlg";
  if (itemType == "TableSet" && dlgType == "SourceSet") return "TSelectSourceDBSchemaDlg";
  if (itemType == "Excel" && dlgType == "Dest") return "TSaveExcelDlg";
  if (itemType == "ExcelSet" && dlgType == "DestSet") return "TSaveExcelSetEnhanceDlg";
  if (itemType == "Table" && dlgType == "Summary") return "TPreviewSummaryDlg";
  if (dlgType == "Summary") return "TSimpleSummaryDlg";
  // Convert dialogs depend only on whether the item type is a set type. Any dialog type not listed
  // throws.
  if (dlgType == "Convert") return IsSetType(itemType) ? "TOutputAllDlg" : "TOutputDlg";
  throw Exception("Error ItemType/DlgType: " + itemType + "/" + dlgType);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDialog(const std::string& itemType,
                                                                 const std::string& dlgType) {
  return CreateByClassName(DialogClassName(itemType, dlgType));
}

std::unique_ptr<TItemMapSourceColumnOptions> TConvertSessionObjectFactory::NewItemMapSourceColumnOptions(
    const std::string& sourceType) {
  // These base hooks throw for every type; a factory that supports N-to-N overrides them.
  throw Exception("TConvertSessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: " + sourceType);
}

std::unique_ptr<TItemMapDestColumnOptions> TConvertSessionObjectFactory::NewItemMapDestColumnOptions(
    const std::string& destType) {
  throw Exception("TConvertSessionObjectFactory.NewItemMapDestColumnOptions Error DestType: " + destType);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapSourceColumnController(
    const std::string& sourceType) {
  throw Exception("TConvertSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: " + sourceType);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapDestColumnController() {
  return CreateByClassName("TFileItemMapDestColumnController");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapFieldsConfigColumnController() {
  return CreateByClassName("TNullItemMapFiledsConfigColumnController");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& /*type*/) {
  return std::make_unique<TFieldMapController>();
}

std::unique_ptr<TLobConvertOptions> TConvertSessionObjectFactory::NewLobConvertOptions() {
  return std::make_unique<TLobConvertOptions>();
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewLobUIPackage() {
  return CreateByClassName("TLobUnloadSimpleUIPackage");
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewLobController() {
  return CreateByClassName("TLobUnloadSimpleController");
}

std::string TConvertSessionObjectFactory::WindowClassName(const std::string& operation,
                                                          const TConvertTypeOptions& type) const {
  // The loop finds the row for the operation, and the shape then picks a column from it.
  for (const auto& row : kWindowClasses) {
    if (operation != row.Operation) continue;
    switch (ShapeOf(type)) {
      case TShape::OneToOne:
        // A filled entry wins, and a kNoClass entry falls through to the class tables.
        if (*row.OneToOne) return row.OneToOne;
        // 1-to-1 area packages are the type's own pages from the class tables.
        if (operation == "NewSourceAreaUIPackage") return "T" + SourceTypeClassName(type.SourceType, "SourceUIPackage");
        return "T" + DestTypeClassName(type.DestType, "DestUIPackage");
      case TShape::NToOne:
        // Among N-to-1 entries, only the dest area is empty, and it falls back to the destination
        // type's page.
        if (*row.NToOne) return row.NToOne;
        return "T" + DestTypeClassName(type.DestType, "DestUIPackage");
      case TShape::NToN:
        // Every N-to-N entry is filled, so no fallback is needed.
        return row.NToN;
      case TShape::None:
        break;
    }
    // For a type with no known shape, these two operations give an empty name, which their callers
    // turn into a null object; every other operation throws.
    if (operation == "NewItemMapController" || operation == "NewWizard") return {};
    ConvertTypeError(operation, type);
  }
  // Reached only when no row has this operation name, because the loop returns or throws on a
  // matching row.
  throw Exception("TConvertSessionObjectFactory.WindowClassName unknown operation: " + operation);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceAreaUIPackage(const TConvertTypeOptions& type) {
  return CreateByClassName(WindowClassName("NewSourceAreaUIPackage", type));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestAreaUIPackage(const TConvertTypeOptions& type) {
  return CreateByClassName(WindowClassName("NewDestAreaUIPackage", type));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetController(const TConvertTypeOptions& type) {
  return CreateByClassName(WindowClassName("NewSourceSetController", type));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestSetController(const TConvertTypeOptions& type) {
  return CreateByClassName(WindowClassName("NewDestSetController", type));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExecuteUIPackage(const TConvertTypeOptions& type) {
  return CreateByClassName(WindowClassName("NewExecuteUIPackage", type));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewExcuteController(const TConvertTypeOptions& type) {
  return CreateByClassName(WindowClassName("NewExcuteController", type));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapUIPackage(const TConvertTypeOptions& type) {
  return CreateByClassName(WindowClassName("NewItemMapUIPackage", type));
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewItemMapController(const TConvertTypeOptions& type) {
  const std::string name = WindowClassName("NewItemMapController", type);
  // An empty name gives no controller rather than an error.
  return name.empty() ? nullptr : CreateByClassName(name);
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewWizard(const TConvertTypeOptions& type) {
  TLog::Global().Debug("NewWizard, ConvertTypeOptions, " + type.ToText());
  const std::string name = WindowClassName("NewWizard", type);
  return name.empty() ? nullptr : CreateByClassName(name);
}
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewUIPackage(const TConvertTypeOptions& type) {
  const std::string name = WindowClassName("NewUIPackage", type);
  return name.empty() ? nullptr : CreateByClassName(name);
}

// ---- TMarrowbySessionObjectFactory ----

TMarrowbySessionObjectFactory::TMarrowbySessionObjectFactory() { RegisterAll(); }

// The derived constructor calls RegisterAll, so these overrides run while the object is being
// built. Each extension maps to the session kind that LoadSession falls back on.
void TMarrowbySessionObjectFactory::RegisterExtensions() {
  AddExtension(".uld", "TableToExcel");
  AddExtension(".ulq", "QueryToExcel");
  AddExtension(".uls", "TableSetToExcel");
  AddExtension(".ula", "TableSetToExcelSet");
}

void TMarrowbySessionObjectFactory::RegisterFileSettings() {
  // Each kind gets its recent-file key, its dialog filter, its extension without the dot, and the
  // Unload section.
  AddFileSetting("TableToExcel", {"TableSessions", "Export From Table Session(*.uld)|*.uld", "uld", "Unload"});
  AddFileSetting("QueryToExcel", {"QuerySessions", "Export From Query Session(*.ulq)|*.ulq", "ulq", "Unload"});
  AddFileSetting("TableSetToExcel",
                 {"SimilarTablesSessions", "Export Similar Tables Session(*.uls)|*.uls", "uls", "Unload"});
  AddFileSetting("TableSetToExcelSet", {"AllSessions", "Batch Unload Session(*.ula)|*.ula", "ula", "Unload"});
}

// No forms are registered.
void TMarrowbySessionObjectFactory::RegisterForms() {}

void TMarrowbySessionObjectFactory::RegisterClasses() {
  struct TRow {
    const char* Type;
    const char* UIPackage;
    const char* Options;
    const char* Controller;
  };
  // The "_Origin" types carry their own pages and controllers, while plain Table and Query use the
  // data-preview wrappers. Both forms map to the same options model, so either one resolves to a
  // source model.
  const TRow sources[] = {
      {"Table_Origin", "TableSourceUIPackage", "TableSourceOptions", "TableSourceController"},
      {"Query_Origin", "QuerySourceUIPackage", "QuerySourceOptions", "QuerySourceController"},
      {"Table", "ShowDataSourceUIPackage", "TableSourceOptions", "ShowDataSourceController"},
      {"Query", "ShowDataSourceUIPackage", "QuerySourceOptions", "ShowDataSourceController"},
  };
  for (const auto& row : sources) {
    // Each row enters the same type into three role tables.
    AddSourceClass("SourceUIPackage", row.Type, row.UIPackage);
    AddSourceClass("SourceOptions", row.Type, row.Options);
    AddSourceClass("SourceController", row.Type, row.Controller);
  }
  AddSourceClass("SourceSetChoiceUIPackage", "Table", "SchemaChoiceUIPackage");
  // Only Table has a set-choice model, so N-item sessions need a base source type of Table.
  AddSourceClass("SourceSetChoiceOptions", "Table", "SchemaChoiceOptions");
  AddSourceClass("SourceSetChoiceController", "Table", "SchemaChoiceController");

  AddDestClass("DestUIPackage", "Excel", "FileDestUIPackage");
  // CreateDestClass builds FileDestOptions from the type and the export model registered below,
  // rather than by name alone.
  AddDestClass("DestOptions", "Excel", "FileDestOptions");
  AddDestClass("DestController", "Excel", "FileDestController");
  AddDestClass("FileExportUIPackage", "Excel", "ExcelExportUIPackage");
  AddDestClass("FileExportOptions", "Excel", "ExcelExportOptions");
  AddDestClass("FileExportController", "Excel", "ExcelExportController");
  AddDestClass("DestSetContainUIPackage", "Excel", "ExcelDestSetContainUIPackage");
  AddDestClass("DestSetContainOptions", "Excel", "ExcelDestSetContainOptions");
  AddDestClass("DestSetContainController", "Excel", "ExcelDestSetContainController");
}

std::unique_ptr<TItemMapSourceColumnOptions> TMarrowbySessionObjectFactory::NewItemMapSourceColumnOptions(
    const std::string& sourceType) {
  // Only the TableSet source type has column options here; any other type still throws.
  if (sourceType == "TableSet") return std::make_unique<TTableItemMapSourceColumnOptions>();
  throw Exception("TMarrowbySessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: " + sourceType);
}

std::unique_ptr<TItemMapDestColumnOptions> TMarrowbySessionObjectFactory::NewItemMapDestColumnOptions(
    const std::string& destType) {
  // Only the ExcelSet destination type has column options; any other type throws.
  if (destType == "ExcelSet") return std::make_unique<TFileItemMapDestColumnOptions>();
  throw Exception("TMarrowbySessionObjectFactory.NewItemMapDestColumnOptions Error DestType: " + destType);
}

std::unique_ptr<TObject> TMarrowbySessionObjectFactory::NewItemMapSourceColumnController(
    const std::string& sourceType) {
  // Only TableSet has a column controller, which is created by name through the registry.
  if (sourceType == "TableSet") return CreateByClassName("TTableItemMapSourceColumnController");
  throw Exception("TMarrowbySessionObjectFactory.NewItemMapSourceColumnController Error SourceType: " + sourceType);
}

std::unique_ptr<TObject> TMarrowbySessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& /*type*/) {
  // Replaces the base field map controller with the file column map controller for every type.
  return std::make_unique<TFileColumnMapController>();
}

}  // namespace qv
