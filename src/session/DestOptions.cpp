/*
 * Keeps the destination column settings: a name list, two case-insensitive name=value lists for
 * date formats and null-if texts, and a numeric-column list. TNameValues keeps insertion order,
 * and an empty value removes its entry. PrepareConvert runs AfterLoad and then the subclass's
 * CreateDataWriter.
 */
#include "session/DestOptions.h"

#include "platform/TextUtil.h"

namespace qv {

void TNameValues::SetValue(const std::string& name, const std::string& value) {
  const int i = IndexOf(name);
  if (value.empty()) {
    if (i >= 0) Items_.erase(Items_.begin() + i);
  } else if (i >= 0) {
    // A match found without regard to case keeps its stored name: setting "DATE" updates an entry
    // named "Date".
    Items_[std::size_t(i)].second = value;
  } else {
    Items_.emplace_back(name, value);
  }
}

std::string TNameValues::Value(const std::string& name) const {
  const int i = IndexOf(name);
  return i < 0 ? std::string() : Items_[std::size_t(i)].second;
}

int TNameValues::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < Items_.size(); ++i)
    if (SameText(Items_[i].first, name)) return int(i);
  return -1;
}

std::string TNameValues::Text() const {
  std::string t;
  for (const auto& [n, v] : Items_) t += n + "=" + v + "\r\n";
  return t;
}

TDestOptions::TDestOptions() : DateFormatMatcher(std::make_unique<TDateFormatMatcher>()) {}

TDestOptions::~TDestOptions() = default;

bool TDestOptions::SameAs(const TDataConvertModel& other) const {
  const auto* o = dynamic_cast<const TDestOptions*>(&other);
  // The texts are compared in order, so the same columns in another order differ. NumericColumns
  // is not compared.
  return o && Join(DestColumnNames, "\r\n") == Join(o->DestColumnNames, "\r\n") &&
         DateFormats.Text() == o->DateFormats.Text() && NullIfs.Text() == o->NullIfs.Text();
}

void TDestOptions::PrepareConvert() {
  AfterLoad();
  CreateDataWriter();
}

void TDestOptions::AddColumn(const std::string& name, const std::string& dateFormat, const std::string& nullIf,
                             bool numeric) {
  DestColumnNames.push_back(name);
  // An empty date format or null-if adds no entry, but the column is still listed. Adding a name
  // twice lists it twice but keeps one entry, holding the later value.
  if (!dateFormat.empty()) DateFormats.SetValue(name, dateFormat);
  if (!nullIf.empty()) NullIfs.SetValue(name, nullIf);
  if (numeric) NumericColumns.push_back(name);
}

void TDestOptions::Clear() {
  DestColumnNames.clear();
  DateFormats.Clear();
  NullIfs.Clear();
  NumericColumns.clear();
}

}  // namespace qv
