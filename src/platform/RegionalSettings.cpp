/*
 * Keeps one TFormatSettings in a function-local static, built with its defaults on first use; Set
 * and Reset overwrite it by assignment. OsVersionText joins uname's system name, release and
 * machine.
 */
#include "platform/RegionalSettings.h"

#include <sys/utsname.h>

namespace qv {
namespace {
TFormatSettings& Settings() {
  static TFormatSettings s;
  return s;
}
}  // namespace

const TFormatSettings& RegionalSettings() { return Settings(); }

void SetRegionalSettings(const TFormatSettings& settings) { Settings() = settings; }

void ResetRegionalSettings() { Settings() = TFormatSettings(); }

std::string OsVersionText() {
  utsname u{};
  if (uname(&u) != 0) return "Unknown OS";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

}  // namespace qv
