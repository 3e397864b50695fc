/*
 * Fills the style sheet with the built-in number formats and the default palette, then adds the
 * defaults of a new workbook on top. It also finds or appends number formats and cell XFs. Clear
 * runs ClearForRead first, so both start from the same 50 built-in codes. AddCellXF goes through
 * AddNumFmt, so any XF it matches or appends names a format present in NumFmts.
 */
#include "workbook/model/BookStyleSheet.h"

namespace qv {

const char* const kXFFlagNames[8] = {"quotePrefix", "pivotButton", "applyNumberFormat", "applyFont",
                                     "applyFill",   "applyBorder", "applyAlignment",    "applyProtection"};

namespace {

// Codes of built-in format ids 0 to 49, indexed by id; an empty string marks an id that has no
// code in this table.
const char* const kBuiltInFormats[50] = {
    "", "0", "0.00", "#,##0", "#,##0.00", "", "", "", "", "0%", "0.00%", "0.00E+00", "# ?/?", "# ?\?/?\?",
    "m/d/yy", "d-mmm-y", "d-mmm", "mmmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:SS", "m/d/yy h:mm",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "_(#,##0_);(#,##0)", "_(#,##0_);[Red](#,##0)",
    "_(#,##0.00_);(#,##0.00)", "_(#,##0.00_);[Red](#,##0.00)", "", "", "", "", "mm:ss", "[h]:mm:ss", "mm:ss.0",
    "# #0.0E+0", "@"};

// The indexed colours 8 to 63 of a workbook without a palette of its own.
const std::uint32_t kDefaultPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080,
    0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080,
    0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF,
    0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00,
    0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399,
    0x333333};

}  // namespace

void TBookStyleSheet::ClearForRead() {
  NumFmts.clear();
  // Built-ins are entered with Defined false, so they can be looked up but are not marked as set
  // by a file.
  for (int i = 0; i < 50; ++i) NumFmts[i] = TBookNumFmt{kBuiltInFormats[i], false};
  Fonts.clear();
  Fills.clear();
  Borders.clear();
  CellXFs.clear();
  StyleXFs.clear();
  CellStyles.clear();
  Dxfs.reset();
  TableStyles.reset();
  Colors.reset();
  ExtLst.reset();
  ThemeColors.clear();
  RootAttrs.clear();
  for (int i = 0; i < 56; ++i) Palette[i] = kDefaultPalette[i];
}

void TBookStyleSheet::Clear() {
  ClearForRead();
  TBookFont font;
  font.Name = "Calibri";
  font.Size = 11;
  font.Family = 2;
  font.Scheme = "minor";
  font.Color.Present = true;
  font.Color.Theme = 1;
  Fonts.push_back(font);
  Fills.emplace_back();
  Fills.emplace_back();
  Fills.back().PatternType = "gray125";
  Borders.emplace_back();
  Borders.back().Outline = 0;
  CellXFs.emplace_back();
  StyleXFs.emplace_back();
  CellStyles.push_back({{"name", "Normal"}, {"xfId", "0"}});
}

int TBookStyleSheet::AddNumFmt(const std::string& code) {
  for (const auto& [id, f] : NumFmts)
    if (f.Code == code && (id < 50 ? !code.empty() || id == 0 : true)) return id;
  // Custom formats start at 164 and take the first free id; for example, with 164 and 165 taken
  // the new code gets 166.
  int id = 164;
  while (NumFmts.count(id)) ++id;
  NumFmts[id] = TBookNumFmt{code, true};
  return id;
}

int TBookStyleSheet::AddCellXF(const std::string& numFmtCode) {
  const int id = AddNumFmt(numFmtCode);
  TBookXF wanted = CellXFs.empty() ? TBookXF() : CellXFs[0];
  wanted.NumFmtId = id;
  wanted.Flags[2] = "1";  // applyNumberFormat
  // The match skips Flags, so an existing XF with the same ids, alignment and protection is reused
  // whatever its apply flags hold.
  for (std::size_t i = 0; i < CellXFs.size(); ++i) {
    const TBookXF& x = CellXFs[i];
    if (x.NumFmtId == id && x.FontId == wanted.FontId && x.FillId == wanted.FillId && x.BorderId == wanted.BorderId &&
        x.XfId == wanted.XfId && x.Alignment == wanted.Alignment && x.Protection == wanted.Protection)
      return int(i);
  }
  CellXFs.push_back(wanted);
  return int(CellXFs.size()) - 1;
}

}  // namespace qv
