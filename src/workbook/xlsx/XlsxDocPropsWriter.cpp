// docProps/core.xml and docProps/app.xml.
#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

// Writes the stored core-properties node tree after the declaration, with no changes made to it
// here.
void WriteCorePropsPart(TXmlWriter& w, const TXmlNode& core) {
  w.Declaration();
  w.Node(core, false);
}

namespace {

// Extended properties in the schema's order; the ones the writer always
// writes are marked by name below.
const char* const kAppOrder[] = {"Template",   "Manager",     "Company",      "Pages",        "Words",
                                 "Characters", "PresentationFormat", "Lines", "Paragraphs",   "Slides",
                                 "Notes",      "TotalTime",   "HiddenSlides", "MMClips",      "ScaleCrop",
                                 "HeadingPairs", "TitlesOfParts", "LinksUpToDate", "CharactersWithSpaces",
                                 "SharedDoc",  "HyperlinkBase", "HLinks",     "HyperlinksChanged", "DigSig",
                                 "Application", "AppVersion", "DocSecurity"};

// Writes every read extra property with this local name, in read order. Nothing is written when
// the read part had none, so absent properties stay absent.
void WriteExtras(TXmlWriter& w, const TBookManager& m, const std::string& local) {
  for (const auto& n : m.Package.AppExtra)
    if (n->Local == local) w.Node(*n, false);
}

// Always exactly two variants, the heading text and the sheet count; for example, three sheets
// give "Worksheets" and then 3. The size attribute counts the two variants, not the sheets.
void WriteHeadingPairs(TXmlWriter& w, const TBookManager& m) {
  w.Start("HeadingPairs");
  w.Attr("baseType", "variant");
  w.Attr("size", 2);
  w.Start("vt:vector");
  w.Start("vt:variant");
  w.Text("vt:lpstr", "Worksheets");
  w.End("vt:variant");
  w.Start("vt:variant");
  w.Text("vt:i4", std::to_string(m.Sheets.size()));
  w.End("vt:variant");
  w.End("vt:vector");
  w.End("HeadingPairs");
}

// One lpstr per sheet in sheet order. The size equals the sheet count, which matches the count
// written in HeadingPairs.
void WriteTitlesOfParts(TXmlWriter& w, const TBookManager& m) {
  w.Start("TitlesOfParts");
  w.Attr("baseType", "lpstr");
  w.Attr("size", static_cast<long long>(m.Sheets.size()));
  w.Start("vt:vector");
  for (const auto& s : m.Sheets) w.Text("vt:lpstr", s->Name);
  w.End("vt:vector");
  w.End("TitlesOfParts");
}

}  // namespace

// Walks the schema order once so that every element lands in its place. The four generated names
// always come from the model or fixed text, and every other name is filled from what the read part
// held; this is why the reader drops those four.
void WriteAppPropsPart(TXmlWriter& w, const TBookManager& m) {
  w.Declaration();
  w.RootStart("Properties", {{"xmlns", ns::kExtProps}, {"xmlns:vt", ns::kVTypes}});
  for (const char* local : kAppOrder) {
    const std::string name = local;
    if (name == "HeadingPairs") WriteHeadingPairs(w, m);
    else if (name == "TitlesOfParts") WriteTitlesOfParts(w, m);
    else if (name == "Application") w.Text("Application", "Microsoft Excel");
    else if (name == "AppVersion") w.Text("AppVersion", "12.000");
    else WriteExtras(w, m, name);
  }
  w.End("Properties");
}

}  // namespace qv
