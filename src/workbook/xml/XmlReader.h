#pragma once
// Streaming XML reading over expat with namespace processing: a part is fed
// in chunks and handed to a handler element by element, so a large sheet is
// never held as a tree. A handler may capture any element whole as a TXmlNode
// (elements the model keeps as read). Documents with a DTD are refused.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "workbook/xml/XmlNode.h"

namespace qv {

// The part is not well-formed XML (or has a DTD); the text names the part,
// the problem and its line.
class EXmlParseError : public Exception {
 public:
  using Exception::Exception;
};

struct TXmlAttr {
  std::string_view Uri, Local, Prefix, Value;
};

struct TXmlElement {
  std::string_view Uri, Local, Prefix;
  std::vector<TXmlAttr> Attrs;
  TXmlAttrs Declarations;  // namespace declarations made on this element ("xmlns:x14", uri)
  // The value of an attribute without namespace (or nullptr).
  const std::string_view* Attr(std::string_view local) const;
  std::string AttrStr(std::string_view local, const std::string& def = "") const;
  // The value of the attribute "id" in the relationships namespace.
  const std::string_view* RelId() const;
  std::string QName() const;
};

class TXmlHandler {
 public:
  virtual ~TXmlHandler() = default;
  virtual void Start(const TXmlElement& e) = 0;
  virtual void End(std::string_view uri, std::string_view local) = 0;
  virtual void Text(const char*, std::size_t) {}

  // From inside Start: the element (and everything in it) is collected into a
  // node instead of being passed on; `done` receives it at its end.
  void Capture(const TXmlElement& e, std::function<void(std::unique_ptr<TXmlNode>)> done);
  bool Capturing() const { return !Stack_.empty(); }

 private:
  friend class TXmlParser;
  void CapStart(const TXmlElement& e);
  bool CapEnd();
  void CapText(const char* s, std::size_t n);
  std::vector<TXmlNode*> Stack_;
  std::unique_ptr<TXmlNode> Root_;
  std::function<void(std::unique_ptr<TXmlNode>)> Done_;
};

// Builds a node from an element (its qualified names and declarations).
std::unique_ptr<TXmlNode> NodeFromElement(const TXmlElement& e);

class TXmlParser {
 public:
  TXmlParser(TXmlHandler& handler, std::string partName);
  ~TXmlParser();
  void Feed(const char* data, std::size_t size, bool final);
  // Parses a whole document held in memory.
  static void ParseAll(TXmlHandler& handler, const std::string& partName, const std::string& xml);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};

// Reads a whole small part as a tree (document properties, relationships).
std::unique_ptr<TXmlNode> ParseTree(const std::string& partName, const std::string& xml);

bool IsMainNamespace(std::string_view uri);
bool IsRelNamespace(std::string_view uri);

}  // namespace qv
