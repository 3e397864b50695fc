#pragma once
// Checks of index files written by the engine: our reader's full-tree walk,
// the keys computed from the records, and the Perl XBase module's index
// reader (index_dump) walking the same tags independently.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/DBFDBase.h"
#include "dbf/IndexFile.h"
#include "dbf/IndexKeeper.h"
#include "dbf/IndexWriter.h"
#include "dbf/MdxFile.h"

namespace qvtest {

inline bool HavePerlIndexReader() { return access("/usr/bin/index_dump", X_OK) == 0; }

// Record numbers (1-based) in the order Perl XBase's reader walks a tag.
inline std::vector<std::int64_t> PerlTagRecords(const std::string& indexFile, const std::string& tag, bool cdx,
                                                char resultType, std::string* raw = nullptr) {
  std::string cmd = "/usr/bin/index_dump ";
  // The reader prints dates as Julian numbers.
  if (cdx) cmd += resultType == 'N' || resultType == 'D' ? "-type=num " : "-type=char ";
  cmd += "'" + indexFile + "' '" + tag + "' 2>/dev/null";
  std::vector<std::int64_t> recs;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
      std::string line = buf;
      if (raw && raw->size() < 300) *raw += line;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
      const std::size_t sp = line.find_last_of(" \t");
      const std::string last = sp == std::string::npos ? line : line.substr(sp + 1);
      if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos) {
        recs.push_back(-1);  // a line that is not "key record": an error text
        continue;
      }
      recs.push_back(std::stoll(last));
    }
    pclose(p);
  }
  return recs;
}

// Every key of a tag as our reader walks it (record numbers 0-based).
inline std::vector<std::pair<std::string, std::int64_t>> OurWalk(qv::TDBFIndexFile& index, int tag) {
  std::vector<std::pair<std::string, std::int64_t>> keys;
  index.WalkKeys(tag, [&](const std::uint8_t* key, int length, std::int64_t rec) {
    keys.emplace_back(std::string(reinterpret_cast<const char*>(key), std::size_t(length)), rec);
    return true;
  });
  return keys;
}

// A tag's tree is sound: leaves at one depth, entries in (key, record) order,
// each interior entry the largest entry below it (MDX: its key; the last child
// has none), CDX nodes linked to their neighbours left to right.
inline void ExpectTreeSound(qv::TDBFIndexFile& index, int t, const std::string& context) {
  const bool cdx = std::string(index.KindName()) == "CDX";
  const qv::TDBFIndexTag& tag = index.Tag(t);
  std::unique_ptr<qv::TIndexNodeFormat> format;
  if (cdx) {
    const bool blank = tag.ResultType ? tag.ResultType == 'C' : tag.KeyType == 'C' || tag.KeyType == 'V';
    format = qv::MakeCdxNodeFormat(tag.KeyLength, blank);
  } else {
    const auto& h = static_cast<qv::TMDXFile&>(index).Header();
    format = qv::MakeMdxNodeFormat(tag.KeyLength, tag.KeyRecLength, h.BlockAdder ? h.BlockAdder : h.BlockSize * 512,
                                   tag.KeyType);
  }
  const std::string bytes = ReadAll(qv::FindFileIgnoreCase(index.FileName()));
  std::vector<std::vector<std::pair<std::int64_t, qv::TIndexNode>>> levels;
  const qv::TIndexEntry* previous = nullptr;
  qv::TIndexEntry previousCopy;
  int leafDepth = -1;
  std::function<qv::TIndexEntry(std::int64_t, int)> walk = [&](std::int64_t at, int depth) {
    qv::TIndexNode node = format->Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
    if (std::size_t(depth) >= levels.size()) levels.resize(std::size_t(depth) + 1);
    levels[std::size_t(depth)].emplace_back(at, node);
    if (node.Leaf) {
      if (leafDepth < 0) leafDepth = depth;
      EXPECT_EQ(depth, leafDepth) << context << ": tag " << tag.Name << ": leaves at different depths";
      for (const auto& e : node.Entries) {
        if (previous) {
          EXPECT_LT(format->Compare(*previous, e), 0) << context << ": tag " << tag.Name << ": order";
        }
        previousCopy = e;
        previous = &previousCopy;
      }
      return node.Entries.empty() ? qv::TIndexEntry{} : node.Entries.back();
    }
    EXPECT_FALSE(node.Entries.empty()) << context << ": tag " << tag.Name << ": empty interior node";
    qv::TIndexEntry last;
    for (std::size_t i = 0; i < node.Entries.size(); ++i) {
      last = walk(node.Children[i], depth + 1);
      if (!cdx && i + 1 == node.Entries.size()) continue;
      EXPECT_EQ(format->CompareKeys(node.Entries[i].Key, last.Key), 0)
          << context << ": tag " << tag.Name << ": separator at " << at << " entry " << i;
      if (cdx) {
        EXPECT_EQ(node.Entries[i].Rec, last.Rec) << context << ": tag " << tag.Name << ": separator record";
      }
    }
    return last;
  };
  walk(tag.Root, 0);
  for (std::size_t d = 0; cdx && d < levels.size(); ++d) {
    const auto& level = levels[d];
    for (std::size_t k = 0; k < level.size(); ++k) {
      EXPECT_EQ(level[k].second.Left, k > 0 ? level[k - 1].first : -1) << context << ": tag " << tag.Name << ": left link";
      EXPECT_EQ(level[k].second.Right, k + 1 < level.size() ? level[k + 1].first : -1)
          << context << ": tag " << tag.Name << ": right link";
    }
  }
}

// The table's index is in step: every tag walks (ours and Perl's alike, in
// the same record order) and its keys in order equal those computed from the
// records. Returns the number of tags checked.
inline int ExpectIndexInStep(const std::string& dbfPath, const std::string& context, bool perl = true,
                             bool sound = true) {
  qv::TDBFOptions options;
  std::unique_ptr<qv::TDBFDBase> table;
  try {
    table = qv::OpenDBFTable(dbfPath, options);
  } catch (const std::exception& e) {
    ADD_FAILURE() << context << ": " << e.what();
    return 0;
  }
  qv::TDBFIndexFile* index = table->IndexFile();
  if (!index) return 0;
  const bool cdx = std::string(index->KindName()) == "CDX";
  try {
    qv::TIndexKeeper keeper(*table, cdx, index);
    keeper.Verify();
  } catch (const std::exception& e) {
    ADD_FAILURE() << context << ": " << e.what();
  }
  for (int t = 0; t < index->GetIndexCount() && sound; ++t) ExpectTreeSound(*index, t, context);
  // Perl's reader knows the dBase IV tag table only, not dBase 7's long names.
  if (table->DBFFormat() == qv::dfdBaseVII) perl = false;
  for (int t = 0; t < index->GetIndexCount() && perl && HavePerlIndexReader(); ++t) {
    // Keys of nullable fields lead with a byte Perl's reader takes for text: skipped.
    if (cdx && index->Tag(t).Nullable) continue;
    // Its MDX reader prints numbers and dates as raw bytes: only text keys compare.
    if (!cdx && index->Tag(t).ResultType != 'C') continue;
    const auto ours = OurWalk(*index, t);
    std::vector<std::int64_t> ourRecs;
    bool lines = true;  // index_dump prints a key per line: binary keys with line breaks cannot be compared
    for (const auto& k : ours) {
      ourRecs.push_back(k.second + 1);
      lines = lines && k.first.find_first_of("\r\n") == std::string::npos;
    }
    if (!lines) continue;
    std::string raw;
    const auto theirs = PerlTagRecords(qv::FindFileIgnoreCase(index->FileName()), index->Tag(t).Name, cdx,
                                       index->Tag(t).ResultType, &raw);
    // Lines the reader could not print as "key record" (-1) are not compared.
    bool same = theirs.size() == ourRecs.size();
    for (std::size_t i = 0; same && i < theirs.size(); ++i) same = theirs[i] == -1 || theirs[i] == ourRecs[i];
    EXPECT_TRUE(same) << context << ": tag " << index->Tag(t).Name << "\n" << raw;
  }
  return index->GetIndexCount();
}

}  // namespace qvtest
