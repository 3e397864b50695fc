#pragma once
// A SQL query over the logged-on database as the source; its rows are one
// item named "Data".
#include <memory>
#include <string>

#include "session/SourceOptions.h"

namespace qv {

class TSourceQueryOptions : public TDataConvertModel {
 public:
  std::string Sql;

  // "Sql", multi-line text form.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Compares the trimmed texts.
  bool SameAs(const TDataConvertModel& other) const override;
};

class TQuerySourceOptions : public TSourceOptions {
 public:
  TQuerySourceOptions();
  ~TQuerySourceOptions() override;

  TDBTableStruct* DBTableStruct = nullptr;  // the TableStruct
  std::unique_ptr<TSourceQueryOptions> Query;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Adds the columns' field types under a header line.
  void Describe(std::string& text) const override;

  void CreateTableStruct() override;
  void CreateReader() override;
  // Kind "Query", the trimmed SQL without one trailing ";".
  void PrepareReader() override;
  // Column names and types learned by running the SQL.
  void FillTableStruct() override;
  // The SQL when shorter than 85 characters, else its first 80 + " ...".
  void Description(std::string& text) const override;
  void SourceItemName(std::string& text) const override;
  void SetItemName(const std::string& name) override;
};

}  // namespace qv
