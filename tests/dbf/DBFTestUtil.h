#pragma once
// Fixture helpers of the DBF tests: a temporary folder per test, the DBF
// builder, tables served from memory and values in a compact notation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support/DbfBuilder.h"
#include "../support/Files.h"

namespace qvtest {

// The shared whole-file helpers under the names older DBF tests use.
inline std::string ReadFileBytes(const std::string& path) { return ReadAll(path); }
inline void WriteFile(const std::string& path, const std::string& bytes) { WriteAll(path, bytes); }

// A temporary folder whose path is a plain string.
class TempFolder : public TempDir {
 public:
  const std::string Path = TempDir::Path().string();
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
