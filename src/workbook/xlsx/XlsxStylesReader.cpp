// xl/styles.xml into the style sheet's lists, in document order.
#include <cstdlib>

#include "workbook/xlsx/XlsxPartReaders.h"

namespace qv {

namespace {

// A missing attribute gives def, but text that atoi cannot read gives 0 rather than def; for
// example fontId="x" reads as 0.
int IntAttr(const TXmlNode& n, const char* name, int def = 0) {
  const std::string* v = n.Attr(name);
  return v ? std::atoi(v->c_str()) : def;
}

// A missing val counts as true, so a bare <b/> means bold. Any val other than "1" or "true" is
// false; for example "0", "false" and "on" all give false.
bool BoolVal(const TXmlNode& n) {
  const std::string* v = n.Attr("val");
  return !v || *v == "1" || *v == "true";
}

// A null node returns the default colour with Present left false, and WriteColor uses Present to
// decide whether a font colour is written. An attribute that is absent keeps the TBookColor
// default.
TBookColor ReadColor(const TXmlNode* n) {
  TBookColor c;
  if (!n) return c;
  c.Present = true;
  if (const std::string* v = n->Attr("auto")) c.Auto = *v == "1" || *v == "true";
  if (const std::string* v = n->Attr("indexed")) c.Indexed = std::atoi(v->c_str());
  if (const std::string* v = n->Attr("rgb")) c.Rgb = *v;
  if (const std::string* v = n->Attr("theme")) c.Theme = std::atoi(v->c_str());
  if (const std::string* v = n->Attr("tint")) c.Tint = std::atof(v->c_str());
  return c;
}

// Children are read in order, so if an element is repeated the later one wins, and unknown
// children are skipped. A bare <u/> becomes "single", which the writer writes back explicitly.
TBookFont ReadFont(const TXmlNode& n) {
  TBookFont f;
  for (const auto& c : n.Children) {
    const std::string& l = c->Local;
    // This is read once for every branch. It is empty when val is missing, so atoi and atof then
    // give 0.
    const std::string val = c->Attr("val") ? *c->Attr("val") : "";
    if (l == "name") f.Name = val;
    else if (l == "charset") f.Charset = std::atoi(val.c_str());
    else if (l == "family") f.Family = std::atoi(val.c_str());
    else if (l == "b") f.Bold = BoolVal(*c);
    else if (l == "i") f.Italic = BoolVal(*c);
    else if (l == "strike") f.Strike = BoolVal(*c);
    else if (l == "outline") f.Outline = BoolVal(*c);
    else if (l == "shadow") f.Shadow = BoolVal(*c);
    else if (l == "condense") f.Condense = BoolVal(*c);
    else if (l == "extend") f.Extend = BoolVal(*c);
    else if (l == "color") f.Color = ReadColor(c.get());
    else if (l == "sz") f.Size = std::atof(val.c_str());
    else if (l == "u") f.Underline = val.empty() ? "single" : val;
    else if (l == "vertAlign") f.VertAlign = val;
    else if (l == "scheme") f.Scheme = val;
  }
  return f;
}

// gradientFill takes precedence: its whole subtree is cloned and the function returns before
// patternFill is looked at. A fill with neither child keeps the TBookFill defaults.
TBookFill ReadFill(const TXmlNode& n) {
  TBookFill f;
  if (TXmlNode* g = n.Child("gradientFill")) {
    f.Gradient = g->Clone();
    return f;
  }
  if (TXmlNode* p = n.Child("patternFill")) {
    // A missing patternType is stored as "none", and the writer leaves the attribute out for
    // "none" or empty, so the two round-trip alike.
    f.PatternType = p->Attr("patternType") ? *p->Attr("patternType") : "none";
    f.FgColor = ReadColor(p->Child("fgColor"));
    f.BgColor = ReadColor(p->Child("bgColor"));
  }
  return f;
}

// The index into kSides is also the index into Lines, and WriteBorder uses the same table in the
// same order, so both tables must change together.
TBookBorder ReadBorder(const TXmlNode& n) {
  static const char* const kSides[] = {"left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"};
  TBookBorder b;
  if (const std::string* v = n.Attr("diagonalUp")) b.DiagonalUp = *v == "1" || *v == "true";
  if (const std::string* v = n.Attr("diagonalDown")) b.DiagonalDown = *v == "1" || *v == "true";
  // Outline is stored as 1 or 0 only when the attribute exists; the writer writes it only when the
  // value is not 1.
  if (const std::string* v = n.Attr("outline")) b.Outline = (*v == "1" || *v == "true") ? 1 : 0;
  for (int i = 0; i < TBookBorder::bCount; ++i) {
    // "start" and "end" are the newer names of left and right.
    TXmlNode* side = n.Child(kSides[i]);
    // start and end are consulted only when left or right is missing, so if both are present, left
    // or right wins.
    if (!side && i == 0) side = n.Child("start");
    if (!side && i == 1) side = n.Child("end");
    if (!side) continue;
    auto& line = b.Lines[static_cast<std::size_t>(i)];
    // A style of "none" is stored as empty, the same as a missing style, so WriteBorder writes
    // neither.
    if (const std::string* st = side->Attr("style")) line.Style = *st == "none" ? "" : *st;
    line.Color = ReadColor(side->Child("color"));
  }
  return b;
}

// Missing id attributes become 0. Each flag is kept as its raw string so the writer can echo it
// unchanged. alignment and protection are kept as raw attribute lists in their original order.
TBookXF ReadXF(const TXmlNode& n) {
  TBookXF x;
  x.NumFmtId = IntAttr(n, "numFmtId");
  x.FontId = IntAttr(n, "fontId");
  x.FillId = IntAttr(n, "fillId");
  x.BorderId = IntAttr(n, "borderId");
  x.XfId = IntAttr(n, "xfId");
  // The first eight names of kXFFlagNames map to the same index in Flags; WriteXF uses the same
  // count.
  for (int i = 0; i < 8; ++i)
    if (const std::string* v = n.Attr(kXFFlagNames[i])) x.Flags[static_cast<std::size_t>(i)] = *v;
  if (TXmlNode* a = n.Child("alignment")) x.Alignment = a->Attrs;
  if (TXmlNode* p = n.Child("protection")) x.Protection = p->Attrs;
  return x;
}

}  // namespace

// Parses the part first and only then clears the sheet, so every list starts empty and is filled
// in document order. Position matters: an XF's FontId, FillId and BorderId are indexes into Fonts,
// Fills and Borders. Top-level elements that no branch names are not stored.
void ReadStylesPart(TBookStyleSheet& st, const std::string& partName, const std::string& xml) {
  auto root = ParseTree(partName, xml);
  // Clearing here keeps a second read from appending to the lists of an earlier one.
  st.ClearForRead();
  st.RootAttrs = root->Attrs;
  for (const auto& c : root->Children) {
    const std::string& l = c->Local;
    if (l == "numFmts") {
      // A numFmt without numFmtId is skipped, and for a repeated id the later one overwrites the
      // earlier. Defined=true makes the writer emit the entry even for ids of 49 or below.
      for (const auto& f : c->Children)
        if (f->Local == "numFmt" && f->Attr("numFmtId"))
          st.NumFmts[IntAttr(*f, "numFmtId")] = TBookNumFmt{f->Attr("formatCode") ? *f->Attr("formatCode") : "", true};
    } else if (l == "fonts") {
      // Every child is pushed whatever its name, so position n always matches fontId n; the same
      // holds for fills, borders and both XF lists.
      for (const auto& f : c->Children) st.Fonts.push_back(ReadFont(*f));
    } else if (l == "fills") {
      for (const auto& f : c->Children) st.Fills.push_back(ReadFill(*f));
    } else if (l == "borders") {
      for (const auto& b : c->Children) st.Borders.push_back(ReadBorder(*b));
    } else if (l == "cellStyleXfs") {
      for (const auto& x : c->Children) st.StyleXFs.push_back(ReadXF(*x));
    } else if (l == "cellXfs") {
      for (const auto& x : c->Children) st.CellXFs.push_back(ReadXF(*x));
    } else if (l == "cellStyles") {
      // Each cellStyle is kept only as its attribute list, in order.
      for (const auto& s : c->Children) st.CellStyles.push_back(s->Attrs);
    } else if (l == "dxfs") {
      // These four elements are cloned whole and written back verbatim after cellStyles.
      st.Dxfs = c->Clone();
    } else if (l == "tableStyles") {
      st.TableStyles = c->Clone();
    } else if (l == "colors") {
      st.Colors = c->Clone();
    } else if (l == "extLst") {
      st.ExtLst = c->Clone();
    }
  }
}

}  // namespace qv
