#pragma once
// The data behind one workbook object, shared by the model, the readers and
// the writers: package data, style sheet, shared strings, workbook data and
// the sheets in order.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "workbook/model/BookSST.h"
#include "workbook/model/BookSheetData.h"
#include "workbook/model/BookStyleSheet.h"
#include "workbook/xml/XmlNode.h"

namespace qv {

// A package part of a read file that the model does not interpret; written
// back under its own name with its own bytes.
struct TKeptPart {
  std::string Name;  // without leading "/"
  std::string ContentType;
  std::string Bytes;
};

struct TBookPackageData {
  // Builds the core properties tree of a new workbook.
  static std::unique_ptr<TXmlNode> DefaultCoreProps();
  void Clear();

  std::unique_ptr<TXmlNode> CoreProps = DefaultCoreProps();
  // Extended properties a read file supplied besides the ones always written.
  std::vector<std::unique_ptr<TXmlNode>> AppExtra;
  std::vector<TKeptPart> KeptParts;
  std::vector<TBookRel> RootRels;      // kept relationships of the package root
  std::vector<TBookRel> WorkbookRels;  // kept relationships of the workbook part
  std::string WorkbookContentType;     // as read; empty for a new workbook
  std::vector<std::pair<std::string, std::string>> ContentTypeDefaults;  // read: extension, type
  // Kept parts that relationships reached when the file was read.
  std::set<std::string> ReachableAtRead;
};

struct TBookDefinedName {
  std::string Name;
  int LocalSheetId = -1;  // -1 = global
  TXmlAttrs OtherAttrs;   // hidden, comment, function ... as read
  std::string Formula;
};

// An element of workbook.xml kept as read, placed after the element of the
// given slot in the workbook's element order.
struct TBookWorkbookData {
  void Clear();

  std::vector<TBookDefinedName> DefinedNames;
  TXmlAttrs FileVersion{{"appName", "xl"}, {"lastEdited", "4"}, {"lowestEdited", "4"}, {"rupBuild", "5246"}};
  TXmlAttrs WorkbookPr{{"defaultThemeVersion", "124226"}};
  std::unique_ptr<TXmlNode> BookViews;  // a read file's views; none = the default view
  TXmlAttrs CalcPr{{"calcId", "125725"}, {"iterateDelta", "0.001"}};
  std::vector<TKeptElement> Kept;
  TXmlAttrs RootAttrs;
  std::string UserName;
};

class TBookManager {
 public:
  TBookManager();
  // Empties everything; no sheets remain.
  void Clear();
  TBookSheetData& InsertSheet(int index);
  void DeleteSheet(int index);
  void Renumber();

  TBookPackageData Package;
  TBookStyleSheet StyleSheet;
  TBookSST SST;
  TBookWorkbookData Workbook;
  std::vector<std::unique_ptr<TBookSheetData>> Sheets;
  int Format = 7;  // 6 = BIFF8 workbook, 7 = XLSX package
  std::string FileName;
  bool DirectRead = false, DirectWrite = false;
  int DefaultPaperSize = 9;
};

// The paper size of the system locale: 1 letter, 5 legal, 8 A3, 9 A4 (and
// anything else). The locale's code is its first character.
int PaperSizeFromLocaleCode(const std::string& code);
int SystemDefaultPaperSize();

}  // namespace qv
