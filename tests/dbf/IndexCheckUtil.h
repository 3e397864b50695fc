#pragma once
// Checks of index files written by the engine: our reader's full-tree walk,
// the keys computed from the records, and the Perl XBase module's index
// reader (index_dump) walking the same tags independently.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dbf/DBFDBase.h"
#include "dbf/IndexFile.h"
#include "dbf/IndexKeeper.h"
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

// The table's index is in step: every tag walks (ours and Perl's alike, in
// the same record order) and its keys in order equal those computed from the
// records. Returns the number of tags checked.
inline int ExpectIndexInStep(const std::string& dbfPath, const std::string& context, bool perl = true) {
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
    EXPECT_EQ(theirs, ourRecs) << context << ": tag " << index->Tag(t).Name << "\n" << raw;
  }
  return index->GetIndexCount();
}

}  // namespace qvtest
