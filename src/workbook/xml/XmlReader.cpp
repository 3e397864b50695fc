/*
 * Runs expat in namespace-triplet mode and turns its callbacks into TXmlElement events for a
 * TXmlHandler, or into a TXmlNode subtree while the handler is capturing. Each start tag is split
 * into uri, local name and prefix, and gets the namespace declarations collected just before it.
 * It then goes to Start or CapStart, and text and end tags follow the same switch on Capturing.
 * Exceptions thrown by handlers are caught inside the callbacks, parsing is stopped, and Feed
 * rethrows them after XML_Parse returns. ParseTree captures the root element, so a whole small
 * part comes back as one tree.
 */
#include "workbook/xml/XmlReader.h"

#include <exception>
#include <expat.h>

namespace qv {

namespace {
// Separator that expat puts between uri, local name and prefix; XML names cannot contain this
// control character.
constexpr char kSep = '\x01';

// Expat gives "uri\x01local\x01prefix" for a prefixed name, "uri\x01local" for a name in a default
// namespace, and just "local" for a name in no namespace. The three views point into that string.
void SplitName(const char* name, std::string_view& uri, std::string_view& local, std::string_view& prefix) {
  std::string_view s(name);
  const auto a = s.find(kSep);
  if (a == std::string_view::npos) {
    uri = {};
    local = s;
    prefix = {};
    return;
  }
  uri = s.substr(0, a);
  const auto b = s.find(kSep, a + 1);
  if (b == std::string_view::npos) {
    local = s.substr(a + 1);
    prefix = {};
  } else {
    local = s.substr(a + 1, b - a - 1);
    prefix = s.substr(b + 1);
  }
}
}  // namespace

// Both accept the transitional and the strict spelling, so parsers work on either conformance.
bool IsMainNamespace(std::string_view uri) { return uri == ns::kMain || uri == ns::kMainStrict; }
bool IsRelNamespace(std::string_view uri) { return uri == ns::kRel || uri == ns::kRelStrict; }

// Only attributes with no namespace match, so r:id is not found by Attr("id"); RelId reads that
// one.
const std::string_view* TXmlElement::Attr(std::string_view local) const {
  for (const auto& a : Attrs)
    if (a.Uri.empty() && a.Local == local) return &a.Value;
  return nullptr;
}

std::string TXmlElement::AttrStr(std::string_view local, const std::string& def) const {
  const std::string_view* v = Attr(local);
  return v ? std::string(*v) : def;
}

const std::string_view* TXmlElement::RelId() const {
  for (const auto& a : Attrs)
    if (IsRelNamespace(a.Uri) && a.Local == "id") return &a.Value;
  return nullptr;
}

std::string TXmlElement::QName() const {
  return Prefix.empty() ? std::string(Local) : std::string(Prefix) + ":" + std::string(Local);
}

// The views of e point at strings of the current callback, so everything is copied into owned
// strings. Declarations come first with an empty uri, which keeps Attrs and AttrUris the same
// length.
std::unique_ptr<TXmlNode> NodeFromElement(const TXmlElement& e) {
  auto n = std::make_unique<TXmlNode>();
  n->Name = e.QName();
  n->Uri = std::string(e.Uri);
  n->Local = std::string(e.Local);
  for (const auto& d : e.Declarations) {
    n->Attrs.push_back(d);
    n->AttrUris.emplace_back();
  }
  for (const auto& a : e.Attrs) {
    std::string q = a.Prefix.empty() ? std::string(a.Local) : std::string(a.Prefix) + ":" + std::string(a.Local);
    n->Attrs.emplace_back(std::move(q), std::string(a.Value));
    n->AttrUris.emplace_back(a.Uri);
  }
  return n;
}

// A non-empty Stack_ is what sends the parser's later callbacks to the Cap* methods until this
// element's end tag.
void TXmlHandler::Capture(const TXmlElement& e, std::function<void(std::unique_ptr<TXmlNode>)> done) {
  Root_ = NodeFromElement(e);
  Stack_.assign(1, Root_.get());
  Done_ = std::move(done);
}

void TXmlHandler::CapStart(const TXmlElement& e) {
  auto n = NodeFromElement(e);
  TXmlNode* p = n.get();
  Stack_.back()->Children.push_back(std::move(n));
  Stack_.push_back(p);
}

bool TXmlHandler::CapEnd() {
  TXmlNode* n = Stack_.back();
  // Whitespace between child elements is layout, not content.
  if (!n->Children.empty()) n->Text.clear();
  Stack_.pop_back();
  // An empty stack means the captured element itself has ended. The callback receives the tree,
  // and the handler's End is never called for it or for anything inside it.
  if (!Stack_.empty()) return false;
  auto done = std::move(Done_);
  Done_ = nullptr;
  done(std::move(Root_));
  return true;
}

void TXmlHandler::CapText(const char* s, std::size_t n) { Stack_.back()->Text.append(s, n); }

// Per-parser state given to expat as user data. Error holds the first exception from a handler,
// and Reason holds a refusal of this reader's own; Feed reads both after XML_Parse returns.
struct TXmlParser::TImpl {
  XML_Parser Parser = nullptr;
  TXmlHandler* Handler = nullptr;
  std::string PartName;
  std::exception_ptr Error;
  std::string Reason;
  TXmlAttrs PendingDecls;
  // Reused for every start tag so its attribute vector keeps its storage.
  TXmlElement Element;

  // The first error is kept. A non-resumable stop makes XML_Parse return an error status.
  void Stop(std::exception_ptr e) {
    if (!Error) Error = e;
    XML_StopParser(Parser, XML_FALSE);
  }

  static void OnStart(void* ud, const XML_Char* name, const XML_Char** attrs) {
    auto* self = static_cast<TImpl*>(ud);
    // After a stop, callbacks expat still delivers are ignored.
    if (self->Error) return;
    try {
      TXmlElement& e = self->Element;
      SplitName(name, e.Uri, e.Local, e.Prefix);
      e.Attrs.clear();
      // attrs is a null-terminated list of name, value pairs.
      for (int i = 0; attrs[i]; i += 2) {
        TXmlAttr a;
        SplitName(attrs[i], a.Uri, a.Local, a.Prefix);
        a.Value = attrs[i + 1];
        e.Attrs.push_back(a);
      }
      // Expat reports an element's namespace declarations before its start tag, so the ones
      // gathered since the previous start belong to this element.
      e.Declarations = std::move(self->PendingDecls);
      self->PendingDecls.clear();
      TXmlHandler& h = *self->Handler;
      if (h.Capturing())
        h.CapStart(e);
      else
        h.Start(e);
    } catch (...) {
      // Exceptions must not pass through expat's C frames, so the exception is stored here and
      // rethrown by Feed.
      self->Stop(std::current_exception());
    }
  }

  static void OnEnd(void* ud, const XML_Char* name) {
    auto* self = static_cast<TImpl*>(ud);
    if (self->Error) return;
    try {
      TXmlHandler& h = *self->Handler;
      // While capturing, the end tag only closes a node, and the handler's End is skipped.
      if (h.Capturing()) {
        h.CapEnd();
        return;
      }
      std::string_view uri, local, prefix;
      SplitName(name, uri, local, prefix);
      h.End(uri, local);
    } catch (...) {
      self->Stop(std::current_exception());
    }
  }

  static void OnText(void* ud, const XML_Char* s, int len) {
    auto* self = static_cast<TImpl*>(ud);
    if (self->Error) return;
    try {
      TXmlHandler& h = *self->Handler;
      if (h.Capturing())
        h.CapText(s, static_cast<std::size_t>(len));
      else
        h.Text(s, static_cast<std::size_t>(len));
    } catch (...) {
      self->Stop(std::current_exception());
    }
  }

  static void OnNsStart(void* ud, const XML_Char* prefix, const XML_Char* uri) {
    auto* self = static_cast<TImpl*>(ud);
    // A default declaration has a null prefix and is stored as "xmlns". An undeclaration xmlns=""
    // has a null uri and is stored with an empty value.
    self->PendingDecls.emplace_back(prefix ? std::string("xmlns:") + prefix : std::string("xmlns"), uri ? uri : "");
  }

  // Any DOCTYPE stops the parse, so no DTD is read. Reason then replaces expat's generic abort
  // message in Feed.
  static void OnDoctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* self = static_cast<TImpl*>(ud);
    self->Reason = "document type declarations are not allowed";
    XML_StopParser(self->Parser, XML_FALSE);
  }
};

TXmlParser::TXmlParser(TXmlHandler& handler, std::string partName) : Impl_(std::make_unique<TImpl>()) {
  Impl_->Handler = &handler;
  Impl_->PartName = std::move(partName);
  Impl_->Parser = XML_ParserCreateNS(nullptr, kSep);
  if (!Impl_->Parser) throw Exception("Out of memory creating the XML parser");
  // Triplets make expat append the prefix, which QName and NodeFromElement need to rebuild names
  // as written.
  XML_SetReturnNSTriplet(Impl_->Parser, XML_TRUE);
  XML_SetUserData(Impl_->Parser, Impl_.get());
  XML_SetElementHandler(Impl_->Parser, &TImpl::OnStart, &TImpl::OnEnd);
  XML_SetCharacterDataHandler(Impl_->Parser, &TImpl::OnText);
  XML_SetStartNamespaceDeclHandler(Impl_->Parser, &TImpl::OnNsStart);
  XML_SetStartDoctypeDeclHandler(Impl_->Parser, &TImpl::OnDoctype);
}

TXmlParser::~TXmlParser() {
  if (Impl_->Parser) XML_ParserFree(Impl_->Parser);
}

// XML_Parse takes an int length, so input is passed in pieces of at most 1<<30 bytes, and only the
// piece that ends the input is marked final. For example, 3 GiB with final gives three pieces, the
// third final. Size 0 with final gives one empty final call, and size 0 without final does
// nothing.
void TXmlParser::Feed(const char* data, std::size_t size, bool final) {
  while (size > 0 || final) {
    const int chunk = static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
    const bool last = final && static_cast<std::size_t>(chunk) == size;
    const XML_Status st = XML_Parse(Impl_->Parser, data, chunk, last ? XML_TRUE : XML_FALSE);
    // A stored handler exception is what caused the stop, so it is rethrown in place of expat's
    // abort error.
    if (Impl_->Error) std::rethrow_exception(Impl_->Error);
    if (st != XML_STATUS_OK) {
      // The message reads "part: reason at line N".
      const std::string why = !Impl_->Reason.empty() ? Impl_->Reason : XML_ErrorString(XML_GetErrorCode(Impl_->Parser));
      throw EXmlParseError(Impl_->PartName + ": " + why + " at line " +
                           std::to_string(XML_GetCurrentLineNumber(Impl_->Parser)));
    }
    data += chunk;
    size -= static_cast<std::size_t>(chunk);
    if (last) break;
  }
}

void TXmlParser::ParseAll(TXmlHandler& handler, const std::string& partName, const std::string& xml) {
  TXmlParser p(handler, partName);
  p.Feed(xml.data(), xml.size(), true);
}

namespace {
// Captures the first start tag it sees, the root, so the whole document ends up in Result and
// Start is not called again.
class TTreeHandler : public TXmlHandler {
 public:
  std::unique_ptr<TXmlNode> Result;
  void Start(const TXmlElement& e) override {
    Capture(e, [this](std::unique_ptr<TXmlNode> n) { Result = std::move(n); });
  }
  void End(std::string_view, std::string_view) override {}
};
}  // namespace

std::unique_ptr<TXmlNode> ParseTree(const std::string& partName, const std::string& xml) {
  TTreeHandler h;
  TXmlParser::ParseAll(h, partName, xml);
  // Result is set only when the captured root's end tag was reached.
  if (!h.Result) throw EXmlParseError(partName + ": no root element");
  return std::move(h.Result);
}

}  // namespace qv
