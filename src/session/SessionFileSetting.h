#pragma once
// What a session kind needs for its file: the registry key of its recent-file
// list, the file-dialog filter and extension, and the INI section its models use.
#include <string>

namespace qv {

struct TSessionFileSetting {
  std::string MruKey;      // below "Software\Halvick\Quorvane\"
  std::string Filter;      // "Export From Table Session(*.uld)|*.uld"
  std::string DefaultExt;  // without the dot
  std::string Section;     // "Unload"
};

}  // namespace qv
