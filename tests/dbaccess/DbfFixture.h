#pragma once
// Small dBase III tables written byte by byte, for tests that need a DBF folder.
#include <string>
#include <vector>

#include "../TestHome.h"

namespace qvtest {

struct FieldSpec { std::string name; char type; int length; int decimals; };

// A dBase III table: records are the field texts, padded; a leading '*' marks a deleted record.
inline void WriteDBase3(const std::string& path, const std::vector<FieldSpec>& fields,
                 const std::vector<std::vector<std::string>>& records, const std::vector<bool>& deleted = {}) {
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.length;
  const int headerLength = 32 + 32 * int(fields.size()) + 1;
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 124; h[2] = 1; h[3] = 1;
  const auto put16 = [](std::string& s, int at, int v) { s[at] = char(v & 0xFF); s[at + 1] = char((v >> 8) & 0xFF); };
  const auto put32 = [&](std::string& s, int at, int v) { put16(s, at, v & 0xFFFF); put16(s, at + 2, (v >> 16) & 0xFFFF); };
  put32(h, 4, int(records.size()));
  put16(h, 8, headerLength);
  put16(h, 10, recordLength);
  for (const auto& f : fields) {
    std::string d(32, '\0');
    for (std::size_t i = 0; i < f.name.size() && i < 10; ++i) d[i] = f.name[i];
    d[11] = f.type;
    d[16] = char(f.length);
    d[17] = char(f.decimals);
    h += d;
  }
  h += '\x0D';
  for (std::size_t r = 0; r < records.size(); ++r) {
    h += (r < deleted.size() && deleted[r]) ? '*' : ' ';
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string v = records[r][i];
      const bool right = fields[i].type == 'N';
      if (int(v.size()) < fields[i].length)
        v = right ? std::string(std::size_t(fields[i].length) - v.size(), ' ') + v
                  : v + std::string(std::size_t(fields[i].length) - v.size(), ' ');
      h += v.substr(0, std::size_t(fields[i].length));
    }
  }
  h += '\x1A';
  qvtest::WriteAll(path, h);
}

// A dBase III memo file (512-byte blocks, texts ended by 1A 1A) holding the
// texts in order; the i-th text starts at block i + 1, the field value to
// store in the table.
inline std::vector<std::string> WriteDBase3Memo(const std::string& path, const std::vector<std::string>& texts) {
  std::string bytes(512, '\0');
  std::vector<std::string> blocks;
  for (const auto& t : texts) {
    blocks.push_back(std::to_string(bytes.size() / 512));
    std::string body = t + "\x1A\x1A";
    body.resize((body.size() + 511) / 512 * 512, '\0');
    bytes += body;
  }
  const std::size_t next = bytes.size() / 512;
  for (int i = 0; i < 4; ++i) bytes[std::size_t(i)] = char((next >> (8 * i)) & 0xFF);
  WriteAll(path, bytes);
  return blocks;
}

// Marks a table as having a memo file (version byte 0x83).
inline void MarkWithMemo(const std::string& path) {
  std::string bytes = ReadAll(path);
  bytes[0] = char(0x83);
  WriteAll(path, bytes);
}

}  // namespace qvtest
