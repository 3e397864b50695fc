// The serializer's fixed formatting, byte for byte.
#include <gtest/gtest.h>

#include "workbook/xml/XmlWriter.h"

namespace qv {
namespace {

// Flush is called after the body and before the string is returned, so every byte the body wrote
// is in the result the tests compare.
std::string Serialize(const std::function<void(TXmlWriter&)>& body) {
  std::string out;
  TStringSink sink(out);
  TXmlWriter w(sink);
  body(w);
  w.Flush();
  return out;
}

// Attributes queued with Attr before RootStart come after the namespace declarations; each root
// attribute is followed by a space and CR LF, while other lines end in a bare CR.
TEST(XmlWriter, DeclarationAndRootDeclarationBlock) {
  EXPECT_EQ(Serialize([](TXmlWriter& w) {
              w.Declaration();
              w.Attr("count", 2);
              w.RootStart("sst", {{"xmlns", "urn:a"}, {"xmlns:r", "urn:b"}});
              w.End("sst");
            }),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"
            "<sst xmlns=\"urn:a\" \r\nxmlns:r=\"urn:b\" \r\ncount=\"2\" >\r</sst>\r");
}

// A tag with attributes keeps a space before ">" or "/>", one without has none, and Text with an
// empty value collapses to a self-closed tag.
TEST(XmlWriter, TagShapes) {
  struct TCase {
    std::function<void(TXmlWriter&)> Body;
    const char* Expected;
  };
  const TCase cases[] = {
      {[](TXmlWriter& w) { w.Start("sheetData"); }, "<sheetData>\r"},
      {[](TXmlWriter& w) { w.Attr("r", 1); w.Start("row"); }, "<row r=\"1\" >\r"},
      {[](TXmlWriter& w) { w.Attr("ref", "A1"); w.Empty("dimension"); }, "<dimension ref=\"A1\" />\r"},
      {[](TXmlWriter& w) { w.Empty("dc:creator"); }, "<dc:creator/>\r"},
      {[](TXmlWriter& w) { w.Text("v", "0"); }, "<v>0</v>\r"},
      {[](TXmlWriter& w) { w.Attr("a", "1"); w.Attr("b", "2"); w.Text("t", "x"); }, "<t a=\"1\" b=\"2\" >x</t>\r"},
      {[](TXmlWriter& w) { w.Text("t", ""); }, "<t/>\r"},
      {[](TXmlWriter& w) { w.End("row"); }, "</row>\r"},
      {[](TXmlWriter& w) { w.AttrFloat("ht", 15); w.AttrFloat("x", 0.001); w.Empty("e"); }, "<e ht=\"15\" x=\"0.001\" />\r"},
  };
  // Each case runs through Serialize with its own writer, so attributes queued in one case cannot
  // reach the next.
  for (const auto& c : cases) EXPECT_EQ(Serialize(c.Body), c.Expected);
}

// Both element text and attribute values are expected to escape the same way: tab and LF stay, CR
// becomes &#13;, multibyte UTF-8 passes unchanged, and NUL, control bytes and U+FFFF take the
// _xHHHH_ form.
TEST(XmlWriter, EscapesTheFiveEntitiesAndNothingElseVisible) {
  const std::pair<std::string, std::string> cases[] = {
      {"a&b", "a&amp;b"},
      {"<x>", "&lt;x&gt;"},
      {"\"q\" 'a'", "&quot;q&quot; &apos;a&apos;"},
      // A CR would reach a reader as LF; the reference keeps it.
      {"tab\there\r\nline", "tab\there&#13;\nline"},
      {"\xC3\xA4\xE2\x82\xAC", "\xC3\xA4\xE2\x82\xAC"},
      // Characters XML cannot hold go the spreadsheet way.
      {std::string("a\x01z", 3), "a_x0001_z"},
      {std::string("\x00", 1), "_x0000_"},
      {"\xEF\xBF\xBF", "_xFFFF_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Serialize([&](TXmlWriter& w) { w.Text("t", c.first); }), "<t>" + c.second + "</t>\r");
    EXPECT_EQ(Serialize([&](TXmlWriter& w) { w.Attr("v", c.first); w.Empty("e"); }), "<e v=\"" + c.second + "\" />\r");
  }
}

TEST(XmlWriter, LongValuesAreWrittenWhole) {
  // A cell holds up to 32767 UTF-16 units; in UTF-8 that can be three times
  // as many bytes, and escaping makes it longer still.
  std::string text;
  // 32767 three-byte euro signs make 98301 bytes; the trailing "&" grows to five bytes when
  // escaped, so each copy in the output is 98306 bytes.
  for (int i = 0; i < 32767; ++i) text += "\xE2\x82\xAC";
  text += "&";
  const std::string out = Serialize([&](TXmlWriter& w) { w.Attr("a", text); w.Text("t", text); });
  const std::string esc = text.substr(0, text.size() - 1) + "&amp;";
  EXPECT_EQ(out, "<t a=\"" + esc + "\" >" + esc + "</t>\r");
}

// An element in the main namespace is written by its local name without a prefix, while an
// attribute in the relationships namespace gets the "r:" prefix and its value goes through the
// map.
TEST(XmlWriter, KeptNodeMapsMainNamespaceAndRelationshipIds) {
  TXmlNode n;
  n.Name = "x:pivotCaches";
  n.Uri = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  n.Local = "pivotCaches";
  TXmlNode& c = n.AddChild("x:pivotCache");
  c.Uri = n.Uri;
  c.Attrs = {{"cacheId", "3"}, {"rel:id", "rId9"}};
  c.AttrUris = {"", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"};
  // Only "rId9" is renamed; any other id comes back unchanged.
  const TXmlWriter::TRelIdMap map = [](const std::string& id) { return id == "rId9" ? std::string("rId12") : id; };
  EXPECT_EQ(Serialize([&](TXmlWriter& w) { w.Node(n, true, &map); }),
            "<pivotCaches>\r<pivotCache cacheId=\"3\" r:id=\"rId12\" />\r</pivotCaches>\r");
}

}  // namespace
}  // namespace qv
