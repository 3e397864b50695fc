#pragma once
// The part readers of the XLSX package, one file each. Parts that may be
// large (shared strings, worksheets) are read as a stream of chunks.
#include <functional>
#include <string>
#include <vector>

#include "workbook/model/BookManager.h"
#include "workbook/model/XLSErrorManager.h"
#include "workbook/xml/XmlReader.h"

namespace qv {

// A chunk source: calls the sink with every piece of the part in order.
using TPartStream = std::function<void(const std::function<void(const char*, std::size_t)>& sink)>;

void ReadStylesPart(TBookStyleSheet& st, const std::string& partName, const std::string& xml);
void ReadSharedStringsPart(TBookSST& sst, const std::string& partName, const TPartStream& stream);
void ReadAppPropsPart(TBookPackageData& pkg, const std::string& partName, const std::string& xml);

struct TReadSheetEntry {
  std::string Name, RelId;
  TSheetState State = ssVisible;
};
void ReadWorkbookPart(TBookWorkbookData& wb, std::vector<TReadSheetEntry>& sheets, const std::string& partName,
                      const std::string& xml);

// Fills one worksheet of the model (cells, rows, columns, merged cells,
// margins, and the elements kept as read).
void ReadWorksheetPart(TBookSheetData& sheet, TBookSST& sst, TXLSErrorManager& errors, const std::string& partName,
                       const TPartStream& stream);

// The local name of a relationship type ("worksheet", "officeDocument" ...).
std::string RelKind(const std::string& relType);

}  // namespace qv
