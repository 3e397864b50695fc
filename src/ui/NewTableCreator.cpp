/*
 * Binds the create-table dialog to a table creator from the factory in two ways. Execute builds a
 * creator on the factory's connection executor, shows an empty dialog, and keeps the table name
 * and the created flag afterwards. ShowTableStruct fills the dialog from the catalogue's info for
 * an existing table, shows it, and unbinds the creator on every exit, including exceptions.
 */
#include "ui/NewTableCreator.h"

#include "base/Log.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/SqlExecutor.h"
#include "dbaccess/TableCreator.h"
#include "platform/Exception.h"
#include "ui/CreateTableDlg.h"

namespace qv {

bool TNewTableCreator::Execute(QWidget* parent, std::function<void()> beforeRun) {
  TLog::Global().Debug("TNewTableCreator.Execute");
  auto* executor = dynamic_cast<TConnSqlExecutor*>(&Factory_->SqlExecutor());
  // Thrown before any dialog is shown when the factory's executor is not connection-bound.
  if (!executor) throw Exception("TNewTableCreator.Execute: the SQL executor runs on no connection");
  std::unique_ptr<TTableCreator> creator = Factory_->CreateTableCreator();
  creator->SetExecutor(executor);
  TCreateTableDlg dialog(parent);
  dialog.BindCreator(creator.get());
  dialog.BindCatalogue(&Factory_->Dictionary());
  dialog.SetTableName("");
  dialog.SetColumns({});
  dialog.FillFromColumns();
  dialog.SetBeforeRun(std::move(beforeRun));
  dialog.exec();
  // Read however the dialog closed. Created_ is whatever the dialog reports, so a cancel leaves
  // the value Created() gives.
  TableName_ = dialog.GetTableName();
  Created_ = dialog.Created();
  return Created_;
}

void ShowTableStruct(TCreateTableDlg& dialog, TDBObjectFactory& factory, const std::string& schema,
                     const std::string& table) {
  TLog::Global().Debug("TDBObjectView.ViewTableStruct " + table);
  const std::unique_ptr<TTableInfo> info = factory.Dictionary().GetTableInfo(schema, table);
  const std::unique_ptr<TTableCreator> creator = factory.CreateTableCreator();
  // The dialog outlives the creator: it lets go whichever way this ends.
  struct TUnbind {
    TCreateTableDlg& Dialog;
    ~TUnbind() { Dialog.BindCreator(nullptr); }
  } unbind{dialog};
  dialog.BindCreator(creator.get());
  dialog.BindCatalogue(&factory.Dictionary());
  dialog.FillFromTableInfo(*info);
  dialog.ShowForm();
  dialog.exec();
}

}  // namespace qv
