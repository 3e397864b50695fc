/*
 * Wraps the shared book model in worksheet and workbook objects. The cell setters and getters keep
 * shared-string reference counts in step with the cells. Inserting and deleting sheets keeps four
 * things aligned: the model's sheets, the worksheet wrappers, the BIFF sheet list and the
 * sheet-scoped defined names. Read picks a reader by extension and signature; Write runs PreSave,
 * which recomputes each sheet's dimensions and dates the core properties, then hands off to the
 * XLS hook or the XLSX writer. A sheet can drop its cells early, either by streaming its rows
 * (XLSX) or by being written ahead into a spill (unencrypted XLS only).
 */
#include "workbook/model/XLSBook.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>

#include "base/Log.h"
#include "platform/RegionalSettings.h"
#include "platform/TextUtil.h"
#include "workbook/biff/XLSReadXLS.h"
#include "workbook/model/XLSSheetSpill.h"
#include "workbook/biff/XLSWriteXLS.h"
#include "workbook/xlsx/XLSReadXLSX.h"
#include "workbook/xlsx/XLSWriteXLSX.h"
#include "workbook/xlsx/XlsxRowStream.h"
#include "workbook/zip/ZipReader.h"
#include "workbook/zip/ZipWriter.h"

namespace qv {

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes; for example, U+00E9 is below 0x800, so it becomes
// 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Upper-cases lower-case letters by fixed offsets: ASCII, Latin-1, odd code points of Latin
// Extended-A, Greek and Cyrillic. Anything else is returned unchanged; for example, 0xE9 gives
// 0xC9 and 0x3B1 gives 0x391.
char32_t UpperChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F && (c & 1) && c != 0x131 && c != 0x138 && c != 0x149) return c - 1;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  // This Cyrillic block sits 80 above its capitals, so 0x451 gives 0x401.
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

// A missing cell as the readers of a cell see it.
bool FindCell(const TBookSheetData& d, int col, int row, TCellValue& c) { return d.Cells.Find(col, row, c); }

// Renders a number for six simple codes, using the regional decimal and thousand separators. Any
// other code falls back to the general float text.
std::string FormatWithCode(double v, const std::string& code) {
  char buf[64];
  const char sep = RegionalSettings().DecimalSeparator;
  auto fixed = [&](int decimals, bool thousands) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    auto dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (thousands) {
      // The sign is split off before grouping, so -123456 becomes -123,456 and no separator
      // follows the minus.
      const bool neg = !ip.empty() && ip[0] == '-';
      std::string digits = neg ? ip.substr(1) : ip, grouped;
      for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit whose distance from the end is a multiple of three,
        // so 1234567 becomes 1,234,567.
        if (i && (digits.size() - i) % 3 == 0) grouped += RegionalSettings().ThousandSeparator;
        grouped += digits[i];
      }
      ip = (neg ? "-" : "") + grouped;
    }
    return fp.empty() ? ip : ip + sep + fp;
  };
  if (code == "0") return fixed(0, false);
  if (code == "0.00") return fixed(2, false);
  if (code == "#,##0") return fixed(0, true);
  if (code == "#,##0.00") return fixed(2, true);
  if (code == "0%") {
    v *= 100;
    return fixed(0, false) + "%";
  }
  if (code == "0.00%") {
    v *= 100;
    return fixed(2, false) + "%";
  }
  return FloatToStrGeneral(v);
}

}  // namespace

// Upper-cases a UTF-8 name for case-insensitive comparison. Sequences of 1 to 3 bytes are decoded;
// a 4-byte lead byte or a truncated sequence is copied through one byte at a time.
std::string SheetNameUpper(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t c;
    std::size_t len;
    if (b < 0x80) { c = b; len = 1; }
    else if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) { c = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F); len = 2; }
    else if ((b & 0xF0) == 0xE0 && i + 2 < s.size()) { c = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); len = 3; }
    else { out.append(s, i, 1); ++i; continue; }
    AppendUtf8(out, UpperChar(c));
    i += len;
  }
  return out;
}

// Current UTC time as zero-padded year-month-dayThh:mm:ssZ, the form stamped into the core
// properties.
std::string W3CDTFNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return buf;
}

// ---------------------------------------------------------------- worksheet

void TXLSWorksheet::SetName(const std::string& name) {
  // The duplicate check and the stored name both use the cut form, so two long names that differ
  // only after the cut count as the same.
  const std::string cut = Utf16Prefix(name, 31);
  const std::string upper = SheetNameUpper(cut);
  // A duplicate, compared upper-cased, only logs a warning, and the sheet keeps its previous name.
  for (int i = 0; i < Book_->Count(); ++i)
    if (SheetNameUpper(Book_->Items(i)->Name()) == upper) {
      Book_->Errors().Warning(3003, "There is allready a sheet with name \"" + cut + "\"");
      return;
    }
  Data_->Name = cut;
  // When an XLS book is open, the BIFF sheet at the same index gets the name too.
  if (TBIFF5* b = Book_->BIFF())
    if (Data_->Index < static_cast<int>(b->Sheets.size())) b->Sheets[static_cast<std::size_t>(Data_->Index)]->Name = cut;
}

void TXLSWorksheet::SetAsString(int col, int row, const std::string& text) {
  TCellValue old;
  const bool has = FindCell(*Data_, col, row, old);
  // A formula cell keeps its formula; only its cached result changes, here to a string.
  if (has && old.Type >= xctFloatFormula) {
    Data_->Cells.Formulas()[old.FormulaIndex].StringResult = text;
    Data_->Cells.SetFormulaResult(col, row, xcFormulaString);
    return;
  }
  TBookSST& sst = Book_->Manager().SST;
  // The new text is referenced before the old one is released. So writing the same text back into
  // a cell never drops its count to zero and frees its slot in between.
  const std::uint32_t index = sst.Add(text);
  if (has && old.Type == xctString) sst.Release(old.SstIndex);
  // An existing cell keeps its XF; a new cell takes the column's, else the row's, through
  // DefaultXF.
  Data_->Cells.SetSst(col, row, index, has ? old.XF : Data_->DefaultXF(col, row));
}

void TXLSWorksheet::SetAsFloat(int col, int row, double value) {
  TCellValue old;
  const bool has = FindCell(*Data_, col, row, old);
  if (has && old.Type >= xctFloatFormula) {
    Data_->Cells.Formulas()[old.FormulaIndex].NumberResult = value;
    Data_->Cells.SetFormulaResult(col, row, xcFormulaNumber);
    return;
  }
  // Overwriting a string cell gives up its reference in the shared string table.
  if (has && old.Type == xctString) Book_->Manager().SST.Release(old.SstIndex);
  Data_->Cells.SetNumber(col, row, value, has ? old.XF : Data_->DefaultXF(col, row));
}

void TXLSWorksheet::SetAsBoolean(int col, int row, bool value) {
  TCellValue old;
  const bool has = FindCell(*Data_, col, row, old);
  if (has && old.Type == xctString) Book_->Manager().SST.Release(old.SstIndex);
  Data_->Cells.SetBoolean(col, row, value, has ? old.XF : Data_->DefaultXF(col, row));
}

void TXLSWorksheet::SetAsBlank(int col, int row) {
  TCellValue old;
  const bool has = FindCell(*Data_, col, row, old);
  if (has && old.Type == xctString) Book_->Manager().SST.Release(old.SstIndex);
  Data_->Cells.SetBlank(col, row, has ? old.XF : Data_->DefaultXF(col, row));
}

std::string TXLSWorksheet::GetAsString(int col, int row) const {
  TCellValue c;
  if (!FindCell(*Data_, col, row, c)) return "";
  switch (c.Type) {
    // Formula cells show their text when ShowFormulas is set; otherwise they show the cached
    // result that matches the cell type.
    case xctBoolean: return c.Boolean ? "TRUE" : "FALSE";
    case xctError: return CellErrorText(c.Error);
    case xctFloat: return FloatToStrGeneral(c.Number);
    case xctString: return Book_->Manager().SST.Text(c.SstIndex);
    case xctFloatFormula: case xctStringFormula: case xctBooleanFormula: case xctErrorFormula: {
      const TCellFormula& f = Data_->Cells.Formulas().at(c.FormulaIndex);
      if (Book_->ShowFormulas) return f.Text;
      if (c.Type == xctFloatFormula) return FloatToStrGeneral(f.NumberResult);
      if (c.Type == xctStringFormula) return f.StringResult;
      if (c.Type == xctBooleanFormula) return f.BooleanResult ? "TRUE" : "FALSE";
      return CellErrorText(f.ErrorResult);
    }
    default: return "";
  }
}

double TXLSWorksheet::GetAsFloat(int col, int row) const {
  TCellValue c;
  if (!FindCell(*Data_, col, row, c)) return 0;
  // A missing cell, a string, an error or a blank all read as 0.
  if (c.Type == xctFloat || c.Type == xctFloatFormula) return c.Number;
  if (c.Type == xctBoolean || c.Type == xctBooleanFormula) return c.Boolean ? 1 : 0;
  return 0;
}

std::string TXLSWorksheet::GetAsFmtString(int col, int row) const {
  TCellValue c;
  if (!FindCell(*Data_, col, row, c)) return "";
  // Only numeric cells are formatted; any other cell comes back as GetAsString gives it.
  if (c.Type != xctFloat && c.Type != xctFloatFormula) return GetAsString(col, row);
  const TBookStyleSheet& st = Book_->Manager().StyleSheet;
  // An XF index past the list, a format id with no entry, or an empty code all fall back to the
  // general text.
  if (c.XF < st.CellXFs.size()) {
    auto it = st.NumFmts.find(st.CellXFs[c.XF].NumFmtId);
    if (it != st.NumFmts.end() && !it->second.Code.empty()) return FormatWithCode(c.Number, it->second.Code);
  }
  return GetAsString(col, row);
}

TXLSVariant TXLSWorksheet::GetAsVariant(int col, int row) const {
  TCellValue c;
  // A missing cell reads as 0, not as an empty string.
  if (!FindCell(*Data_, col, row, c)) return 0;
  switch (c.Type) {
    case xctBoolean: case xctBooleanFormula: return c.Boolean;
    case xctFloat: case xctFloatFormula: return c.Number;
    case xctString: case xctStringFormula: case xctError: case xctErrorFormula: return GetAsString(col, row);
    default: return 0;
  }
}

// ---------------------------------------------------------------- workbook

TXLSFormatHooks& TXLSBook::FormatHooks() {
  // One hook table for the process, built on first use. The XLS reader, the XLS writer and the
  // template all go through it, so an empty hook makes that feature unavailable.
  static TXLSFormatHooks hooks = DefaultXLSFormatHooks();
  return hooks;
}

TXLSBook::TXLSBook(TComponent* owner)
    : TXLSWorkbook(owner), Errors_(std::make_unique<TXLSErrorManager>()), Manager_(std::make_unique<TBookManager>()) {
  // A new book starts with one empty sheet.
  Clear(1);
}

TXLSBook::~TXLSBook() = default;

// Switches the format without touching content. XLS (Format 6) gets a BIFF sheet list and stores
// strings unescaped; XLSX (Format 7) drops the BIFF list and escapes strings.
void TXLSBook::SetVersionOnly(TExcelVersion v) {
  if (v == xvExcel97) {
    if (!BIFF_) BIFF_ = std::make_unique<TBIFF5>();
    Manager_->Format = 6;
    Manager_->SST.EscapeForXlsx = false;
  } else {
    BIFF_.reset();
    Manager_->Format = 7;
    Manager_->SST.EscapeForXlsx = true;
  }
}

void TXLSBook::SetVersion(TExcelVersion v) {
  // Changing to XLS discards all sheets, with a warning if there was any content, and leaves one
  // empty sheet plus the template if a hook loads one. Changing to XLSX keeps the content.
  if (v == Version()) return;
  if (v == xvExcel97) {
    if (Count() > 1 || (Count() == 1 && Items(0)->Data().Cells.CellCount() != 0))
      Errors_->Warning(6003, "Workbook not empty. Data will be discarded when changing filetype.");
    SetVersionOnly(xvExcel97);
    Clear(1);
    if (FormatHooks().LoadTemplate) FormatHooks().LoadTemplate(*this);
  } else {
    SetVersionOnly(xvExcel2007);
  }
}

void TXLSBook::Clear(int sheetCount) {
  Spills_.clear();
  Manager_->Clear();
  Sheets_.clear();
  if (BIFF_) BIFF_->Clear();
  // At most 255 sheets are created, and a negative count creates none.
  sheetCount = std::clamp(sheetCount, 0, 255);
  for (int i = 0; i < sheetCount; ++i) Add();
}

TXLSWorksheet* TXLSBook::Items(int i) const {
  return i >= 0 && i < Count() ? Sheets_[static_cast<std::size_t>(i)].get() : nullptr;
}

TXLSWorksheet* TXLSBook::SheetByName(const std::string& name) const {
  for (const auto& s : Sheets_)
    if (SameText(s->Name(), name)) return s.get();
  return nullptr;
}

std::string TXLSBook::UniqueSheetName() const {
  const int c = static_cast<int>(Manager_->Sheets.size());
  // Tries Sheet<c>, Sheet<c+1> and so on for 1001 names, where c is the model's sheet count, and
  // throws when all of them are taken.
  for (int k = 0; k <= 1000; ++k) {
    const std::string name = "Sheet" + std::to_string(k + c);
    if (!SheetByName(name)) return name;
  }
  throw Exception("Can not create unique worksheet name");
}

TXLSWorksheet* TXLSBook::Add() {
  Insert(Count(), 1);
  return Items(Count() - 1);
}

void TXLSBook::Insert(int index, int count) {
  if (index < 0 || count <= 0) return;
  index = std::min(index, Count());
  // Sheet-scoped names on or after the insertion point move up by count, so they still name the
  // same sheets.
  for (auto& n : Manager_->Workbook.DefinedNames)
    if (n.LocalSheetId >= index) n.LocalSheetId += count;
  for (int k = 0; k < count; ++k) {
    const int pos = index + k;
    // The model sheet is inserted before a name is picked, so UniqueSheetName counts it; the first
    // sheet of an empty book becomes Sheet1.
    TBookSheetData& d = Manager_->InsertSheet(pos);
    std::string name;
    try {
      name = UniqueSheetName();
    } catch (...) {
      Manager_->Sheets.erase(Manager_->Sheets.begin() + pos);
      Manager_->Renumber();
      throw;
    }
    d.Name = name;
    Sheets_.insert(Sheets_.begin() + pos, std::make_unique<TXLSWorksheet>(*this, d));
    if (BIFF_) {
      auto bs = std::make_unique<TBIFFSheet>();
      bs->Name = name;
      // The BIFF position is clamped to that list's length, since the list can be shorter than the
      // model's.
      BIFF_->Sheets.insert(BIFF_->Sheets.begin() + std::min<std::ptrdiff_t>(pos, static_cast<std::ptrdiff_t>(BIFF_->Sheets.size())),
                           std::move(bs));
    }
  }
}

void TXLSBook::Delete(int index, int count) {
  if (index < 0 || index >= Count() || count < 1) return;
  count = std::min(count, Count() - index);
  auto& names = Manager_->Workbook.DefinedNames;
  // Names scoped to a deleted sheet are removed, and those scoped to later sheets shift down by
  // count.
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const TBookDefinedName& n) { return n.LocalSheetId >= index && n.LocalSheetId < index + count; }),
              names.end());
  for (auto& n : names)
    if (n.LocalSheetId >= index + count) n.LocalSheetId -= count;
  for (int k = 0; k < count; ++k) {
    // Every pass deletes at the same index, because the next sheet slides into it. The sheet's
    // spill and row stream are keyed by its data's address, so they are dropped before that data
    // is deleted.
    Spills_.erase(Manager_->Sheets[static_cast<std::size_t>(index)].get());
    RowStreams_.erase(Manager_->Sheets[static_cast<std::size_t>(index)].get());
    Manager_->DeleteSheet(index);
    Sheets_.erase(Sheets_.begin() + index);
    if (BIFF_ && index < static_cast<int>(BIFF_->Sheets.size())) BIFF_->Sheets.erase(BIFF_->Sheets.begin() + index);
  }
}

void TXLSBook::RebuildSheets() {
  // Rebuilds the wrappers after a reader replaced the model's sheets; pointers returned earlier by
  // Items are destroyed here.
  Sheets_.clear();
  Manager_->Renumber();
  for (auto& d : Manager_->Sheets) Sheets_.push_back(std::make_unique<TXLSWorksheet>(*this, *d));
}

void TXLSBook::Read() {
  const std::string& name = Manager_->FileName;
  TLog::Global().Debug("TXLSBook.Read " + name);
  // The lower-cased extension chooses the reader, and .xls and .xlm always go to the BIFF hook.
  const auto dot = name.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : LowerCase(name.substr(dot));
  auto readBiff = [&]() {
    SetVersionOnly(xvExcel97);
    Clear(0);
    if (!FormatHooks().ReadBiffFile) throw Exception("The file is not an Excel workbook");
    FormatHooks().ReadBiffFile(*this, name);
  };
  if (ext == ".xls" || ext == ".xlm") {
    readBiff();
  } else {
    SetVersionOnly(xvExcel2007);
    TBookFileSource src(name);
    char sig[4] = {0, 0, 0, 0};
    // Any other file is sniffed. The ZIP local-header signature PK\3\4 means XLSX; anything else,
    // including a file under 4 bytes, goes to the BIFF hook.
    if (src.Size() >= 4) src.ReadAt(0, sig, 4);
    if (sig[0] == 'P' && sig[1] == 'K' && sig[2] == 3 && sig[3] == 4) {
      Clear(0);
      TXLSReadXLSX(*Manager_, *Errors_).Read(src);
    } else {
      readBiff();
    }
  }
  RebuildSheets();
}

void TXLSBook::PreSave() {
  for (auto& s : Manager_->Sheets) {
    // The range starts inverted, so a sheet with no cells fails the check below and gets zero
    // dimensions.
    int fr = INT_MAX, lr = -2147483646, fc = INT_MAX, lc = -2147483646;
    const auto stream = RowStreams_.find(s.get());
    if (stream != RowStreams_.end()) {
      // A streamed sheet first hands over any rows still in its store and is then finished, so its
      // extent covers every streamed row.
      if (!stream->second->Finished()) stream->second->TakeRows(*s);
      stream->second->Finish();
      stream->second->Extent(fr, lr, fc, lc);
    } else {
      s->Cells.Extent(true, fr, lr, fc, lc);
    }
    // An extent outside the grid (rows 0 to 1048575, columns 0 to 16383), or one whose first
    // exceeds its last, resets to zero dimensions.
    if (fr < 0 || lr > 1048575 || fc < 0 || lc > 16383 || fr > lr || fc > lc)
      s->Dimensions = TBookDimensions();
    else
      s->Dimensions = {fr, lr, fc, lc};
  }
  // Date the core properties.
  TXmlNode& core = *Manager_->Package.CoreProps;
  const std::string now = W3CDTFNow();
  // Creates the dcterms element with its W3CDTF type when it is missing. The created date is
  // replaced only when it is empty or has a year of 2000 or earlier; the modified date is always
  // replaced.
  auto stamp = [&](const char* local, bool always) {
    TXmlNode* n = core.Child(local);
    if (!n) {
      n = &core.AddChild(std::string("dcterms:") + local);
      n->Uri = ns::kDcTerms;
      n->Attrs = {{"xsi:type", "dcterms:W3CDTF"}};
      n->AttrUris = {ns::kXsi};
    }
    const int year = n->Text.size() >= 4 ? std::atoi(n->Text.substr(0, 4).c_str()) : 0;
    if (always || n->Text.empty() || year <= 2000) n->Text = now;
  };
  stamp("created", false);
  stamp("modified", true);
}

bool TXLSBook::StreamSheet(int index) {
  TXLSWorksheet* ws = Items(index);
  // Only an XLSX sheet qualifies: it must have no rows yet, not be a kept sheet, and not be
  // streaming already.
  if (!ws || BIFF_ || ws->Data().IsKeptSheet || ws->Data().Cells.RowCount() > 0 || RowStreams_.count(&ws->Data()))
    return false;
  RowStreams_[&ws->Data()] = std::make_unique<TXlsxRowStream>();
  return true;
}

void TXLSBook::TakeSheetRows(int index) {
  TXLSWorksheet* ws = Items(index);
  if (!ws) return;
  const auto it = RowStreams_.find(&ws->Data());
  // Does nothing for a sheet that is not streaming or whose stream is already finished.
  if (it != RowStreams_.end() && !it->second->Finished()) it->second->TakeRows(ws->Data());
}

bool TXLSBook::FlushSheet(int index) {
  TXLSWorksheet* ws = Items(index);
  // A streaming sheet is flushed by taking its remaining rows and finishing the stream, and this
  // counts as success.
  if (ws && RowStreams_.count(&ws->Data())) {
    TXlsxRowStream& stream = *RowStreams_[&ws->Data()];
    if (!stream.Finished()) stream.TakeRows(ws->Data());
    stream.Finish();
    return true;
  }
  // Writing ahead needs an unencrypted XLS book, a sheet that is not a kept sheet, and no earlier
  // spill, so a second flush of the same sheet returns false.
  if (!ws || !BIFF_ || !BIFF_->Password.empty() || ws->Data().IsKeptSheet || Spills_.count(&ws->Data())) return false;
  auto spill = std::make_unique<TXLSSheetSpill>();
  // The records are written into the spill before the cells are cleared below.
  TXLSWriteBIFF(*this).WriteSheetAhead(static_cast<std::size_t>(index), *spill);
  // The strings stay referenced: the records written ahead still use them.
  ws->Data().Cells.Clear();
  Spills_[&ws->Data()] = std::move(spill);
  return true;
}

const TXLSSheetSpill* TXLSBook::SheetSpill(const TBookSheetData& d) const {
  auto it = Spills_.find(&d);
  return it == Spills_.end() ? nullptr : it->second.get();
}

void TXLSBook::Write() {
  TLog::Global().Debug("TXLSBook.Write " + Manager_->FileName);
  // This check runs before PreSave, so a rejected save changes neither the dimensions nor the
  // property dates.
  if (!Spills_.empty() && (!BIFF_ || !BIFF_->Password.empty()))
    throw Exception("Sheets written ahead can only be saved in an unencrypted XLS file");
  PreSave();
  if (BIFF_) {
    if (!FormatHooks().WriteBiff) throw Exception("Writing XLS workbooks is not available");
    FormatHooks().WriteBiff(*this);
    return;
  }
  TZipFileOutput out(Manager_->FileName);
  // The XLSX writer looks up each sheet's row stream through this callback, which gives null for a
  // sheet that has no stream.
  TXLSWriteXLSX(*Manager_, [this](const TBookSheetData& d) -> const TXlsxRowStream* {
    const auto it = RowStreams_.find(&d);
    return it == RowStreams_.end() ? nullptr : it->second.get();
  }).Write(out);
  out.Close();
}

}  // namespace qv
