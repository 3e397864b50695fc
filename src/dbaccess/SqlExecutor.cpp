/*
 * Wraps a TDAScript owned by the executor: each Execute hands it the current connection and text,
 * turns a script error into an Exception with Succeeded false, and reopens DBF connections
 * afterwards.
 */
#include "dbaccess/SqlExecutor.h"

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAScript.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

TConnSqlExecutor::TConnSqlExecutor() : Script_(std::make_unique<TDAScript>()) {
  // Throwing from the error handler stops the script at the first failing statement.
  Script_->OnError = [this](const std::string& message, const std::string&) {
    Succeeded_ = false;
    throw Exception(message);
  };
}

TConnSqlExecutor::~TConnSqlExecutor() = default;

bool TConnSqlExecutor::Execute(const std::string& sql) {
  TLog::Global().Debug("TConnSqlExecutor.Execute " + sql);
  Succeeded_ = true;
  // The connection is set on every call, so a SetConnection made between calls takes effect.
  Script_->SetConnection(Connection_);
  Script_->SQL = sql;
  try {
    Script_->Execute();
  } catch (const std::exception& e) {
    // Errors before any statement ran (no connection) fail the same way.
    Succeeded_ = false;
    throw Exception(e.what());
  }
  if (Connection_ && SameText(Connection_->ProviderName, "DBF")) {
    Connection_->Disconnect();
    Connection_->Connect();
  }
  return Succeeded_;
}

}  // namespace qv
