/*
 * Translates between the language-driver byte of a DBF header, code page numbers, member names and
 * text encodings, and decodes stored bytes to UTF-8. kCodePages is indexed by TDBFCodePage member
 * and gives each member's name, code page and the byte written for it; turning a byte back into a
 * member goes through DBFCodePageFromLangDrv, which has its own exceptions. Sidecar texts and
 * driver names are parsed to plain code page numbers. TDBFEncoding::Get builds one encoding per
 * code page on first use and keeps it for the process's life. Decode then converts bytes through a
 * 128-entry table for single-byte pages, or hands whole strings to the platform for multi-byte
 * ones.
 */
#include "dbf/DBFCodePage.h"

#include <cctype>
#include <map>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {
namespace {

// Row i describes member i, so rows must follow the enum's order. Several rows share a code page,
// and dpDefault and dpUTF8 both carry byte 0x00.
const TDBFCodePageInfo kCodePages[] = {
    {"dpDefault", 0, 0x00, ""},
    {"dpUnitedStatesOEM", 437, 0x01, "US0"},
    {"dpGreekDOS437G", 737, 0x6A, "GR0"},
    {"dpWesternEuropeanDOS", 850, 0x02, "UK0"},
    {"dpCentralEuropeanDOS", 852, 0x64, "CZ0"},
    {"dpTurkishDOS", 857, 0x6B, "TR0"},
    {"dpPortugueseDOS", 860, 0x24, "PT0"},
    {"dpIcelandicDOS", 861, 0x67, "IC0"},
    {"dpFrenchCanadianDOS", 863, 0x6C, ""},
    {"dpNordicDOS", 865, 0x66, "NO"},
    {"dpCyrillicDOS", 866, 0x65, "RU0"},
    {"dpThai", 874, 0x7C, "TH0"},
    {"dpJapanese", 932, 0x7B, "JP0"},
    {"dpChineseSimplified", 936, 0x7A, "CS0"},
    {"dpChineseTraditional", 950, 0x78, "CH0"},
    {"dpKorean", 949, 0x79, "KO0"},
    {"dpCentralEuropeanANSI", 1250, 0xC8, "CZ0"},
    {"dpCyrillicANSI", 1251, 0xC9, "RU0"},
    {"dpWindowsANSILatin1", 1252, 0x03, "UK0"},
    {"dpGreekANSI", 1253, 0xCB, "GR0"},
    {"dpTurkishANSI", 1254, 0xCA, "TR0"},
    {"dpHebrewANSI", 1255, 0x7D, "REW"},
    {"dpArabicANSI", 1256, 0x7E, "AR0"},
    {"dpBalticANSI", 1257, 0xCC, ""},
    {"dpStandartMacintosh", 10000, 0x04, "UK0"},
    {"dpDanishDOS", 865, 0x08, "DA0"},
    {"dpDutchDOS", 437, 0x09, "NL0"},
    {"dpDutchDOSInternational", 850, 0x0A, "NL0"},
    {"dpFinnishDOS", 437, 0x0B, "FI0"},
    {"dpFrenchDOS", 437, 0x0D, "FR0"},
    {"dpFrenchDOSInternational", 850, 0x0E, "FR0"},
    {"dpGermanDOS", 437, 0x0F, "DE0"},
    {"dpGermanDOSInternational", 850, 0x10, "DE0"},
    {"dpItalianDOS", 437, 0x11, "IT0"},
    {"dpItalianDOSInternational", 850, 0x12, "IT1"},
    {"dpJapaneseShiftJIS", 932, 0x13, "JP0"},
    {"dpSpanishDOSInternational", 850, 0x14, "ES0"},
    {"dpSwedishDOS", 437, 0x15, "SV0"},
    {"dpSwedishDOSInternational", 850, 0x16, "SV1"},
    {"dpNorwegianDOS", 865, 0x17, "NO0"},
    {"dpSpanishDOS", 437, 0x18, "ES1"},
    {"dpEnglishDOSGreatBritain", 437, 0x19, "UK0"},
    {"dpEnglishDOSGreatBritainInt", 850, 0x1A, "UK0"},
    {"dpEnglishDOSUnitedStates", 437, 0x1B, "US0"},
    {"dpFrenchDOSCanada", 863, 0x1C, "CF1"},
    {"dpFrenchDOSCanadaInt", 850, 0x1D, "CF1"},
    {"dpCzechDOS", 852, 0x1F, "CZ0"},
    {"dpHungarianDOS", 852, 0x22, "HDC"},
    {"dpPolishDOS", 852, 0x23, "PO0"},
    {"dpPortugueseDOSInternational", 850, 0x25, "PT0"},
    {"dpRussianDOS", 866, 0x26, "RU0"},
    {"dpEnglishDOSUnitedStatesInt", 850, 0x37, "US0"},
    {"dpRomanianDOS", 852, 0x40, ""},
    {"dpChineseGBK", 936, 0x4D, "CN0"},
    {"dpKoreanANSI", 949, 0x4E, "KO0"},
    {"dpChineseBig5", 950, 0x4F, "TW0"},
    {"dpThaiANSI", 874, 0x50, "TH0"},
    {"dpWesternEuropeanANSI", 1252, 0x58, "WE0"},
    {"dpSpanishANSI", 1252, 0x59, "ES0"},
    {"dpKamenickyCzechDOS", 895, 0x68, "CZ0"},
    {"dpMazoviaPolishDOS", 620, 0x69, "PO1"},
    {"dpGreekDOS", 737, 0x86, "GR0"},
    {"dpSlovenianDOS", 852, 0x87, "SL0"},
    {"dpTurkishOEM", 857, 0x88, "TR0"},
    {"dpRussianMacintosh", 10007, 0x96, "RU0"},
    {"dpEasternEuropianMacintosh", 10029, 0x97, "CZ0"},
    {"dpGreekMacintosh", 10006, 0x98, "GR0"},
    {"dpUTF8", 65001, 0x00, ""},
};
// Adding or removing a row without matching the member count stops the build here.
static_assert(sizeof(kCodePages) / sizeof(kCodePages[0]) == 68, "one row per TDBFCodePage member");

// Bytes that are read as a member but are not the byte written for it.
const std::pair<std::uint8_t, TDBFCodePage> kExtraReadBytes[] = {{0x03, dpWesternEuropeanANSI},
                                                                 {0x6A, dpGreekDOS}};
// Members read by no byte: written only.
bool ReadByNoByte(int member) {
  // These members write 0x6A, 0x03 and 0x00, bytes that read back as dpGreekDOS,
  // dpWesternEuropeanANSI and dpDefault, so a table saved with one of them reopens as another
  // member.
  return member == dpGreekDOS437G || member == dpWindowsANSILatin1 || member == dpUTF8;
}

// Length of the well-formed UTF-8 sequence at p (n bytes left): 0 when the
// bytes are malformed, -1 when they are a correct start cut off by the end.
int Utf8SequenceLength(const unsigned char* p, std::size_t n) {
  const unsigned char c = p[0];
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c < 0x80) return 1;
  // Lead bytes 0x80..0xC1 and 0xF5..0xFF fall through to the malformed branch; C0 and C1 could
  // only start overlong two-byte forms.
  if (c >= 0xC2 && c <= 0xDF) len = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // Narrowing the second byte rejects overlong three-byte forms after E0 and UTF-16 surrogate
    // halves after ED.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    // Likewise F0 may not start an overlong four-byte form and F4 may not go above U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < len; ++i) {
    // A correct prefix that runs out, such as E2 82 with n = 2, gives -1 rather than 0.
    if (static_cast<std::size_t>(i) >= n) return -1;
    const unsigned char b = p[i];
    // Only the first continuation byte has the narrowed range; later ones must be 0x80..0xBF.
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return len;
}

void DecodeUtf8(const char* bytes, std::size_t length, std::string& utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t i = 0;
  utf8.reserve(length);
  while (i < length) {
    const int len = Utf8SequenceLength(p + i, length - i);
    if (len < 0) break;  // the field ended inside a character
    // Each malformed byte becomes one U+FFFD and decoding resumes at the next byte, so A, 0xFF, B
    // decodes to A, U+FFFD, B.
    if (len == 0) {
      utf8 += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    utf8.append(bytes + i, static_cast<std::size_t>(len));
    i += static_cast<std::size_t>(len);
  }
}

// Our own upper halves (0x80..0xFF) of the code pages this platform's iconv lacks.
const std::uint16_t k895[128] = {
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D, 0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1,
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA, 0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4, 0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// Entry i is the Unicode value of byte 0x80 + i; the TDBFEncoding constructor turns each into
// UTF-8 with Utf8Of.
const std::uint16_t k620[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x0105, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x0107, 0x00C4, 0x0104,
    0x0118, 0x0119, 0x0142, 0x00F4, 0x00F6, 0x0106, 0x00FB, 0x00F9, 0x015A, 0x00D6, 0x00DC, 0x00A2, 0x0141, 0x00A5, 0x015B, 0x0192,
    0x0179, 0x017B, 0x00F3, 0x00D3, 0x0144, 0x0143, 0x017A, 0x017C, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
const std::uint16_t k10006[128] = {
    0x00C4, 0x00B9, 0x00B2, 0x00C9, 0x00B3, 0x00D6, 0x00DC, 0x0385, 0x00E0, 0x00E2, 0x00E4, 0x0384, 0x00A8, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00A3, 0x2122, 0x00EE, 0x00EF, 0x2022, 0x00BD, 0x2030, 0x00F4, 0x00F6, 0x00A6, 0x20AC, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x00DF, 0x00AE, 0x00A9, 0x03A3, 0x03AA, 0x00A7, 0x2260, 0x00B0, 0x00B7,
    0x0391, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x0392, 0x0395, 0x0396, 0x0397, 0x0399, 0x039A, 0x039C, 0x03A6, 0x03AB, 0x03A8, 0x03A9,
    0x03AC, 0x039D, 0x00AC, 0x039F, 0x03A1, 0x2248, 0x03A4, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x03A5, 0x03A7, 0x0386, 0x0388, 0x0153,
    0x2013, 0x2015, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x0389, 0x038A, 0x038C, 0x038E, 0x03AD, 0x03AE, 0x03AF, 0x03CC, 0x038F,
    0x03CD, 0x03B1, 0x03B2, 0x03C8, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03BE, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    0x03C0, 0x03CE, 0x03C1, 0x03C3, 0x03C4, 0x03B8, 0x03C9, 0x03C2, 0x03C7, 0x03C5, 0x03B6, 0x03CA, 0x03CB, 0x0390, 0x03B0, 0x00AD,
};

// Code pages with a table here need no platform support, since the constructor uses the table
// instead of CodePageToUtf8.
const std::uint16_t* OwnTable(int codePage) {
  switch (codePage) {
    case 895: return k895;
    case 620: return k620;
    case 10006: return k10006;
    default: return nullptr;
  }
}

// These pages are not converted byte by byte; Decode hands the whole string to CodePageToUtf8,
// except 65001, which Decode checks first and sends to DecodeUtf8.
bool IsMultiByte(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 65001 ||
         codePage == 1200 || codePage == 1201;
}

// Used only to fill single bytes that the platform leaves undefined.
bool IsWindowsAnsi(int codePage) { return codePage >= 1250 && codePage <= 1258; }

// Encodes values below 0x10000 in one to three bytes, which covers every entry of the three
// tables: 0x010C gives C4 8C.
std::string Utf8Of(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace

const TDBFCodePageInfo& DBFCodePageInfo(TDBFCodePage member) {
  // A value outside dpDefault..dpLastCodePage falls back to row 0 instead of reading past the
  // table.
  if (member < dpDefault || member > dpLastCodePage) return kCodePages[0];
  return kCodePages[member];
}

std::string DBFCodePageName(TDBFCodePage member) { return DBFCodePageInfo(member).Name; }

bool TryDBFCodePageFromName(const std::string& name, TDBFCodePage& member) {
  // Compares each row's name with SameText and takes the first match; member is left unchanged
  // when nothing matches.
  for (int i = 0; i <= dpLastCodePage; ++i) {
    if (SameText(name, kCodePages[i].Name)) {
      member = static_cast<TDBFCodePage>(i);
      return true;
    }
  }
  return false;
}

TDBFCodePage DBFCodePageFromLangDrv(std::uint8_t langDrv) {
  // Byte 0 reads as dpDefault before any lookup, which is why dpUTF8 never comes back from its
  // byte.
  if (langDrv == 0) return dpDefault;
  // Extra bytes are checked before the table, so 0x03 yields dpWesternEuropeanANSI even though
  // dpWindowsANSILatin1 writes it.
  for (const auto& extra : kExtraReadBytes)
    if (extra.first == langDrv) return extra.second;
  // Among the rest the first row whose written byte matches wins; unknown bytes fall back to
  // dpDefault.
  for (int i = 1; i <= dpLastCodePage; ++i)
    if (!ReadByNoByte(i) && kCodePages[i].WrittenByte == langDrv) return static_cast<TDBFCodePage>(i);
  return dpDefault;
}

bool TryDBFCodePageFromCodePage(int codePage, TDBFCodePage& member) {
  // The first row with the number wins: 437 gives dpUnitedStatesOEM rather than dpDutchDOS, and 0
  // gives dpDefault.
  for (int i = 0; i <= dpLastCodePage; ++i) {
    if (kCodePages[i].CodePage == codePage) {
      member = static_cast<TDBFCodePage>(i);
      return true;
    }
  }
  return false;
}

// Returns a code page number, or 0 when the text names none or its encoding cannot be built.
// "cp-1251" becomes "CP1251", matches no name, ISO part or plain number, then the "CP" prefix
// yields 1251, kept only if TDBFEncoding::Get(1251) succeeds.
int CodePageFromSidecarText(const std::string& text) {
  // Spaces, "-" and "_" vary between writers: compare without them.
  std::string key;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '\0')
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only 1 to 5 digits are accepted, so std::stoi cannot overflow; anything else gives 0.
  const auto number = [](const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(s);
  };
  const auto strip = [&](const char* prefix) {
    const std::string p = prefix;
    // rfind(p, 0) == 0 tests that key starts with p; other keys give 0.
    return key.rfind(p, 0) == 0 ? number(key.substr(p.size())) : 0;
  };
  static const std::pair<const char*, int> kNames[] = {
      {"UTF8", 65001},    {"LATIN1", 28591}, {"KOI8R", 20866}, {"KOI8U", 21866}, {"BIG5", 950},
      {"GBK", 936},       {"GB2312", 936},   {"SJIS", 932},    {"SHIFTJIS", 932}, {"EUCKR", 949},
      {"ASCII", 20127},   {"USASCII", 20127}};
  // Exact names are tried before any numeric form.
  for (const auto& [name, cp] : kNames)
    if (key == name) return cp;
  int cp = 0;
  // ISO 8859 parts: "88591", "ISO88591", "8859-5" (dashes are gone by now).
  const std::string iso = key.rfind("ISO", 0) == 0 ? key.substr(3) : key;
  if (iso.rfind("8859", 0) == 0) {
    const int part = number(iso.substr(4));
    if (part < 1 || part > 16) return 0;
    cp = 28590 + part;
  }
  if (!cp) cp = number(key);
  // Prefixes are tried in this order until one yields a number.
  for (const char* prefix : {"ANSI", "OEM", "CP", "WINDOWS", "IBM", "MS"})
    if (!cp) cp = strip(prefix);
  if (cp == 0) return 0;
  // UTF-8 is accepted without building an encoding.
  if (cp == 65001) return cp;
  try {
    // A successful check leaves the encoding cached for later use; an unsupported number throws
    // Exception, turned into 0 here.
    TDBFEncoding::Get(cp);
  } catch (const Exception&) {
    return 0;
  }
  return cp;
}

int CodePageFromLangDrvName(const std::string& name) {
  // Two forms give a number: "DBWIN" followed only by digits, as "DBWIN1251" to 1251, or "DB"
  // followed by leading digits, as "DB866RU0" to 866. "DBWINUS0" gives 0, with no fallback to the
  // second form.
  if (name.size() < 2 || !SameText(name.substr(0, 2), "DB")) return 0;
  std::string rest = name.substr(2);
  if (rest.size() >= 3 && SameText(rest.substr(0, 3), "WIN")) {
    rest = rest.substr(3);
    if (rest.empty() || rest.size() > 9) return 0;
    for (char c : rest)
      if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::stoi(rest);
  }
  std::string digits;
  for (char c : rest) {
    // At most 9 digits are kept so std::stoi stays within int.
    if (!std::isdigit(static_cast<unsigned char>(c)) || digits.size() >= 9) break;
    digits += c;
  }
  return digits.empty() ? 0 : std::stoi(digits);
}

TDBFEncoding::TDBFEncoding(int codePage) : FCodePage(codePage) {
  // Multi-byte pages get no table; Decode converts them anew on each call.
  if (IsMultiByte(codePage)) {
    if (!CodePageSupported(codePage)) throw Exception("Unsupported code page " + std::to_string(codePage));
    FMultiByte = true;
    return;
  }
  const std::uint16_t* own = OwnTable(codePage);
  // Throws when the page has no table here and the platform cannot convert it; otherwise FHigh is
  // filled once, so single-byte decoding needs no further conversion calls.
  if (!own && !CodePageSupported(codePage)) throw Exception("Unsupported code page " + std::to_string(codePage));
  // Bytes below 0x80 are copied unchanged by Decode, so only the upper 128 need entries.
  FHigh.resize(128);
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string& out = FHigh[static_cast<std::size_t>(b - 0x80)];
    if (own) {
      out = Utf8Of(own[b - 0x80]);
      continue;
    }
    out = CodePageToUtf8(std::string(1, static_cast<char>(b)), codePage);
    // A Windows ANSI byte the platform leaves undefined maps to the character with the byte's own
    // value instead of U+FFFD: byte 0x81 becomes U+0081.
    if (out == "\xEF\xBF\xBD" && IsWindowsAnsi(codePage)) out = Utf8Of(static_cast<std::uint32_t>(b));
  }
}

const TDBFEncoding& TDBFEncoding::Get(int codePage) {
  static std::mutex lock;
  static std::map<int, std::unique_ptr<TDBFEncoding>> cache;
  // The mutex lets threads share one cache.
  std::lock_guard<std::mutex> guard(lock);
  // Entries are never removed, so returned references stay valid for the program's life; if the
  // constructor throws, the slot stays null and the next call for that code page tries again.
  auto& slot = cache[codePage];
  if (!slot) slot = std::make_unique<TDBFEncoding>(codePage);
  return *slot;
}

void TDBFEncoding::Decode(const char* bytes, std::size_t length, std::string& utf8) const {
  // Any previous contents of utf8 are replaced.
  utf8.clear();
  // UTF-8 is checked here rather than by the platform, so malformed bytes become U+FFFD and a
  // character cut off at the end is dropped.
  if (FCodePage == 65001) {
    DecodeUtf8(bytes, length, utf8);
    return;
  }
  if (FMultiByte) {
    utf8 = CodePageToUtf8(std::string(bytes, length), FCodePage);
    return;
  }
  utf8.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80)
      utf8 += static_cast<char>(c);
    else
      utf8 += FHigh[c - 0x80];
  }
}

std::string TDBFEncoding::ConvertTo(const std::string& bytes, int targetCodePage) const {
  // Bytes for the same code page come back untouched and unchecked; otherwise they pass through
  // UTF-8 to the target.
  if (targetCodePage == FCodePage) return bytes;
  return Utf8ToCodePage(Decode(bytes), targetCodePage);
}

}  // namespace qv
