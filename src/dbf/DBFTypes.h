#pragma once
// Enumerations shared by the DBF engine and the little/big-endian readers its
// decoders use. Member names are stored in settings and session files.
#include <cstdint>
#include <string>

namespace qv {

// Ordinal values matter: dialect detection only ever moves to a higher one.
enum TDBFFormat : int {
  dfAuto = 0,
  dfdBaseIII,
  dfdBaseIV,
  dfdBaseV,
  dfdBaseVII,
  dfFoxPro2,
  dfVisualFoxPro,
  dfHiPerSix,
  dfCodebase,
  dfClipper
};
std::string DBFFormatName(TDBFFormat format);
// By member name, ignoring case; false when the name is not a member.
bool TryDBFFormatFromName(const std::string& name, TDBFFormat& format);

enum TDBFConnectMode : int { cmShared = 0, cmExclusive, cmUnsafe };
enum TDBFIndexKind : int { ikNative = 0, ikLocal };
enum TDBFIdentifierCase : int { icOriginal = 0, icLower, icUpper };
enum TIndexFileType : int { itNone = 0, itNDX, itMDX, itCDX, itNTX, itNSX };
enum TDBFNumberAlignment : int { naRight = 0, naLeft };

inline std::uint16_t GetLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t GetLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t GetLE64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(GetLE32(p)) | (static_cast<std::uint64_t>(GetLE32(p + 4)) << 32);
}
inline std::uint16_t GetBE16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t GetBE32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
inline std::uint64_t GetBE64(const std::uint8_t* p) {
  return (static_cast<std::uint64_t>(GetBE32(p)) << 32) | static_cast<std::uint64_t>(GetBE32(p + 4));
}

// printf-style formatting for the engine's message texts.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qv
