#pragma once
// What the export wizards decide without drawing: the steps of each wizard
// shape, moving between pages, the save dialog's completion of a session file
// name, the sample grid's sizes and the table lists' selection rules.
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TConvertTypeOptions;

enum class TWizardShape { OneToOne, NToOne, NToN };
TWizardShape WizardShapeOf(const TConvertTypeOptions& type);

// Step caption = comment, in page order.
using TWizardSteps = std::vector<std::pair<std::string, std::string>>;
TWizardSteps WizardSteps(TWizardShape shape);

// The page shown by "Back" from page index; -1 on the first page.
int PageBefore(int index);

// Messages of the source pages and the save dialog.
extern const char* const ChooseSchemaText;       // "choice or input schema name"
extern const char* const ChooseTableText;        // "choice or input table name"
extern const char* const InputQueryText;         // "Please input query."
extern const char* const SelectItemsText;        // "Please select items."
extern const char* const EnterSessionFileText;   // "Please choose/enter Sessoin file."
extern const char* const SaveChangedSessionText; // "Save changed session now?"
extern const char* const MaxRowsCaption;         // "Max show 10 records in this grid"
std::string SchemaMissingText(const std::string& name);  // Source DB Schema: "x" not exists.
std::string TableMissingText(const std::string& name);   // Source DB Table: "x" not exists.

// The save dialog's label: line breaks become two blanks.
std::string SaveSessionCaption(const std::string& displayName);

// The save dialog's check of a typed session file name.
struct TSessionNameCheck {
  bool Ok = false;
  std::string FileName;  // the completed name (also when the test create failed)
  std::string Message;   // why not, when !Ok
};
// Blank -> message; no folder -> blanks to "_" inside "<documents>/Quorvane"
// (created); no extension -> "." + defaultExt; a new file is created as a test
// and removed again, so the save that follows finds no old file to back up.
TSessionNameCheck CheckSessionFileName(const std::string& typed, const std::string& defaultExt,
                                       const std::string& documentsFolder);

// Sample grid: sizes from the column names and the sample rows.
struct TSampleGridLayout {
  int ColCount = 2;
  int RowCount = 2;
  std::vector<int> Widths;  // per column from 1; index 0 unused
};
TSampleGridLayout SampleGridLayout(const std::vector<std::string>& names,
                                   const std::vector<std::vector<std::string>>& rows, int fontSize,
                                   int defaultWidth);

// Position of name in names; exact first, then without regard to case; -1 when absent.
int IndexOfName(const std::vector<std::string>& names, const std::string& name);
// Which rows of the table list are included for a stored chosen list.
std::vector<bool> IncludedRows(const std::vector<std::string>& names, const std::vector<std::string>& chosen);
// The names of the included rows, in grid order.
std::vector<std::string> ChosenNames(const std::vector<std::string>& names, const std::vector<bool>& included);

}  // namespace qv
