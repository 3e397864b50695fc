/*
 * Builds the DBF table creator: it fills DBF type lists, and when an executor is set it reads the
 * connection's "DBFFormat", treats an auto-detected format as Visual FoxPro and narrows the
 * offered types for other dialects. Around a create, BeforeCreate reopens an auto-detecting
 * connection as Visual FoxPro and sets FormatSwitched. AfterCreate uses that flag to reopen the
 * connection as "dfAuto" and clears it. SetExecutor is expected before the dialog fills its lists,
 * and BeforeCreate and AfterCreate are expected in pairs around each create.
 */
#include "dbaccess/DBFTableCreator.h"

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBHelper.h"
#include "dbaccess/SqlExecutor.h"
#include "dbf/DBFStatement.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

// An empty option is the provider's default, auto-detection.
bool IsAutoFormat(const std::string& format) { return format.empty() || SameText(format, "dfAuto"); }

// The option is changed only while the connection is closed, and the connection is opened again
// afterwards, so the next statements run under the new format.
void Reopen(TDAConnection& connection, const std::string& format) {
  connection.Disconnect();
  connection.SetOption("DBFFormat", format);
  connection.Connect();
}

}  // namespace

TDBFTableCreator::TDBFTableCreator() { AfterConstruction(); }

void TDBFTableCreator::CreateHelper() { DBHelper_ = std::make_unique<TDBFDBHelper>(); }

std::string TDBFTableCreator::QualifiedTableName() const { return TableInfo() ? TableInfo()->TableName : ""; }

std::string TDBFTableCreator::MapDataType(const std::string& type) const {
  // Only the exact lower-case spelling "varchar(255)" is mapped; every other spelling, such as
  // "Varchar(255)", passes through unchanged.
  return type == "varchar(255)" ? "varchar(254)" : type;
}

void TDBFTableCreator::FillDataTypes() {
  DataTypeNames = {"Varchar(254)", "Memo",     "Blob", "Numeric",  "Integer", "Double",
                   "Float",        "DateTime", "Date", "Currency", "Logical", "General"};
  DefaultDataType = "Varchar(254)";
}

void TDBFTableCreator::FillNonKeyDataTypes() { NonKeyDataTypes = {"General", "Memo"}; }

void TDBFTableCreator::SetExecutor(TConnSqlExecutor* executor) {
  TTableCreator::SetExecutor(executor);
  TDAConnection* connection = executor ? executor->Connection() : nullptr;
  if (!connection) return;
  DBFFormat = connection->Option("DBFFormat");
  if (IsAutoFormat(DBFFormat)) DBFFormat = "dfVisualFoxPro";
  // Dialects other than Visual FoxPro get a char default, matching the Char(254) that
  // OfferWritableTypes puts in place of Varchar.
  if (DBFFormat != "dfVisualFoxPro") DefaultDataType = "char(254)";
  OfferWritableTypes();
}

void TDBFTableCreator::OfferWritableTypes() {
  TDBFFormat format = dfVisualFoxPro;
  // An unknown format name or Visual FoxPro keeps the full list; for any other dialect, a type it
  // cannot create is dropped, except Varchar(254), which becomes Char(254) in the same position.
  if (!TryDBFFormatFromName(DBFFormat, format) || format == dfVisualFoxPro) return;
  // Types the folder's dialect cannot store would only fail after the design
  // is done; its own character type stands in for Varchar.
  std::vector<std::string> offered;
  for (const auto& type : DataTypeNames) {
    if (CanCreateFieldType(format, type))
      offered.push_back(type);
    else if (SameText(type, "Varchar(254)"))
      offered.push_back("Char(254)");
  }
  DataTypeNames = offered;
  // The first type mode is compared without regard to case and follows the same Varchar to Char
  // swap as the type list.
  if (!FieldTypeModes.empty() && SameText(FieldTypeModes[0], "varchar(254)")) FieldTypeModes[0] = "char(254)";
}

void TDBFTableCreator::BeforeCreate() {
  TDAConnection* connection = Executor() ? Executor()->Connection() : nullptr;
  // Only an empty or "dfAuto" format is switched; a fixed format is left as the user set it, and
  // FormatSwitched stays false.
  if (!connection || !IsAutoFormat(connection->Option("DBFFormat"))) return;
  TLog::Global().Debug("TDBFTableCreator.BeforeCreate DBFFormat dfVisualFoxPro");
  Reopen(*connection, "dfVisualFoxPro");
  FormatSwitched = true;
}

void TDBFTableCreator::AfterCreate() {
  if (!FormatSwitched) return;
  TDAConnection* connection = Executor() ? Executor()->Connection() : nullptr;
  // The flag is cleared before the connection is checked, so a lost executor cannot leave a stale
  // switch behind for the next create.
  FormatSwitched = false;
  if (!connection) return;
  TLog::Global().Debug("TDBFTableCreator.AfterCreate DBFFormat dfAuto");
  Reopen(*connection, "dfAuto");
}

}  // namespace qv
