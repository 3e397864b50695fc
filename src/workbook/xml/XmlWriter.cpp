/*
 * Serializes XML into a buffer that is handed to the sink once it reaches kFlushAt bytes.
 * Attributes are escaped into Attrs_ and written by the next opening tag, so Attr calls go before
 * the Start, Empty, Text or RootStart they belong to. Node replays a kept TXmlNode through the
 * same calls. It can drop the main namespace prefix and rewrite relationship attributes.
 */
#include "workbook/xml/XmlWriter.h"

#include <cstdio>
#include <cstring>

#include "workbook/model/XLSTypes.h"

namespace qv {

namespace {
bool IsMainNs(const std::string& uri) { return uri == ns::kMain || uri == ns::kMainStrict; }
bool IsRelNs(const std::string& uri) { return uri == ns::kRel || uri == ns::kRelStrict; }
}  // namespace

namespace {
// Characters that Escape passes through unchanged.
bool IsPlainXmlChar(unsigned char c) {
  // 0xEF is not plain, so Escape stops at every byte that could begin U+FFFE or U+FFFF in UTF-8
  // and checks it. CR and the other control bytes are not plain either.
  return c >= 0x20 ? (c != '"' && c != '&' && c != '\'' && c != '<' && c != '>' && c != 0xEF) : (c == '\t' || c == '\n');
}
}  // namespace

// For example, "a<b" gives "a&lt;b", byte 0x01 gives "_x0001_", and the bytes EF BF BE give
// "_xFFFE_". A lone 0xEF, or any other multi-byte character, is copied byte by byte.
void TXmlWriter::Escape(const std::string& in, std::string& out) {
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Runs of plain characters are copied whole.
    std::size_t run = i;
    while (run < n && IsPlainXmlChar(static_cast<unsigned char>(in[run]))) ++run;
    if (run > i) {
      out.append(in, i, run - i);
      i = run;
      // Input that ends in a plain run leaves nothing to switch on.
      if (i >= n) break;
    }
    const unsigned char c = static_cast<unsigned char>(in[i]);
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // A parser turns a bare CR (and CR LF) into LF; as a reference it stays.
      case '\r': out += "&#13;"; break;
      default:
        if (c < 0x20 && c != '\t' && c != '\n') {
          char buf[10];
          std::snprintf(buf, sizeof buf, "_x%04X_", c);
          out += buf;
        } else if (c == 0xEF && i + 2 < n && static_cast<unsigned char>(in[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(in[i + 2]) == 0xBE || static_cast<unsigned char>(in[i + 2]) == 0xBF)) {
          out += static_cast<unsigned char>(in[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
          // The two trailing bytes are consumed here, and the loop's ++i moves past the first
          // byte.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

void TXmlWriter::Put(const char* s, std::size_t n) {
  Buf_.append(s, n);
  if (Buf_.size() >= kFlushAt) Flush();
}

void TXmlWriter::Flush() {
  if (!Buf_.empty()) Sink_.Write(Buf_.data(), Buf_.size());
  Buf_.clear();
}

void TXmlWriter::Declaration() { Put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r"); }

void TXmlWriter::Attr(const std::string& name, const std::string& value) {
  Attrs_ += name;
  Attrs_ += "=\"";
  Escape(value, Attrs_);
  Attrs_ += "\" ";
}

void TXmlWriter::Attr(const std::string& name, long long value) { Attr(name, std::to_string(value)); }

void TXmlWriter::AttrFloat(const std::string& name, double value) { Attr(name, FloatToXml(value)); }

// Each declaration is followed by a space and CR LF, and the collected root attributes come after
// the block. For example, one declaration gives <worksheet xmlns="..." \r\n>\r.
void TXmlWriter::RootStart(const std::string& name, const TXmlAttrs& declarations) {
  std::string s = "<" + name + " ";
  for (const auto& d : declarations) {
    s += d.first;
    s += "=\"";
    Escape(d.second, s);
    s += "\" \r\n";
  }
  s += Attrs_;
  s += ">\r";
  Attrs_.clear();
  Put(s);
}

// Tags go straight into the output buffer: no text per tag is built and copied.
void TXmlWriter::OpenTag(const std::string& name) {
  // The flush limit is not checked here; each caller checks it once the tag is complete. For
  // example, Attr("r", "A1") then Empty("c") gives <c r="A1" />\r.
  Buf_ += '<';
  Buf_ += name;
  if (!Attrs_.empty()) {
    Buf_ += ' ';
    Buf_ += Attrs_;
    Attrs_.clear();
  }
}

void TXmlWriter::Start(const std::string& name) {
  OpenTag(name);
  Buf_.append(">\r", 2);
  if (Buf_.size() >= kFlushAt) Flush();
}

void TXmlWriter::Empty(const std::string& name) {
  OpenTag(name);
  Buf_.append("/>\r", 3);
  if (Buf_.size() >= kFlushAt) Flush();
}

void TXmlWriter::Text(const std::string& name, const std::string& text) {
  if (text.empty()) {
    Empty(name);
    return;
  }
  OpenTag(name);
  Buf_ += '>';
  Escape(text, Buf_);
  Buf_.append("</", 2);
  Buf_ += name;
  Buf_.append(">\r", 2);
  if (Buf_.size() >= kFlushAt) Flush();
}

void TXmlWriter::End(const std::string& name) {
  Buf_.append("</", 2);
  Buf_ += name;
  Buf_.append(">\r", 2);
  if (Buf_.size() >= kFlushAt) Flush();
}

void TXmlWriter::Node(const TXmlNode& node, bool mainAsDefault, const TRelIdMap* relIds) {
  // With mainAsDefault, a main-namespace element read as "x:sheetView" is written "sheetView".
  const std::string name = mainAsDefault && IsMainNs(node.Uri) ? node.Local : node.Name;
  for (std::size_t i = 0; i < node.Attrs.size(); ++i) {
    const auto& a = node.Attrs[i];
    // An attribute with no matching AttrUris entry counts as having no namespace.
    const std::string uri = i < node.AttrUris.size() ? node.AttrUris[i] : "";
    if (mainAsDefault) {
      // Declarations of the two namespaces the document root declares itself.
      if ((a.first == "xmlns" || a.first.compare(0, 6, "xmlns:") == 0) && (IsMainNs(a.second) || IsRelNs(a.second)))
        continue;
      if (IsRelNs(uri)) {
        // For example, "rel:id" becomes "r:id", and a name without a colon is kept whole because
        // npos + 1 is 0. The value goes through relIds when it is given and not empty.
        const std::string local = a.first.substr(a.first.find(':') + 1);
        Attr("r:" + local, relIds && *relIds ? (*relIds)(a.second) : a.second);
        continue;
      }
    }
    Attr(a.first, a.second);
  }
  if (node.Children.empty()) {
    // A leaf with empty text is written as an empty element.
    Text(name, node.Text);
    return;
  }
  Start(name);
  for (const auto& c : node.Children) Node(*c, mainAsDefault, relIds);
  End(name);
}

}  // namespace qv
