#pragma once
// The running program's version text and the ways it is shown: four
// dot-separated components, major, minor, release and build. The build comes
// from the source checkout's commit when the program was configured from one.
#include <string>

namespace qv {

// "major.minor.release.build", e.g. "0.1.0.5b16c56a"; fixed when the build is configured.
std::string ProgramVersionText();

struct TVersionParts {
  std::string Major, Minor, Release, Build;
};
// Split at the first three dots; the build is everything after the third. A
// component that is missing or empty reads "x".
TVersionParts SplitVersion(const std::string& text);
// major + "." + minor: what the update service answers with and users see.
std::string ShortVersion(const std::string& text);

// "Version %s.%s (Release %s Build %s)"
extern const char* const DefaultVersionMask;
// The mask with each "%s" in turn replaced by major, minor, release and build
// ("%%" is a percent sign; any other text stays as written). Never a printf format.
std::string FormatVersionMask(const std::string& mask, const TVersionParts& parts);

// The processor architecture the program was built for: "x86", "x64" or the
// compiler's name for another.
std::string BuildArchitecture();

}  // namespace qv
