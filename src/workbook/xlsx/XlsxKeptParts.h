#pragma once
// Which kept parts of a read package are still in use: a part reached through
// relationships when the file was read but no longer reached (its sheet was
// deleted) is left out of the next save; parts nothing referred to in the
// first place travel on unchanged.
#include <set>
#include <string>

#include "workbook/model/BookManager.h"

namespace qv {

// Kept parts reached from the package root, the workbook, the sheets and the
// kept sheets, their relationship parts included.
std::set<std::string> ReachableKeptParts(const TBookManager& m);

}  // namespace qv
