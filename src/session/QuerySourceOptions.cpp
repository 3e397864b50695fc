/*
 * Keeps a SQL query as a source. TSourceQueryOptions holds and persists the query text, and
 * TQuerySourceOptions wraps it with the table structure and reader that a source needs. The
 * constructor builds the structure at once, but builds the reader only when the global convert
 * factory exists. PrepareReader turns the reader into a query reader over the SQL, and
 * FillTableStruct runs the same SQL to learn the columns before narrowing them to the chosen
 * names. Saving, loading and comparing handle the base source part first and the query text
 * second.
 */
#include "session/QuerySourceOptions.h"

#include "base/GlobalStore.h"
#include "base/Log.h"
#include "convert/DBConvertObjectFactory.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/DBReader.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "session/TableSourceOptions.h"

namespace qv {

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile(fileName).WriteMultiLine(section, "Sql", Sql);
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  Sql = TModelFile(fileName).ReadMultiLine(section, "Sql");
}

bool TSourceQueryOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TSourceQueryOptions*>(&other);
  // A null o means other is a different model type, so the two compare unequal before any text is
  // read. Texts that differ only in what Trim removes count as the same.
  return o && Trim(Sql) == Trim(o->Sql);
}

TQuerySourceOptions::TQuerySourceOptions() : Query(std::make_unique<TSourceQueryOptions>()) {
  ItemName = "Data";
  DestItemName = "Data";
  CreateTableStruct();
  // Without the factory yet, the reader is created on first need.
  if (GSourceConvertFactory) CreateReader();
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

void TQuerySourceOptions::CreateTableStruct() {
  auto s = std::make_unique<TDBTableStruct>();
  if (auto* factory = SourceDBFactory()) s->SetDBFactory(factory);
  // The raw pointer is taken before the move. Moving the unique_ptr keeps the same object, so
  // DBTableStruct stays a typed view of TableStruct without owning it.
  DBTableStruct = s.get();
  TableStruct = std::move(s);
}

void TQuerySourceOptions::CreateReader() {
  Reader = GSourceConvertFactory->NewDBReader();
}

void TQuerySourceOptions::PrepareReader() {
  auto* reader = dynamic_cast<TDBReader*>(&EnsureReader());
  if (!reader) throw Exception("TQuerySourceOptions.PrepareReader, the reader is no database reader");
  reader->Kind = "Query";
  // Schema and Table are cleared so that no value from an earlier preparation stays on the reader
  // next to the query.
  reader->Schema.clear();
  reader->Table.clear();
  reader->Sql = StripOneSemicolon(Query->Sql);
  TLog::Global().Debug("TQuerySourceOptions.PrepareReader, Sql: " + reader->Sql);
}

void TQuerySourceOptions::FillTableStruct() {
  // The structure may have been built before a source factory existed. In that case the global one
  // is attached here, so the fetch has a factory to use.
  if (!DBTableStruct->DBFactory) DBTableStruct->SetDBFactory(&*GSourceDBFactory);
  DBTableStruct->FetchFieldNamesAndTypes(StripOneSemicolon(Query->Sql));
  // The column filter delivers the chosen columns only, in their order.
  DBTableStruct->SetFields(SelectedColumnNames);
}

void TQuerySourceOptions::Description(std::string& text) const {
  const std::string& sql = Query->Sql;
  // Length is counted in UTF-16 units. A 100-unit query becomes its first 80 units plus " ...", 84
  // units in all, while an 84-unit query is kept whole.
  text = Utf16Length(sql) < 85 ? sql : Utf16Prefix(sql, 80) + " ...";
}

void TQuerySourceOptions::SourceItemName(std::string& text) const { text = ItemName; }

void TQuerySourceOptions::SetItemName(const std::string& name) {
  ItemName = name;
  DestItemName = name;
}

void TQuerySourceOptions::Describe(std::string& text) const {
  TSourceOptions::Describe(text);
  text += "\r\nField Types:";
  for (const auto& t : TableStruct->FieldTypesAsText()) text += "\r\n" + t;
}

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  Query->SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  Query->LoadFromFile(fileName, section);
}

bool TQuerySourceOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TQuerySourceOptions*>(&other);
  // other must itself be a query source. The query texts are compared before the base part.
  return o && Query->SameAs(*o->Query) && TSourceOptions::SameAs(other);
}

}  // namespace qv
