/*
 * Computes the per-user roots from environment variables on every call, with nothing cached; the
 * test-home variable, when set and non-empty, wins over both the XDG variables and HOME.
 */
#include "platform/Folders.h"

#include <cstdlib>

namespace qv {
namespace {

// A variable set to the empty string counts as unset, so an empty HOME falls back to ".".
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", "."); }

std::string TestHome() { return EnvOr("QUORVANE_HOME", ""); }

}  // namespace

std::string RoamingAppDataRoot() {
  const std::string test = TestHome();
  if (!test.empty()) return test + "/appdata";
  return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config");
}

std::string UserDocumentsRoot() {
  const std::string test = TestHome();
  if (!test.empty()) return test + "/documents";
  return EnvOr("XDG_DOCUMENTS_DIR", HomeFolder() + "/Documents");
}

const char* PathDelim() { return "/"; }

}  // namespace qv
