/*
 * Keeps a table's production index in step with its records: each tag's key and FOR condition are
 * compiled into expressions, and a tag whose keys this engine cannot reproduce byte for byte gets
 * a Problem and writes nothing. TTableRecord lets the expressions read the table's current record
 * buffer. EntriesFromRecords computes the full sorted key lists that BuildFile writes as a new
 * file and Verify compares with the file already on disk. For a single record, the keys before and
 * after a change, as CurrentKeys returns them, drive CheckCandidates and Apply, which edit the tag
 * B-trees through a writable handle opened on first use.
 */
#include "dbf/IndexKeeper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dbf/DBFDBase.h"
#include "dbf/MdxFile.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// The table's current record as the expressions see it.
class TTableRecord : public TIndexRecord {
 public:
  // Holds a reference only, so the table must outlive the record, and each call reads whatever
  // record the table currently has loaded.
  explicit TTableRecord(TDBFDBase& table) : FTable(table) {}
  TIndexExprValue Field(int fieldNo) const override {
    TIndexExprValue v;
    const char type = FTable.GetFieldType(fieldNo);
    // A NULL value leaves Type at its default 'C' with Null set, and KeyOf turns it into the NULL
    // key of a nullable tag.
    if (FTable.GetFieldNullable(fieldNo) && FTable.GetFieldNull(fieldNo)) {
      v.Null = true;
      return v;
    }
    const auto* p = FTable.RecordBuffer().data() + FTable.GetFieldOffset(fieldNo);
    if (type == 'C') {
      v.Type = 'C';
      // The full field width is kept, trailing blanks included, so text keys come out padded to
      // the field length.
      v.Text.assign(reinterpret_cast<const char*>(p), std::size_t(FTable.GetFieldLength(fieldNo)));
      return v;
    }
    if (type == 'N' || type == 'F') {
      // Keys take what the digits say; blanks or a lone point count as 0, as
      // the programs that write these indexes count them.
      const std::string text(reinterpret_cast<const char*>(p), std::size_t(FTable.GetFieldLength(fieldNo)));
      v.Type = 'N';
      char* end = nullptr;
      // strtod skips leading blanks: "   12.50" gives 12.5, while "     " or "." leave end at the
      // start and give 0.
      const double d = std::strtod(text.c_str(), &end);
      v.Number = end && end != text.c_str() && std::isfinite(d) ? d : 0.0;
      return v;
    }
    TDBFValue value;
    FTable.GetFieldValue(fieldNo, value);
    switch (value.Kind) {
      case vkDate:
      case vkDateTime:
        v.Type = 'D';
        // Turns TDateTime days into a Julian day number: day 0 gives 2415019, and a time of day
        // such as 0.75 is dropped by floor.
        v.Number = std::floor(value.Float) + 2415019;
        break;
      case vkBoolean:
        v.Type = 'L';
        v.Logical = value.Bool;
        break;
      case vkNull:
      case vkUnassigned:
        // An empty date or logical keeps its type with Number 0, which the expressions read as the
        // empty date.
        v.Type = type == 'D' ? 'D' : type == 'L' ? 'L' : 'N';
        break;
      default:
        v.Type = 'N';
        v.Number = value.AsFloat();
        break;
    }
    return v;
  }
  bool Deleted() const override { return FTable.RecordDeleted(); }
  // The table counts from 0, while expressions and index entries count from 1.
  std::int64_t RecNo() const override { return FTable.RecNo() + 1; }

 private:
  TDBFDBase& FTable;
};

}  // namespace

TIndexKeeper::TIndexKeeper(TDBFDBase& table, bool cdx, TDBFIndexFile* index)
    : TIndexKeeper(table, cdx, index, false) {}

TIndexKeeper::TIndexKeeper(TDBFDBase& table, bool cdx, const TDBFIndexFile& index, bool asNewTags)
    // The file only describes the tags here: nothing walks or writes it.
    : TIndexKeeper(table, cdx, const_cast<TDBFIndexFile*>(&index), asNewTags) {}

TIndexKeeper::TIndexKeeper(TDBFDBase& table, bool cdx, TDBFIndexFile* index, bool asNewTags)
    : FTable(table), FCdx(cdx), FIndex(index) {
  for (int i = 0; i < table.GetFieldCount(); ++i)
    FFields.push_back({table.GetFieldName(i), table.GetFieldType(i), table.GetFieldLength(i), table.GetFieldNullable(i)});
  if (!index) return;
  for (int t = 0; t < index->GetIndexCount(); ++t) {
    const TDBFIndexTag& src = index->Tag(t);
    TTag tag;
    tag.Def.Name = src.Name;
    tag.Def.Expression = src.Expression;
    tag.Def.Filter = src.Filter;
    tag.Def.Unique = src.Unique;
    tag.Def.Descending = src.Descending;
    tag.Def.Candidate = src.Candidate;
    if (asNewTags) {
      // Recomputed over other fields: key sizes come from the expressions.
      if (!FCdx && !src.Filter.empty()) tag.Problem = "its FOR condition cannot be read from the file";
    } else {
      // Only tags taken from the file keep its key size, type, root and reader position; Compile
      // then requires the rebuilt keys to match them.
      tag.Def.KeyLength = src.KeyLength;
      tag.Def.KeyType = src.KeyType;
      tag.Root = src.Root;
      tag.ReaderTag = t;
    }
    Compile(tag);
    FTags.push_back(std::move(tag));
  }
}

TIndexKeeper::~TIndexKeeper() = default;

void TIndexKeeper::Compile(TTag& tag) {
  const bool existing = tag.ReaderTag >= 0;
  // Only the first reason is kept, so later checks cannot overwrite a more basic one.
  const auto refuse = [&](const std::string& why) {
    if (tag.Problem.empty()) tag.Problem = why;
  };
  tag.Key = std::make_unique<TIndexExpression>(tag.Def.Expression, FFields);
  if (!tag.Key->Ok()) refuse("its expression is not supported (" + tag.Key->Error() + ")");
  const std::string filter = Trim(tag.Def.Filter);
  if (!filter.empty()) {
    if (!FCdx) refuse("its FOR condition cannot be read from the file");
    tag.Filter = std::make_unique<TIndexExpression>(filter, FFields);
    if (!tag.Filter->Ok()) refuse("its FOR condition is not supported (" + tag.Filter->Error() + ")");
    else if (tag.Filter->ResultType() != 'L') refuse("its FOR condition is not a condition");
  }
  if (!tag.Problem.empty()) return;
  const char result = tag.Key->ResultType();
  const int bare = tag.Key->BareField();
  const char fieldType = bare >= 0 ? FFields[std::size_t(bare)].Type : 0;
  char keyType = result;
  int length = 0;
  bool nullable = false;
  if (FCdx) {
    switch (result) {
      case 'C': length = tag.Key->Width(); break;
      case 'N':
        if (fieldType == 'Y' || fieldType == 'O' || fieldType == '+') refuse(std::string("keys of fields of type ") + fieldType + " are not written");
        // Integer fields use the 4-byte FoxPro integer key; every other numeric result uses an
        // 8-byte sortable double.
        keyType = fieldType == 'I' ? 'I' : 'N';
        length = fieldType == 'I' ? 4 : 8;
        break;
      case 'D': length = 8; break;
      case 'L': length = 1; break;
      default: refuse("its key type is not known");
    }
    nullable = bare >= 0 && FFields[std::size_t(bare)].Nullable;
    // A nullable bare field adds one leading marker byte: a nullable C(10) key is 11 bytes.
    if (nullable) ++length;
    if (length > 240) refuse("its keys would be longer than 240 bytes");
  } else {
    switch (result) {
      case 'C': length = tag.Key->Width(); break;
      case 'N':
        if (fieldType != 0 && fieldType != 'N' && fieldType != 'F') refuse(std::string("keys of fields of type ") + fieldType + " are not written");
        // 12 bytes: the IntLen and sign bytes followed by 10 BCD bytes, as DecodeDBaseNumeric
        // reads them.
        length = 12;
        break;
      case 'D': length = 8; break;
      default: refuse("logical keys are not written to this index format");
    }
    if (length > 100) refuse("its keys would be longer than 100 bytes");
    if (tag.Def.Descending) refuse("descending tags of this index format are not written");
  }
  if (length <= 0) refuse("its keys would be empty");
  if (existing) {
    if (tag.Def.KeyLength != length)
      refuse("its keys are " + std::to_string(tag.Def.KeyLength) + " bytes, this engine builds " + std::to_string(length));
    if (!FCdx) {
      // Float and numeric keys share one stored format, so 'F' in the file is accepted for an 'N'
      // result.
      const char fileType = tag.Def.KeyType == 'F' ? 'N' : tag.Def.KeyType;
      if (fileType != keyType) refuse(std::string("its key type is ") + tag.Def.KeyType);
    }
  }
  if (!tag.Problem.empty()) return;
  tag.Def.KeyType = keyType;
  tag.Def.KeyLength = length;
  tag.Def.Nullable = nullable;
  if (FCdx) {
    tag.Format = MakeCdxNodeFormat(length, keyType == 'C');
  } else {
    // The key plus the 4-byte record number, rounded up to 4: a 10-byte key gives (10+7)/4*4 = 16.
    int recLength = (length + 4 + 3) / 4 * 4;
    int nodeSize = 1024;
    if (existing) {
      if (const auto* mdx = dynamic_cast<const TMDXFile*>(FIndex)) {
        recLength = FIndex->Tag(tag.ReaderTag).KeyRecLength;
        // An existing file keeps its own record spacing and node size, so the rebuilt nodes match
        // those already on disk.
        nodeSize = mdx->Header().BlockAdder ? mdx->Header().BlockAdder : mdx->Header().BlockSize * 512;
      }
    }
    tag.Format = MakeMdxNodeFormat(length, recLength, nodeSize, keyType);
  }
}

std::string TIndexKeeper::TagProblem(int t) const {
  const TTag& tag = FTags[std::size_t(t)];
  if (tag.Problem.empty()) return "";
  return Fmt("the index tag %s (%s) cannot be kept up to date: %s", tag.Def.Name.c_str(), tag.Def.Expression.c_str(),
             tag.Problem.c_str());
}

std::string TIndexKeeper::Problem() const {
  for (int t = 0; t < TagCount(); ++t)
    if (!Keeps(t)) return TagProblem(t);
  return "";
}

void TIndexKeeper::AddTag(const std::string& name, const std::string& expression, bool candidate) {
  for (const TTag& t : FTags)
    if (SameText(t.Def.Name, name)) throw Exception(Fmt("Index %s already exists", name.c_str()));
  TTag tag;
  tag.Def.Name = name;
  tag.Def.Expression = Trim(expression);
  // Candidate keys exist only in CDX files and are dropped for MDX.
  tag.Def.Candidate = candidate && FCdx;
  Compile(tag);
  if (!tag.Problem.empty())
    throw Exception(Fmt("Cannot create the index %s (%s): %s", name.c_str(), expression.c_str(), tag.Problem.c_str()));
  FTags.push_back(std::move(tag));
}

// Later tags shift down by one, so key vectors taken from CurrentKeys before the drop no longer
// line up with FTags.
void TIndexKeeper::DropTag(int tag) { FTags.erase(FTags.begin() + tag); }

std::optional<std::string> TIndexKeeper::KeyOf(const TTag& tag, const TIndexRecord& record) const {
  if (!tag.Problem.empty()) return std::nullopt;
  // Records failing the FOR condition have no key in the tag at all.
  if (tag.Filter && !tag.Filter->Holds(record)) return std::nullopt;
  const TIndexExprValue v = tag.Key->Evaluate(record);
  const int base = tag.Def.KeyLength - (tag.Def.Nullable ? 1 : 0);
  std::string key;
  if (tag.Def.Nullable && v.Null)
    return std::string(1, '\0') + std::string(std::size_t(base), tag.Def.KeyType == 'C' ? ' ' : '\0');
  switch (tag.Def.KeyType) {
    case 'C': key = v.Text; break;
    case 'I': key = FoxProSortableInt(std::int32_t(std::llround(v.Number))); break;
    case 'N': key = FCdx ? FoxProSortableDouble(v.Number) : DBaseNumericKey(v.Number); break;
    case 'D': key = FCdx ? FoxProSortableDouble(v.Number) : DBaseDateKey(v.Number); break;
    case 'L': key = v.Logical ? "T" : "F"; break;
    default: return std::nullopt;
  }
  // Pads or cuts to the key size: for a nullable C(5) tag, "AB" becomes "\x80AB   ", six bytes.
  key.resize(std::size_t(base), tag.Def.KeyType == 'C' ? ' ' : '\0');
  if (tag.Def.Nullable) key.insert(key.begin(), '\x80');
  return key;
}

std::vector<std::optional<std::string>> TIndexKeeper::CurrentKeys() const {
  TTableRecord record(FTable);
  std::vector<std::optional<std::string>> keys;
  keys.reserve(FTags.size());
  // One slot per tag in FTags order, empty where the record has no key in that tag.
  for (const TTag& tag : FTags) keys.push_back(KeyOf(tag, record));
  return keys;
}

std::vector<std::vector<TIndexEntry>> TIndexKeeper::EntriesFromRecords(const std::vector<std::string>* records) const {
  std::vector<std::vector<TIndexEntry>> entries(FTags.size());
  const int saved = FTable.RecNo();
  // The current position and buffer are saved so they can be restored on both the normal and the
  // exceptional path.
  const std::vector<std::uint8_t> buffer = FTable.RecordBuffer();
  TTableRecord record(FTable);
  try {
    const int count = records ? int(records->size()) : FTable.GetRecordCount();
    for (int recNo = 0; recNo < count; ++recNo) {
      FTable.SetRecNo(recNo);
      if (records) {
        const std::string& r = (*records)[std::size_t(recNo)];
        // Each given string is a raw record image for record number recNo and must be no longer
        // than the record buffer.
        std::copy(r.begin(), r.end(), FTable.FCurrentRecordBuffer.begin());
      } else if (!FTable.ReadRecord()) {
        // A record that cannot be read ends the scan, so later records get no keys.
        break;
      }
      for (std::size_t t = 0; t < FTags.size(); ++t)
        if (auto key = KeyOf(FTags[t], record)) entries[t].push_back({std::move(*key), std::uint32_t(recNo + 1)});
    }
  } catch (...) {
    FTable.SetRecNo(saved);
    FTable.FCurrentRecordBuffer = buffer;
    throw;
  }
  FTable.SetRecNo(saved);
  FTable.FCurrentRecordBuffer = buffer;
  for (std::size_t t = 0; t < FTags.size(); ++t) {
    const TTag& tag = FTags[t];
    // Refused tags have no Format and no keys, so they stay empty.
    if (!tag.Format) continue;
    auto& list = entries[t];
    std::sort(list.begin(), list.end(),
              [&](const TIndexEntry& a, const TIndexEntry& b) { return tag.Format->Compare(a, b) < 0; });
    if (!tag.Def.Unique && !tag.Def.Candidate) continue;
    // Unique tags keep the first record of each key; candidate keys allow no second one.
    std::vector<TIndexEntry> kept;
    for (auto& e : list) {
      // After the sort, equal keys sit together and the first one in list order is kept.
      if (!kept.empty() && tag.Format->CompareKeys(kept.back().Key, e.Key) == 0) {
        if (tag.Def.Candidate)
          throw Exception(Fmt("Uniqueness of index %s is violated (records %u and %u)", tag.Def.Name.c_str(),
                              kept.back().Rec, e.Rec));
        continue;
      }
      kept.push_back(std::move(e));
    }
    list = std::move(kept);
  }
  return entries;
}

std::string TIndexKeeper::BuildFile(const std::vector<std::vector<TIndexEntry>>& entries) const {
  std::vector<TIndexTagDef> defs;
  for (const TTag& t : FTags) defs.push_back(t.Def);
  if (FCdx) return BuildCdxFile(defs, entries);
  TMdxFileFacts facts;
  std::string stem = FTable.FileName();
  const std::size_t slash = stem.find_last_of('/');
  // "/data/T.DBF" gives the stem "T".
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  const std::size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem = stem.substr(0, dot);
  facts.TableStem = stem;
  facts.LongTagNames = FTable.DBFFormat() == dfdBaseVII;
  // The language is taken from an existing MDX header; otherwise it keeps its default in
  // TMdxFileFacts.
  if (const auto* mdx = dynamic_cast<const TMDXFile*>(FIndex)) facts.Language = mdx->Header().Language;
  return BuildMdxFile(defs, entries, facts);
}

void TIndexKeeper::Verify() const {
  if (!FIndex) return;
  const std::vector<std::vector<TIndexEntry>> expected = EntriesFromRecords();
  for (std::size_t t = 0; t < FTags.size(); ++t) {
    const TTag& tag = FTags[t];
    // New tags and refused tags have nothing in the file to compare against.
    if (tag.ReaderTag < 0 || !tag.Format) continue;
    const auto& want = expected[t];
    std::size_t at = 0;
    std::string problem;
    FIndex->WalkKeys(tag.ReaderTag, [&](const std::uint8_t* key, int length, std::int64_t recNo) {
      const std::string got(reinterpret_cast<const char*>(key), std::size_t(length));
      if (at >= want.size()) {
        problem = "it holds more keys than the table has records for it";
      } else if (std::int64_t(want[at].Rec) != recNo + 1 || tag.Format->CompareKeys(want[at].Key, got) != 0) {
        problem = "its key " + std::to_string(at + 1) + " (record " + std::to_string(recNo + 1) +
                  ") differs from the records";
      }
      ++at;
      // The walk stops at the first difference.
      return problem.empty();
    });
    if (problem.empty() && at != want.size()) problem = "it lacks keys of some records";
    if (!problem.empty())
      throw EDBFIndexError(Fmt("The index tag %s of %s is out of step with the table: %s; REINDEX rebuilds it",
                               tag.Def.Name.c_str(), FIndex->FileName().c_str(), problem.c_str()));
  }
}

TWritableFile& TIndexKeeper::File() {
  if (!FFile) {
    // Opened on first use and kept; FSpace is made over the same handle, so both always exist
    // together.
    FFile = std::make_unique<TWritableFile>(FindFileIgnoreCase(FIndex->FileName()), false);
    FSpace = FCdx ? MakeCdxSpace(*FFile) : MakeMdxSpace(*FFile);
  }
  return *FFile;
}

TIndexTree TIndexKeeper::Tree(TTag& tag) {
  // Makes sure FFile and FSpace exist before the tree is built on them.
  File();
  return TIndexTree(*FFile, *tag.Format, *FSpace, tag.Root, tag.Def.Name);
}

void TIndexKeeper::CheckCandidates(const std::vector<std::optional<std::string>>* before,
                                   const std::vector<std::optional<std::string>>& after, std::uint32_t rec) {
  for (std::size_t t = 0; t < FTags.size(); ++t) {
    TTag& tag = FTags[t];
    if (!tag.Def.Candidate || !after[t] || !tag.Format) continue;
    // A key the record already had needs no check, since this record may hold it.
    if (before && (*before)[t] && tag.Format->CompareKeys(*(*before)[t], *after[t]) == 0) continue;
    const auto holder = Tree(tag).FindKey(*after[t]);
    // Nothing is inserted or removed here, so a throw leaves the index as it was.
    if (holder && *holder != rec)
      throw Exception(Fmt("Uniqueness of index %s is violated (record %u holds that key)", tag.Def.Name.c_str(), *holder));
  }
}

void TIndexKeeper::Apply(const std::vector<std::optional<std::string>>* before,
                         const std::vector<std::optional<std::string>>& after, std::uint32_t rec) {
  for (std::size_t t = 0; t < FTags.size(); ++t) {
    TTag& tag = FTags[t];
    if (!tag.Format) continue;
    const std::optional<std::string> old = before ? (*before)[t] : std::nullopt;
    const std::optional<std::string>& now = after[t];
    // Unchanged keys and records in neither state leave the tree alone.
    if (old && now && *old == *now) continue;
    if (!old && !now) continue;
    TIndexTree tree = Tree(tag);
    if (!tag.Def.Unique || tag.Def.Candidate) {
      // Non-unique and candidate tags store each record's own key, so the old pair is swapped for
      // the new one.
      if (old) tree.Remove({*old, rec});
      if (now) tree.Insert({*now, rec});
      continue;
    }
    // A unique tag holds the first record of each key: find who holds the
    // changed keys once this record has its new values.
    for (const auto& key : {old, now}) {
      if (!key) continue;
      std::optional<std::uint32_t> first;
      const int saved = FTable.RecNo();
      const std::vector<std::uint8_t> buffer = FTable.RecordBuffer();
      TTableRecord record(FTable);
      // Every changed key costs a scan over all records until the first holder is found.
      for (int r = 0; r < FTable.GetRecordCount() && !first; ++r) {
        std::optional<std::string> k;
        if (std::uint32_t(r + 1) == rec) {
          // The changed record's new key is used directly instead of being read back.
          k = now;
        } else {
          FTable.SetRecNo(r);
          if (!FTable.ReadRecord()) break;
          k = KeyOf(tag, record);
        }
        if (k && tag.Format->CompareKeys(*k, *key) == 0) first = std::uint32_t(r + 1);
      }
      if (!first && now && tag.Format->CompareKeys(*now, *key) == 0) first = rec;  // a record beyond the count
      FTable.SetRecNo(saved);
      FTable.FCurrentRecordBuffer = buffer;
      const auto holder = tree.FindKey(*key);
      // Both empty, or the same holder, means the tree is already right.
      if (holder == first) continue;
      if (holder) tree.Remove({*key, *holder});
      if (first) tree.Insert({*key, *first});
    }
  }
  // The tree was written through FFile, a different handle, so the reader must forget the bytes it
  // has buffered.
  FIndex->SourceChanged();
}

}  // namespace qv
