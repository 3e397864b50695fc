/*
 * Builds byte images of small CDX and MDX index files so tests can give a reader known structures.
 * CdxLeaf, CdxInterior and CdxHeader each return one fixed-size node or header. BuildCdx joins
 * them into a directory leaf plus, per tag, a header and a single leaf. BuildMdx writes a tag
 * table and, per tag, a header block and one leaf block. Tag keys must arrive sorted and padded to
 * the key length.
 */
#pragma once
// Builders of small MDX and CDX index files for the index tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "DBFTestUtil.h"

namespace qvtest {

inline void PutLE16At(std::string& s, std::size_t at, unsigned v) {
  if (s.size() < at + 2) s.resize(at + 2, '\0');
  PutLE16(s, at, v);
}
inline void PutLE32At(std::string& s, std::size_t at, std::uint32_t v) {
  if (s.size() < at + 4) s.resize(at + 4, '\0');
  PutLE32(s, at, v);
}

// FoxPro's sortable forms of numbers and integers (the index key bytes).
inline std::string FoxDoubleKey(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof d);
  // Negative doubles are inverted whole and the others get the sign bit set, so the big-endian
  // bytes sort numerically: -1.0 (0xBFF0…) becomes 0x400F…, which sorts below 1.0's 0xBFF0….
  bits = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[std::size_t(i)] = char((bits >> (8 * (7 - i))) & 0xFF);
  return s;
}
// Flipping the sign bit makes byte order follow signed order: -1 becomes 7F FF FF FF and 0 becomes
// 80 00 00 00.
inline std::string FoxIntKey(std::int32_t v) { return BE32(static_cast<std::uint32_t>(v) ^ 0x80000000u); }

// One compressed CDX leaf of 512 bytes with keys (already padded to keyLen).
inline std::string CdxLeaf(const std::vector<std::pair<std::string, std::uint32_t>>& keys, int keyLen, bool blank,
                           unsigned attr = 3, std::uint32_t left = 0xFFFFFFFF, std::uint32_t right = 0xFFFFFFFF) {
  // bits is the narrowest width that holds any count from 0 to keyLen. For keyLen 10 the loop ends
  // at 4, so each entry takes (16 + 8 + 7) / 8 = 3 bytes.
  int bits = 1;
  while ((1 << bits) <= keyLen) ++bits;
  const int recBits = 16, entrySize = (recBits + 2 * bits + 7) / 8;
  // Record numbers must fit in 16 bits, and the entries plus the stored key bytes must fit in the
  // 488 bytes after the 24-byte header.
  std::string n(512, '\0');
  PutLE16(n, 0, attr);
  PutLE16(n, 2, unsigned(keys.size()));
  PutLE32(n, 4, left);
  PutLE32(n, 8, right);
  PutLE32(n, 14, 0xFFFF);
  n[18] = char((1 << bits) - 1);
  n[19] = char((1 << bits) - 1);
  n[20] = char(recBits);
  n[21] = char(bits);
  n[22] = char(bits);
  n[23] = char(entrySize);
  const char fill = blank ? ' ' : '\0';
  std::string prev;
  std::size_t pos = 512;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string& k = keys[i].first;
    // Only the bytes between those shared with the previous key (dup) and the trailing fill
    // (trail) are stored, packed downward from the node's end. With blank fill, "AB" then "AC"
    // padded to 10 store "AB" and then just "C".
    int dup = 0;
    while (i > 0 && dup < keyLen && k[std::size_t(dup)] == prev[std::size_t(dup)]) ++dup;
    int trail = 0;
    while (trail < keyLen - dup && k[std::size_t(keyLen - 1 - trail)] == fill) ++trail;
    const int stored = keyLen - dup - trail;
    pos -= std::size_t(stored);
    n.replace(pos, std::size_t(stored), k.substr(std::size_t(dup), std::size_t(stored)));
    const std::uint64_t e = std::uint64_t(keys[i].second) | (std::uint64_t(dup) << recBits) |
                            (std::uint64_t(trail) << (recBits + bits));
    for (int b = 0; b < entrySize; ++b) n[std::size_t(24 + int(i) * entrySize + b)] = char((e >> (8 * b)) & 0xFF);
    prev = k;
  }
  // Free space between the last entry and the lowest stored key.
  PutLE16(n, 12, unsigned(pos - 24 - keys.size() * std::size_t(entrySize)));
  return n;
}

// One CDX interior node: (key, record, child offset) entries.
inline std::string CdxInterior(const std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>& entries,
                               int keyLen, unsigned attr = 1) {
  // Entries of keyLen + 8 bytes start at offset 12: the key, then the record and child offset in
  // big-endian. Each key must be exactly keyLen bytes long.
  std::string n(512, '\0');
  PutLE16(n, 0, attr);
  PutLE16(n, 2, unsigned(entries.size()));
  PutLE32(n, 4, 0xFFFFFFFF);
  PutLE32(n, 8, 0xFFFFFFFF);
  std::size_t at = 12;
  for (const auto& [key, rec, child] : entries) {
    n.replace(at, std::size_t(keyLen), key);
    PutBE32(n, at + std::size_t(keyLen), rec);
    PutBE32(n, at + std::size_t(keyLen) + 4, child);
    at += std::size_t(keyLen) + 8;
  }
  return n;
}

// A 1024-byte CDX header.
inline std::string CdxHeader(std::uint32_t root, int keyLen, const std::string& expr = "",
                             const std::string& filter = "", bool unique = false, bool desc = false) {
  // Expression and filter follow each other from byte 512, each ended by a zero byte that the
  // stored lengths include.
  std::string h(1024, '\0');
  PutLE32(h, 0, root);
  PutLE16(h, 12, unsigned(keyLen));
  h[14] = char(0x60 | (unique ? 1 : 0) | (filter.empty() ? 0 : 8));
  PutLE16(h, 502, desc ? 1 : 0);
  PutLE16(h, 504, unsigned(expr.size() + 1));
  PutLE16(h, 506, unsigned(filter.size() + 1));
  PutLE16(h, 510, unsigned(expr.size() + 1));
  h.replace(512, expr.size(), expr);
  h.replace(512 + expr.size() + 1, filter.size(), filter);
  return h;
}

struct CdxTagSpec {
  std::string Name, Expression, Filter;
  int KeyLength = 0;
  bool Blank = true;  // character keys
  std::vector<std::pair<std::string, std::uint32_t>> Keys;  // sorted, padded
  bool Unique = false, Descending = false;
};

// A whole CDX file: header, directory leaf, then per tag its header and one leaf.
inline std::string BuildCdx(const std::vector<CdxTagSpec>& tags) {
  std::vector<CdxTagSpec> sorted = tags;
  std::string file = CdxHeader(1024, 10);
  std::vector<std::pair<std::string, std::uint32_t>> dir;
  std::string rest;
  // Each tag takes 1536 bytes, its header first and its leaf 1024 bytes later, so two tags put
  // their headers at 1536 and 3072.
  std::uint32_t at = 1536;
  for (const auto& t : tags) {
    std::string name = t.Name;
    name.resize(10, ' ');
    dir.emplace_back(name, at);
    rest += CdxHeader(at + 1024, t.KeyLength, t.Expression, t.Filter, t.Unique, t.Descending);
    rest += CdxLeaf(t.Keys, t.KeyLength, t.Blank);
    at += 1536;
  }
  // Directory keys are tag names padded or cut to 10 bytes, sorted as a leaf requires.
  std::sort(dir.begin(), dir.end());
  file += CdxLeaf(dir, 10, true);
  return file + rest;
}

struct MdxTagSpec {
  std::string Name, Expression;
  char KeyType = 'C';
  int KeyLength = 0;
  std::uint8_t KeyFormat = 0;
  std::vector<std::pair<std::string, std::uint32_t>> Keys;  // sorted, padded; one leaf
};

// An MDX file with 1024-byte blocks: header page 0-1, tag header at page 2+3i,
// its leaf at page 4+3i (a leaf is one 1024-byte block).
inline std::string BuildMdx(const std::vector<MdxTagSpec>& tags, bool longNames = false) {
  const int tagSize = 32;
  std::string f(1024, '\0');
  f[0] = 2;
  PutLE16(f, 20, 2);
  PutLE16(f, 22, 1024);
  f[24] = 1;
  f[25] = 48;
  f[26] = char(tagSize);
  PutLE16(f, 28, unsigned(tags.size()));
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const auto& t = tags[i];
    const std::size_t entry = std::size_t(tagSize + 512) + i * std::size_t(tagSize);
    // Pages are 512 bytes, so tag i's header starts at byte (2 + 4i) * 512, and its leaf is
    // appended right after, two pages on.
    const std::uint32_t headerPage = std::uint32_t(2 + 4 * i);
    PutLE32At(f, entry, headerPage);
    f.replace(entry + 4, t.Name.size(), t.Name);
    (void)longNames;
    std::string th(1024, '\0');
    PutLE32(th, 0, headerPage + 2);
    PutLE32(th, 4, 2);
    th[8] = char(t.KeyFormat);
    th[9] = t.KeyType;
    PutLE16(th, 12, unsigned(t.KeyLength));
    // Key length 10 gives records of 16 bytes, and (1024 - 12) / 16 = 63 of them per block.
    const int recLen = (t.KeyLength + 4 + 3) / 4 * 4;
    PutLE16(th, 14, unsigned((1024 - 12) / recLen));
    PutLE16(th, 18, unsigned(recLen));
    th.replace(24, t.Expression.size(), t.Expression);
    std::string leaf(1024, '\0');
    PutLE32(leaf, 0, std::uint32_t(t.Keys.size()));
    for (std::size_t k = 0; k < t.Keys.size(); ++k) {
      PutLE32(leaf, 8 + k * std::size_t(recLen), t.Keys[k].second);
      leaf.replace(8 + k * std::size_t(recLen) + 4, std::size_t(t.KeyLength), t.Keys[k].first);
    }
    f.resize(std::size_t(headerPage) * 512, '\0');
    f += th + leaf;
  }
  return f;
}

}  // namespace qvtest
