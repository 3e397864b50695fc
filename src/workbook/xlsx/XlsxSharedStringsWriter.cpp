// xl/sharedStrings.xml: one `si` per slot of the table.
#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

namespace {

// Only a space, CR or LF at either end calls for xml:space="preserve". A tab at the edge does not,
// and an empty text never does.
bool NeedsPreserve(const std::string& t) {
  auto ws = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
  return !t.empty() && (ws(t.front()) || ws(t.back()));
}

// A null entry is written as an empty si, and a rich entry is written back as its kept node tree.
void WriteStringItem(TXmlWriter& w, const TSSTEntry* e) {
  if (e && e->Rich) {
    w.Node(*e->Rich, true);
    return;
  }
  w.Start("si");
  const std::string empty;
  const std::string& text = e ? e->Text : empty;
  if (NeedsPreserve(text)) w.Attr("xml:space", "preserve");
  w.Text("t", text);
  w.End("si");
}

}  // namespace

void WriteSharedStringsPart(TXmlWriter& w, const TBookSST& sst) {
  w.Declaration();
  // The count attribute set before RootStart goes on the root element. It equals the number of
  // table slots.
  w.Attr("count", static_cast<long long>(sst.Count()));
  w.RootStart("sst", {{"xmlns", ns::kMain}});
  for (std::uint32_t i = 0; i < sst.Count(); ++i) WriteStringItem(w, sst.Entry(i));
  w.End("sst");
}

}  // namespace qv
