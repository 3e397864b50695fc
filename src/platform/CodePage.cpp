/*
 * Converts text between UTF-8 and numbered code pages through iconv. A code page number maps to an
 * iconv name, which is checked by opening a converter. Conversions run through descriptors cached
 * per thread and replace each piece they cannot convert. The ANSI code page is read lazily from
 * the environment unless it was set first.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include "platform/Exception.h"

namespace qv {
namespace {

// Zero means not yet known. SystemAnsiCodePage fills it on first use, and setting it to 0 makes
// the next call read the environment again.
std::atomic<int> gAnsiCodePage{0};

int AnsiFromEnvironment() {
  const char* v = std::getenv("QUORVANE_ANSI_CODEPAGE");
  const int n = v ? std::atoi(v) : 0;
  // An unset, unreadable or non-positive value gives 1252.
  return n > 0 ? n : 1252;
}

bool IsAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// One open converter per direction and code page and thread; iconv_open is slow
// and a descriptor must not be shared between threads.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

iconv_t Open(const std::string& to, const std::string& from) {
  thread_local std::map<std::string, Converter> cache;
  auto& c = cache[to + "<" + from];
  // A failed open stays marked -1 and is retried on the next call with the same pair, and that
  // failure value goes back to the caller.
  if (c.cd == reinterpret_cast<iconv_t>(-1)) c.cd = iconv_open(to.c_str(), from.c_str());
  return c.cd;
}

// Runs iconv over the whole input; an unconvertible input sequence is replaced
// by `replacement` and skipped: one byte, or one whole character for UTF-8 input.
std::string Run(iconv_t cd, const std::string& in, const std::string& replacement, bool utf8Input) {
  // Resets any shift state the cached descriptor kept from an earlier call.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  // The buffer starts at four output bytes per input byte plus slack. E2BIG doubles it and keeps
  // what was already written.
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = &out[0];
  std::size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      const std::size_t used = out.size() - dstLeft;
      out.resize(out.size() * 2);
      dst = &out[used];
      dstLeft = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: replace and move on.
    const unsigned char lead = static_cast<unsigned char>(*src);
    std::size_t skip = 1;
    // For UTF-8 input the lead byte gives the character's length. A character beginning with 0xC3
    // that the target cannot hold skips two bytes and leaves one replacement. Other input skips a
    // single byte.
    if (utf8Input) skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t n = std::min(skip, srcLeft);
    src += n;
    srcLeft -= n;
    // The buffer grows before writing, so the replacement always fits.
    if (dstLeft < replacement.size() + 4) {
      const std::size_t used = out.size() - dstLeft;
      out.resize(out.size() * 2 + replacement.size());
      dst = &out[used];
      dstLeft = out.size() - used;
    }
    for (char r : replacement) {
      *dst++ = r;
      --dstLeft;
    }
  }
  // Cuts the string to the bytes actually written.
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace

int SystemAnsiCodePage() {
  int cp = gAnsiCodePage.load();
  if (cp == 0) {
    cp = AnsiFromEnvironment();
    gAnsiCodePage = cp;
  }
  return cp;
}

void SetSystemAnsiCodePage(int codePage) { gAnsiCodePage = codePage; }

std::string IconvName(int codePage) {
  static const std::map<int, std::string> special = {
      {10000, "MACINTOSH"},  {10006, "MACGREEK"},    {10007, "MACCYRILLIC"}, {10029, "MAC-CENTRALEUROPE"},
      {20866, "KOI8-R"},     {21866, "KOI8-U"},      {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
      {28595, "ISO-8859-5"}, {28597, "ISO-8859-7"},  {28599, "ISO-8859-9"},  {65001, "UTF-8"},
      {1200, "UTF-16LE"},    {1201, "UTF-16BE"},     {932, "CP932"},         {936, "CP936"},
      {949, "CP949"},        {950, "CP950"},         {874, "CP874"},         {20127, "ASCII"}};
  const auto it = special.find(codePage);
  // A code page missing from the table is tried as "CP" plus its number, for example "CP1252". The
  // result is "" when iconv cannot open a converter from that name.
  std::string name = it != special.end() ? it->second : "CP" + std::to_string(codePage);
  const iconv_t cd = Open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  return name;
}

bool CodePageSupported(int codePage) { return !IconvName(codePage).empty(); }

std::string CodePageToUtf8(const std::string& bytes, int codePage) {
  // ASCII text passes through unchanged, except for UTF-16 pages, whose bytes differ even for
  // ASCII characters.
  if (codePage == 65001 || (codePage != 1200 && codePage != 1201 && IsAscii(bytes))) return bytes;
  const std::string name = IconvName(codePage);
  if (name.empty()) throw Exception("Unsupported code page " + std::to_string(codePage));
  return Run(Open("UTF-8", name), bytes, "\xEF\xBF\xBD", false);
}

std::string Utf8ToCodePage(const std::string& utf8, int codePage) {
  if (codePage == 65001 || (codePage != 1200 && codePage != 1201 && IsAscii(utf8))) return utf8;
  const std::string name = IconvName(codePage);
  if (name.empty()) throw Exception("Unsupported code page " + std::to_string(codePage));
  return Run(Open(name, "UTF-8"), utf8, "?", true);
}

std::string FirstUnmappableCharacter(const std::string& utf8, int codePage) {
  if (codePage == 65001 || IsAscii(utf8)) return "";
  const std::string name = IconvName(codePage);
  if (name.empty()) throw Exception("Unsupported code page " + std::to_string(codePage));
  const iconv_t cd = Open(name, "UTF-8");
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // Any lead byte below 0xC0, including a stray continuation byte, counts as a one-byte
    // character.
    const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string character = utf8.substr(i, len);
    // Converted alone with nothing put in its place, a character the code
    // page cannot hold leaves no bytes.
    if (lead >= 0x80 && Run(cd, character, "", true).empty()) return character;
    i += len;
  }
  return "";
}

}  // namespace qv
