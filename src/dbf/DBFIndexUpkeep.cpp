// Keeping the production index in step with record changes and rebuilding
// it for the table actions. Single-key changes go into the index before the
// record (and before a new record's count), so a failed write leaves at worst
// keys the records do not back; the next change finds that when it compares
// the trees with the records and refuses until REINDEX.
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/Log.h"
#include "dbf/DBFDBase.h"
#include "dbf/IndexKeeper.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

TIndexKeeper* TDBFDBase::IndexKeeperFor(const char* what) {
  CheckNoIndexForChange(what);
  if (!FIndexFile || FIndexFile->GetIndexCount() == 0) return nullptr;
  if (!FIndexKeeper) FIndexKeeper = std::make_unique<TIndexKeeper>(*this, GetIndexExt() == ".CDX", FIndexFile.get());
  return FIndexKeeper.get();
}

void TDBFDBase::RefuseIndexProblem(const char* what) {
  const std::string problem = FIndexKeeper ? FIndexKeeper->Problem() : std::string();
  if (!problem.empty())
    throw Exception(Fmt("Cannot %s %s: %s; the table was not changed", what, FFileName.c_str(), problem.c_str()));
}

namespace {

// Table and index as this process last left them, in step: sizes and write
// times of both files. A table reopened unchanged since then need not be
// compared with its index again; any other writer changes the stamp.
struct TInStepStamp {
  std::uintmax_t TableSize = 0, IndexSize = 0;
  std::filesystem::file_time_type TableTime, IndexTime;
  bool operator==(const TInStepStamp& o) const {
    return TableSize == o.TableSize && IndexSize == o.IndexSize && TableTime == o.TableTime && IndexTime == o.IndexTime;
  }
};
std::mutex GStampLock;
std::map<std::string, TInStepStamp> GStamps;

bool StampOf(const std::string& table, const std::string& index, TInStepStamp& stamp) {
  std::error_code e1, e2, e3, e4;
  stamp.TableSize = std::filesystem::file_size(table, e1);
  stamp.IndexSize = std::filesystem::file_size(index, e2);
  stamp.TableTime = std::filesystem::last_write_time(table, e3);
  stamp.IndexTime = std::filesystem::last_write_time(index, e4);
  return !e1 && !e2 && !e3 && !e4;
}

}  // namespace

void TDBFDBase::CheckIndexOnce() {
  if (FIndexChecked || !FIndexKeeper) return;
  const std::string table = FindFileIgnoreCase(FFileName), index = FindFileIgnoreCase(FIndexFile->FileName());
  TInStepStamp now;
  if (StampOf(table, index, now)) {
    std::lock_guard<std::mutex> lock(GStampLock);
    const auto it = GStamps.find(table);
    if (it != GStamps.end() && it->second == now) {
      FIndexChecked = true;
      return;
    }
  }
  FIndexKeeper->Verify();
  FIndexChecked = true;
}

void TDBFDBase::NoteIndexInStep() {
  if (!FIndexChecked || !FIndexFile) return;
  const std::string table = FindFileIgnoreCase(FFileName), index = FindFileIgnoreCase(FIndexFile->FileName());
  TInStepStamp now;
  std::lock_guard<std::mutex> lock(GStampLock);
  if (StampOf(table, index, now))
    GStamps[table] = now;
  else
    GStamps.erase(table);
}

std::vector<std::optional<std::string>> TDBFDBase::IndexKeysOf(const std::vector<std::uint8_t>* record) {
  if (!FIndexKeeper) return {};
  if (!record) return FIndexKeeper->CurrentKeys();
  std::vector<std::uint8_t> current = *record;
  std::swap(current, FCurrentRecordBuffer);
  try {
    auto keys = FIndexKeeper->CurrentKeys();
    std::swap(current, FCurrentRecordBuffer);
    return keys;
  } catch (...) {
    std::swap(current, FCurrentRecordBuffer);
    throw;
  }
}

void TDBFDBase::UpdateIndexKeys(const std::vector<std::optional<std::string>>* before,
                                const std::vector<std::optional<std::string>>& after, int recNo) {
  if (!FIndexKeeper || (before && *before == after)) return;
  CheckIndexOnce();
  FIndexKeeper->CheckCandidates(before, after, std::uint32_t(recNo + 1));
  FIndexKeeper->Apply(before, after, std::uint32_t(recNo + 1));
}

void TDBFDBase::CreateKeyIndex(const std::vector<std::pair<std::string, std::string>>& tags, bool candidate) {
  FPrepared = false;
  Prepare();
  TIndexKeeper keeper(*this, GetIndexExt() == ".CDX", nullptr);
  for (const auto& tag : tags) keeper.AddTag(tag.first, tag.second, candidate);
  const std::string bytes = keeper.BuildFile(std::vector<std::vector<TIndexEntry>>(tags.size()));
  const std::string target = StemName() + GetIndexExt();
  TWritableFile out(target, true);
  const std::size_t n = out.WriteAt(0, bytes.data(), bytes.size());
  if (n != bytes.size()) throw Exception(Fmt("Written %d bytes instead of %d", int(n), int(bytes.size())));
  out.Flush();
  FPrepared = false;
}

void TDBFDBase::ReopenIndex() {
  FIndexKeeper.reset();
  FIndexFile.reset();
  FIndexChecked = false;
  FKeyFields.assign(std::size_t(FFieldCount), false);
  OpenProductionIndex();
}

void TDBFDBase::RewriteIndexFile(TIndexKeeper& keeper, bool empty) {
  std::vector<std::vector<TIndexEntry>> entries(std::size_t(keeper.TagCount()));
  if (!empty) entries = keeper.EntriesFromRecords();
  const std::string bytes = keeper.BuildFile(entries);
  std::string target = IndexFileName();
  if (target.empty() || !FileExists(target)) target = StemName() + GetIndexExt();
  const std::string work = target + ".tmp";
  if (FileExists(FindFileIgnoreCase(work)))
    throw Exception(Fmt("Cannot write the index file %s: the work file %s exists", target.c_str(), work.c_str()));
  try {
    TWritableFile out(work, true);
    const std::size_t n = out.WriteAt(0, bytes.data(), bytes.size());
    if (n != bytes.size()) throw Exception(Fmt("Written %d bytes instead of %d", int(n), int(bytes.size())));
    out.Flush();
  } catch (...) {
    std::remove(work.c_str());
    throw;
  }
  // The keeper may be the table's own, which the reset below frees.
  const int tagCount = int(keeper.TagCount());
  FIndexKeeper.reset();
  RenameFileOrFail(work, target);
  if ((TableFlags() & 0x01) == 0) {
    EnsureOpenForWriting();
    FHeader[28] |= 0x01;
    WriteHeader();
  }
  ReopenIndex();
  TLog::Global().Debug(Fmt("TDBFDBase index written: %s, %d tags", target.c_str(), tagCount));
}

}  // namespace qv
