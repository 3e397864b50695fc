#pragma once
// The process's command-line parameters (without the program path), set once by main.
#include <string>
#include <vector>

namespace qv {

void SetProcessArguments(const std::string& programPath, const std::vector<std::string>& params);
const std::string& ProgramPath();
const std::vector<std::string>& ProcessParams();

}  // namespace qv
