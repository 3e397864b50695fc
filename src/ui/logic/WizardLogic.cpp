/*
 * Turns the wizard's choices into plain values and texts that the pages show, without any drawing.
 * The wizard shape comes from the conversion type and picks the list of steps. The save dialog's
 * typed name is completed into a full file path and tested by creating the file. The sample grid's
 * sizes come from the column names and sample rows. The table lists map between stored chosen
 * names and row flags through IndexOfName.
 */
#include "ui/logic/WizardLogic.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/AppSettings.h"
#include "platform/TextUtil.h"
#include "session/ConvertTypeOptions.h"

namespace qv {

namespace fs = std::filesystem;

// N-to-N is tested before N-to-1, so a type for which both hold counts as NToN; every other type
// is OneToOne.
TWizardShape WizardShapeOf(const TConvertTypeOptions& type) {
  if (type.IsNToN()) return TWizardShape::NToN;
  if (type.IsNTo1()) return TWizardShape::NToOne;
  return TWizardShape::OneToOne;
}

TWizardSteps WizardSteps(TWizardShape shape) {
  switch (shape) {
    case TWizardShape::OneToOne:
      return {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
    case TWizardShape::NToOne:
      return {{"Open Source", "Open Source Set"},
              {"Target", "Set Target"},
              {"Summary", "Summary"},
              {"Convert", "Convert Data"}};
    // NToN leaves the switch and takes the five-step list below, as does any value outside the
    // enum.
    case TWizardShape::NToN:
      break;
  }
  return {{"Open Source", "Open Source Set"},
          {"Target", "Set Target Set"},
          {"Map", "Map Items"},
          {"Summary", "Summary"},
          {"Convert", "Convert Data"}};
}

// Example: index 3 gives 2, index 0 gives -1; a negative index also gives -1.
int PageBefore(int index) { return index > 0 ? index - 1 : -1; }

const char* const ChooseSchemaText = "choice or input schema name";
const char* const ChooseTableText = "choice or input table name";
const char* const InputQueryText = "Please input query.";
const char* const SelectItemsText = "Please select items.";
const char* const EnterSessionFileText = "Please choose/enter Sessoin file.";
const char* const SaveChangedSessionText = "Save changed session now?";
const char* const MaxRowsCaption = "Max show 10 records in this grid";

std::string SchemaMissingText(const std::string& name) { return "Source DB Schema: \"" + name + "\" not exists."; }
std::string TableMissingText(const std::string& name) { return "Source DB Table: \"" + name + "\" not exists."; }

std::string SaveSessionCaption(const std::string& displayName) {
  std::string text;
  for (std::size_t i = 0; i < displayName.size(); ++i) {
    // compare clamps its count at the end of the string, so a lone last "\r" is copied and not
    // read past. A lone "\r" or "\n" is kept as it is; only the pair becomes two blanks, e.g.
    // "A\r\nB" gives "Save Session (A  B)".
    if (displayName.compare(i, 2, "\r\n") == 0) {
      text += "  ";
      ++i;
    } else {
      text += displayName[i];
    }
  }
  return "Save Session (" + text + ")";
}

TSessionNameCheck CheckSessionFileName(const std::string& typed, const std::string& defaultExt,
                                       const std::string& documentsFolder) {
  TSessionNameCheck r;
  std::string name = Trim(typed);
  if (name.empty()) {
    r.Message = EnterSessionFileText;
    return r;
  }
  fs::path path(name);
  // Only a bare name gets its blanks replaced and the product folder. A name with any folder part
  // is used as typed.
  if (!path.has_parent_path()) {
    for (char& c : name)
      if (c == ' ') c = '_';
    const fs::path folder = fs::path(documentsFolder) / ProductWord;
    std::error_code ec;
    // A failure here is not reported; it shows up as a failing test create below.
    fs::create_directories(folder, ec);
    path = folder / name;
  }
  // Example: "my notes" with defaultExt "x" gives ProductWord's folder under documentsFolder plus
  // "my_notes.x"; "my.notes" keeps its own extension.
  if (!path.has_extension()) path += "." + defaultExt;
  r.FileName = path.string();
  std::error_code ec;
  // An existing file is accepted without a test write; an error from exists counts as not
  // existing.
  if (fs::exists(path, ec)) {
    r.Ok = true;
    return r;
  }
  {
    // The inner scope closes the stream before the message is built.
    std::ofstream test(path, std::ios::binary);
    if (test) {
      test.close();
      fs::remove(path, ec);
      r.Ok = true;
      return r;
    }
  }
  r.Message = "Can not create Session file \"" + r.FileName + "\": " + std::strerror(errno) +
              ", please select another file.";
  return r;
}

TSampleGridLayout SampleGridLayout(const std::vector<std::string>& names,
                                   const std::vector<std::vector<std::string>>& rows, int fontSize,
                                   int defaultWidth) {
  TSampleGridLayout g;
  // One extra column and row hold the fixed headers; with no names or no rows the count stays 2,
  // e.g. 3 names and 5 rows give 4 columns and 6 rows.
  g.ColCount = names.empty() ? 2 : int(names.size()) + 1;
  g.RowCount = rows.empty() ? 2 : int(rows.size()) + 1;
  g.Widths.assign(std::size_t(g.ColCount), defaultWidth);
  // A header's width is fontSize times its byte count, e.g. 8 × "Amount" (6) gives 48.
  for (std::size_t c = 0; c < names.size(); ++c) g.Widths[c + 1] = fontSize * int(names[c].size());
  for (const auto& row : rows) {
    // Cells beyond the named columns are ignored.
    for (std::size_t c = 0; c < row.size() && c + 1 < g.Widths.size(); ++c) {
      int& w = g.Widths[c + 1];
      const int need = fontSize * int(row[c].size());
      // A width of at most 200 grows to fit the cell and may then pass 200; a width already above
      // 200 is set back to 200 by the next row that reaches it.
      if (w <= 200) {
        if (need > w) w = need;
      } else {
        w = 200;
      }
    }
  }
  return g;
}

// An exact match anywhere wins over an earlier case-blind one: in {"id", "ID"} looking for "ID"
// gives 1.
int IndexOfName(const std::vector<std::string>& names, const std::string& name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], name)) return int(i);
  return -1;
}

std::vector<bool> IncludedRows(const std::vector<std::string>& names, const std::vector<std::string>& chosen) {
  std::vector<bool> out;
  for (const auto& n : names) out.push_back(IndexOfName(chosen, n) >= 0);
  return out;
}

std::vector<std::string> ChosenNames(const std::vector<std::string>& names, const std::vector<bool>& included) {
  std::vector<std::string> out;
  // Stops at the shorter of the two lists, so names without a flag are left out.
  for (std::size_t i = 0; i < names.size() && i < included.size(); ++i)
    if (included[i]) out.push_back(names[i]);
  return out;
}

}  // namespace qv
