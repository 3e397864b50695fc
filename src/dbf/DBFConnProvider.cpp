/*
 * Turns a folder of DBF files into a data-access connection. It parses the provider options,
 * checks the folder, builds the catalogue and the in-memory SQL engine, and lets the catalogue
 * register each table with the engine on first use through a callback. Execute sends DBF
 * statements to file-level actions and everything else to the engine. Metadata queries are
 * answered from the catalogue and the tables' data adapters as memory record sets. FOptions,
 * FDatabase and FConnection are shared by all methods, and Connect must succeed before Execute or
 * GetMetaData.
 */
#include "dbf/DBFConnProvider.h"

#include <filesystem>
#include <set>

#include "base/Log.h"
#include "dbf/DBFNames.h"
#include "dbf/DBFStatement.h"
#include "dbf/DBFDialects.h"
#include "dbf/IndexFile.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Matches option names ignoring case, and the first match wins. Its value is trimmed, so an absent
// option and one set to blanks both give "".
std::string OptionValue(const TDAOptions& options, const std::string& name) {
  for (const auto& [k, v] : options)
    if (SameText(k, name)) return Trim(v);
  return "";
}

// An empty or absent value gives def. Otherwise only "True" or "Yes" (any case), "1" and "-1" are
// true; "0", "False" or "abc" all give false without error.
bool BoolOption(const TDAOptions& options, const std::string& name, bool def) {
  const std::string v = OptionValue(options, name);
  if (v.empty()) return def;
  return SameText(v, "True") || v == "1" || v == "-1" || SameText(v, "Yes");
}

// Matches the value against the member names ignoring case. For example, "cmexclusive" gives
// cmExclusive, "exclusive" throws naming the option, and an absent option gives def.
template <class E>
E EnumOption(const TDAOptions& options, const std::string& name, E def,
             std::initializer_list<std::pair<const char*, E>> members) {
  const std::string v = OptionValue(options, name);
  if (v.empty()) return def;
  for (const auto& [member, value] : members)
    if (SameText(v, member)) return value;
  throw Exception("Invalid value \"" + v + "\" for option " + name);
}

}  // namespace

// Reads the options one after another and throws at the first invalid value; options not named
// here are ignored.
TDBFConnectionOptions TDBFConnectionOptions::FromOptions(const TDAOptions& options) {
  TDBFConnectionOptions o;
  o.Direct = BoolOption(options, "Direct", false);
  const std::string format = OptionValue(options, "DBFFormat");
  // An empty DBFFormat keeps dfAuto; any other text must name a format.
  if (!format.empty() && !TryDBFFormatFromName(format, o.DBFFormat))
    throw Exception("Invalid value \"" + format + "\" for option DBFFormat");
  // For example, "dpCyrillicANSI" is taken by member name. "ANSI 1251" is no member name, so the
  // sidecar parser gives 1251 and the first member using 1251 is stored. Text the parser maps to
  // 0, or to a page no member uses, throws.
  const std::string cp = OptionValue(options, "CodePage");
  // A member name, or a code page as a ".cpg" file would name it ("65001", "UTF-8", "ANSI 1251").
  if (!cp.empty() && !TryDBFCodePageFromName(cp, o.Table.CodePage) &&
      (CodePageFromSidecarText(cp) == 0 || !TryDBFCodePageFromCodePage(CodePageFromSidecarText(cp), o.Table.CodePage)))
    throw Exception("Invalid value \"" + cp + "\" for option CodePage");
  o.Table.ConnectMode = EnumOption(options, "ConnectMode", cmShared,
                                   {{"cmShared", cmShared}, {"cmExclusive", cmExclusive}, {"cmUnsafe", cmUnsafe}});
  o.Table.IndexOnReading = EnumOption(options, "IndexOnReading", ikNative, {{"ikNative", ikNative}, {"ikLocal", ikLocal}});
  o.Table.IgnoreDataErrors = BoolOption(options, "IgnoreDataErrors", false);
  o.Table.IgnoreMetadataErrors = BoolOption(options, "IgnoreMetadataErrors", false);
  o.Table.IdentifierCase = EnumOption(options, "IdentifierCase", icOriginal,
                                      {{"icOriginal", icOriginal}, {"icLower", icLower}, {"icUpper", icUpper}});
  o.Table.AllFieldsAsNullable = BoolOption(options, "AllFieldsAsNullable", false);
  o.UseUnicode = BoolOption(options, "UseUnicode", false);
  // Not a connection option: the parameter sets the one process-wide switch.
  for (const char* name : {"IgnoreIndexErrors", "Ignore Index Errors"})
    if (!OptionValue(options, name).empty()) SetIgnoreIndexErrors(BoolOption(options, name, false));
  // The index-error switch is only set when one of its two spellings is given, so a connection
  // without it keeps whatever an earlier one set. When both spellings are given, the second one's
  // value stays.
  return o;
}

TDBFConnProvider::TDBFConnProvider() = default;

// Closes the engine and clears the catalogue callback before the members are destroyed.
TDBFConnProvider::~TDBFConnProvider() { Disconnect(); }

std::string TDBFConnProvider::ServerVersion() const { return FConnection ? FConnection->ServerVersion() : ""; }

// Any earlier connection is closed first. Options are parsed before the folder is checked, so a
// bad option throws without touching the disk. Both a missing path and an error from is_directory
// give the "not a valid path" exception.
void TDBFConnProvider::Connect(const TDAConnectParams& params) {
  Disconnect();
  FOptions = TDBFConnectionOptions::FromOptions(params.Options);
  const std::string folder = ExcludeTrailingPathDelimiter(params.Database);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec))
    throw Exception("\"" + params.Database + "\" is not a valid path");
  auto database = std::make_unique<TDBFDatabase>(folder);
  database->InitTables();
  // The callback reads FDatabase and FConnection, which are only set below. It is installed after
  // InitTables, so the folder scan registers nothing.
  database->RegisterTable = [this](TDBFTable& t) { RegisterTable(t); };
  auto connection = std::make_unique<TDBFVirtualConnection>();
  connection->UseUnicode = FOptions.UseUnicode;
  connection->Open();
  connection->AttachSchema(database->SchemaName());
  // Members are assigned only after every step above succeeded. A throw earlier leaves FConnection
  // empty, so Connected() is false.
  FDatabase = std::move(database);
  FConnection = std::move(connection);
  TLog::Global().Debug("TDBFConnProvider.Connect " + FDatabase->Path());
}

// FDatabase is kept, so Database() still reports the folder after disconnecting. When nothing is
// connected the call only clears the callback, if any.
void TDBFConnProvider::Disconnect() {
  if (FConnection) FConnection->Close();
  FConnection.reset();
  // The catalogue is made anew at the next connect.
  if (FDatabase) FDatabase->RegisterTable = nullptr;
}

// Builds a data adapter over the table's file with the connection's table options and format, and
// hands ownership to the engine under the schema and table name.
void TDBFConnProvider::RegisterTable(TDBFTable& table) {
  auto data = std::make_unique<TDBFData>(table.FullPath(FDatabase->Path()), FOptions.Table, FOptions.DBFFormat);
  FConnection->RegisterVirtualTable(table.SchemaName, table.TableName, std::move(data));
}

// Asks the engine to abort the statement running on its handle; it does nothing before a handle
// exists.
void TDBFConnProvider::Interrupt() {
  if (FConnection && FConnection->Handle()) sqlite3_interrupt(FConnection->Handle());
}

std::vector<std::string> TDBFConnProvider::SplitStatements(const std::string& script) const {
  return TSQLEngineConnection::SplitStatements(script);
}

// rowsAffected is zeroed first, so DBF statements, which return no record set, report 0.
std::unique_ptr<TDARecordSet> TDBFConnProvider::Execute(const std::string& sql, std::int64_t& rowsAffected) {
  if (!Connected()) throw Exception("Connection is not active");
  rowsAffected = 0;
  TDBFStatement statement;
  if (ParseDBFStatement(sql, statement)) {
    RunTableAction(statement);
    return nullptr;
  }
  // Each unknown table the engine names is registered and the statement prepared
  // again, so a join over several tables not used before works too. A name that
  // is no table, or a name that comes back, lets the engine's error stand.
  std::set<std::string> acquired;
  std::unique_ptr<TSQLiteStatement> prepared;
  // The loop ends because each failed pass either rethrows or adds a name not seen before. For
  // example, a join of A and B fails on A, then on B, then prepares.
  for (;;) {
    try {
      prepared = FConnection->Prepare(sql);
      break;
    } catch (const ESQLEngineError& e) {
      const std::string marker = "no such table:";
      const std::string message = e.what();
      const auto at = message.find(marker);
      // Only plain SQLITE_ERROR messages naming a missing table are retried; every other error
      // propagates unchanged.
      if (e.Code != SQLITE_ERROR || at == std::string::npos) throw;
      const std::string name = Trim(message.substr(at + marker.size()));
      // Names are compared upper-cased, so "cust" after "CUST" counts as a repeat. A false from
      // AcquireTable means no such table, and the engine's error is rethrown.
      if (!acquired.insert(UpperCase(name)).second || !FDatabase->AcquireTable(name)) throw;
    }
  }
  return FConnection->Run(std::move(prepared), rowsAffected);
}

void TDBFConnProvider::RunTableAction(const TDBFStatement& statement) {
  // The lookup below takes the raw statement name, while messages and the created file use the
  // unquoted, trimmed one.
  const std::string name = UnquoteName(Trim(statement.TableName));
  TLog::Global().Debug("TDBFConnProvider.RunTableAction " + std::to_string(int(statement.TableAction)) + " " + name);
  TDBFTable* table = FDatabase->LookupTable(statement.TableName);
  if (statement.TableAction == taCreate) {
    if (table) throw Exception("Table \"" + name + "\" already exists");
    // The table is a file of this folder: a name with a path would write elsewhere.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
      throw Exception("Invalid table name \"" + name + "\"");
    // A folder of mixed dialects gets new tables in the richest one.
    const TDBFFormat format = FOptions.DBFFormat == dfAuto ? dfVisualFoxPro : FOptions.DBFFormat;
    // The adapter is built only for its file object. CreateTable writes the new file into the
    // folder, and AcquireTable then adds it to the catalogue.
    TDBFData data(FDatabase->Path() + "/" + name, FOptions.Table, format);
    data.File().CreateTable(FDatabase->Path(), name, statement);
    FDatabase->AcquireTable(name);
    return;
  }
  if (!table) throw Exception("Table \"" + name + "\" not found");
  const std::string path = table->FullPath(FDatabase->Path());
  // The registered adapter lets go of the file; it is registered afresh afterwards.
  if (TDBFData* registered = FConnection->FindData(table->SchemaName, table->TableName)) registered->Close();
  // Removes the engine's virtual table if one was created and marks the table unregistered, so its
  // next use registers a fresh adapter.
  const auto forget = [&] {
    if (table->Created) FConnection->UnregisterVirtualTable(table->SchemaName, table->TableName);
    table->Created = false;
  };
  if (statement.TableAction == taDrop) {
    forget();
    // The name is copied before the catalogue entry is removed below.
    const std::string tableName = table->TableName;
    try {
      TDBFData data(path, FOptions.Table, FOptions.DBFFormat);
      data.File().DropTable();
    } catch (const EInOutError&) {
      throw;
    } catch (const std::exception& e) {
      // A header too damaged to tell the dialect: the table file goes alone.
      TLog::Global().Debug("TDBFConnProvider.RunTableAction drop without companions: " + std::string(e.what()));
      DeleteFileIfExists(path);
    }
    // Reached after either path, so the catalogue entry goes even when only the table file was
    // deleted.
    FDatabase->DeleteTable(tableName);
    return;
  }
  {
    // The scope closes the adapter and its file before InitTable reads the table again.
    TDBFData data(path, FOptions.Table, FOptions.DBFFormat);
    // Prepare runs before forget, so a table whose header cannot be read throws while it is still
    // registered with the engine.
    data.Prepare();
    TDBFDBase& file = data.File();
    forget();
    switch (statement.TableAction) {
      case taPack: {
        // PACK with neither part named packs both. PACK MEMO alone gives PackTable(true, false).
        const bool both = !statement.PackMemo && !statement.PackDbf;
        file.PackTable(both || statement.PackMemo, both || statement.PackDbf);
        break;
      }
      case taZap: file.ZapTable(); break;
      case taReindex: file.ReindexTable(); break;
      case taCreateIndex: file.AlterTableCreateIndex(statement); break;
      case taDropIndex: file.AlterTableDropIndex(statement); break;
      case taAlter:
        if (statement.AlterOperation == aoAddField) file.AlterTableAddField(statement);
        else if (statement.AlterOperation == aoDropField) file.AlterTableDropField(statement);
        else file.AlterTableAlterField(statement);
        break;
      default: break;
    }
    file.Close();
  }
  // Reads the table's definition again so altered fields are seen. Since Created is now false, the
  // next use registers it with the engine again.
  FDatabase->InitTable(*table);
}

// Case is applied only to names reported by the metadata queries; icOriginal returns the name
// unchanged.
std::string TDBFConnProvider::ApplyCase(const std::string& name) const {
  switch (FOptions.Table.IdentifierCase) {
    case icLower: return LowerCase(name);
    case icUpper: return UpperCase(name);
    default: return name;
  }
}

namespace {
// Builds a column definition for the memory record sets; string type unless given.
TDAFieldDef Col(const char* name, TFieldType type = TFieldType::ftString) {
  TDAFieldDef d;
  d.Name = name;
  d.DataType = type;
  return d;
}
// An empty string becomes a null value.
TDAValue TextOrNull(const std::string& s) { return s.empty() ? TDAValue::Null() : TDAValue::Text(s); }
}  // namespace

// Kinds are matched ignoring case. Constraints and ConstraintColumns always return an empty set
// with four columns, but still require a TABLE_NAME restriction.
std::unique_ptr<TDARecordSet> TDBFConnProvider::GetMetaData(const std::string& kind, const TDAOptions& restrictions) {
  if (!Connected()) throw Exception("Connection is not active");
  if (SameText(kind, "Tables")) return TablesMetaData(restrictions);
  if (SameText(kind, "Columns")) return ColumnsMetaData(restrictions);
  if (SameText(kind, "Indexes") || SameText(kind, "IndexColumns")) return IndexesMetaData(kind, restrictions);
  if (SameText(kind, "Constraints") || SameText(kind, "ConstraintColumns")) {
    if (OptionValue(restrictions, "TABLE_NAME").empty()) throw Exception("TABLE_NAME restriction must be set");
    return std::make_unique<TDAMemoryRecordSet>(std::vector<TDAFieldDef>{
        Col("TABLE_CATALOG"), Col("TABLE_SCHEMA"), Col("TABLE_NAME"), Col("CONSTRAINT_NAME")});
  }
  if (SameText(kind, "MetaDataKinds")) {
    auto rs = std::make_unique<TDAMemoryRecordSet>(std::vector<TDAFieldDef>{Col("METADATA_NAME")});
    for (const char* k : {"MetaDataKinds", "Restrictions", "Tables", "Columns", "Indexes", "IndexColumns",
                          "Constraints", "ConstraintColumns"})
      rs->AddRow({TDAValue::Text(k)});
    return rs;
  }
  if (SameText(kind, "Restrictions")) {
    auto rs = std::make_unique<TDAMemoryRecordSet>(std::vector<TDAFieldDef>{Col("METADATA_NAME"), Col("RESTRICTION_NAME")});
    const std::pair<const char*, const char*> rows[] = {
        {"Tables", "TABLE_NAME"},        {"Columns", "TABLE_NAME"},          {"Columns", "COLUMN_NAME"},
        {"Indexes", "TABLE_NAME"},       {"Indexes", "INDEX_NAME"},          {"IndexColumns", "TABLE_NAME"},
        {"IndexColumns", "INDEX_NAME"},  {"Constraints", "TABLE_NAME"},      {"Constraints", "CONSTRAINT_NAME"},
        {"Constraints", "CONSTRAINT_TYPE"}, {"ConstraintColumns", "TABLE_NAME"},
        {"ConstraintColumns", "CONSTRAINT_NAME"}, {"ConstraintColumns", "COLUMN_NAME"},
        {"Restrictions", "METADATA_NAME"}};
    // With METADATA_NAME set to "Columns", only the rows for TABLE_NAME and COLUMN_NAME are
    // returned.
    const std::string only = OptionValue(restrictions, "METADATA_NAME");
    for (const auto& [m, r] : rows)
      if (only.empty() || SameText(only, m)) rs->AddRow({TDAValue::Text(m), TDAValue::Text(r)});
    return rs;
  }
  throw Exception("Unsupported metadata kind: " + kind);
}

// The filter compares against the stored table name, while the name reported has the identifier
// case applied; TABLE_SCHEMA is always null.
std::unique_ptr<TDARecordSet> TDBFConnProvider::TablesMetaData(const TDAOptions& restrictions) {
  auto rs = std::make_unique<TDAMemoryRecordSet>(
      std::vector<TDAFieldDef>{Col("TABLE_CATALOG"), Col("TABLE_SCHEMA"), Col("TABLE_NAME"), Col("TABLE_TYPE")});
  const std::string only = OptionValue(restrictions, "TABLE_NAME");
  for (const auto& t : FDatabase->Tables()) {
    if (!only.empty() && !SameText(only, t->TableName)) continue;
    rs->AddRow({TDAValue::Text(t->SchemaName), TDAValue::Null(), TDAValue::Text(ApplyCase(t->TableName)),
                TDAValue::Text("TABLE")});
  }
  return rs;
}

std::unique_ptr<TDARecordSet> TDBFConnProvider::ColumnsMetaData(const TDAOptions& restrictions) {
  auto rs = std::make_unique<TDAMemoryRecordSet>(std::vector<TDAFieldDef>{
      Col("TABLE_CATALOG"), Col("TABLE_SCHEMA"), Col("TABLE_NAME"), Col("COLUMN_NAME"),
      Col("POSITION", TFieldType::ftInteger), Col("DATA_TYPE"), Col("DATA_LENGTH", TFieldType::ftInteger),
      Col("DATA_PRECISION", TFieldType::ftInteger), Col("DATA_SCALE", TFieldType::ftInteger),
      Col("NULLABLE", TFieldType::ftInteger), Col("DEFAULT_VALUE")});
  const std::string onlyTable = OptionValue(restrictions, "TABLE_NAME");
  const std::string onlyColumn = OptionValue(restrictions, "COLUMN_NAME");
  // Copy: registering may add to the catalogue.
  std::vector<TDBFTable*> tables;
  for (const auto& t : FDatabase->Tables())
    if (onlyTable.empty() || SameText(onlyTable, t->TableName)) tables.push_back(t.get());
  // InitTable may register the table with the engine; a table that still has no adapter is
  // skipped.
  for (TDBFTable* t : tables) {
    FDatabase->InitTable(*t);
    TDBFData* data = FConnection->FindData(t->SchemaName, t->TableName);
    if (!data) continue;
    data->Prepare();
    for (const auto& f : data->Fields()) {
      if (f.Hidden) continue;
      if (!onlyColumn.empty() && !SameText(onlyColumn, f.Name)) continue;
      // Whatever follows the first parenthesis is dropped, so a declared type of the form
      // NAME(10,2) is reported as NAME.
      std::string type = DeclaredSqlType(f);
      const auto paren = type.find('(');
      if (paren != std::string::npos) type = Trim(type.substr(0, paren));
      // For an N field of length 10 and scale 2, DATA_LENGTH is null, DATA_PRECISION 10 and
      // DATA_SCALE 2. With scale 0, DATA_LENGTH is 10 and the other two are null. A length of 0
      // gives null. POSITION is 1-based, and NULLABLE is 0 only for required fields.
      const bool decimals = f.Scale > 0 && (f.StorageType == 'N' || f.StorageType == 'F');
      rs->AddRow({TDAValue::Text(t->SchemaName), TDAValue::Null(), TDAValue::Text(ApplyCase(t->TableName)),
                  TDAValue::Text(f.Name), TDAValue::Int(f.FieldNo + 1), TDAValue::Text(ApplyCase(type)),
                  !decimals && f.Length != 0 ? TDAValue::Int(f.Length) : TDAValue::Null(),
                  decimals ? TDAValue::Int(f.Length) : TDAValue::Null(),
                  decimals ? TDAValue::Int(f.Scale) : TDAValue::Null(), TDAValue::Int(f.Required ? 0 : 1),
                  TextOrNull("")});
    }
  }
  return rs;
}

std::unique_ptr<TDARecordSet> TDBFConnProvider::IndexesMetaData(const std::string& kind,
                                                                 const TDAOptions& restrictions) {
  const bool columns = SameText(kind, "IndexColumns");
  std::vector<TDAFieldDef> cols{Col("TABLE_CATALOG"), Col("TABLE_SCHEMA"), Col("TABLE_NAME"), Col("INDEX_NAME")};
  if (columns) {
    cols.push_back(Col("COLUMN_NAME"));
    cols.push_back(Col("COLUMN_POSITION", TFieldType::ftInteger));
    cols.push_back(Col("SORT_ORDER"));
  } else {
    cols.push_back(Col("UNIQUE", TFieldType::ftInteger));
  }
  auto rs = std::make_unique<TDAMemoryRecordSet>(cols);
  const std::string onlyTable = OptionValue(restrictions, "TABLE_NAME");
  // The filter and the tag names are both lower-cased, so index names match ignoring case.
  const std::string onlyIndex = LowerCase(OptionValue(restrictions, "INDEX_NAME"));
  // Copy: registering may add to the catalogue.
  std::vector<TDBFTable*> tables;
  for (const auto& t : FDatabase->Tables())
    if (onlyTable.empty() || SameText(onlyTable, t->TableName)) tables.push_back(t.get());
  for (TDBFTable* t : tables) {
    FDatabase->InitTable(*t);
    TDBFData* data = FConnection->FindData(t->SchemaName, t->TableName);
    if (!data) continue;
    data->Prepare();
    TDBFDBase& file = data->File();
    // The file is opened read-only only when it was closed, exclusively under cmExclusive. It is
    // closed again afterwards only in that case, and only when the adapter allows it.
    const bool wasActive = file.Active();
    if (!wasActive) file.Open(true, data->Options().ConnectMode == cmExclusive);
    if (const TDBFIndexFile* index = file.IndexFile()) {
      for (int i = 0; i < index->GetIndexCount(); ++i) {
        const TDBFIndexTag& tag = index->Tag(i);
        if (!onlyIndex.empty() && LowerCase(tag.Name) != onlyIndex) continue;
        std::vector<TDAValue> row{TDAValue::Text(t->SchemaName), TDAValue::Text(t->SchemaName),
                                  TDAValue::Text(ApplyCase(t->TableName)), TDAValue::Text(tag.Name)};
        if (columns) {
          // The field the key expression names; the expression itself when it names none.
          const std::string column =
              tag.FieldNo >= 0 ? data->Fields()[std::size_t(tag.FieldNo)].Name : tag.Expression;
          row.push_back(TDAValue::Text(column));
          // Each tag reports a single column, so its position is always 1.
          row.push_back(TDAValue::Int(1));
          row.push_back(TDAValue::Text(tag.Descending ? "D" : "A"));
        } else {
          row.push_back(TDAValue::Int(tag.Unique ? 1 : 0));
        }
        rs->AddRow(row);
      }
    }
    if (!wasActive && data->CloseWhenUnused()) data->Close();
  }
  return rs;
}

// The provider is registered under "DBF", and each lookup builds a new, unconnected provider.
void RegisterDBFClasses() {
  TRttiUtil::RegisterType<TDBFConnProvider>();
  RegisterDAProvider("DBF", [] { return std::make_unique<TDBFConnProvider>(); });
}

}  // namespace qv
