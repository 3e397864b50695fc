/*
 * Builds and checks the column map rows shown on the field-map page. ModelToView fills one row per
 * origin source column with proposed values, then overlays the names and settings stored in the
 * destination model. ViewToModel writes the included rows back in row order, so the k-th stored
 * destination name belongs to the k-th included row. Check runs its tests in a fixed order and
 * reports only the first failure, and Validate passes that failure on as a message. Neither move
 * does anything until both models are set.
 */
#include "session/ColumnMapController.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "base/Log.h"
#include "formats/DateFormatMatcher.h"
#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"

namespace qv {

std::string ProposeDestColumnName(const std::string& sourceName, int index, bool hasColumnNames) {
  // index is zero-based, so column 0 without names becomes "Column_1". With names, "a.b:c" becomes
  // "a_b_c".
  if (!hasColumnNames) return "Column_" + std::to_string(index + 1);
  std::string name = sourceName;
  for (char& c : name)
    if (c == '.' || c == ':' || c == '\\') c = '_';
  return name;
}

std::string ProposeDateFormat(TDateFormatMatcher* matcher, const std::string& columnName, int index,
                              const TSampleRows& sampleRows) {
  if (!matcher || !matcher->Enabled() || !matcher->AcceptsColumn(columnName)) return {};
  TDateFormatParser* parser = matcher->Parser();
  if (!parser) return {};
  const std::string detected = parser->DetectColumnRaw(sampleRows, index);
  const std::string upper = UpperCase(detected);
  // Serial numbers and bare digit runs look like dates too often to propose.
  if (upper == "CANNOT DETECT" || upper.find("EXCEL") != std::string::npos || detected == "yyyymm" ||
      detected == "yymmdd")
    return {};
  return parser->DisplayForm(detected);
}

bool IsNumberText(const std::string& text) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  const char sep = RegionalSettings().DecimalSeparator;
  // Only plain decimal notation: strtod would also take hex, "inf" and "nan".
  bool digit = false;
  for (char& c : s) {
    // The user's separator is turned into '.' first, so with ',' as the separator, "1,5" is tested
    // as "1.5".
    if (c == sep) c = '.';
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isdigit(u)) digit = true;
    else if (c != '.' && c != '+' && c != '-' && c != 'e' && c != 'E') return false;
  }
  if (!digit) return false;
  // errno is cleared first because strtod only ever sets it. ERANGE then rejects values such as
  // "1e999". end must also reach the last character, so "1-2" fails.
  errno = 0;
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && errno != ERANGE;
}

bool ProposeNumeric(const TSampleRows& sampleRows, int index) {
  // The index must fall inside the first sample row. Later rows that are too short are skipped
  // rather than failing.
  if (index < 0 || sampleRows.empty() || static_cast<std::size_t>(index) >= sampleRows.front().size()) return false;
  bool numeric = false;
  for (const auto& row : sampleRows) {
    if (static_cast<std::size_t>(index) >= row.size()) continue;
    const std::string& value = row[static_cast<std::size_t>(index)];
    if (value.empty() || SameText(value, "N/A")) continue;
    if (!IsNumberText(value)) return false;
    numeric = true;
  }
  // The result is false when every value was skipped, so an all-empty column is not proposed as
  // numeric.
  return numeric;
}

TFieldMapController::TFieldMapController() = default;
TFieldMapController::~TFieldMapController() = default;

void TFieldMapController::SetModels(TSourceOptions* source, TDestOptions* dest) {
  Source_ = source;
  Dest_ = dest;
}

void TFieldMapController::SelectAll(bool include) {
  for (auto& row : Rows) row.Include = include;
}

TColumnMapCheck TFieldMapController::Check() const {
  TColumnMapCheck result;
  // Each failure returns a copy of result that carries the message and the row to focus.
  const auto fail = [&](const std::string& message, int row) {
    result.Ok = false;
    result.Message = message;
    result.FocusRow = row;
    return result;
  };
  // With the map off, only the file-name check below applies.
  if (MapColumns) {
    bool any = false;
    for (const auto& row : Rows) any = any || row.Include;
    if (!any) return fail("please select table fields.", -1);
    for (std::size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].Include && Rows[i].DestColumn.empty())
        return fail("please config field #" + std::to_string(i + 1), static_cast<int>(i));
    // The later row of a pair is named first: that is the row to change.
    std::map<std::string, std::size_t> seen;
    // Destination names are compared exactly, as std::map keys, with no case folding. For example,
    // rows 0 and 2 both named "ID" fail as "field #3 ... field #1", with focus on row 2.
    for (std::size_t i = 0; i < Rows.size(); ++i) {
      if (!Rows[i].Include) continue;
      const auto it = seen.find(Rows[i].DestColumn);
      if (it != seen.end())
        return fail("field #" + std::to_string(i + 1) + " should not same as field #" +
                        std::to_string(it->second + 1) + " please change it.",
                    static_cast<int>(i));
      seen.emplace(Rows[i].DestColumn, i);
    }
  }
  const std::string sourceFile = SourceFileName();
  const std::string destFile = DestFileName();
  // File names are compared ignoring ASCII case. An empty name on either side skips the check.
  if (!sourceFile.empty() && !destFile.empty() && SameText(sourceFile, destFile))
    return fail("Destination file can not same as source file.", -1);
  return result;
}

bool TFieldMapController::Validate(std::string& message) const {
  const TColumnMapCheck check = Check();
  message = check.Message;
  return check.Ok;
}

TFileColumnMapController::TFileColumnMapController() = default;

void TFieldMapController::ModelToView() {
  // Rows are cleared before the models are tested, so missing models leave an empty grid.
  Rows.clear();
  if (!Source_ || !Dest_) return;
  TSourceOptions& source = *Source_;
  TDestOptions& dest = *Dest_;
  MapColumns = source.MapColumns;
  if (!MapColumns) return;

  const bool named = source.HasColumnNames();
  for (std::size_t i = 0; i < source.OriginColumnNames.size(); ++i) {
    const int index = static_cast<int>(i);
    TColumnMapRow row;
    row.SourceColumn = source.OriginColumnNames[i];
    row.DestColumn = ProposeDestColumnName(row.SourceColumn, index, named);
    row.NullIf = "NULL";
    row.DateFormat = ProposeDateFormat(dest.DateFormatMatcher.get(), row.SourceColumn, index, source.SampleRows);
    row.IsNumeric = ProposeNumeric(source.SampleRows, index);
    Rows.push_back(row);
  }

  // The selection is rebuilt before it is read. An empty selection keeps every row included.
  source.RebuildSelectedColumns();
  const bool hasSelection = !source.SelectedColumns.empty();
  const int destCount = static_cast<int>(dest.DestColumnNames.size());
  int k = 0;
  for (std::size_t j = 0; j < Rows.size(); ++j) {
    TColumnMapRow& row = Rows[j];
    if (hasSelection && !source.IsSelected(static_cast<int>(j))) {
      row.Include = false;
      // Rows outside the selection lose their destination name and do not advance k.
      row.DestColumn.clear();
      continue;
    }
    if (destCount > 0) {
      // k counts the included rows. When the stored map has at least as many names as there are
      // rows, the position comes from source.IndexOfSelected(k); otherwise the k-th stored name is
      // used directly.
      const int pos = destCount >= static_cast<int>(Rows.size()) ? source.IndexOfSelected(k) : k;
      // A stored map shorter than the selection keeps the proposals for the rest.
      if (pos >= 0 && pos < destCount) {
        const std::string& name = dest.DestColumnNames[static_cast<std::size_t>(pos)];
        row.DestColumn = name;
        // The stored settings replace this row's proposals and are looked up by the stored
        // destination name.
        row.DateFormat = dest.DateFormats.Value(name);
        row.NullIf = dest.NullIfs.Value(name);
        row.IsNumeric = std::find(dest.NumericColumns.begin(), dest.NumericColumns.end(), name) !=
                        dest.NumericColumns.end();
      }
    }
    ++k;
  }
}

void TFieldMapController::ViewToModel() {
  if (!Source_ || !Dest_) return;
  TSourceOptions& source = *Source_;
  TDestOptions& dest = *Dest_;
  source.MapColumns = MapColumns;
  if (!MapColumns) return;
  // The selection and the destination lists are emptied first, so rows excluded since the last
  // store drop out.
  source.ClearSelection();
  dest.Clear();
  TDateFormatMatcher* matcher = dest.DateFormatMatcher.get();
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const TColumnMapRow& row = Rows[i];
    if (!row.Include) continue;
    source.AddSelection(static_cast<int>(i), row.SourceColumn);
    const TDestItemInfo info{row.DestColumn, row.DateFormat, row.NullIf, HasNumericColumn && row.IsNumeric};
    // Names are appended in row order, which matches the k-th lookup in ModelToView.
    dest.DestColumnNames.push_back(info.DestName);
    // A date format is kept only for a named column the matcher accepts. A null-if is kept only
    // when it is non-empty, and the numeric flag only when the grid has the numeric column.
    if (!info.DestName.empty() && matcher && matcher->AcceptsColumn(info.DestName))
      dest.DateFormats.SetValue(info.DestName, info.DateFormat);
    if (!info.NullIf.empty()) dest.NullIfs.SetValue(info.DestName, info.NullIf);
    if (info.IsNumeric) dest.NumericColumns.push_back(info.DestName);
  }
}

}  // namespace qv
