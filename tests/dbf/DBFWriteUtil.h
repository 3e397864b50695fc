#pragma once
// Helpers of the DBF writing tests: a connected folder per test, rows as
// texts, the independent reader (Debian's dbfread for /usr/bin/python3) and
// little/big-endian peeks into the bytes written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "DBFTestUtil.h"
#include "dbf/DBFConnProvider.h"
#include "platform/DateTime.h"

namespace qvtest {

class Folder {
 public:
  explicit Folder(const std::string& format, const std::string& codePage = "", const std::string& indexKind = "") {
    qv::TDAConnectParams params;
    params.Database = dir.Path;
    params.Options["Direct"] = "True";
    params.Options["DBFFormat"] = format;
    if (!codePage.empty()) params.Options["CodePage"] = codePage;
    if (!indexKind.empty()) params.Options["IndexOnReading"] = indexKind;
    provider.Connect(params);
  }
  void Exec(const std::string& sql) {
    std::int64_t rows = 0;
    provider.Execute(sql, rows);
    lastRows = rows;
  }
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::int64_t rows = 0;
    auto rs = provider.Execute(sql, rows);
    std::vector<std::vector<std::string>> out;
    if (!rs) return out;
    while (rs->Next()) {
      std::vector<std::string> row;
      for (std::size_t i = 0; i < rs->Fields().size(); ++i) {
        const qv::TDAValue v = rs->Value(int(i));
        char buf[64];
        switch (v.kind) {
          case qv::TDAValue::Kind::Null: row.push_back("<null>"); break;
          case qv::TDAValue::Kind::Integer: row.push_back(std::to_string(v.i)); break;
          case qv::TDAValue::Kind::Float:
            std::snprintf(buf, sizeof buf, "%.10g", v.f);
            row.push_back(buf);
            break;
          case qv::TDAValue::Kind::Boolean: row.push_back(v.b ? "1" : "0"); break;
          case qv::TDAValue::Kind::DateTime:
            row.push_back(v.f == double(std::int64_t(v.f)) ? qv::FormatIsoDate(v.f) : qv::FormatIsoTimestamp(v.f, ' '));
            break;
          default: row.push_back(v.s);
        }
      }
      out.push_back(row);
    }
    return out;
  }
  std::string Bytes(const std::string& name) { return ReadAll(dir.File(name)); }
  TempFolder dir;
  qv::TDBFConnProvider provider;
  std::int64_t lastRows = 0;
};

using Rows = std::vector<std::vector<std::string>>;

inline bool PythonHas(const std::string& module) {
  if (access("/usr/bin/python3", X_OK) != 0) return false;
  const std::string cmd = "/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs dbfread over the file; one line per record, fields joined by "|",
// deleted records left out (dbfread's default).
// Without `withMemo` the table is read alone (its memo fields come out empty):
// dbfread takes fixed 512-byte blocks for dBase IV memos and binary pointers for
// every 4-byte memo field, so it cannot read those memo layouts.
// `encoding` names the text encoding when the header's language driver does not.
inline std::string DbfRead(const std::string& folder, const std::string& file, bool withMemo = true,
                           const std::string& encoding = "") {
  const std::string script = folder + "/read.py";
  qvtest::WriteAll(script,
                    "import sys, dbfread\n"
                    "t = dbfread.DBF(sys.argv[1], char_decode_errors='strict', ignore_missing_memofile=True" +
                        (encoding.empty() ? std::string() : ", encoding='" + encoding + "'") + ")\n"
                    "for r in t:\n"
                    "    print('|'.join('' if v is None else str(v) for k, v in r.items() if k != '_NullFlags'))\n");
  std::string path = folder + "/" + file;
  if (!withMemo) {
    std::filesystem::create_directories(folder + "/alone");
    std::filesystem::copy_file(path, folder + "/alone/" + file, std::filesystem::copy_options::overwrite_existing);
    path = folder + "/alone/" + file;
  }
  const std::string cmd = "/usr/bin/python3 " + script + " '" + path + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

inline std::string FindFile(const std::string& folder, const std::string& suffixUpper) {
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    std::string u = n;
    for (auto& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (u.size() >= suffixUpper.size() && u.compare(u.size() - suffixUpper.size(), suffixUpper.size(), suffixUpper) == 0)
      return n;
  }
  return "";
}

inline std::uint32_t LE32At(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) | std::uint32_t(std::uint8_t(s[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 16 | std::uint32_t(std::uint8_t(s[at + 3])) << 24;
}
inline unsigned LE16At(const std::string& s, std::size_t at) {
  return unsigned(std::uint8_t(s[at])) | unsigned(std::uint8_t(s[at + 1])) << 8;
}
inline std::uint32_t BE32At(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}

}  // namespace qvtest
