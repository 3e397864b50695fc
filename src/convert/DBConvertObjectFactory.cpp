/*
 * Builds a row reader for the factory's connection, and passes date-format parsers on from the
 * shared parser factory.
 */
#include "convert/DBConvertObjectFactory.h"

#include "base/AppSettings.h"
#include "formats/ConvertFormatClasses.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBReader.h"
#include "platform/Exception.h"

namespace qv {

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewDBReader() const {
  const std::string kind = Connection ? NormalizeDatabaseKind(Connection->ProviderName) : std::string();
  std::unique_ptr<TDBReader> reader;
  // Only the DB2 kind gets a reader class looked up by name. Every other kind gets the generic
  // connection reader, and so does a factory without a connection, whose kind is empty.
  if (kind == "DB2") {
    reader = TRttiUtil::CreateObjectAs<TDBReader>("U" + kind + "Reader.T" + kind + "Reader");
  } else {
    reader = std::make_unique<TConnDBReader>();
  }
  // Only readers derived from TConnDBReader are bound here, so a DB2 class of another lineage
  // keeps no connection from this step.
  if (auto* conn = dynamic_cast<TConnDBReader*>(reader.get())) conn->SetConnection(Connection);
  reader->SetFetchRows(TConfigSettings::ReadBuffer());
  return reader;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(const std::string& databaseType) const {
  return CreateDateFormatParser(databaseType);
}

}  // namespace qv
