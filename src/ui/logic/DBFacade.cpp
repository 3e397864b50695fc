/*
 * A thin front over the source database factory. With no factory, Logon fails, Logoff succeeds,
 * Connected is false and Description is empty.
 */
#include "ui/logic/DBFacade.h"

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBDictionary.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"

namespace qv {

bool TDBFacade::Logon() {
  TLog::Global().Debug("TDBFacade.Logon");
  if (!Factory_) return false;
  auto& logon = Factory_->DBLogon();
  // Any open connection is closed first, so every logon starts from the dialog with nothing
  // connected.
  logon.Logoff();
  return logon.LogonInteractive();
}

bool TDBFacade::Logoff() {
  TLog::Global().Debug("TDBFacade.Logoff");
  if (!Factory_) return true;
  Factory_->DBLogon().Logoff();
  // The result checks the connection after logging off, rather than trusting that the call worked.
  return !Connected();
}

bool TDBFacade::Connected() const { return Factory_ && Factory_->Connection().Connected(); }

std::string TDBFacade::Description() const { return Factory_ ? Factory_->Dictionary().Description() : ""; }

}  // namespace qv
