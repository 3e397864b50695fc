#pragma once
// Readers that wrap another reader to narrow what it delivers: a chosen list
// of columns, or a range of rows. A wrapper owns nothing; the wrapped reader
// must outlive it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/DataReader.h"

namespace qv {

class TFilterDataReader : public TDataReader {
 public:
  explicit TFilterDataReader(TDataReader* inner = nullptr) : Inner(inner) {}

  TDataReader* Inner;  // not owned

  std::int64_t RowIndex() const override { return In().RowIndex(); }
  void PositionText(std::string& text) const override { In().PositionText(text); }
  bool HasHeader() const override { return In().HasHeader(); }
  // "FilterDataReader class " + class name + "\r\n" + " " + the inner Describe.
  void Describe(std::string& text) override;
  void Open() override { In().Open(); }
  void Close() override { In().Close(); }
  void Reopen() override { In().Reopen(); }
  void OpenFirst(int count) override { In().OpenFirst(count); }
  void GotoIndex(std::int64_t index) override { In().GotoIndex(index); }
  bool HasNext() override { return In().HasNext(); }
  void Next() override { In().Next(); }
  void FieldName(int index, std::string& text) override { In().FieldName(index, text); }
  void FieldValue(int index, std::string& text) override { In().FieldValue(index, text); }
  void FilteredValue(int index, std::string& text) override { In().FilteredValue(index, text); }
  std::int64_t RecordCount() override { return In().RecordCount(); }
  int FieldCount() override { return In().FieldCount(); }
  bool IsPositioned() const override { return In().IsPositioned(); }
  void SetReadAhead(bool on) override { In().SetReadAhead(on); }
  void SetDateTimeSerials(bool on) override { In().SetDateTimeSerials(on); }
  void Description(std::string& text) override { In().Description(text); }
  void BadFileName(std::string& text) override { In().BadFileName(text); }

 protected:
  // Throws when no inner reader is set, instead of dereferencing null.
  TDataReader& In() const;
};

// Column i is the inner column ColumnIndexes[i]. An entry of -1 (a selected
// column the source no longer has), or one the inner reader does not have,
// reads as an empty text.
class TPartColumnDataReader : public TFilterDataReader {
 public:
  TPartColumnDataReader() = default;
  TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>& columnIndexes);

  // Inner column indexes as decimal texts.
  const std::vector<std::string>& ColumnIndexes() const { return ColumnIndexes_; }
  void SetColumnIndexes(const std::vector<std::string>& columnIndexes);

  int FieldCount() override { return int(Indexes_.size()); }
  void FieldName(int index, std::string& text) override;
  void FieldValue(int index, std::string& text) override;
  void FilteredValue(int index, std::string& text) override;

 private:
  // The inner column of column index, or -1 when it has none.
  int InnerColumn(int index);

  std::vector<std::string> ColumnIndexes_;
  std::vector<int> Indexes_;
};

// Keeps the one column wrapper currently in use.
class TPartColumnDataReaderAdapter {
 public:
  // Frees the previous wrapper and returns a new one over reader.
  TPartColumnDataReader* GetReader(TDataReader* reader, const std::vector<std::string>& columnIndexes);
  TPartColumnDataReader* Reader() const { return Reader_.get(); }

 private:
  std::unique_ptr<TPartColumnDataReader> Reader_;
};

// Delivers Count inner rows from the one-based inner row Start. The converter
// stops by comparing RowIndex with RecordCount; HasNext also ends the range
// itself, so a source whose row count is unknown still gets exactly its range.
class TPartRowDataReader : public TFilterDataReader {
 public:
  TPartRowDataReader() = default;
  TPartRowDataReader(TDataReader* inner, std::int64_t start, std::int64_t count)
      : TFilterDataReader(inner), Start(start), Count(count) {}

  std::int64_t Start = 1;
  std::int64_t Count = 0;

  // min(inner RecordCount + 1 - Start, Count), never below 0; -1 while the
  // inner count is unknown.
  std::int64_t RecordCount() override;
  std::int64_t RowIndex() const override { return In().RowIndex() - Start + 1; }
  void GotoIndex(std::int64_t index) override { In().GotoIndex(index + Start - 1); }
  // Skips the rows before Start when nobody positioned the reader, and is
  // false past the Count-th row.
  bool HasNext() override;
};

}  // namespace qv
