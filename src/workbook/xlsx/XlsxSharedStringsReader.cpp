// xl/sharedStrings.xml, streamed: each `si` becomes a table entry in document
// order, the text as it stands in the part (escapes included). An entry made
// of runs keeps its runs for the writer; phonetic runs are dropped.
#include "workbook/xlsx/XlsxPartReaders.h"

namespace qv {

namespace {

class TSstHandler : public TXmlHandler {
 public:
  explicit TSstHandler(TBookSST& sst) : Sst_(sst) {}

  void Start(const TXmlElement& e) override {
    if (e.Local == "si") Capture(e, [this](std::unique_ptr<TXmlNode> n) { Item(std::move(n)); });
  }
  void End(std::string_view, std::string_view) override {}

 private:
  void Item(std::unique_ptr<TXmlNode> si) {
    bool rich = false;
    std::string text;
    for (const auto& c : si->Children) {
      if (c->Local == "t") {
        text += c->Text;
      } else if (c->Local == "r") {
        rich = true;
        if (TXmlNode* t = c->Child("t")) text += t->Text;
      }
    }
    if (!rich) {
      Sst_.AppendRead(text);
      return;
    }
    auto& kids = si->Children;
    for (std::size_t i = kids.size(); i-- > 0;)
      if (kids[i]->Local == "rPh" || kids[i]->Local == "phoneticPr") kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(i));
    Sst_.AppendRead(text, std::move(si));
  }

  TBookSST& Sst_;
};

}  // namespace

void ReadSharedStringsPart(TBookSST& sst, const std::string& partName, const TPartStream& stream) {
  TSstHandler h(sst);
  TXmlParser p(h, partName);
  stream([&](const char* d, std::size_t n) { p.Feed(d, n, false); });
  p.Feed(nullptr, 0, true);
}

void ReadAppPropsPart(TBookPackageData& pkg, const std::string& partName, const std::string& xml) {
  auto root = ParseTree(partName, xml);
  for (auto& c : root->Children) {
    if (c->Local == "HeadingPairs" || c->Local == "TitlesOfParts" || c->Local == "Application" ||
        c->Local == "AppVersion")
      continue;
    if (c->Uri == ns::kExtProps) c->Name = c->Local;
    pkg.AppExtra.push_back(std::move(c));
  }
}

std::string RelKind(const std::string& relType) {
  const auto p = relType.rfind('/');
  return p == std::string::npos ? relType : relType.substr(p + 1);
}

}  // namespace qv
