#pragma once
// The part writers of the XLSX package, one file each; every function writes
// one whole part through the serializer (declaration included).
#include <functional>
#include <string>
#include <vector>

#include "workbook/model/BookManager.h"
#include "workbook/xml/XmlWriter.h"

namespace qv {

// Element order of a worksheet; kept elements carry the index of their slot.
extern const char* const kWorksheetOrder[];
extern const int kWorksheetOrderCount;
int WorksheetSlot(const std::string& local);
// Element order of the workbook part.
extern const char* const kWorkbookOrder[];
extern const int kWorkbookOrderCount;
int WorkbookSlot(const std::string& local);

void WriteCorePropsPart(TXmlWriter& w, const TXmlNode& core);
void WriteAppPropsPart(TXmlWriter& w, const TBookManager& m);
void WriteStylesPart(TXmlWriter& w, const TBookStyleSheet& st);
void WriteSharedStringsPart(TXmlWriter& w, const TBookSST& sst);
// sheetRelIds: the relationship id of each sheet; keptRelIds maps the ids of
// kept elements to their new ones.
void WriteWorkbookPart(TXmlWriter& w, const TBookManager& m, const std::vector<std::string>& sheetRelIds,
                       const TXmlWriter::TRelIdMap& keptRelIds);
// `rows`, when given, writes what stands between the start and end tags of
// sheetData in place of the sheet's stored rows.
void WriteWorksheetPart(TXmlWriter& w, const TBookManager& m, const TBookSheetData& sheet,
                        const std::function<void(TXmlWriter&)>& rows = nullptr);
void WriteSheetDataElement(TXmlWriter& w, const TBookSheetData& sheet);
// The rows of sheetData, without its tags.
void WriteSheetRows(TXmlWriter& w, const TBookSheetData& sheet);
// The theme of a new workbook (no declaration, CR and tab formatting).
const std::string& DefaultThemeXml();

// Root declarations: the given ones, then the extra ones a read part had.
TXmlAttrs RootDeclarations(TXmlAttrs base, const TXmlAttrs& readRoot);
// Non-declaration attributes of a read root (mc:Ignorable ...) into the buffer.
void WriteRootAttributes(TXmlWriter& w, const TXmlAttrs& readRoot);

}  // namespace qv
