#pragma once
// Creates the row readers of one database (tables and queries) and the
// date-format parsers of a database kind.
#include <memory>
#include <string>

#include "base/RttiUtil.h"
#include "formats/DateFormatParser.h"

namespace qv {

class TDAConnection;
class TDBReader;

class TDBConvertObjectFactory : public TObject {
 public:
  explicit TDBConvertObjectFactory(TDAConnection* connection = nullptr) : Connection(connection) {}

  TDAConnection* Connection;  // not owned; nil without a database factory

  // A reader bound to the connection with the configured fetch size.
  std::unique_ptr<TDBReader> NewDBReader() const;
  std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& databaseType) const;
};

}  // namespace qv
