#pragma once
// The workbook's style sheet: number formats, fonts, fills, borders, cell and
// style XFs, cell styles, and what a read file adds (differential formats,
// table styles, custom colours). A new sheet holds the defaults of a fresh
// workbook; readers replace the lists in document order.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "workbook/xml/XmlNode.h"

namespace qv {

struct TBookColor {
  bool Present = false;  // a font colour that was never set is not written
  bool Auto = false;
  int Indexed = -1;
  std::string Rgb;  // eight hexadecimal digits
  int Theme = -1;
  double Tint = 0;
  bool IsSet() const { return Indexed >= 0 || !Rgb.empty() || Theme >= 0; }
};

struct TBookFont {
  std::string Name;
  int Charset = 0;
  int Family = 0;
  bool Bold = false, Italic = false, Strike = false, Outline = false, Shadow = false, Condense = false, Extend = false;
  TBookColor Color;
  double Size = 0;
  std::string Underline;  // "" = none; "single", "double", ...
  std::string VertAlign;
  std::string Scheme;
};

struct TBookFill {
  std::string PatternType = "none";
  TBookColor FgColor, BgColor;
  std::unique_ptr<TXmlNode> Gradient;  // a gradientFill read from a file, kept as read
};

struct TBookBorderLine {
  std::string Style;  // "" = no line
  TBookColor Color;
};

struct TBookBorder {
  enum { bLeft, bRight, bTop, bBottom, bDiagonal, bVertical, bHorizontal, bCount };
  bool DiagonalUp = false, DiagonalDown = false;
  int Outline = 1;
  std::array<TBookBorderLine, bCount> Lines;
};

struct TBookXF {
  int NumFmtId = 0, FontId = 0, FillId = 0, BorderId = 0, XfId = 0;
  // quotePrefix, pivotButton, applyNumberFormat ... applyProtection as read
  // ("1", "0", "true" ...), empty when absent.
  std::array<std::string, 8> Flags;
  TXmlAttrs Alignment;   // attributes of the alignment child; empty = general/bottom
  TXmlAttrs Protection;  // attributes of the protection child
};
extern const char* const kXFFlagNames[8];

struct TBookNumFmt {
  std::string Code;
  bool Defined = false;  // set by a file (or the program), so written
};

class TBookStyleSheet {
 public:
  TBookStyleSheet() { Clear(); }
  // Back to the defaults of a new workbook.
  void Clear();
  // Removes every list entry (a reader then fills them in document order).
  void ClearForRead();
  // Adds (or finds) a number format by its code; returns its index.
  int AddNumFmt(const std::string& code);
  // The cell XF that differs from the default (XF 0) only by the number
  // format code: found when there is one, else added. Returns its index.
  int AddCellXF(const std::string& numFmtCode);

  std::map<int, TBookNumFmt> NumFmts;
  std::vector<TBookFont> Fonts;
  std::vector<TBookFill> Fills;
  std::vector<TBookBorder> Borders;
  std::vector<TBookXF> CellXFs;
  std::vector<TBookXF> StyleXFs;
  std::vector<TXmlAttrs> CellStyles;  // "name", "xfId", "builtinId" ... in stored order
  std::unique_ptr<TXmlNode> Dxfs, TableStyles, Colors, ExtLst;
  std::vector<std::string> ThemeColors;
  std::array<std::uint32_t, 56> Palette{};
  TXmlAttrs RootAttrs;  // extra declarations and attributes of a read part's root
};

}  // namespace qv
