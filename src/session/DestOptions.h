#pragma once
// The destination model: destination column names with their per-column date
// format, null-if text and numeric flag, and the writer it builds.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/DataWriter.h"
#include "formats/DateFormatMatcher.h"
#include "session/DataConvertModel.h"

namespace qv {

// An ordered name=value list; names are looked up without regard to case and
// setting an empty value removes the entry (as a string list's Values do).
class TNameValues {
 public:
  void SetValue(const std::string& name, const std::string& value);
  std::string Value(const std::string& name) const;
  bool Contains(const std::string& name) const { return IndexOf(name) >= 0; }
  int IndexOf(const std::string& name) const;
  std::size_t Count() const { return Items_.size(); }
  const std::string& Name(std::size_t i) const { return Items_[i].first; }
  const std::string& ValueAt(std::size_t i) const { return Items_[i].second; }
  void Clear() { Items_.clear(); }
  // "name=value" lines joined by CR LF.
  std::string Text() const;
  bool operator==(const TNameValues& o) const { return Items_ == o.Items_; }

 private:
  std::vector<std::pair<std::string, std::string>> Items_;
};

class TDestOptions : public TDataConvertModel {
 public:
  TDestOptions();
  ~TDestOptions() override;

  std::vector<std::string> DestColumnNames;
  TNameValues DateFormats;
  TNameValues NullIfs;
  std::vector<std::string> NumericColumns;
  TDataWriter* Writer = nullptr;  // owned by the export model that made it
  std::unique_ptr<TDateFormatMatcher> DateFormatMatcher;
  // Set by the N-to-1 item map: all items write through one writer.
  bool Appending = false;
  bool FirstItem = false;
  bool LastItem = false;

  // DestColumnNames, DateFormats and NullIfs as whole texts.
  bool SameAs(const TDataConvertModel& other) const override;

  virtual void AfterCreate() {}
  virtual void FreeWriter() { Writer = nullptr; }
  virtual void CreateDataWriter() = 0;
  virtual bool ShouldConvert() const { return true; }
  virtual void Description(std::string& text) const = 0;
  virtual void DestItemName(std::string& text) const = 0;

  // AfterLoad, then CreateDataWriter.
  void PrepareConvert();
  void AddColumn(const std::string& name, const std::string& dateFormat, const std::string& nullIf, bool numeric);
  // Empties the four column lists.
  void Clear();
};

}  // namespace qv
