#pragma once
// The base of readers whose source is a file; every session kind of this
// program reads from a database, so nothing derives from it yet.
#include "dbaccess/DataReader.h"

namespace qv {

class TFileReader : public TDataReader {};

}  // namespace qv
