/*
 * Holds the arguments in two file-level globals; until SetProcessArguments runs, both accessors
 * return empty values, and later calls replace them.
 */
#include "platform/Params.h"

namespace qv {
namespace {
std::string gProgramPath;
std::vector<std::string> gParams;
}  // namespace

void SetProcessArguments(const std::string& programPath, const std::vector<std::string>& params) {
  gProgramPath = programPath;
  gParams = params;
}
const std::string& ProgramPath() { return gProgramPath; }
const std::vector<std::string>& ProcessParams() { return gParams; }

}  // namespace qv
