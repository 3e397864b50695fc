/*
 * Runs the metadata request under the connection's lock and opens the rows it returns in the given
 * query.
 */
#include "dbaccess/DAMetaData.h"

#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "platform/Exception.h"

namespace qv {

void TDAMetaData::Open(TDAQuery& into) {
  if (!Connection_) throw Exception("Connection is not defined");
  const auto lock = Connection_->Lock();
  auto records = Connection_->Provider().GetMetaData(MetaDataKind, Restrictions);
  // Bound first because opening reads the first rows under this connection's lock.
  into.SetConnection(Connection_);
  into.OpenRecordSet(std::move(records), "");
}

}  // namespace qv
