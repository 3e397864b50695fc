#pragma once
// Fixture helpers of the DBF tests: a temporary folder per test and a builder
// that writes DBF headers, descriptors and records byte by byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qvtest {

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = ::testing::TempDir() + "qvdbfXXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const char* made = ::mkdtemp(buf.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    Path = made;
  }
  ~TempFolder() {
    const std::string cmd = "rm -rf '" + Path + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  std::string File(const std::string& name) const { return Path + "/" + name; }
  std::string Path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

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
    s[1] = 120;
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

#include <map>
#include <memory>

#include "dbf/DBFDBase.h"
#include "platform/Exception.h"

namespace qvtest {

// Files served from memory; `Limits` cuts a file short to imitate truncation.
struct MemoryFiles {
  std::map<std::string, std::string> Files;
  std::map<std::string, std::int64_t> Limits;
  qv::TByteSourceOpener Opener() {
    return [this](const std::string& name) -> std::unique_ptr<qv::TByteSource> {
      const auto it = Files.find(name);
      if (it == Files.end()) throw qv::EInOutError("Cannot open file \"" + name + "\"");
      const auto limit = Limits.find(name);
      return std::make_unique<qv::TMemoryByteSource>(it->second, limit == Limits.end() ? -1 : limit->second);
    };
  }
};

// A value in a compact notation for tables of cases: "null" (null test),
// "NULL" (decoded to NULL), "unassigned", "'text'", "int:5", "float:12.5",
// "cur:12345", "date:2020-01-01", "dt:2020-01-01T12:00:00", "true", "false",
// "blob:<bytes>", "bytes:<hex>", "error:<message>".
inline std::string ValueText(qv::TDBFDBase& table, int fieldNo) {
  try {
    if (table.GetFieldNull(fieldNo)) return "null";
    qv::TDBFValue v;
    table.GetFieldValue(fieldNo, v);
    char buf[64];
    switch (v.Kind) {
      case qv::vkUnassigned: return "unassigned";
      case qv::vkNull: return "NULL";
      case qv::vkString: return "'" + v.Text + "'";
      case qv::vkInteger: return "int:" + std::to_string(v.Int);
      case qv::vkFloat:
        std::snprintf(buf, sizeof buf, "%.17g", v.Float);
        return std::string("float:") + buf;
      case qv::vkCurrency: return "cur:" + std::to_string(v.Int);
      case qv::vkDate: return "date:" + qv::FormatIsoDate(v.Float);
      case qv::vkDateTime: return "dt:" + qv::FormatIsoTimestamp(v.Float);
      case qv::vkBoolean: return v.Bool ? "true" : "false";
      case qv::vkBlob: return "blob:" + v.Text;
      case qv::vkBytes: {
        std::string hex;
        for (unsigned char c : v.Text) {
          std::snprintf(buf, sizeof buf, "%02x", c);
          hex += buf;
        }
        return "bytes:" + hex;
      }
    }
  } catch (const qv::Exception& e) {
    return "error:" + e.Message();
  }
  return "?";
}

inline qv::TDBFOptions LogonOptions() {
  qv::TDBFOptions o;
  o.IgnoreDataErrors = true;
  o.IgnoreMetadataErrors = true;
  return o;
}

}  // namespace qvtest
