#pragma once
// TIndexKeeper: keeps a table's production index in step with its records.
// It compiles every tag's key expression and FOR condition (IndexExpression.h),
// builds the keys of a record in the index file's own byte forms, rebuilds
// whole files from the records, and changes single keys in the trees
// (IndexWriter.h). A tag it cannot compute (an expression outside the
// supported set, a key form it does not write) "refuses": Problem() names the
// tag and its expression, and the table refuses changes that would touch it.
//
// Before the first single-key change of a session the keeper walks every tag
// and compares it with the keys computed from the records; an index that does
// not walk, or does not match, is never written key by key (REINDEX mends it).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf/IndexExpression.h"
#include "dbf/IndexWriter.h"

namespace qv {

class TDBFDBase;
class TDBFIndexFile;

class TIndexKeeper {
 public:
  // `cdx`: the table's index format; `index` the open index (may be null).
  TIndexKeeper(TDBFDBase& table, bool cdx, TDBFIndexFile* index);
  // The tags of `index` recompiled over `table`'s fields, as new tags of a
  // file yet to be written (a table rewritten with another structure).
  TIndexKeeper(TDBFDBase& table, bool cdx, const TDBFIndexFile& index, bool asNewTags);
  ~TIndexKeeper();

  int TagCount() const { return int(FTags.size()); }
  const TIndexTagDef& TagDef(int tag) const { return FTags[std::size_t(tag)].Def; }
  // Whether the keeper computes this tag's keys.
  bool Keeps(int tag) const { return FTags[std::size_t(tag)].Problem.empty(); }
  // "" or the first refusing tag's message: "the index tag X (expr) ...: why".
  std::string Problem() const;
  std::string TagProblem(int tag) const;

  // Adds a tag over `expression` (CREATE INDEX); throws when it cannot be built.
  void AddTag(const std::string& name, const std::string& expression, bool candidate);
  void DropTag(int tag);

  // The keys of the table's current record, one per tag (none where a FOR
  // condition leaves the record out or the tag refuses).
  std::vector<std::optional<std::string>> CurrentKeys() const;

  // Every tag's entries from the table's records, in index order; from
  // `records` (whole records, numbered from 1 in that order) when given.
  std::vector<std::vector<TIndexEntry>> EntriesFromRecords(const std::vector<std::string>* records = nullptr) const;
  // The whole index file for these entries.
  std::string BuildFile(const std::vector<std::vector<TIndexEntry>>& entries) const;

  // Walks every tag and compares it with the records; throws EDBFIndexError
  // naming the first difference.
  void Verify() const;

  // Carries one record's key changes into the file (`before` null: a new
  // record). Candidate tags refuse a duplicate before anything is written.
  void CheckCandidates(const std::vector<std::optional<std::string>>* before,
                       const std::vector<std::optional<std::string>>& after, std::uint32_t rec);
  void Apply(const std::vector<std::optional<std::string>>* before,
             const std::vector<std::optional<std::string>>& after, std::uint32_t rec);

 private:
  TIndexKeeper(TDBFDBase& table, bool cdx, TDBFIndexFile* index, bool asNewTags);
  struct TTag {
    TIndexTagDef Def;
    std::unique_ptr<TIndexExpression> Key;
    std::unique_ptr<TIndexExpression> Filter;
    std::unique_ptr<TIndexNodeFormat> Format;
    std::string Problem;
    std::int64_t Root = 0;
    int ReaderTag = -1;  // tag number in the open index file
  };
  void Compile(TTag& tag);
  std::optional<std::string> KeyOf(const TTag& tag, const TIndexRecord& record) const;
  TWritableFile& File();
  TIndexTree Tree(TTag& tag);

  TDBFDBase& FTable;
  bool FCdx;
  TDBFIndexFile* FIndex;
  std::vector<TIndexField> FFields;
  std::vector<TTag> FTags;
  std::unique_ptr<TWritableFile> FFile;
  std::unique_ptr<TIndexSpace> FSpace;
};

}  // namespace qv
