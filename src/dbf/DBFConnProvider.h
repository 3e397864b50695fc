#pragma once
// The DBF provider behind the data-access connection: a folder of DBF files is
// the database. Connecting scans the folder, opens the in-memory SQL database
// and attaches the folder as a schema; tables are registered on first use.
// DBF statements (CREATE TABLE, PACK, ...) are recognised before SQL reaches
// the engine.
#include <memory>
#include <string>

#include "base/RttiUtil.h"
#include "dbf/DBFDBase.h"
#include "dbf/DBFDatabase.h"
#include "dbf/DBFVirtualConnection.h"
#include "platform/DataAccess.h"

namespace qv {

// The provider options of a DBF connection.
struct TDBFConnectionOptions {
  bool Direct = false;
  TDBFFormat DBFFormat = dfAuto;
  TDBFOptions Table;  // code page, connect mode, index kind, error switches, identifier case, nullability
  bool UseUnicode = false;
  // Reads the options by name; throws for a value that is no member of its enumeration.
  static TDBFConnectionOptions FromOptions(const TDAOptions& options);
};

class TDBFConnProvider : public TObject, public TDAProvider {
 public:
  TDBFConnProvider();
  ~TDBFConnProvider() override;

  void Connect(const TDAConnectParams& params) override;
  void Disconnect() override;
  bool Connected() const override { return FConnection && FConnection->IsOpen(); }
  std::string Database() const override { return FDatabase ? FDatabase->Path() : ""; }
  std::string ServerVersion() const override;
  std::unique_ptr<TDARecordSet> Execute(const std::string& sql, std::int64_t& rowsAffected) override;
  std::unique_ptr<TDARecordSet> GetMetaData(const std::string& kind, const TDAOptions& restrictions) override;
  std::vector<std::string> SplitStatements(const std::string& script) const override;
  void Interrupt() override;

  const TDBFConnectionOptions& Options() const { return FOptions; }
  TDBFDatabase* Catalogue() { return FDatabase.get(); }
  TDBFVirtualConnection* SQLEngine() { return FConnection.get(); }

 private:
  void RegisterTable(TDBFTable& table);
  // CREATE/DROP TABLE, PACK, ZAP, REINDEX, ALTER TABLE, CREATE/DROP INDEX on the files.
  void RunTableAction(const struct TDBFStatement& statement);
  std::unique_ptr<TDARecordSet> TablesMetaData(const TDAOptions& restrictions);
  std::unique_ptr<TDARecordSet> ColumnsMetaData(const TDAOptions& restrictions);
  std::unique_ptr<TDARecordSet> IndexesMetaData(const std::string& kind, const TDAOptions& restrictions);
  std::string ApplyCase(const std::string& name) const;

  TDBFConnectionOptions FOptions;
  std::unique_ptr<TDBFDatabase> FDatabase;
  std::unique_ptr<TDBFVirtualConnection> FConnection;
};

// Registers the DBF provider ("DBF") and the DBF engine's classes by name.
void RegisterDBFClasses();

}  // namespace qv
