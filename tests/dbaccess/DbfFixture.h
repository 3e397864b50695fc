#pragma once
// Small dBase III tables and memo files, for tests that need a DBF folder.
#include <string>
#include <vector>

#include "../support/DbfBuilder.h"
#include "../support/Files.h"

namespace qvtest {

// A dBase III table: records are the field texts, padded (numbers to the
// right); a leading '*' marks a deleted record.
inline void WriteDBase3(const std::string& path, const std::vector<FieldSpec>& fields,
                        const std::vector<std::vector<std::string>>& records, const std::vector<bool>& deleted = {}) {
  DbfBuilder b;
  b.Year = 124;
  b.Fields = fields;
  for (std::size_t r = 0; r < records.size(); ++r) {
    std::string record(1, (r < deleted.size() && deleted[r]) ? '*' : ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string v = records[r][i];
      const auto length = std::size_t(fields[i].Length);
      if (v.size() < length)
        v = fields[i].Type == 'N' ? std::string(length - v.size(), ' ') + v : v + std::string(length - v.size(), ' ');
      record += v.substr(0, length);
    }
    b.Records.push_back(record);
  }
  WriteAll(path, b.Build());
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
