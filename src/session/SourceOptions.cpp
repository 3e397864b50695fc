/*
 * Implements the source model. It stores the column selection in the session file with indexes
 * shifted to one-based. It samples the origin column names and up to 10 rows through the reader.
 * It then hands the converter either that reader or a column filter over it. PrepareConvert sets
 * the order: sample, check the selection, default to every column, fill the table structure, then
 * prepare the reader. The reader is created on first need by EnsureReader, which every reading
 * path goes through.
 */
#include "session/SourceOptions.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

// Zero-based index text -> one-based for the file, and back; a text that is
// not a number is kept as it is (CheckSelection drops it later).
std::string ShiftIndex(const std::string& text, int by) {
  // std::stoi throws when the text has no digits or is out of range, and the catch keeps the text
  // as it is; trailing characters ("3x") also keep it. Example: "0" shifted by 1 gives "1", and
  // "2" by -1 gives "1".
  try {
    std::size_t used = 0;
    const int n = std::stoi(Trim(text), &used);
    if (used != Trim(text).size()) return text;
    return std::to_string(n + by);
  } catch (const std::exception&) {
    return text;
  }
}

// Unlike ShiftIndex, an empty or blank text fails here. With trailing characters the result is
// false even though value has already been assigned.
bool IndexValue(const std::string& text, int& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  try {
    std::size_t used = 0;
    value = std::stoi(t, &used);
    return used == t.size();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TSourceOptions::TSourceOptions() { CreateTableStruct(); }

TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  std::vector<std::string> oneBased;
  // Example: the selection {"0","2"} is written as {"1","3"}, and LoadFromFile subtracts one
  // again.
  for (const auto& c : SelectedColumns) oneBased.push_back(ShiftIndex(c, 1));
  f.WriteList(section, "Columns", oneBased);
  f.WriteList(section, "SelectedColumnNames", SelectedColumnNames);
  f.WriteFlag(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TModelFile f(fileName);
  // Cleared first so that loading replaces the selection rather than appending to it.
  SelectedColumns.clear();
  for (const auto& c : f.ReadList(section, "Columns")) SelectedColumns.push_back(ShiftIndex(c, -1));
  SelectedColumnNames = f.ReadList(section, "SelectedColumnNames");
  MapColumns = f.ReadFlag(section, "MapColumns", false);
}

bool TSourceOptions::SameAs(const TDataConvertModel& other) const {
  // A model of another class compares unequal through the null cast. Origin column names and
  // sample rows take no part in the comparison.
  const auto* o = dynamic_cast<const TSourceOptions*>(&other);
  return o && SelectedColumns == o->SelectedColumns && SelectedColumnNames == o->SelectedColumnNames &&
         MapColumns == o->MapColumns;
}

void TSourceOptions::Describe(std::string& text) const {
  TDataConvertModel::Describe(text);
  std::string d;
  Description(d);
  text += "\r\nSource:" + d;
}

void TSourceOptions::CreateTableStruct() { TableStruct = std::make_unique<TTableStruct>(); }

// With names, the joined and trimmed lists must match, so the same names in the same order.
// Without names only the counts are compared.
bool TSourceOptions::SelectionIsOrigin() const {
  if (HasColumnNames() && !SelectedColumnNames.empty())
    return Trim(Join(SelectedColumnNames, "\r\n")) == Trim(Join(OriginColumnNames, "\r\n"));
  return SelectedColumns.size() == OriginColumnNames.size();
}

TDataReader* TSourceOptions::DataReader() {
  TDataReader& reader = EnsureReader();
  if (SelectionIsOrigin()) return &reader;
  // The indexes are rebuilt from the names first, so the filter follows each name's current
  // position in OriginColumnNames.
  if (!SelectedColumnNames.empty()) RebuildSelectedColumns();
  return ColumnAdapter.GetReader(&reader, SelectedColumns);
}

void TSourceOptions::PrepareSampleReader() { PrepareReader(); }

void TSourceOptions::FillTableStruct() { TableStruct->SetFields(SelectedColumnNames); }

std::vector<std::string> TSourceOptions::SelectedNames() const {
  std::vector<std::string> names;
  for (const auto& c : SelectedColumns) {
    int i = -1;
    // Entries that are not numbers or lie outside the origin columns are skipped, so the result
    // can be shorter than the selection.
    if (IndexValue(c, i) && i >= 0 && i < OriginCount()) names.push_back(OriginColumnNames[std::size_t(i)]);
  }
  return names;
}

void TSourceOptions::CheckSelection() {
  for (const auto& c : SelectedColumns) {
    int i = -1;
    // A text that is no index cannot name a column either.
    if (!IndexValue(c, i) || i >= OriginCount()) {
      TLog::Global().Debug("TSourceOptions.CheckSelection, selection cleared at column index " + c);
      ClearSelection();
      return;
    }
  }
}

int TSourceOptions::IndexOfColumn(const std::string& name) const {
  for (std::size_t i = 0; i < OriginColumnNames.size(); ++i)
    if (SameText(OriginColumnNames[i], name)) return int(i);
  return -1;
}

void TSourceOptions::RefreshTableStruct() { FillTableStruct(); }

void TSourceOptions::PrepareConvert() {
  BeforePrepare();
  ReadSample();
  CheckSelection();
  // An empty list here means that nothing was selected or that CheckSelection cleared the
  // selection.
  if (SelectedColumns.empty()) {
    if (!SelectedColumnNames.empty()) {
      // Names without indexes (a session of an older version): they still
      // decide which columns go, in their stored order.
      RebuildSelectedColumns();
    } else {
      // Example: three origin columns give {"0","1","2"}, and the names are copied whole.
      for (int i = 0; i < OriginCount(); ++i) SelectedColumns.push_back(std::to_string(i));
      SelectedColumnNames = OriginColumnNames;
    }
  }
  // FillTableStruct takes the selected names, so it must come after the defaulting above.
  FillTableStruct();
  PrepareReader();
}

// Everything is cleared first so that columns or rows of a previously sampled item never remain.
void TSourceOptions::ReadSample() {
  OriginColumnNames.clear();
  SampleRows.clear();
  TableStruct->Clear();
  PrepareSampleReader();
  TDataReader& reader = EnsureReader();
  reader.OpenFirst(10);
  const std::int64_t count = reader.RecordCount();
  const int fields = reader.FieldCount();
  for (int i = 0; i < fields; ++i) {
    std::string name;
    reader.FieldName(i, name);
    OriginColumnNames.push_back(name);
  }
  // An unknown count (-1) still samples what the reader delivers.
  const std::int64_t want = count < 0 ? 10 : std::min<std::int64_t>(count, 10);
  for (std::int64_t r = 0; r < want; ++r) {
    // The first row is current after OpenFirst, so Next runs only from the second pass on. HasNext
    // stops the loop early when the reader delivers fewer rows than wanted.
    if (r > 0) reader.Next();
    if (!reader.HasNext()) break;
    std::vector<std::string> row(static_cast<std::size_t>(fields));
    for (int i = 0; i < fields; ++i) reader.FieldValue(i, row[std::size_t(i)]);
    SampleRows.push_back(std::move(row));
  }
  // The reader is closed after sampling; PrepareConvert then calls PrepareReader to set it up for
  // the conversion.
  reader.Close();
}

void TSourceOptions::ClearSelection() {
  SelectedColumns.clear();
  SelectedColumnNames.clear();
}

void TSourceOptions::AddSelection(int index, const std::string& name) {
  // Both lists grow together, so they stay parallel; the index is stored zero-based.
  SelectedColumns.push_back(std::to_string(index));
  SelectedColumnNames.push_back(name);
}

bool TSourceOptions::IsSelected(int index) const { return IndexOfSelected(index) >= 0; }

int TSourceOptions::IndexOfSelected(int index) const {
  for (std::size_t i = 0; i < SelectedColumns.size(); ++i) {
    int v = -1;
    // Returns the position within the selection, not the column index. Example: for the selection
    // {"4","1"}, IndexOfSelected(1) gives 1.
    if (IndexValue(SelectedColumns[i], v) && v == index) return int(i);
  }
  return -1;
}

void TSourceOptions::RebuildSelectedColumns() {
  SelectedColumns.clear();
  // The order follows the names, and a name not among the origin columns becomes "-1".
  for (const auto& n : SelectedColumnNames) SelectedColumns.push_back(std::to_string(IndexOfColumn(n)));
}

TDataReader& TSourceOptions::EnsureReader() {
  // CreateReader may leave Reader null; that case then raises an exception instead of giving a
  // null reference.
  if (!Reader) CreateReader();
  if (!Reader) throw Exception(ClassName() + ".CreateReader, no reader: the source database is not set up");
  return *Reader;
}

std::string StripOneSemicolon(const std::string& sql) {
  std::string s = Trim(sql);
  // Trimming comes first and only one ";" is removed: "a;;" gives "a;", and "a ;" gives "a ".
  if (!s.empty() && s.back() == ';') s.pop_back();
  return s;
}

}  // namespace qv
