/*
 * Holds the running program's version text and derives the forms shown to users from it.
 * SplitVersion breaks the text into four parts that both ShortVersion and FormatVersionMask use,
 * and the mask's placeholders are filled in the fixed order major, minor, release, build.
 */
#include "base/ProgramVersion.h"

#include <vector>

// Set for this file alone by the build (src/base/CMakeLists.txt), so a new
// commit recompiles one file.
#ifndef QUORVANE_VERSION_TEXT
#define QUORVANE_VERSION_TEXT "x.x.x.x"
#endif

namespace qv {

const char* const DefaultVersionMask = "Version %s.%s (Release %s Build %s)";

std::string ProgramVersionText() { return QUORVANE_VERSION_TEXT; }

// Takes at most three dot-ended parts and keeps the rest whole as the build. For example,
// "1.2.3.ab.c" gives "1", "2", "3" and "ab.c", while "1.2" gives "1", "2", "x", "x", because the
// two parts that were never pushed are empty and become "x".
TVersionParts SplitVersion(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 3) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string::npos) break;
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
  // Without any dot the whole text is the major number.
  parts.push_back(start <= text.size() ? text.substr(start) : std::string());
  parts.resize(4);
  for (auto& p : parts)
    if (p.empty()) p = "x";
  return {parts[0], parts[1], parts[2], parts[3]};
}

std::string ShortVersion(const std::string& text) {
  const TVersionParts p = SplitVersion(text);
  return p.Major + "." + p.Minor;
}

std::string FormatVersionMask(const std::string& mask, const TVersionParts& parts) {
  const std::string* values[] = {&parts.Major, &parts.Minor, &parts.Release, &parts.Build};
  std::size_t next = 0;
  std::string out;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    // Each "%s" takes the next part; a fifth "%s" and any after it add nothing. For example,
    // "v%s.%s%%" with 1 and 2 gives "v1.2%". A lone '%' at the end is copied as it is.
    if (mask[i] == '%' && i + 1 < mask.size() && mask[i + 1] == 's') {
      if (next < 4) out += *values[next++];
      ++i;
    } else if (mask[i] == '%' && i + 1 < mask.size() && mask[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += mask[i];
    }
  }
  return out;
}

// The compiler's predefined macros decide this at build time. Any other target is named only by
// its pointer width.
std::string BuildArchitecture() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#else
  return sizeof(void*) == 8 ? "64-bit" : "32-bit";
#endif
}

}  // namespace qv
