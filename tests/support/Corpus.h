#pragma once
// Where the shared real files no one here wrote are: DBF tables with their
// memos and indexes, and workbooks. Read-only.
#include <string>

namespace qvtest {

// A path under the DBF corpus ("" for the corpus folder itself).
inline std::string CorpusPath(const std::string& relative = "") {
  return std::string(QUORVANE_SHARED_DIR) + "/corpus" + (relative.empty() ? "" : "/" + relative);
}

// A path under the workbook corpus.
inline std::string WorkbookCorpusPath(const std::string& relative = "") {
  return std::string(QUORVANE_SHARED_DIR) + "/corpus-workbooks" + (relative.empty() ? "" : "/" + relative);
}

}  // namespace qvtest
