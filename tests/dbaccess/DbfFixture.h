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

}  // namespace qvtest
