/*
 * Implements the wrapping readers, which all reach the wrapped reader through In, so a missing
 * inner reader throws instead of crashing. The column wrapper maps each of its columns to an inner
 * column through Indexes_, which SetColumnIndexes rebuilds from the decimal texts and must fill
 * before any read. The row wrapper shifts row numbers by Start and cuts the range at Count.
 */
#include "convert/FilterDataReader.h"

#include <charconv>

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

TDataReader& TFilterDataReader::In() const {
  if (!Inner) throw Exception(ClassName() + ": no inner reader");
  return *Inner;
}

void TFilterDataReader::Describe(std::string& text) {
  std::string inner;
  In().Describe(inner);
  text = "FilterDataReader class " + ClassName() + "\r\n" + " " + inner;
}

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>& columnIndexes)
    : TFilterDataReader(inner) {
  SetColumnIndexes(columnIndexes);
}

void TPartColumnDataReader::SetColumnIndexes(const std::vector<std::string>& columnIndexes) {
  ColumnIndexes_ = columnIndexes;
  Indexes_.clear();
  for (const auto& text : columnIndexes) {
    const std::string t = Trim(text);
    int value = -1;
    // The text must be a whole number. For example, " 3 " trims to "3" and gives 3, while "3a"
    // stops early, so end differs and the entry gives -1. "-2" parses, but InnerColumn later
    // rejects any negative entry.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // A text that is no whole number selects nothing rather than column 0.
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) value = -1;
    Indexes_.push_back(value);
  }
}

int TPartColumnDataReader::InnerColumn(int index) {
  if (index < 0 || std::size_t(index) >= Indexes_.size()) return -1;
  const int inner = Indexes_[std::size_t(index)];
  // The inner field count is checked at each call, so an entry past the inner reader's current
  // FieldCount reads as empty.
  if (inner < 0 || inner >= In().FieldCount()) return -1;
  return inner;
}

void TPartColumnDataReader::FieldName(int index, std::string& text) {
  const int inner = InnerColumn(index);
  if (inner < 0) {
    text.clear();
    return;
  }
  In().FieldName(inner, text);
}

void TPartColumnDataReader::FieldValue(int index, std::string& text) {
  const int inner = InnerColumn(index);
  if (inner < 0) {
    text.clear();
    return;
  }
  In().FieldValue(inner, text);
}

void TPartColumnDataReader::FilteredValue(int index, std::string& text) {
  const int inner = InnerColumn(index);
  if (inner < 0) {
    text.clear();
    return;
  }
  In().FilteredValue(inner, text);
}

TPartColumnDataReader* TPartColumnDataReaderAdapter::GetReader(TDataReader* reader,
                                                               const std::vector<std::string>& columnIndexes) {
  // Resetting first destroys the old wrapper before the new one is built, so only one exists at a
  // time, and any pointer returned earlier is invalid after this call.
  Reader_.reset();
  Reader_ = std::make_unique<TPartColumnDataReader>(reader, columnIndexes);
  return Reader_.get();
}

std::int64_t TPartRowDataReader::RecordCount() {
  const std::int64_t inner = In().RecordCount();
  if (inner < 0) return -1;
  // Example: with 100 inner rows, Start 91 and Count 20, rest is 10, so 10 rows are delivered.
  // With Start 120, rest is -19 and the count is clamped to 0.
  const std::int64_t rest = inner + 1 - Start;
  const std::int64_t n = rest < Count ? rest : Count;
  return n < 0 ? 0 : n;
}

bool TPartRowDataReader::HasNext() {
  // Without a known count the converter does not position the reader; the
  // skipped rows must still never be delivered.
  while (RowIndex() < 1 && In().HasNext()) In().Next();
  // RowIndex counts from 1 at Start, so with Start 5 and Count 3 only inner rows 5 to 7 pass. The
  // lower bound keeps the result false when the inner reader ran out before reaching Start.
  return In().HasNext() && RowIndex() >= 1 && RowIndex() <= Count;
}

}  // namespace qv
