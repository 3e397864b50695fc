#pragma once
// A database table as the source: schema, table, and the reader over
// "select <chosen columns> from <table>".
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/DBHelper.h"
#include "session/SourceOptions.h"

namespace qv {

class TDBObjectFactory;

// The source database factory (GSourceDBFactory); nullptr before the
// application object sets it, for models built before that (they fill in what
// depends on the database later).
TDBObjectFactory* SourceDBFactory();

class TSourceSchemaOptions : public TDataConvertModel {
 public:
  // SchemaName := the logged-on database's schema, else the catalogue's default.
  TSourceSchemaOptions();

  std::string SchemaName;
  bool ShowViews;
  std::vector<std::string> TableNames;

  // "SourceSchema" (legacy "Schema"), "ShowViews"; TableNames refilled after loading.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // The schema's tables, then its views when ShowViews; empty without a connection.
  void RefreshTableNames();
};

class TSourceTableOptions : public TDataConvertModel {
 public:
  std::string TableName;
  std::string SchemaName;  // copy of the schema model's, not stored
  bool ShowViews = false;  // likewise

  // "SourceTable" (legacy "Table").
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

class TTableSourceOptions : public TSourceOptions {
 public:
  TTableSourceOptions();
  ~TTableSourceOptions() override;

  std::unique_ptr<TDBHelper> DBHelper;
  TDBTableStruct* DBTableStruct = nullptr;  // the TableStruct
  std::unique_ptr<TSourceSchemaOptions> Schema;
  std::unique_ptr<TSourceTableOptions> Table;
  bool UseNamesAsSelection = false;  // set when the legacy "UnloadFields" was read

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Adds the columns' field types and database types, each under a header line.
  void Describe(std::string& text) const override;

  void CreateTableStruct() override;
  // Always Reader: PrepareReader already selects only the chosen columns.
  TDataReader* DataReader() override;
  void CreateReader() override;
  void PrepareReader() override;
  void PrepareSampleReader() override;
  void FillTableStruct() override;
  std::vector<std::string> SelectedNames() const override;
  void Description(std::string& text) const override;
  void SourceItemName(std::string& text) const override;
  void SetItemName(const std::string& name) override;

  // "select " + quoted selected names joined by "," + " from " + the table.
  void SelectSql(std::string& text) const;
  // The schema and table, quoted and qualified by the helper.
  std::string QualifiedTableName() const;

 private:
  const TDBHelper& Helper() const;
  void PointReader(const std::string& sql);
  // Legacy "SelectedFields"/"UnloadFields" of an "Unload" section.
  void ApplyLegacyColumnKeys(const TModelFile& f, const std::string& section);
};

}  // namespace qv
