#pragma once
// The one XML serializer of the package writer. Its formatting is fixed: the
// declaration and every tag are followed by CR; attributes are collected in a
// buffer as name="value" plus one space, so a tag with attributes has a space
// before its closing bracket; the root's namespace declarations form a block
// whose every declaration ends with CR LF. All escaping happens here.
#include <cstddef>
#include <functional>
#include <string>

#include "workbook/xml/XmlNode.h"

namespace qv {

class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
};

class TStringSink : public TByteSink {
 public:
  explicit TStringSink(std::string& out) : Out_(out) {}
  void Write(const char* data, std::size_t size) override { Out_.append(data, size); }

 private:
  std::string& Out_;
};

class TXmlWriter {
 public:
  // Output is handed to the sink in blocks of about this size.
  static constexpr std::size_t kFlushAt = 1 << 16;

  // Maps a relationship id of a kept element to the id it has in the new package.
  using TRelIdMap = std::function<std::string(const std::string&)>;

  explicit TXmlWriter(TByteSink& sink) : Sink_(sink) {}
  ~TXmlWriter() = default;

  // Appends the five entities for " & ' < >, and writes the characters that
  // XML cannot hold (control characters, U+FFFE, U+FFFF) as "_xHHHH_".
  static void Escape(const std::string& in, std::string& out);

  void Declaration();
  void Attr(const std::string& name, const std::string& value);
  void Attr(const std::string& name, const char* value) { Attr(name, std::string(value)); }
  void Attr(const std::string& name, long long value);
  void Attr(const std::string& name, int value) { Attr(name, static_cast<long long>(value)); }
  void AttrFloat(const std::string& name, double value);
  // The root: name, the declaration block, then the attribute buffer.
  void RootStart(const std::string& name, const TXmlAttrs& declarations);
  void Start(const std::string& name);
  void Empty(const std::string& name);
  // Opening tag, text, closing tag on one line; an empty text gives an empty element.
  void Text(const std::string& name, const std::string& text);
  void End(const std::string& name);
  // A kept element as read. With mainAsDefault, elements of the main
  // namespace lose their prefix and relationship attributes are written "r:".
  void Node(const TXmlNode& node, bool mainAsDefault, const TRelIdMap* relIds = nullptr);
  void Flush();

  // The hot path of large parts: text that needs no escaping appended straight
  // to the output buffer, in the serializer's own formatting, then Commit. Only
  // between whole tags (no attribute collected and not yet written).
  std::string& Buffer() { return Buf_; }
  void Commit() {
    if (Buf_.size() >= kFlushAt) Flush();
  }

 private:
  void Put(const char* s, std::size_t n);
  void OpenTag(const std::string& name);
  void Put(const std::string& s) { Put(s.data(), s.size()); }

  TByteSink& Sink_;
  std::string Buf_;
  std::string Attrs_;
};

}  // namespace qv
