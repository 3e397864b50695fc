#pragma once
// Starting other programs: waiting for one and collecting what it printed,
// or starting one on its own. Arguments go to the program as they are; no
// shell sees them.
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace qv {

struct TProcessResult {
  int ExitCode = -1;   // the exit status, or 128 + the signal that ended it
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

// Runs argv[0] (searched in PATH when it has no "/") with standard input
// empty and waits for it; environment holds "NAME=value" entries that are
// added to this process's or replace them. Throws Exception when it cannot
// be started.
TProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});

// Starts argv[0] in its own session in workDir, its standard streams on
// /dev/null, and returns without waiting; the program outlives this one.
// Throws Exception when it cannot be started.
void StartDetached(const std::vector<std::string>& argv, const std::string& workDir);

}  // namespace qv
