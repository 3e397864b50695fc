#pragma once
// The column map of the field-map page without its grid: one row per source
// column (include, source name, destination name, date format, null-if text,
// numeric flag), the defaults proposed for a new map, the moves between the
// rows and the source and destination models, and the page's checks. The page
// shows these rows in its grid and the message of the first failing check.
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "formats/DateFormatParser.h"

namespace qv {

class TSourceOptions;
class TDestOptions;
class TDateFormatMatcher;

// One grid row.
struct TColumnMapRow {
  bool Include = true;
  std::string SourceColumn;
  std::string DestColumn;
  std::string DateFormat;
  std::string NullIf;
  bool IsNumeric = false;
};

// One included row as handed to the destination model.
struct TDestItemInfo {
  std::string DestName;
  std::string DateFormat;
  std::string NullIf;
  bool IsNumeric = false;
};

// The outcome of the checks: the first failure's message and where to put the
// focus (a zero-based row, or -1 for the grid as a whole).
struct TColumnMapCheck {
  bool Ok = true;
  std::string Message;
  int FocusRow = -1;
};

class TFieldMapController : public TObject {
 public:
  TFieldMapController();
  ~TFieldMapController() override;

  // The models the page edits; neither is owned.
  void SetModels(TSourceOptions* source, TDestOptions* dest);
  TSourceOptions* Source() const { return Source_; }
  TDestOptions* Dest() const { return Dest_; }

  // The map-columns check box; the grid is shown only while it is set.
  bool MapColumns = false;
  // The grid has the sixth column (IsNumeric).
  bool HasNumericColumn = true;
  std::vector<TColumnMapRow> Rows;

  // Fills MapColumns and Rows from the models.
  virtual void ModelToView();
  // Stores MapColumns and Rows into the models.
  virtual void ViewToModel();
  // The checks in their order; stops at the first failure.
  virtual TColumnMapCheck Check() const;
  // Check() as the page uses it: false with the failure's message.
  bool Validate(std::string& message) const;

  // Include on every row, or on none (the page's two buttons).
  void SelectAll(bool include);

  // For a file source and a file destination only: the two file names, which
  // must differ. Empty (no check) for this program's database sources.
  virtual std::string SourceFileName() const { return {}; }
  virtual std::string DestFileName() const { return {}; }

 protected:
  TSourceOptions* Source_ = nullptr;
  TDestOptions* Dest_ = nullptr;
};

// The column map for file destinations (workbooks).
class TFileColumnMapController : public TFieldMapController {
 public:
  TFileColumnMapController();
};

// The destination name proposed for source column `index`: the name with ".",
// ":" and "\" replaced by "_", or "Column_" + (index + 1) when the source has no
// column names.
std::string ProposeDestColumnName(const std::string& sourceName, int index, bool hasColumnNames);
// The date format proposed for column `index` from the sample rows; empty when
// the matcher is missing, disabled or refuses the column, or when the detection
// finds nothing usable.
std::string ProposeDateFormat(TDateFormatMatcher* matcher, const std::string& columnName, int index,
                              const TSampleRows& sampleRows);
// Whether column `index` looks numeric in the sample rows (empty and "N/A"
// values are skipped; the first value that is not a number decides false).
bool ProposeNumeric(const TSampleRows& sampleRows, int index);
// A whole text read as a number with the user's decimal separator (or ".").
bool IsNumberText(const std::string& text);

}  // namespace qv
