/*
 * Builds the table-source model of a conversion from two sub-models: the schema (its name and
 * whether views are listed) and the table name. Each sub-model is stored through its own key map
 * in the same INI section. TTableSourceOptions joins them: it copies the schema into the table
 * model, builds the select statement through the database helper, points the reader at it and
 * fills the table structure with the chosen columns. Everything that needs the database goes
 * through the global source factory, which may still be null when a model is built, so those steps
 * skip, defer or throw.
 */
#include "session/TableSourceOptions.h"

#include "base/GlobalStore.h"
#include "base/Log.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/DBReader.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "session/ModelKeys.h"

namespace qv {

namespace {

// A null factory counts as not connected, so callers need only this one check.
bool Connected(TDBObjectFactory* factory) { return factory && factory->Connection().Connected(); }

// One pair of surrounding double quotes goes. The INI layer already strips the
// quotes enclosing a whole value ("ID","NAME" arrives as ID","NAME), so each
// side is taken off on its own; a name of exactly two quotes becomes empty.
std::string UnquoteOnce(const std::string& name) {
  std::string s = name;
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

}  // namespace

// Null until the global source factory is set; callers in this file check for that before using
// it.
TDBObjectFactory* SourceDBFactory() { return GSourceDBFactory.Get(); }

// --- TSourceSchemaOptions ---------------------------------------------------

namespace {
const TModelKeys<TSourceSchemaOptions>& SchemaKeys() {
  using M = TSourceSchemaOptions;
  // Built once on first use and shared by every schema model; the schema key falls back to the
  // legacy "Schema" key and defaults to empty, ShowViews defaults to false.
  static const auto keys =
      TModelKeys<M>().Text("SourceSchema", &M::SchemaName, "", "Schema").Flag("ShowViews", &M::ShowViews, false);
  return keys;
}
}  // namespace

TSourceSchemaOptions::TSourceSchemaOptions() {
  // Defaults come first so the fields are set even with no factory; the dictionary's schema then
  // overrides them, and the catalogue default is asked for only when connected, since it needs the
  // database.
  SchemaKeys().Defaults(*this);
  if (auto* factory = SourceDBFactory()) {
    SchemaName = factory->Dictionary().SchemaName;
    if (SchemaName.empty() && Connected(factory)) SchemaName = factory->Dictionary().DefaultSchema();
  }
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  SchemaKeys().Save(*this, fileName, section);
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  SchemaKeys().Load(*this, fileName, section);
  // Refreshed after loading so the list matches the loaded schema and ShowViews; without a
  // connection it ends up empty.
  RefreshTableNames();
}

bool TSourceSchemaOptions::SameAs(const TDataConvertModel& other) const {
  // A model of another class is never the same, even with equal key values.
  const auto* o = dynamic_cast<const TSourceSchemaOptions*>(&other);
  return o && SchemaKeys().Same(*this, *o);
}

void TSourceSchemaOptions::RefreshTableNames() {
  // Cleared first, so a lost connection leaves no names from an earlier schema.
  TableNames.clear();
  auto* factory = SourceDBFactory();
  if (!Connected(factory)) return;
  TableNames = factory->Dictionary().GetTables(SchemaName);
  if (ShowViews)
    for (const auto& v : factory->Dictionary().GetViews(SchemaName)) TableNames.push_back(v);
}

// --- TSourceTableOptions ----------------------------------------------------

namespace {
const TModelKeys<TSourceTableOptions>& TableKeys() {
  using M = TSourceTableOptions;
  static const auto keys = TModelKeys<M>().Text("SourceTable", &M::TableName, "", "Table");
  return keys;
}
}  // namespace

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TableKeys().Save(*this, fileName, section);
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TableKeys().Load(*this, fileName, section);
}

bool TSourceTableOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceTableOptions*>(&other);
  return o && TableKeys().Same(*this, *o);
}

// --- TTableSourceOptions ----------------------------------------------------

TTableSourceOptions::TTableSourceOptions()
    : Schema(std::make_unique<TSourceSchemaOptions>()), Table(std::make_unique<TSourceTableOptions>()) {
  // Called from the constructor, this resolves to this class's CreateTableStruct, not to an
  // override in a further derived class.
  CreateTableStruct();
  // Without a factory DBHelper stays null and Helper() throws, so no select text can be built for
  // this model.
  if (auto* factory = SourceDBFactory()) DBHelper = CreateDBObject<TDBHelper>(factory->DBType(), "DBHelper");
  // Schema is declared, and so constructed, before Table, so its name is already resolved here.
  Table->SchemaName = Schema->SchemaName;
  // Without the factory yet, the reader is created on first need.
  if (GSourceConvertFactory) CreateReader();
}

TTableSourceOptions::~TTableSourceOptions() = default;

void TTableSourceOptions::CreateTableStruct() {
  auto s = std::make_unique<TDBTableStruct>();
  if (auto* factory = SourceDBFactory()) s->SetDBFactory(factory);
  // The raw pointer is taken before the move because s is empty afterwards; both then refer to the
  // same structure.
  DBTableStruct = s.get();
  TableStruct = std::move(s);
}

void TTableSourceOptions::CreateReader() {
  Reader = GSourceConvertFactory->NewDBReader();
}

const TDBHelper& TTableSourceOptions::Helper() const {
  if (!DBHelper) throw Exception("TTableSourceOptions.DBHelper, no source database factory");
  return *DBHelper;
}

std::string TTableSourceOptions::QualifiedTableName() const {
  // Names are trimmed, so stray blanks from the INI file or an edit never reach the quoted SQL.
  return Helper().QuoteQualifiedName(Trim(Schema->SchemaName), Trim(Table->TableName));
}

void TTableSourceOptions::SelectSql(std::string& text) const {
  text = "select " + Helper().QuoteNameList(SelectedNames()) + " from " + QualifiedTableName();
}

void TTableSourceOptions::PointReader(const std::string& sql) {
  auto* reader = dynamic_cast<TDBReader*>(&EnsureReader());
  // Only a database reader can take the SQL, so a reader of any other kind throws.
  if (!reader) throw Exception("TTableSourceOptions.PrepareReader, the reader is no database reader");
  reader->Kind = "Table";
  reader->Schema = Trim(Schema->SchemaName);
  reader->Table = Trim(Table->TableName);
  reader->Sql = sql;
}

void TTableSourceOptions::PrepareReader() {
  std::string sql;
  SelectSql(sql);
  // The select is logged at debug level before the reader is pointed at it.
  TLog::Global().Debug("TTableSourceOptions.PrepareReader, Sql: " + sql);
  PointReader(sql);
}

// Every column rather than the selection, so the sample shows the whole table.
void TTableSourceOptions::PrepareSampleReader() { PointReader("select * from " + QualifiedTableName()); }

TDataReader* TTableSourceOptions::DataReader() { return &EnsureReader(); }

void TTableSourceOptions::FillTableStruct() {
  DBTableStruct->SchemaName = Trim(Schema->SchemaName);
  DBTableStruct->TableName = Trim(Table->TableName);
  // A structure made before the factory existed gets it attached here; without one the database
  // columns are not read, but the field list is still set.
  if (!DBTableStruct->DBFactory) {
    if (auto* factory = SourceDBFactory()) DBTableStruct->SetDBFactory(factory);
  }
  if (DBTableStruct->DBFactory) DBTableStruct->FillStruct();
  // The reader delivers the chosen columns only, in their order.
  DBTableStruct->SetFields(SelectedNames());
}

std::vector<std::string> TTableSourceOptions::SelectedNames() const {
  // Names read from the legacy UnloadFields key are used as they stand, bypassing the base
  // selection.
  if (UseNamesAsSelection) return SelectedColumnNames;
  return TSourceOptions::SelectedNames();
}

void TTableSourceOptions::Description(std::string& text) const {
  std::string db;
  if (auto* factory = SourceDBFactory()) db = factory->DBLogon().ConnectionDescription();
  const std::string schema = Trim(Schema->SchemaName);
  // For database description X, schema "dbo" and table "Orders" this gives "DB: X, Table:
  // dbo.Orders"; an empty schema drops the dot, giving "DB: X, Table: Orders".
  text = "DB: " + db + ", Table: " + (schema.empty() ? "" : schema + ".") + Trim(Table->TableName);
}

void TTableSourceOptions::SourceItemName(std::string& text) const { text = Trim(Table->TableName); }

void TTableSourceOptions::SetItemName(const std::string& name) {
  // The table, the item and the destination item all take the new name, keeping them in step as
  // LoadFromFile does.
  Table->TableName = name;
  ItemName = name;
  DestItemName = name;
}

void TTableSourceOptions::Describe(std::string& text) const {
  TSourceOptions::Describe(text);
  text += "\r\nField Types:";
  for (const auto& t : TableStruct->FieldTypesAsText()) text += "\r\n" + t;
  text += "\r\nDB Field Types:";
  const auto& db = TableStruct->DBFieldTypes;
  // Each database type is listed as name=value, every line preceded by CRLF.
  for (std::size_t i = 0; i < db.Count(); ++i) text += "\r\n" + db.Name(i) + "=" + db.ValueFromIndex(i);
}

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The base, schema and table keys all go into the one section.
  TSourceOptions::SaveToFile(fileName, section);
  Schema->SaveToFile(fileName, section);
  Table->SaveToFile(fileName, section);
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  Schema->LoadFromFile(fileName, section);
  Table->LoadFromFile(fileName, section);
  // The table model's copies are not stored, so they are refreshed from the schema after each
  // load.
  Table->SchemaName = Schema->SchemaName;
  Table->ShowViews = Schema->ShowViews;
  ItemName = Table->TableName;
  DestItemName = Table->TableName;
  // Reset before the legacy keys are read, so only a file with UnloadFields turns it on.
  UseNamesAsSelection = false;
  ApplyLegacyColumnKeys(TModelFile(fileName), section);
}

void TTableSourceOptions::ApplyLegacyColumnKeys(const TModelFile& f, const std::string& section) {
  // Legacy keys are read only in a section named "unload" in any letter case, and only when no
  // column names are loaded already.
  if (!SameText(section, "unload") || !SelectedColumnNames.empty()) return;
  std::string value = f.ReadText(section, "SelectedFields");
  if (value.empty()) {
    value = f.ReadText(section, "UnloadFields");
    // UnloadFields is read only when SelectedFields is empty, and only its names become the
    // selection itself.
    if (!value.empty()) UseNamesAsSelection = true;
  }
  if (value.empty()) return;
  // For the value ID, "NAME" the parts are ID and  "NAME"; trimming and UnquoteOnce give ID and
  // NAME.
  for (const auto& name : Split(value, ',')) SelectedColumnNames.push_back(UnquoteOnce(Trim(name)));
}

bool TTableSourceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  // After the class check, both sub-models are compared, then the base.
  return o && Schema->SameAs(*o->Schema) && Table->SameAs(*o->Table) && TSourceOptions::SameAs(other);
}

}  // namespace qv
