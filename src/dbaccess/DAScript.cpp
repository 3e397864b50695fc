/*
 * Splits the script text by the provider's rules and runs each non-blank statement in order,
 * holding the connection's lock for the whole script.
 */
#include "dbaccess/DAScript.h"

#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

void TDAScript::Execute() {
  if (!Connection_) throw Exception("Connection is not defined");
  const auto lock = Connection_->Lock();
  auto& provider = Connection_->Provider();
  for (const auto& statement : provider.SplitStatements(SQL)) {
    if (Trim(statement).empty()) continue;
    try {
      std::int64_t affected = 0;
      auto records = provider.Execute(statement, affected);
      // Each statement that returns rows reopens DataSet, closing the one before it, so only the
      // last one's rows stay open.
      if (records && DataSet) DataSet->OpenRecordSet(std::move(records), statement);
    } catch (const std::exception& e) {
      if (OnError) OnError(e.what(), statement);
      throw;
    }
  }
}

}  // namespace qv
