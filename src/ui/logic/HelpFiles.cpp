/*
 * Looks for guide.html first in the docs folder beside the program, then in the compiled-in docs
 * folder when one was set. It returns the first place that is a regular file.
 */
#include "ui/logic/HelpFiles.h"

#include <filesystem>

#include "platform/Params.h"

namespace qv {

std::string GuidePath() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> places;
  if (!ProgramPath().empty()) places.push_back(fs::absolute(ProgramPath(), ec).parent_path() / "docs" / "guide.html");
#ifdef QUORVANE_DOCS_DIR
  places.push_back(fs::path(QUORVANE_DOCS_DIR) / "guide.html");
#endif
  for (const auto& p : places)
    if (fs::is_regular_file(p, ec)) return p.string();
  return "";
}

}  // namespace qv
