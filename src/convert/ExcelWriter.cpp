#include "convert/ExcelWriter.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "base/AppSettings.h"
#include "base/Log.h"
#include "convert/CellTyper.h"
#include "convert/ConvertStatus.h"
#include "platform/Exception.h"
#include "platform/FileLock.h"
#include "platform/RegionalSettings.h"
#include "platform/TempFile.h"
#include "platform/TextUtil.h"
#include "workbook/model/XLSBook.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxCellChars = 32767;
constexpr int kMaxSheetNameChars = 28;
constexpr int kMaxSheetNameLength = 31;  // what the workbook keeps

bool FileExists(const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(name, ec);
}

}  // namespace

bool IsXlsxFile(const std::string& fileName) {
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string ext = fileName.substr(dot);
  return ext == ".xlsx" || ext == ".xlsb" || ext == ".xlsm";
}

// --- TExcelWriter -----------------------------------------------------------

void TExcelWriter::SetSheetName(const std::string& name) {
  SheetName = Utf16Prefix(name, kMaxSheetNameChars);
  BaseSheetName = SheetName;
  SheetCounter = 1;
}

void TExcelWriter::BackupFile(bool replaceExistFile) {
  if (!FileExists(FileName)) return;
  const std::string bak = FileName + ".bak";
  // Made under a name of its own and renamed over any older ".bak", so the
  // ".bak" is always a whole workbook, even with two exports at once.
  TTempFile temp(bak);
  std::error_code ec;
  bool linked = false;
  if (replaceExistFile) {
    // The old workbook itself becomes the ".bak" (no copy of a large file),
    // and stays under its name until the new one replaces it.
    fs::remove(temp.Name(), ec);
    linked = ::link(FileName.c_str(), temp.Name().c_str()) == 0;
  }
  if (!linked) {
    fs::copy_file(FileName, temp.Name(), fs::copy_options::overwrite_existing, ec);
    if (ec) throw Exception("Cannot copy \"" + FileName + "\" to \"" + bak + "\": " + ec.message());
  }
  temp.RenameTo(bak);
  MakeNewFile_ = replaceExistFile;
  TLog::Global().Debug("TExcelWriter.BackupFile " + bak);
}

void TExcelWriter::CheckColumnCount() {
  const auto dot = FileName.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : LowerCase(FileName.substr(dot));
  if (ext == ".xls" && FieldNames.size() > 255)
    throw Exception("Field count is more then Xls file max column count 255, please try Xlsx (Excel 2007) format.");
}

TExcelWriter::TExcelWriter() = default;
TExcelWriter::~TExcelWriter() = default;

void TExcelWriter::LockWorkbook() {
  if (Lock_ && Lock_->Held()) return;
  Lock_ = std::make_unique<TFileLock>(FileName);
  const auto limit = std::chrono::seconds(TConfigSettings::WorkbookLockWait());
  const auto start = std::chrono::steady_clock::now();
  std::string waitingFor;
  while (!Lock_->TryAcquire()) {
    const std::string owner = Lock_->Owner().Text();
    if (owner != waitingFor) {
      Notice("Waiting for the workbook \"" + FileName + "\", in use by " + owner);
      waitingFor = owner;
    }
    if (std::chrono::steady_clock::now() - start >= limit) {
      Lock_.reset();
      throw Exception("The workbook \"" + FileName + "\" is in use by " + owner + "; gave up after waiting " +
                      std::to_string(limit.count()) + " s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (Lock_->Previous().Pid > 0)
    Notice("Took over the lock of the workbook \"" + FileName + "\" left by " + Lock_->Previous().Text());
  // What an export killed during its save left beside the workbook.
  if (const int n = RemoveStaleTempFiles(FileName))
    TLog::Global().Debug("TExcelWriter.LockWorkbook removed " + std::to_string(n) + " stale temporary file(s)");
}

void TExcelWriter::UnlockWorkbook() { Lock_.reset(); }

void TExcelWriter::Notice(const std::string& text) {
  TLog::Global().Info(text);
  if (Status) Status->SetMessage(text);
}

void TExcelWriter::BeforeWork() {
  TLog::Global().Debug("TExcelWriter.BeforeWork " + FileName);
  ForceFileFolder(FileName);
  NeedNewSheet = true;
  CheckColumnCount();
  LockWorkbook();
  try {
    OpenAndChooseSheet();
  } catch (...) {
    UnlockWorkbook();
    throw;
  }
}

void TExcelWriter::OpenAndChooseSheet() {
  // A sheet never holds more rows than its format allows, whatever was asked:
  // the rest continues on the next sheet instead of failing the save.
  const int formatMax = IsXlsxFile(FileName) ? kXlsxMaxRows : kXlsMaxRows;
  if (RecordsPerSheet <= 0 || RecordsPerSheet > formatMax) RecordsPerSheet = formatMax;
  HasFieldTypes = !SourceFieldTypes.empty();
  // Looked up once here rather than by name for every cell.
  NumericColumns_.assign(SourceFieldNames.size(), 0);
  for (std::size_t i = 0; HasFieldTypes && i < SourceFieldNames.size(); ++i) {
    const auto it = SourceFieldTypes.find(SourceFieldNames[i]);
    NumericColumns_[i] = it != SourceFieldTypes.end() && IsNumericFieldType(it->second);
  }
  IsNewFile = MakeNewFile_ || !FileExists(FileName);
  OpenWorkbook();
  if (IsNewFile) {
    DeleteAllSheets();
    AddSheet();
    NeedNewSheet = false;
  } else if (LowerCase(SaveType) == "replace") {
    DeleteSheet();
    AddSheet();
    NeedNewSheet = false;
  } else {
    NeedNewSheet = false;
    AppendToSheet();
  }
  SelectSheet();
}

void TExcelWriter::SetValue(int index, const std::string& value) {
  if (NeedNewSheet) {
    NextSheet();
    NeedNewSheet = false;
  }
  WriteCell(index, value);
}

void TExcelWriter::Write() {
  AfterRow();
  ++RowsInSheet;
  // At or past the limit (an appended sheet may start fuller than the limit).
  if (RowsInSheet >= RecordsPerSheet) NeedNewSheet = true;
}

void TExcelWriter::AfterWork() { SaveWorkbook(); }

void TExcelWriter::NextSheet() {
  ContinuedSheet = SheetName;
  ++SheetCounter;
  const std::string suffix = "_" + std::to_string(SheetCounter);
  // The base gives way so the numbered name stays within the workbook's limit
  // and never collides with an earlier sheet by being cut.
  SheetName = Utf16Prefix(BaseSheetName, std::size_t(kMaxSheetNameLength) - suffix.size()) + suffix;
  TLog::Global().Debug("TExcelWriter.NextSheet " + SheetName);
  DeleteSheet();
  AddSheet();
  ContinuedSheet.clear();
  SelectSheet();
}

bool TExcelWriter::ReadNumber(const std::string& text, double& value) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  if (b == e) return false;
  const char sep = RegionalSettings().DecimalSeparator;
  // Numbers are short: the copy for the parser lives on the stack.
  char small[64];
  std::string large;
  char* s = small;
  if (e - b >= sizeof small) {
    large.resize(e - b + 1);
    s = &large[0];
  }
  std::size_t n = 0;
  for (std::size_t i = b; i < e; ++i) {
    const char c = text[i];
    if (c == sep) {
      s[n++] = '.';
    } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E') {
      s[n++] = c;
    } else {
      return false;  // letters, hex, "inf", a second kind of separator
    }
  }
  s[n] = '\0';
  // from_chars: strtod's grammar without its locale look-up, but no '+'.
  const char* start = s;
  if (*start == '+' && *++start == '-') return false;
  double v = 0;
  const auto res = std::from_chars(start, s + n, v);
  // Out of range either way, as strtod's ERANGE: too large, or too small to be
  // held in full (subnormal).
  if (res.ec != std::errc() || res.ptr != s + n || !std::isfinite(v) || (v != 0 && std::fabs(v) < DBL_MIN))
    return false;
  value = v;
  return true;
}

bool TExcelWriter::IsNumericColumn(int index) const {
  if (!HasFieldTypes || index < 0 || index >= int(SourceFieldNames.size())) return false;
  if (NumericColumns_.size() == SourceFieldNames.size()) return NumericColumns_[std::size_t(index)] != 0;
  const auto it = SourceFieldTypes.find(SourceFieldNames[std::size_t(index)]);
  return it != SourceFieldTypes.end() && IsNumericFieldType(it->second);
}

// --- TDirectExcelWriter -----------------------------------------------------

TDirectExcelWriter::TDirectExcelWriter() = default;
TDirectExcelWriter::~TDirectExcelWriter() = default;

void TDirectExcelWriter::OpenWorkbook() {
  Workbook = std::make_unique<TXLSBook>();
  Workbook->SetDirectRead(false);
  Workbook->SetDirectWrite(false);
  Workbook->SetFilename(FileName);
  Workbook->SetVersion(IsXlsxFile(FileName) ? xvExcel2007 : xvExcel97);
  if (!IsNewFile && FileExists(FileName)) Workbook->Read();
  Typer_ = TypedCells ? NewCellTyper(*this, &TExcelWriter::ReadNumber) : nullptr;
  FormatXF_.clear();
}

void TDirectExcelWriter::RefreshSheetNames() {
  SheetNames.clear();
  for (int i = 0; i < Workbook->Count(); ++i) SheetNames.push_back(Workbook->Items(i)->Name());
}

int TDirectExcelWriter::IndexOfSheet(const std::string& name) const {
  for (std::size_t i = 0; i < SheetNames.size(); ++i)
    if (SameText(SheetNames[i], name)) return int(i);
  return -1;
}

void TDirectExcelWriter::DeleteAllSheets() {
  for (int i = Workbook->Count() - 1; i >= 0; --i) Workbook->Delete(i, 1);
  SheetNames.clear();
}

void TDirectExcelWriter::DeleteSheet() {
  RefreshSheetNames();
  const int i = IndexOfSheet(SheetName);
  if (i < 0) return;
  Workbook->Delete(i, 1);
  RefreshSheetNames();
}

void TDirectExcelWriter::AddSheet() {
  RefreshSheetNames();
  if (!ContinuedSheet.empty()) {
    // The sheet being continued is complete: its records go to a spill file
    // (XLS; a no-op otherwise), so a long export holds one sheet's cells at a time.
    const int done = IndexOfSheet(ContinuedSheet);
    if (done >= 0) Workbook->FlushSheet(done);
  }
  // Before the last sheet, so a workbook's trailing sheet stays last; a
  // spill-over sheet follows the sheet it continues, so the rows read in
  // order from tab to tab.
  int pos = SheetNames.empty() ? 0 : int(SheetNames.size()) - 1;
  const int continued = ContinuedSheet.empty() ? -1 : IndexOfSheet(ContinuedSheet);
  if (continued >= 0) pos = continued + 1;
  Workbook->Insert(pos, 1);
  Workbook->Items(pos)->SetName(SheetName);
  // A new sheet of an XLSX book: its rows are written out as they come, so
  // the export holds a few rows, not the sheet.
  Workbook->StreamSheet(pos);
  RefreshSheetNames();
  RowsInSheet = 0;
  RowsHeld_ = 0;
}

void TDirectExcelWriter::AppendToSheet() {
  RefreshSheetNames();
  TXLSWorksheet* sheet = Workbook->SheetByName(SheetName);
  if (!sheet) {
    // Nothing to continue: start the sheet as a replace would.
    AddSheet();
    return;
  }
  sheet->CalcDimensions();
  RowsInSheet = sheet->LastRow() < 0 ? 0 : sheet->LastRow() + 1;
  if (RowsInSheet >= RecordsPerSheet) NeedNewSheet = true;
}

void TDirectExcelWriter::SelectSheet() {
  SheetIndex = IndexOfSheet(SheetName);
  if (SheetIndex < 0) SheetIndex = IndexOfSheet(Utf16Prefix(SheetName, kMaxSheetNameLength));
  if (SheetIndex < 0) throw Exception("Sheet \"" + SheetName + "\" could not be created in " + FileName);
  if (RowsInSheet == 0) WriteHeaderRow();
}

void TDirectExcelWriter::WriteHeaderRow() {
  TXLSWorksheet* sheet = Workbook->Items(SheetIndex);
  for (std::size_t c = 0; c < FieldNames.size(); ++c) sheet->SetAsString(int(c), 0, FieldNames[c]);
  RowsInSheet = 1;
}

void TDirectExcelWriter::NewRecord() { DiscardUnwrittenRow(); }

void TDirectExcelWriter::AfterRow() {
  RowStarted_ = false;
  if (++RowsHeld_ < kRowsPerTake || !Workbook) return;
  Workbook->TakeSheetRows(SheetIndex);
  RowsHeld_ = 0;
}

void TDirectExcelWriter::DiscardUnwrittenRow() {
  if (!RowStarted_ || !Workbook) return;
  RowStarted_ = false;
  if (TXLSWorksheet* sheet = Workbook->Items(SheetIndex))
    for (int c = 0; c < int(FieldNames.size()); ++c) sheet->Data().Cells.Delete(c, RowsInSheet);
}

void TDirectExcelWriter::WriteCell(int index, const std::string& text) {
  TXLSWorksheet* sheet = Workbook->Items(SheetIndex);
  RowStarted_ = true;
  if (Typer_ && WriteTypedCell(*sheet, index, text)) return;
  if (IsNumericColumn(index)) {
    double v = 0;
    if (ReadNumber(text, v)) sheet->SetAsFloat(index, RowsInSheet, v);
    return;
  }
  // Binary values may reach a text cell; bytes that are not UTF-8 would make an
  // XLSX package no reader accepts, so they become U+FFFD, as in XLS.
  if (!IsValidUtf8(text)) {
    WriteText(*sheet, index, SanitizeUtf8(text));
    return;
  }
  WriteText(*sheet, index, text);
}

void TDirectExcelWriter::WriteText(TXLSWorksheet& sheet, int index, const std::string& text) {
  // A UTF-8 text never has more UTF-16 units than bytes (plus one for a cut-off
  // last character), so only long texts need counting.
  if (text.size() >= std::size_t(kMaxCellChars) && Utf16Length(text) > std::size_t(kMaxCellChars))
    sheet.SetAsString(index, RowsInSheet, Utf16Prefix(text, kMaxCellChars));
  else
    sheet.SetAsString(index, RowsInSheet, text);
}

bool TDirectExcelWriter::WriteTypedCell(TXLSWorksheet& sheet, int index, const std::string& text) {
  if (!Cell_) Cell_ = std::make_unique<TTypedCell>();
  TTypedCell& c = *Cell_;
  Typer_->Decide(index, text, c);
  switch (c.Kind) {
    case TTypedCell::ckAsText: return false;
    case TTypedCell::ckNone: return true;
    case TTypedCell::ckText: WriteText(sheet, index, c.Text); return true;
    case TTypedCell::ckBoolean: sheet.SetAsBoolean(index, RowsInSheet, c.Boolean); return true;
    case TTypedCell::ckNumber: break;
  }
  if (c.Format < 0) {
    sheet.SetAsFloat(index, RowsInSheet, c.Number);
    return true;
  }
  if (FormatXF_.size() <= std::size_t(c.Format)) FormatXF_.resize(std::size_t(c.Format) + 1, -1);
  int& xf = FormatXF_[std::size_t(c.Format)];
  if (xf < 0) xf = Workbook->Manager().StyleSheet.AddCellXF(Typer_->FormatCodes()[std::size_t(c.Format)]);
  sheet.Data().Cells.SetNumber(index, RowsInSheet, c.Number, static_cast<std::uint16_t>(xf));
  return true;
}

void TDirectExcelWriter::Abandon() {
  if (Workbook) TLog::Global().Debug("TDirectExcelWriter.Abandon " + FileName);
  Workbook.reset();
  Typer_.reset();
  UnlockWorkbook();
}

void TDirectExcelWriter::SaveWorkbook() {
  if (!Workbook) {
    UnlockWorkbook();
    return;
  }
  DiscardUnwrittenRow();
  TLog::Global().Debug("TDirectExcelWriter.SaveWorkbook " + FileName);
  // Written beside the target under a name no other export uses and moved
  // over it, so a failed save never leaves a half-written workbook in place
  // of the old one; the lock is let go only once the new one is in place.
  try {
    TTempFile temp(FileName);
    Workbook->SetFilename(temp.Name());
    Workbook->Write();
    Workbook.reset();
    temp.RenameTo(FileName);
  } catch (...) {
    Workbook.reset();
    UnlockWorkbook();
    throw;
  }
  Typer_.reset();
  UnlockWorkbook();
}

}  // namespace qv
