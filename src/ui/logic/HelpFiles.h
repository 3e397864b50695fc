#pragma once
// Where the bundled user guide is: "docs/guide.html" beside the program (the
// build copies it there), else the folder the build was configured with.
#include <string>

namespace qv {

// Empty when neither place has it.
std::string GuidePath();

}  // namespace qv
