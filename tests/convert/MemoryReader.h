/*
 * Serves fixed rows of text through the reader interface so wrappers can be tested without a file
 * or database. The position is 1-based: Open sets it to 1, Close to 0, and Next adds one. HasNext
 * holds while the position lies within 1..row count, and FieldValue reads row position-1.
 * FilteredValue prefixes "f:" so tests can tell filtered reads from plain ones. Clearing
 * CountKnown makes RecordCount report -1 for an unknown total.
 */
#pragma once
// A row reader over rows held in memory, for tests of what wraps or consumes a
// reader.
#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/DataReader.h"
#include "platform/Exception.h"

namespace qvtest {

class TMemoryReader : public qv::TDataReader {
 public:
  TMemoryReader(std::vector<std::string> names, std::vector<std::vector<std::string>> rows)
      : Names(std::move(names)), Rows(std::move(rows)) {}

  std::vector<std::string> Names;
  std::vector<std::vector<std::string>> Rows;
  std::string BadFile;
  bool CountKnown = true;
  void SetHasHeader(bool on) { HasHeader_ = on; }

  void Open() override { RowIndex_ = 1; }
  void Close() override { RowIndex_ = 0; }
  // Moves only forward and stops one past the last row. A target at or behind the current position
  // changes nothing.
  void GotoIndex(std::int64_t index) override {
    while (RowIndex_ < index && HasNext()) Next();
  }
  bool HasNext() override { return RowIndex_ >= 1 && RowIndex_ <= std::int64_t(Rows.size()); }
  void Next() override { ++RowIndex_; }
  void FieldName(int index, std::string& text) override { text = Names.at(std::size_t(index)); }
  void FieldValue(int index, std::string& text) override {
    // Reading before Open or past the last row throws instead of indexing outside Rows.
    if (!HasNext()) throw qv::Exception("no current row");
    text = Rows[std::size_t(RowIndex_ - 1)].at(std::size_t(index));
  }
  void FilteredValue(int index, std::string& text) override {
    FieldValue(index, text);
    text = "f:" + text;
  }
  std::int64_t RecordCount() override { return CountKnown ? std::int64_t(Rows.size()) : -1; }
  int FieldCount() override { return int(Names.size()); }
  void Description(std::string& text) override { text = "From Memory"; }
  void BadFileName(std::string& text) override { text = BadFile; }
};

// rows 1..n of one column "N" holding "1".."n".
inline TMemoryReader NumberedRows(int n) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({std::to_string(i)});
  return TMemoryReader({"N"}, rows);
}

}  // namespace qvtest
