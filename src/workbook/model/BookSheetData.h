#pragma once
// One sheet of the workbook model: its cells, columns, merged cells, print
// settings, and the elements of a read sheet that the model keeps as they
// were read, each in its place in the worksheet's element order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workbook/model/XLSCellStore.h"
#include "workbook/xml/XmlNode.h"

namespace qv {

struct TBookColumn {
  int First = 0, Last = 0;  // zero-based
  double Width = 0;
  int XF = 0;
  bool Hidden = false, BestFit = false, CustomWidth = false, Phonetic = false, Collapsed = false;
  int OutlineLevel = 0;
};

struct TBookDimensions {
  std::int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
};

struct TBookRange {
  int Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
};

struct TBookPageMargins {
  double Left = 0.7, Right = 0.7, Top = 0.75, Bottom = 0.75, Header = 0.3, Footer = 0.3;
};

struct TBookPageSetup {
  int PaperSize = 0;  // 0 = unset: the workbook's default paper size applies
  int Scale = 100;
  int FirstPageNumber = 1;
  int FitToWidth = 1, FitToHeight = 1;
  int Copies = 1;
};

struct TBookSheetView {
  bool ShowGridLines = true, ShowHeaders = true, ShowZeros = true, ShowOutlineSymbols = true;
  bool Selected = false;
  int Zoom = 100;
  int GridColor = 64;
  int WorkbookViewId = 0;
};

// A relationship of a read part that the writer writes back: the target is an
// absolute part name ("xl/drawings/drawing1.xml") or, when External, a URI.
struct TBookRel {
  std::string Id, Type, Target;
  bool External = false;
};

// A worksheet element kept as read; Slot is the position in the worksheet's
// element order of the last known element before it.
struct TKeptElement {
  int Slot = 0;
  std::unique_ptr<TXmlNode> Node;
};

enum TSheetState { ssVisible, ssHidden, ssVeryHidden };

class TBookSheetData {
 public:
  // Cell XF for a new cell: the column's, else the row's, else 0.
  std::uint16_t DefaultXF(int col, int row) const;
  void CalcDimensions();
  // Drops everything but the name (and position).
  void ClearContent();

  int Index = 0;
  std::string Name;
  TSheetState State = ssVisible;
  // A chart sheet (or dialog/macro sheet) of a read file: no cells; its part
  // and relationship type are kept and written back unchanged.
  bool IsKeptSheet = false;
  std::string KeptPartName, KeptRelType;

  TXLSCellStore Cells;
  std::vector<TBookColumn> Columns;
  TBookDimensions Dimensions;
  std::vector<TBookRange> MergedCells;
  std::vector<TBookSheetView> Views{TBookSheetView()};
  TBookPageMargins Margins;
  TBookPageSetup PageSetup;
  double BaseColWidth = 8;
  std::uint16_t DefaultRowHeight = 0;  // twips; 0 = not set
  double DefaultColWidth = 0;

  std::vector<TKeptElement> Kept;
  TXmlAttrs RootAttrs;  // declarations and attributes of a read sheet's root
  std::vector<TBookRel> Rels;
};

}  // namespace qv
