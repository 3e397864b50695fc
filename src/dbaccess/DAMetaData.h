#pragma once
// Metadata requests ("Tables", "Columns", "Indexes", "IndexColumns", ...) with
// restrictions by name; the rows come back as a query's result.
#include <string>

#include "platform/DataAccess.h"

namespace qv {

class TDAConnection;
class TDAQuery;

class TDAMetaData {
 public:
  explicit TDAMetaData(TDAConnection* connection) : Connection_(connection) {}
  std::string MetaDataKind;
  TDAOptions Restrictions;
  // Opens the rows of the request in `into`.
  void Open(TDAQuery& into);

 private:
  TDAConnection* Connection_;
};

}  // namespace qv
