#pragma once
// The table creator of DBF folders: DBF type names, 10-character column names
// (64 in Visual FoxPro), no defaults or NOT NULL in the dialog, and new tables
// written as Visual FoxPro tables when the folder's format is auto-detected.
#include <string>

#include "dbaccess/TableCreator.h"

namespace qv {

class TDBFTableCreator : public TTableCreator {
 public:
  TDBFTableCreator();

  bool FormatSwitched = false;
  // The connection's "DBFFormat" when the executor was set ("dfAuto" read as
  // "dfVisualFoxPro"); empty while no executor is set.
  std::string DBFFormat;

  void BeforeCreate() override;
  void AfterCreate() override;
  void CreateHelper() override;
  std::string QualifiedTableName() const override;
  std::string MapDataType(const std::string& type) const override;
  std::string DefaultClause() const override { return ""; }
  std::string AutoIncrementClause() const override { return ""; }
  void FillDataTypes() override;
  void FillNonKeyDataTypes() override;
  // Also narrows DataTypeNames to the types the connection's dialect can
  // store (all of them in Visual FoxPro).
  void SetExecutor(TConnSqlExecutor* executor) override;
  int MaxColumnNameLength() const override { return DBFFormat == "dfVisualFoxPro" ? 64 : 10; }
  bool SupportsDefaultValues() const override { return false; }
  bool SupportsNotNull() const override { return false; }

 private:
  void OfferWritableTypes();
};

}  // namespace qv
