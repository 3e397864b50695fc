#pragma once
// The code pages of DBF tables: the `TDBFCodePage` members with their Windows
// code page, language-driver byte and language code, and the decoder that turns
// a table's 8-bit text into UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

enum TDBFCodePage : int {
  dpDefault = 0,
  dpUnitedStatesOEM,
  dpGreekDOS437G,
  dpWesternEuropeanDOS,
  dpCentralEuropeanDOS,
  dpTurkishDOS,
  dpPortugueseDOS,
  dpIcelandicDOS,
  dpFrenchCanadianDOS,
  dpNordicDOS,
  dpCyrillicDOS,
  dpThai,
  dpJapanese,
  dpChineseSimplified,
  dpChineseTraditional,
  dpKorean,
  dpCentralEuropeanANSI,
  dpCyrillicANSI,
  dpWindowsANSILatin1,
  dpGreekANSI,
  dpTurkishANSI,
  dpHebrewANSI,
  dpArabicANSI,
  dpBalticANSI,
  dpStandartMacintosh,
  dpDanishDOS,
  dpDutchDOS,
  dpDutchDOSInternational,
  dpFinnishDOS,
  dpFrenchDOS,
  dpFrenchDOSInternational,
  dpGermanDOS,
  dpGermanDOSInternational,
  dpItalianDOS,
  dpItalianDOSInternational,
  dpJapaneseShiftJIS,
  dpSpanishDOSInternational,
  dpSwedishDOS,
  dpSwedishDOSInternational,
  dpNorwegianDOS,
  dpSpanishDOS,
  dpEnglishDOSGreatBritain,
  dpEnglishDOSGreatBritainInt,
  dpEnglishDOSUnitedStates,
  dpFrenchDOSCanada,
  dpFrenchDOSCanadaInt,
  dpCzechDOS,
  dpHungarianDOS,
  dpPolishDOS,
  dpPortugueseDOSInternational,
  dpRussianDOS,
  dpEnglishDOSUnitedStatesInt,
  dpRomanianDOS,
  dpChineseGBK,
  dpKoreanANSI,
  dpChineseBig5,
  dpThaiANSI,
  dpWesternEuropeanANSI,
  dpSpanishANSI,
  dpKamenickyCzechDOS,
  dpMazoviaPolishDOS,
  dpGreekDOS,
  dpSlovenianDOS,
  dpTurkishOEM,
  dpRussianMacintosh,
  dpEasternEuropianMacintosh,
  dpGreekMacintosh,
  // Not a language driver: UTF-8 tables say so in a ".cpg" file beside them
  // (or, in dBase 7, with the driver name "DB65001").
  dpUTF8,
  dpLastCodePage = dpUTF8
};

struct TDBFCodePageInfo {
  const char* Name;          // member name, "dpCyrillicDOS"
  int CodePage;              // Windows code page; 0 for dpDefault
  std::uint8_t WrittenByte;  // language-driver byte written for the member
  const char* NameCode;      // language code of dBase 7 driver names; "" for none
};

const TDBFCodePageInfo& DBFCodePageInfo(TDBFCodePage member);
std::string DBFCodePageName(TDBFCodePage member);
bool TryDBFCodePageFromName(const std::string& name, TDBFCodePage& member);
// The member a header's language-driver byte stands for; dpDefault for bytes
// outside the table.
TDBFCodePage DBFCodePageFromLangDrv(std::uint8_t langDrv);
// The first member using a Windows code page (0 gives dpDefault); false when none.
bool TryDBFCodePageFromCodePage(int codePage, TDBFCodePage& member);
// The code page the text of a ".cpg" sidecar names: "UTF-8", "UTF8", "65001",
// "1252", "ANSI 1251", "OEM 866", "CP1251", "windows-1251", "88591",
// "ISO-8859-1", "8859-5", "latin1", "KOI8-R", "Big5", "GBK", "Shift_JIS" and
// the like, any case; 0 when it names none that can be decoded.
int CodePageFromSidecarText(const std::string& text);
// The code page a dBase 7 language-driver name stands for: "DBWIN" + number, or
// the digits after "DB" ("DB437US0" gives 437); 0 when it names none.
int CodePageFromLangDrvName(const std::string& name);

// Decodes text of one code page into UTF-8. Single-byte code pages decode
// through a 256-entry table built once (iconv, or our own table for the pages
// iconv lacks: 620, 895, 10006, 10029); bytes a Windows code page leaves
// undefined map to the control character of the same number, as Windows does.
// Multi-byte code pages (932, 936, 949, 950) go through iconv. UTF-8 text is
// checked: a sequence cut off at the end (a field too short for it) is
// dropped, a malformed one becomes U+FFFD.
class TDBFEncoding {
 public:
  // Shared decoder of a code page; throws Exception when no decoder exists.
  static const TDBFEncoding& Get(int codePage);
  int CodePage() const { return FCodePage; }
  void Decode(const char* bytes, std::size_t length, std::string& utf8) const;
  std::string Decode(const std::string& bytes) const {
    std::string out;
    Decode(bytes.data(), bytes.size(), out);
    return out;
  }
  // Bytes of this code page re-encoded in another one (characters that code
  // page lacks become '?').
  std::string ConvertTo(const std::string& bytes, int targetCodePage) const;

  explicit TDBFEncoding(int codePage);

 private:
  int FCodePage;
  bool FMultiByte = false;
  std::vector<std::string> FHigh;  // UTF-8 of bytes 0x80..0xFF
};

}  // namespace qv
