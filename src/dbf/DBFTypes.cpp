/*
 * Converts between TDBFFormat values and their member names, and formats printf-style strings into
 * std::string.
 */
#include "dbf/DBFTypes.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/TextUtil.h"

namespace qv {
namespace {
const char* const kFormatNames[] = {"dfAuto",   "dfdBaseIII",     "dfdBaseIV",  "dfdBaseV",   "dfdBaseVII",
                                    "dfFoxPro2", "dfVisualFoxPro", "dfHiPerSix", "dfCodebase", "dfClipper"};
}

std::string DBFFormatName(TDBFFormat format) {
  // Values outside the enumeration come back as their number, e.g. 42 gives "42", instead of
  // reading past the names table.
  if (format < dfAuto || format > dfClipper) return std::to_string(static_cast<int>(format));
  return kFormatNames[format];
}

bool TryDBFFormatFromName(const std::string& name, TDBFFormat& format) {
  // A name's index in the table equals its enum value, so a match maps straight back to the
  // member.
  for (int i = dfAuto; i <= dfClipper; ++i) {
    if (SameText(name, kFormatNames[i])) {
      format = static_cast<TDBFFormat>(i);
      return true;
    }
  }
  return false;
}

std::string Fmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures, using a copy, because args cannot be reused once vsnprintf has
  // consumed it; a zero or negative count leaves the result empty.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    out.assign(buf.data(), static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace qv
