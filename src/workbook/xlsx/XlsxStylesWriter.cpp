// xl/styles.xml: one small function per element of the style sheet.
#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

namespace {

// color, fgColor, bgColor. alwaysWrite: fills and borders write an unset
// colour as automatic; fonts leave it out.
void WriteColor(TXmlWriter& w, const char* name, const TBookColor& c, bool alwaysWrite) {
  // As everywhere in this file, attributes are queued with Attr before the Empty or Start call
  // that emits their element.
  if (!alwaysWrite && !c.Present) return;
  // An unset colour in a fill or border becomes, for example, <fgColor auto="1"/>. A colour with
  // Auto set gets auto="1" alongside any other fields.
  if (c.Auto || !c.IsSet()) w.Attr("auto", "1");
  if (c.Indexed >= 0) w.Attr("indexed", c.Indexed);
  if (!c.Rgb.empty()) w.Attr("rgb", c.Rgb);
  if (c.Theme >= 0) w.Attr("theme", c.Theme);
  if (c.Tint != 0) w.AttrFloat("tint", c.Tint);
  w.Empty(name);
}

void ValElement(TXmlWriter& w, const char* name, const std::string& val) {
  w.Attr("val", val);
  w.Empty(name);
}

// A false flag is left out. A true one is written as a bare element, which BoolVal reads back as
// true because val is missing.
void FlagElement(TXmlWriter& w, const char* name, bool on) {
  if (on) w.Empty(name);
}

// The count has to be known before Start, so the map is walked twice. For example, with ids 14
// (not Defined) and 164, count is 1 and only 164 is written.
void WriteNumFmts(TXmlWriter& w, const TBookStyleSheet& st) {
  int count = 0;
  for (const auto& [id, f] : st.NumFmts)
    if (id > 49 || f.Defined) ++count;
  if (!count) return;
  w.Attr("count", count);
  w.Start("numFmts");
  for (const auto& [id, f] : st.NumFmts) {
    if (id <= 49 && !f.Defined) continue;
    w.Attr("numFmtId", id);
    w.Attr("formatCode", f.Code);
    w.Empty("numFmt");
  }
  w.End("numFmts");
}

// Child elements are written in this fixed order whatever order the source used. Zero, empty or
// "none" values are left out.
void WriteFont(TXmlWriter& w, const TBookFont& f) {
  w.Start("font");
  if (!f.Name.empty()) ValElement(w, "name", f.Name);
  if (f.Charset) ValElement(w, "charset", std::to_string(f.Charset));
  if (f.Family) ValElement(w, "family", std::to_string(f.Family));
  FlagElement(w, "b", f.Bold);
  FlagElement(w, "i", f.Italic);
  FlagElement(w, "strike", f.Strike);
  FlagElement(w, "outline", f.Outline);
  FlagElement(w, "shadow", f.Shadow);
  FlagElement(w, "condense", f.Condense);
  FlagElement(w, "extend", f.Extend);
  WriteColor(w, "color", f.Color, false);
  if (f.Size != 0) ValElement(w, "sz", FloatToXml(f.Size));
  // "none" is dropped, and a bare <u/> that was read as "single" comes back as val="single".
  if (!f.Underline.empty() && f.Underline != "none") ValElement(w, "u", f.Underline);
  if (!f.VertAlign.empty()) ValElement(w, "vertAlign", f.VertAlign);
  if (!f.Scheme.empty()) ValElement(w, "scheme", f.Scheme);
  w.End("font");
}

void WriteFonts(TXmlWriter& w, const TBookStyleSheet& st) {
  if (st.Fonts.empty()) return;
  w.Attr("count", static_cast<long long>(st.Fonts.size()));
  w.Start("fonts");
  for (const auto& f : st.Fonts) WriteFont(w, f);
  w.End("fonts");
}

void WriteFill(TXmlWriter& w, const TBookFill& f) {
  w.Start("fill");
  // The cloned gradientFill subtree is written verbatim, with no patternFill.
  if (f.Gradient) {
    w.Node(*f.Gradient, true);
  } else {
    // This attribute is queued before Start("patternFill") so that it lands on patternFill. When
    // it is omitted, the reader maps the missing attribute back to "none".
    if (f.PatternType != "none" && !f.PatternType.empty()) w.Attr("patternType", f.PatternType);
    w.Start("patternFill");
    // Both colours are always written, so a fill that had no fgColor or bgColor gets an automatic
    // one.
    WriteColor(w, "fgColor", f.FgColor, true);
    WriteColor(w, "bgColor", f.BgColor, true);
    w.End("patternFill");
  }
  w.End("fill");
}

void WriteFills(TXmlWriter& w, const TBookStyleSheet& st) {
  if (st.Fills.empty()) return;
  w.Attr("count", static_cast<long long>(st.Fills.size()));
  w.Start("fills");
  for (const auto& f : st.Fills) WriteFill(w, f);
  w.End("fills");
}

// Every side in kSides is written, even one missing from the source. Sides read from start or end
// come back as left or right.
void WriteBorder(TXmlWriter& w, const TBookBorder& b) {
  static const char* const kSides[] = {"left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"};
  if (b.DiagonalUp) w.Attr("diagonalUp", "1");
  if (b.DiagonalDown) w.Attr("diagonalDown", "1");
  // These attributes are queued before Start("border") so that they land on border.
  if (b.Outline != 1) w.Attr("outline", b.Outline);
  w.Start("border");
  for (int i = 0; i < TBookBorder::bCount; ++i) {
    const TBookBorderLine& l = b.Lines[static_cast<std::size_t>(i)];
    if (!l.Style.empty()) w.Attr("style", l.Style);
    w.Start(kSides[i]);
    WriteColor(w, "color", l.Color, true);
    w.End(kSides[i]);
  }
  w.End("border");
}

void WriteBorders(TXmlWriter& w, const TBookStyleSheet& st) {
  if (st.Borders.empty()) return;
  w.Attr("count", static_cast<long long>(st.Borders.size()));
  w.Start("borders");
  for (const auto& b : st.Borders) WriteBorder(w, b);
  w.End("borders");
}

// The five ids are always written, even when they are 0. The xf is written as an empty element
// when it has neither alignment nor protection.
void WriteXF(TXmlWriter& w, const TBookXF& x) {
  w.Attr("numFmtId", x.NumFmtId);
  w.Attr("fontId", x.FontId);
  w.Attr("fillId", x.FillId);
  w.Attr("borderId", x.BorderId);
  w.Attr("xfId", x.XfId);
  for (int i = 0; i < 8; ++i)
    if (!x.Flags[static_cast<std::size_t>(i)].empty()) w.Attr(kXFFlagNames[i], x.Flags[static_cast<std::size_t>(i)]);
  if (x.Alignment.empty() && x.Protection.empty()) {
    w.Empty("xf");
    return;
  }
  w.Start("xf");
  if (!x.Alignment.empty()) {
    for (const auto& a : x.Alignment) w.Attr(a.first, a.second);
    w.Empty("alignment");
  }
  if (!x.Protection.empty()) {
    for (const auto& a : x.Protection) w.Attr(a.first, a.second);
    w.Empty("protection");
  }
  w.End("xf");
}

void WriteXFList(TXmlWriter& w, const char* name, const std::vector<TBookXF>& xfs) {
  if (xfs.empty()) return;
  w.Attr("count", static_cast<long long>(xfs.size()));
  w.Start(name);
  for (const auto& x : xfs) WriteXF(w, x);
  w.End(name);
}

void WriteCellStyles(TXmlWriter& w, const TBookStyleSheet& st) {
  if (st.CellStyles.empty()) return;
  w.Attr("count", static_cast<long long>(st.CellStyles.size()));
  w.Start("cellStyles");
  for (const auto& s : st.CellStyles) {
    for (const auto& a : s) w.Attr(a.first, a.second);
    w.Empty("cellStyle");
  }
  w.End("cellStyles");
}

}  // namespace

// Children are written in a fixed order. The four cloned elements come last in the order dxfs,
// tableStyles, colors, extLst, and any that were not read are skipped.
void WriteStylesPart(TXmlWriter& w, const TBookStyleSheet& st) {
  w.Declaration();
  WriteRootAttributes(w, st.RootAttrs);
  w.RootStart("styleSheet", RootDeclarations({{"xmlns", ns::kMain}}, st.RootAttrs));
  WriteNumFmts(w, st);
  WriteFonts(w, st);
  WriteFills(w, st);
  WriteBorders(w, st);
  WriteXFList(w, "cellStyleXfs", st.StyleXFs);
  WriteXFList(w, "cellXfs", st.CellXFs);
  WriteCellStyles(w, st);
  for (const TXmlNode* n : {st.Dxfs.get(), st.TableStyles.get(), st.Colors.get(), st.ExtLst.get()})
    if (n) w.Node(*n, true);
  w.End("styleSheet");
}

}  // namespace qv
