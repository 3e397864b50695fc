#pragma once
// DBF files written byte by byte: header, field descriptors, records and the
// end-of-file mark, each part open to being made wrong on purpose.
#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

inline void PutLE16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutLE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutBE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}
inline std::string LE32(std::uint32_t v) {
  std::string s(4, '\0');
  PutLE32(s, 0, v);
  return s;
}
inline std::string LE16(unsigned v) {
  std::string s(2, '\0');
  PutLE16(s, 0, v);
  return s;
}
inline std::string BE32(std::uint32_t v) {
  std::string s(4, '\0');
  PutBE32(s, 0, v);
  return s;
}

struct FieldSpec {
  std::string Name;
  char Type;
  int Length;
  int Decimals = 0;
  std::uint8_t Flags = 0;
};

// A DBF file: header, descriptors, terminator, records and (optionally) the
// end-of-file mark. dBase 7 files get the 68-byte header and 48-byte descriptors.
struct DbfBuilder {
  std::uint8_t Version = 0x03;
  std::uint8_t Year = 120;  // of the last update, after 1900
  std::uint8_t LangDrv = 0;
  std::uint8_t TableFlags = 0;
  std::string LangDrvName;  // dBase 7 only
  std::vector<FieldSpec> Fields;
  std::vector<std::string> Records;  // raw bytes, deletion byte included
  int HeaderRecords = -1;            // -1: the number of records
  int RecordLengthOverride = -1;
  int DataOffsetOverride = -1;
  bool EofMark = true;
  bool Terminator = true;
  int ExtraHeaderBytes = 0;  // e.g. the 263-byte Visual FoxPro backlink
  bool DeletionByte = true;

  bool Db7() const { return (Version & 7) == 4; }
  int RecordLength() const {
    int n = DeletionByte ? 1 : 0;
    for (const auto& f : Fields) n += f.Length;
    return n;
  }
  // One record from texts padded with blanks to each field's length.
  std::string Record(const std::vector<std::string>& values, char flag = ' ') const {
    std::string r = DeletionByte ? std::string(1, flag) : std::string();
    for (std::size_t i = 0; i < Fields.size(); ++i) {
      std::string v = i < values.size() ? values[i] : std::string();
      v.resize(static_cast<std::size_t>(Fields[i].Length), ' ');
      r += v;
    }
    return r;
  }
  std::string Build() const {
    const int headerSize = Db7() ? 68 : 32;
    const int fieldSize = Db7() ? 48 : 32;
    const int dataOffset = DataOffsetOverride >= 0
                               ? DataOffsetOverride
                               : headerSize + fieldSize * static_cast<int>(Fields.size()) + (Terminator ? 1 : 0) +
                                     ExtraHeaderBytes;
    std::string s(static_cast<std::size_t>(headerSize), '\0');
    s[0] = static_cast<char>(Version);
    s[1] = static_cast<char>(Year);
    s[2] = 1;
    s[3] = 1;
    PutLE32(s, 4, static_cast<std::uint32_t>(HeaderRecords >= 0 ? HeaderRecords : static_cast<int>(Records.size())));
    PutLE16(s, 8, static_cast<unsigned>(dataOffset));
    PutLE16(s, 10, static_cast<unsigned>(RecordLengthOverride >= 0 ? RecordLengthOverride : RecordLength()));
    s[28] = static_cast<char>(TableFlags);
    s[29] = static_cast<char>(LangDrv);
    if (Db7()) s.replace(32, LangDrvName.size(), LangDrvName);
    for (const auto& f : Fields) {
      std::string d(static_cast<std::size_t>(fieldSize), '\0');
      if (Db7()) {
        d.replace(0, f.Name.size(), f.Name);
        d[32] = f.Type;
        d[33] = static_cast<char>(f.Length);
        d[34] = static_cast<char>(f.Decimals);
      } else {
        d.replace(0, f.Name.size(), f.Name);
        d[11] = f.Type;
        d[16] = static_cast<char>(f.Length);
        d[17] = static_cast<char>(f.Decimals);
        d[18] = static_cast<char>(f.Flags);
      }
      s += d;
    }
    if (Terminator) s += '\x0D';
    s += std::string(static_cast<std::size_t>(ExtraHeaderBytes), '\0');
    if (static_cast<int>(s.size()) < dataOffset) s.resize(static_cast<std::size_t>(dataOffset), '\0');
    s.resize(static_cast<std::size_t>(dataOffset));
    for (const auto& r : Records) s += r;
    if (EofMark) s += '\x1A';
    return s;
  }
};

}  // namespace qvtest
