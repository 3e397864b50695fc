// A worksheet part, streamed: rows and cells into the cell store, columns,
// merged cells and margins into the model; every other element of the sheet
// is kept as read in its place of the element order.
#include <cmath>
#include <cstdlib>

#include "workbook/xlsx/XlsxPartReaders.h"
#include "workbook/xlsx/XlsxPartWriters.h"

namespace qv {

namespace {

// The cell types of the t attribute; ckUnknown stands for any other text.
enum TCellKind { ckB, ckN, ckD, ckE, ckS, ckStr, ckInlineStr, ckUnknown };

// An absent or empty t means a number, the same as "n". Matching is case-sensitive.
TCellKind KindOf(std::string_view t) {
  if (t.empty() || t == "n") return ckN;
  if (t == "s") return ckS;
  if (t == "str") return ckStr;
  if (t == "b") return ckB;
  if (t == "inlineStr") return ckInlineStr;
  if (t == "e") return ckE;
  if (t == "d") return ckD;
  return ckUnknown;
}

// Only "1" and "true" count as set; a missing attribute or any other text reads as false.
bool Flag(const TXmlElement& e, std::string_view name) {
  const std::string_view* v = e.Attr(name);
  return v && (*v == "1" || *v == "true");
}

// Returns def for empty text or for anything left after the digits; for example, "12" gives 12,
// while "12x" gives def.
long long IntOf(std::string_view v, long long def) {
  if (v.empty()) return def;
  char* end = nullptr;
  const std::string s(v);
  const long long r = std::strtoll(s.c_str(), &end, 10);
  return end && *end == 0 ? r : def;
}

// Unparsable text reads as 0.
double FloatOf(std::string_view v) {
  double d = 0;
  return XmlToFloat(std::string(v), d) ? d : 0;
}

// A state machine over parser events. Depth_ tracks nesting, with 1 for the root and 2 for
// top-level children. The In* flags say which top-level section is open. The cell fields gather
// one c element's type, style, value, formula and inline text until its end tag, when StoreCell
// writes the cell.
class TSheetHandler : public TXmlHandler {
 public:
  TSheetHandler(TBookSheetData& sheet, TBookSST& sst, TXLSErrorManager& errors, std::string part)
      : S_(sheet), Sst_(sst), Errors_(errors), Part_(std::move(part)) {}

  void Start(const TXmlElement& e) override {
    ++Depth_;
    // The root's attributes are kept so the writer can repeat its declarations and other
    // attributes.
    if (Depth_ == 1) {
      S_.RootAttrs = NodeFromElement(e)->Attrs;
      return;
    }
    if (Depth_ == 2) {
      StartTop(e);
      return;
    }
    if (InSheetData_) StartData(e);
    else if (InCols_ && e.Local == "col") Column(e);
    else if (InMerge_ && e.Local == "mergeCell") Merge(e);
  }

  void End(std::string_view, std::string_view local) override {
    if (InSheetData_) EndData(local);
    // Leaving any top-level element clears all three section flags.
    if (Depth_ == 2) InSheetData_ = InCols_ = InMerge_ = false;
    --Depth_;
  }

  // Text counts only while Collect_ is set, that is, inside v, f or a collected inline t.
  void Text(const char* s, std::size_t n) override {
    if (Collect_) Buf_.append(s, n);
  }

 private:
  // Recoverable problems are all reported as warning 2001 with the part name, and reading goes on.
  void Warn(const std::string& what) { Errors_.Warning(2001, "XML read error: \"" + Part_ + ": " + what + "\""); }

  // An element from another namespace or not in the worksheet order takes the slot of the last
  // known element before it, so it is written back after that element. LastSlot_ starts at 0.
  void StartTop(const TXmlElement& e) {
    const bool main = IsMainNamespace(e.Uri);
    const int slot = main ? WorksheetSlot(std::string(e.Local)) : -1;
    if (slot >= 0) LastSlot_ = slot;
    if (main && e.Local == "sheetData") {
      InSheetData_ = true;
    } else if (main && e.Local == "cols") {
      InCols_ = true;
    } else if (main && e.Local == "mergeCells") {
      InMerge_ = true;
    } else if (main && e.Local == "dimension") {
      // Recomputed on every save.
    } else if (main && e.Local == "pageMargins") {
      TBookPageMargins& m = S_.Margins;
      m.Left = FloatOf(e.AttrStr("left"));
      m.Right = FloatOf(e.AttrStr("right"));
      m.Top = FloatOf(e.AttrStr("top"));
      m.Bottom = FloatOf(e.AttrStr("bottom"));
      m.Header = FloatOf(e.AttrStr("header"));
      m.Footer = FloatOf(e.AttrStr("footer"));
    } else {
      const int at = slot >= 0 ? slot : LastSlot_;
      --Depth_;  // the captured element's end never reaches End()
      Capture(e, [this, at](std::unique_ptr<TXmlNode> n) { S_.Kept.push_back({at, std::move(n)}); });
    }
  }

  void Column(const TXmlElement& e) {
    TBookColumn c;
    // min and max are 1-based in the file and stored 0-based. A missing max means one column; for
    // example, min="3" alone gives First 2 and Last 2.
    c.First = static_cast<int>(IntOf(e.AttrStr("min"), 1)) - 1;
    c.Last = static_cast<int>(IntOf(e.AttrStr("max"), c.First + 1)) - 1;
    // A range starting before column 1 or running backwards is dropped with a warning.
    if (c.First < 0 || c.Last < c.First) {
      Warn("bad column range");
      return;
    }
    c.Width = FloatOf(e.AttrStr("width"));
    c.XF = static_cast<int>(IntOf(e.AttrStr("style"), 0));
    c.Hidden = Flag(e, "hidden");
    c.BestFit = Flag(e, "bestFit");
    c.CustomWidth = Flag(e, "customWidth");
    c.Phonetic = Flag(e, "phonetic");
    c.Collapsed = Flag(e, "collapsed");
    c.OutlineLevel = static_cast<int>(IntOf(e.AttrStr("outlineLevel"), 0));
    S_.Columns.push_back(c);
  }

  void Merge(const TXmlElement& e) {
    // A merge must be a two-ended range, so a single reference without a colon is rejected.
    const std::string ref = e.AttrStr("ref");
    const auto colon = ref.find(':');
    TBookRange r;
    if (colon == std::string::npos || !ParseCellRef(ref.substr(0, colon), r.Col1, r.Row1) ||
        !ParseCellRef(ref.substr(colon + 1), r.Col2, r.Row2)) {
      Warn("bad merged range \"" + ref + "\"");
      return;
    }
    S_.MergedCells.push_back(r);
  }

  void StartData(const TXmlElement& e) {
    if (e.Local == "row") {
      // A row without r follows the previous one. Row_ is 0-based, so Row_ + 2 is the next 1-based
      // number, and the first row without r (Row_ = -1) becomes row 1.
      const long long r = IntOf(e.AttrStr("r"), Row_ + 2);
      // Numbers outside 1..2^30 set Row_ to -1. The rest of the row's attributes are then ignored,
      // and its cells without an r of their own are dropped.
      if (r < 1 || r > (1LL << 30)) {
        Warn("bad row number");
        Row_ = -1;
        return;
      }
      Row_ = static_cast<int>(r - 1);
      // Resets the column so the row's first cell without r lands in column 0.
      Col_ = -1;
      TRowRecord& rec = S_.Cells.EnsureRow(Row_);
      rec.XF = static_cast<std::uint16_t>(IntOf(e.AttrStr("s"), 0));
      const std::string_view* ht = e.Attr("ht");
      const double h = ht ? FloatOf(*ht) : 0;
      // Heights are stored in twentieths of a point; for example, ht="15" gives 300. Zero,
      // negative, unparsable or too-large heights become unset.
      rec.Height = h > 0 && h * 20 < 65535 ? static_cast<std::uint16_t>(std::lround(h * 20)) : kRowHeightUnset;
      // The flags are rebuilt from this element's attributes alone, replacing any earlier ones in
      // the record.
      rec.Flags = 0;
      if (Flag(e, "hidden")) rec.Flags |= TRowRecord::rfHidden;
      if (Flag(e, "customHeight")) rec.Flags |= TRowRecord::rfCustomHeight;
      if (Flag(e, "collapsed")) rec.Flags |= TRowRecord::rfCollapsed;
      if (Flag(e, "thickTop")) rec.Flags |= TRowRecord::rfThickTop;
      if (Flag(e, "thickBot")) rec.Flags |= TRowRecord::rfThickBottom;
      if (Flag(e, "ph")) rec.Flags |= TRowRecord::rfPhonetic;
      rec.OutlineLevel = static_cast<std::uint8_t>(IntOf(e.AttrStr("outlineLevel"), 0));
      return;
    }
    if (e.Local == "c") {
      InCell_ = true;
      HasV_ = HasF_ = HasIs_ = false;
      V_.clear();
      F_.clear();
      Is_.clear();
      FAttrs_.clear();
      Kind_ = KindOf(e.AttrStr("t"));
      XF_ = static_cast<std::uint16_t>(IntOf(e.AttrStr("s"), 0));
      const std::string ref = e.AttrStr("r");
      // A cell without r takes the next column of the current row. A bad r skips this cell and
      // makes the next cell without r start again at column 0.
      int col = Col_ + 1, row = Row_;
      if (!ref.empty() && !ParseCellRef(ref, col, row)) {
        Warn("bad cell reference \"" + ref + "\"");
        col = -1;
      }
      CellCol_ = col;
      CellRow_ = row;
      Col_ = col;
      return;
    }
    if (!InCell_) return;
    if (e.Local == "v") {
      Collect_ = true;
      Buf_.clear();
    } else if (e.Local == "f") {
      Collect_ = true;
      Buf_.clear();
      HasF_ = true;
      // Only unqualified attributes of f are kept with the formula.
      for (const auto& a : e.Attrs)
        if (a.Uri.empty()) FAttrs_.emplace_back(std::string(a.Local), std::string(a.Value));
    } else if (e.Local == "is") {
      HasIs_ = true;
    } else if (e.Local == "rPh") {
      // Phonetic runs inside an inline string are skipped, since their t elements do not collect.
      InPhonetic_ = true;
    } else if (e.Local == "t" && HasIs_ && !InPhonetic_) {
      Collect_ = true;
      Buf_.clear();
    }
  }

  void EndData(std::string_view local) {
    if (!InCell_) return;
    if (local == "v") {
      V_ = Buf_;
      HasV_ = true;
      Collect_ = false;
    } else if (local == "f") {
      F_ = Buf_;
      Collect_ = false;
    } else if (local == "t" && Collect_) {
      Is_ += Buf_;
      Collect_ = false;
    } else if (local == "rPh") {
      InPhonetic_ = false;
    } else if (local == "c") {
      InCell_ = false;
      // Cells with a negative position or a column above 0xFFFF are dropped without a warning.
      if (CellCol_ >= 0 && CellRow_ >= 0 && CellCol_ <= 0xFFFF) StoreCell();
    }
  }

  void StoreCell() {
    TXLSCellStore& st = S_.Cells;
    const int col = CellCol_, row = CellRow_;
    // A formula cell stores its text, attributes and cached result, and t chooses the result's
    // kind. An absent v leaves the default result.
    if (HasF_) {
      TCellFormula f;
      f.Text = F_;
      f.Attributes = FAttrs_;
      std::uint8_t code = xcFormulaNumber;
      switch (Kind_) {
        case ckN: f.NumberResult = FloatOf(V_); break;
        case ckStr: f.StringResult = V_; code = xcFormulaString; break;
        // LibreOffice writes formula cells whose result is text with an
        // inline string (SheetJS test_files LONumbers.xlsx).
        case ckInlineStr: f.StringResult = HasV_ ? V_ : Is_; code = xcFormulaString; break;
        // Formula booleans accept only "1", "true" or "TRUE". Plain boolean cells below are
        // matched case-insensitively and also accept "t".
        case ckB: f.BooleanResult = V_ == "1" || V_ == "true" || V_ == "TRUE"; code = xcFormulaBoolean; break;
        case ckE:
          code = xcFormulaError;
          // An unknown error text on a formula throws and ends the read, whereas a plain error
          // cell falls back to errUnknown.
          if (HasV_ && !CellErrorFromText(V_, f.ErrorResult)) throw Exception("Invalid error value");
          break;
        // Some writers give a formula's text result as a shared string.
        case ckS: {
          const long long idx = IntOf(V_, -1);
          // The index must name an existing entry of the table as read so far, and the text is
          // copied into the formula.
          if (HasV_ && (idx < 0 || idx >= static_cast<long long>(Sst_.Count())))
            throw Exception("Invalid shared string index \"" + V_ + "\" in " + CellRef(col, row));
          if (HasV_) f.StringResult = Sst_.Text(static_cast<std::uint32_t>(idx));
          code = xcFormulaString;
          break;
        }
        // Reading stops with an exception on a date-typed formula cell.
        case ckD: throw Exception("Date cells not supported");
        default: throw Exception("Unsupported type of formula cell: " + std::to_string(static_cast<int>(Kind_)));
      }
      st.SetFormula(col, row, code, std::move(f), XF_);
      return;
    }
    // The collected inline text is added to the string table, and the cell refers to the new
    // entry.
    if (Kind_ == ckInlineStr && !HasV_) {
      st.SetSst(col, row, Sst_.AddRaw(Is_), XF_);
      return;
    }
    // Without v, any other cell is stored as blank but keeps its style.
    if (!HasV_) {
      st.SetBlank(col, row, XF_);
      return;
    }
    switch (Kind_) {
      case ckB: {
        std::string v = V_;
        for (auto& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        st.SetBoolean(col, row, v == "true" || v == "1" || v == "t", XF_);
        break;
      }
      case ckN: {
        double d = 0;
        // An unparsable number produces a warning and no cell.
        if (XmlToFloat(V_, d))
          st.SetNumberExact(col, row, d, XF_);
        else
          Warn("bad number \"" + V_ + "\" in " + CellRef(col, row));
        break;
      }
      case ckE: {
        TBookCellError err = errUnknown;
        CellErrorFromText(V_, err);
        st.SetError(col, row, err, XF_);
        break;
      }
      case ckS: {
        const long long idx = IntOf(V_, 0);
        // An index outside the unsigned 32-bit range falls back to 0. Unlike in formulas, it is
        // not checked against the table's size here.
        const std::uint32_t index = idx < 0 || idx > 0xFFFFFFFFLL ? 0 : static_cast<std::uint32_t>(idx);
        Sst_.AddRef(index);
        st.SetSst(col, row, index, XF_);
        break;
      }
      case ckStr:
      case ckInlineStr: st.SetSst(col, row, Sst_.AddRaw(V_), XF_); break;
      case ckD: break;  // ISO dates are not stored
      default: Warn("unknown cell type in " + CellRef(col, row)); break;
    }
  }

  TBookSheetData& S_;
  TBookSST& Sst_;
  TXLSErrorManager& Errors_;
  std::string Part_;
  int Depth_ = 0;
  int LastSlot_ = 0;
  bool InSheetData_ = false, InCols_ = false, InMerge_ = false;
  int Row_ = -1, Col_ = -1;
  bool InCell_ = false, Collect_ = false, HasV_ = false, HasF_ = false, HasIs_ = false, InPhonetic_ = false;
  int CellCol_ = 0, CellRow_ = 0;
  std::uint16_t XF_ = 0;
  TCellKind Kind_ = ckN;
  std::string Buf_, V_, F_, Is_;
  std::vector<std::pair<std::string, std::string>> FAttrs_;
};

}  // namespace

void ReadWorksheetPart(TBookSheetData& sheet, TBookSST& sst, TXLSErrorManager& errors, const std::string& partName,
                       const TPartStream& stream) {
  sheet.PageSetup.PaperSize = 1;  // a read sheet without page setup has the schema's paper
  // Views are cleared first, and this handler itself fills none.
  sheet.Views.clear();
  TSheetHandler h(sheet, sst, errors, partName);
  TXmlParser p(h, partName);
  // Each chunk of the stream is fed to the parser in order, and the final empty feed marked true
  // ends the document.
  stream([&](const char* d, std::size_t n) { p.Feed(d, n, false); });
  p.Feed(nullptr, 0, true);
}

}  // namespace qv
