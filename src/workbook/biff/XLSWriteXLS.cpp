/*
 * Writes the workbook model and its kept BIFF record lists back out as the BIFF8 Workbook stream
 * of a compound file. The global records are written in their kept order, and placeholder entries
 * and a few records (WRITEACCESS, TABID, WINDOW1, the own SUPBOOK) are rebuilt from the model;
 * then each sheet follows in order. WriteBoundSheets notes where each BOUNDSHEET offset field
 * lands, and WriteSheet patches it with the sheet's start, so the globals must be written first.
 * With a password the finished stream is encrypted in memory; without one it goes to the file
 * through a sink as it is produced.
 */
#include "workbook/biff/XLSWriteXLS.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>

#include "base/Log.h"
#include "platform/TextUtil.h"
#include "workbook/biff/BiffCells.h"
#include "workbook/biff/BiffCrypt.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"
#include "workbook/biff/BiffString.h"
#include "workbook/cfb/CompoundFileStreamOut.h"
#include "workbook/cfb/CompoundFileWriter.h"
#include "workbook/biff/XLSReadXLS.h"
#include "workbook/model/XLSSheetSpill.h"

namespace qv {

namespace {

// Fixed salt and verifier of the files this program encrypts; any value serves.
constexpr std::array<std::uint8_t, 16> kSalt{0x51, 0x76, 0x2A, 0x0E, 0x93, 0xC4, 0x18, 0x6B,
                                              0xD2, 0x3F, 0x85, 0x47, 0xAE, 0x60, 0x1B, 0xF9};
constexpr std::array<std::uint8_t, 16> kVerifier{0x0C, 0x9E, 0x41, 0x77, 0xB3, 0x28, 0xE5, 0x5A,
                                                  0x16, 0xCB, 0x62, 0x3D, 0x94, 0x0F, 0xA8, 0x71};

// Inverse of the reader's ModelXF: model XF n becomes BIFF n - 1. Model 0 (no format) and any
// negative value become 15, the default cell XF. Example: 16 gives 15, and 0 gives 15.
std::uint16_t BiffXF(int modelXf) { return modelXf > 0 ? static_cast<std::uint16_t>(modelXf - 1) : 15; }

// Inverse of the reader's ErrorOfCode. errGettingData has no code of its own and is written as
// 0x2A; any other unmatched value throws, naming the cell.
std::uint8_t ErrorCode(TBookCellError e, int row, int col) {
  switch (e) {
    case errNull: return 0x00;
    case errDiv0: return 0x07;
    case errValue: return 0x0F;
    case errRef: return 0x17;
    case errName: return 0x1D;
    case errNum: return 0x24;
    case errNA: case errGettingData: return 0x2A;
    default: {
      char buf[80];
      std::snprintf(buf, sizeof buf, "Invalid error value in cell %d:%d", row, col);
      throw Exception(buf);
    }
  }
}

void Put16(TByteBuffer& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Little-endian: the low 16 bits are written first, then the high 16 bits.
void Put32(TByteBuffer& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v));
  Put16(b, static_cast<std::uint16_t>(v >> 16));
}

// The kept objects back into a storage tree: storages by path (their class
// id in the bytes), streams with their bytes.
void RestoreKeptObjects(const std::vector<TBIFFKeptObject>& kept, TCompoundStorage& root) {
  // Walks a slash-separated path down from the root and creates each storage that is missing.
  // Example: "a/b" finds or creates "a", then "b" inside it.
  auto storageOf = [&](const std::string& path) -> TCompoundStorage& {
    TCompoundStorage* s = &root;
    std::size_t start = 0;
    while (start < path.size()) {
      const std::size_t slash = path.find('/', start);
      const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      TCompoundStorage* next = s->FindStorage(part);
      s = next ? next : &s->CreateStorage(part);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return *s;
  };
  for (const TBIFFKeptObject& k : kept) {
    if (k.IsStorage) {
      TCompoundStorage& s = k.Path.empty() ? root : storageOf(k.Path);
      // A storage's bytes are its class id. They are copied only when the length matches exactly;
      // otherwise the class id is left as it is.
      if (k.Bytes.size() == s.Clsid.size()) std::copy(k.Bytes.begin(), k.Bytes.end(), s.Clsid.begin());
      continue;
    }
    // A stream's parent is the path before the last slash; a path with no slash names a stream at
    // the root.
    const std::size_t slash = k.Path.rfind('/');
    TCompoundStorage& parent = slash == std::string::npos ? root : storageOf(k.Path.substr(0, slash));
    TCompoundStream& stream = parent.CreateStream(slash == std::string::npos ? k.Path : k.Path.substr(slash + 1));
    stream.Data.assign(k.Bytes.begin(), k.Bytes.end());
  }
}

// Hands the Workbook stream's bytes to the file being written.
class TFileStreamSink : public TXLSStreamSink {
 public:
  explicit TFileStreamSink(TCompoundFileStreamOut& out) : Out_(out) {}
  void Append(const std::uint8_t* bytes, std::size_t n) override { Out_.Append(bytes, n); }
  // Patch lets the writer fix bytes already handed on, such as the BOUNDSHEET offsets.
  void Patch(std::uint64_t position, const std::uint8_t* bytes, std::size_t n) override {
    Out_.Patch(position, bytes, n);
  }

 private:
  TCompoundFileStreamOut& Out_;
};

}  // namespace

// Builds the whole stream in memory. Encryption starts at CryptFrom_, the offset WriteGlobalEntry
// records after FILEPASS, so BOF and FILEPASS stay plain.
TByteBuffer TXLSWriteBIFF::BuildStream() {
  WriteStream();
  TByteBuffer data = S_.TakeData();
  const TBIFF5& biff = *Book_.BIFF();
  if (!biff.Password.empty()) BiffRc4Crypt(data, CryptFrom_, biff.Password, kSalt);
  return data;
}

void TXLSWriteBIFF::WriteStream() {
  TBIFF5& biff = *Book_.BIFF();
  if (biff.Globals.empty()) {
    // A workbook that never loaded the template takes the template's globals.
    TXLSBook tmpl;
    LoadXLSTemplate(tmpl);
    biff.Globals = tmpl.BIFF()->Globals;
    biff.StyleRecords = tmpl.BIFF()->StyleRecords;
  }
  WriteGlobals();
  for (std::size_t i = 0; i < Book_.Manager().Sheets.size(); ++i) WriteSheet(i);
}

// Builds the compound file in memory: the kept streams and storages first, then the freshly built
// Workbook stream.
TByteBuffer TXLSWriteBIFF::BuildFile() {
  TCompoundFile cf;
  RestoreKeptObjects(Book_.BIFF()->KeptObjects, cf.Root());
  cf.Root().CreateStream("Workbook").Data = BuildStream();
  return cf.SaveToBytes();
}

void TXLSWriteBIFF::WriteFile(const std::string& fileName) {
  if (fileName.empty()) throw Exception("Filename is missing");
  TLog::Global().Debug("TXLSWriteBIFF.WriteFile " + fileName);
  TCompoundFile cf;
  RestoreKeptObjects(Book_.BIFF()->KeptObjects, cf.Root());
  TCompoundStream& workbook = cf.Root().CreateStream("Workbook");
  if (!Book_.BIFF()->Password.empty()) {
    // Encryption runs over the whole stream once it is complete.
    workbook.Data = BuildStream();
    cf.SaveToFile(fileName);
    return;
  }
  // The stream goes to the file as it is produced: a large workbook is never
  // held in memory a second time as bytes.
  TCompoundFileStreamOut out(cf.Root(), workbook, fileName);
  TFileStreamSink sink(out);
  S_.StreamTo(&sink);
  WriteStream();
  S_.Flush();
  S_.StreamTo(nullptr);
  out.Finish();
}

// Writes one sheet into the spill instead of the stream. When WriteSheet finds a spill for a
// sheet, it copies it in place of rebuilding the sheet.
void TXLSWriteBIFF::WriteSheetAhead(std::size_t index, TXLSSheetSpill& spill) {
  if (index >= Book_.Manager().Sheets.size()) throw Exception("Index out of range");
  S_.StreamTo(&spill);
  WriteSheet(index);
  S_.Flush();
  S_.StreamTo(nullptr);
}

// A kept record is written back as id, length and data; its length must fit the 16-bit field.
void TXLSWriteBIFF::WriteRaw(const TBIFFRecord& e) {
  if (e.Data.size() > 0xFFFF) throw Exception("Record data longer than 65535 bytes");
  S_.WriteU16(e.Id);
  S_.WriteU16(static_cast<std::uint16_t>(e.Data.size()));
  S_.Write(e.Data);
}

// Works in two passes. The first finds the first and last XF and collects the FORMAT ids already
// present. The second writes each entry, with added FORMATs just before the first XF and added XFs
// just after the last. A list with no XF gets neither.
void TXLSWriteBIFF::WriteGlobals() {
  const TBIFFRecordList& list = Book_.BIFF()->Globals;
  // Number formats and cell XFs the program added to the model after the
  // file or template was read go after the records of their kind.
  std::size_t firstXf = list.size(), lastXf = list.size(), xfCount = 0;
  std::set<int> formats;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].Id == brXF) {
      if (firstXf == list.size()) firstXf = i;
      lastXf = i;
      ++xfCount;
    } else if (list[i].Id == brFORMAT && list[i].Data.size() >= 2) {
      formats.insert(list[i].Data[0] | list[i].Data[1] << 8);
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    try {
      if (i == firstXf) WriteAddedFormats(formats);
      WriteGlobalEntry(list[i]);
      if (i == lastXf) WriteAddedXFs(list, xfCount);
    } catch (const std::exception& e) {
      char buf[48];
      std::snprintf(buf, sizeof buf, "Error on writing record # %d\r", static_cast<int>(i));
      throw Exception(buf + std::string(e.what()));
    }
  }
}

// Only ids from 164 up are custom number formats. An id that is undefined, or already written from
// the list, is skipped.
void TXLSWriteBIFF::WriteAddedFormats(const std::set<int>& written) {
  for (const auto& [id, f] : Book_.Manager().StyleSheet.NumFmts) {
    if (id < 164 || !f.Defined || written.count(id)) continue;
    TByteBuffer d;
    Put16(d, static_cast<std::uint16_t>(id));
    AppendBiffString(d, f.Code, TBiffCountWidth::Bits16);
    S_.WriteRecord(brFORMAT, d);
  }
}

// Example: 21 XF records and 23 model entries (entry 0, the 21 read, one added) write exactly one
// record, for model entry 22.
void TXLSWriteBIFF::WriteAddedXFs(const TBIFFRecordList& list, std::size_t xfCount) {
  const auto& xfs = Book_.Manager().StyleSheet.CellXFs;
  // Model XF n is BIFF XF n - 1; the model's first entry has no record.
  if (xfs.size() <= xfCount + 1) return;
  // An added XF is the default cell XF (15) with its own number format.
  const TBIFFRecord* base = nullptr;
  std::size_t seen = 0;
  for (const auto& r : list)
    if (r.Id == brXF && seen++ == 15) base = &r;
  if (!base || base->Data.size() < 20) throw Exception("The workbook has no default cell format to derive formats from");
  for (std::size_t i = xfCount + 1; i < xfs.size(); ++i) {
    TByteBuffer d = base->Data;
    // Bytes 2 and 3 of the copied XF hold the number format id, little-endian.
    d[2] = static_cast<std::uint8_t>(xfs[i].NumFmtId);
    d[3] = static_cast<std::uint8_t>(xfs[i].NumFmtId >> 8);
    d[9] |= 0x04;  // the number format differs from the parent style's
    S_.WriteRecord(brXF, d);
  }
}

void TXLSWriteBIFF::WriteGlobalEntry(const TBIFFRecord& e) {
  TBIFF5& biff = *Book_.BIFF();
  switch (e.Id) {
    case brBOF:
      WriteRaw(e);
      // With a password, FILEPASS directly follows BOF, and encryption starts right after it.
      // INTERFACEHDR, MMS and INTERFACEEND are added only when the globals have no INTERFACEHDR of
      // their own.
      if (!biff.Password.empty()) {
        std::array<std::uint8_t, 16> verifier = kVerifier;
        S_.WriteRecord(brFILEPASS, BiffMakeRc4FilePass(biff.Password, kSalt, verifier));
        CryptFrom_ = S_.Position();
        bool hasInterface = false;
        for (const auto& g : biff.Globals) hasInterface = hasInterface || g.Id == brINTERFACEHDR;
        if (!hasInterface) {
          S_.WriteRecord(brINTERFACEHDR, TByteBuffer{0xB0, 0x04});
          S_.WriteRecord(brMMS, TByteBuffer{0, 0});
          S_.WriteRecord(brINTERFACEEND, TByteBuffer{});
        }
      }
      return;
    // WRITEACCESS is rebuilt from the model's user name, cut to 54 UTF-16 units and padded with
    // spaces to 112 bytes.
    case brWRITEACCESS: {
      TByteBuffer d;
      const std::u16string name = Utf8ToUtf16(Utf16Prefix(Book_.Manager().Workbook.UserName, 54));
      AppendBiffString(d, name, TBiffCountWidth::Bits16, true);
      d.resize(112, 0x20);
      S_.WriteRecord(brWRITEACCESS, d);
      return;
    }
    case brTABID: {
      // Only an empty TABID entry is written; an entry with data is skipped. The ids run 1..n,
      // capped at 4112: three sheets give 1, 2, 3.
      if (!e.Data.empty()) return;
      TByteBuffer d;
      const std::size_t n = std::min<std::size_t>(Book_.Manager().Sheets.size(), 4112);
      for (std::size_t i = 0; i < n; ++i) Put16(d, static_cast<std::uint16_t>(i + 1));
      S_.WriteRecord(brTABID, d);
      return;
    }
    case brRECALCID:
    case brEXTSST:
      return;
    default:
      break;
  }
  // 0x8002 and 0x8005 are bpSheetList and bpStringTable. The other placeholders, such as the style
  // block, names and drawing group, fall to the next line and are skipped.
  if (e.Id == 0x8002) return WriteBoundSheets();
  if (e.Id == 0x8005) return WriteSst();
  if (e.Id & 0x8000) return;  // a group the model does not hold
  if (e.Id == brWINDOW1 && e.Data.size() >= 14) {
    // Active and first visible tab must name sheets that are still there.
    TBIFFRecord w = e;
    // Both tab fields are capped at the last sheet. Example: with 3 sheets, a stored tab of 5
    // becomes 2.
    const int last = std::max(0, static_cast<int>(Book_.Manager().Sheets.size()) - 1);
    for (std::size_t at : {std::size_t{10}, std::size_t{12}}) {
      const int tab = std::min(w.Data[at] | w.Data[at + 1] << 8, last);
      w.Data[at] = static_cast<std::uint8_t>(tab);
      w.Data[at + 1] = static_cast<std::uint8_t>(tab >> 8);
    }
    return WriteRaw(w);
  }
  if (e.Id == brSUPBOOK && e.Data.size() == 4 && e.Data[2] == 0x01 && e.Data[3] == 0x04) {
    // The workbook's own reference counts its sheets, which may have changed.
    TBIFFRecord self = e;
    // The first two bytes of this SUPBOOK hold the sheet count.
    const auto n = static_cast<std::uint16_t>(Book_.Manager().Sheets.size());
    self.Data[0] = static_cast<std::uint8_t>(n);
    self.Data[1] = static_cast<std::uint8_t>(n >> 8);
    return WriteRaw(self);
  }
  WriteRaw(e);
}

// Gives the BOUNDSHEET type byte: 0 worksheet, 1 macro sheet, 2 chart, 6 VB module. For a kept
// sheet it comes from the BOF type of its first record; anything unmatched gives 0.
int TXLSWriteBIFF::SheetKind(std::size_t index) const {
  const TBookSheetData& d = *Book_.Manager().Sheets[index];
  if (!d.IsKeptSheet) return 0x00;
  const TBIFF5& biff = *Book_.BIFF();
  if (index < biff.Sheets.size() && !biff.Sheets[index]->Records.empty()) {
    const TByteBuffer& bof = biff.Sheets[index]->Records.front().Data;
    const int type = bof.size() >= 4 ? bof[2] | (bof[3] << 8) : 0;
    if (type == bofChart) return 0x02;
    if (type == bofMacroSheet) return 0x01;
    if (type == bofVBModule) return 0x06;
  }
  return 0x00;
}

// Each offset is written as 0 for now. BoundSheetPos_ holds where that field lands (the record
// start plus the 4-byte header), so WriteSheet can patch it. States map to 0 for visible, 1 for
// hidden and 2 for any other state; names are cut to 255 units.
void TXLSWriteBIFF::WriteBoundSheets() {
  const auto& sheets = Book_.Manager().Sheets;
  BoundSheetPos_.assign(sheets.size(), 0);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const TBookSheetData& d = *sheets[i];
    TByteBuffer data;
    Put32(data, 0);
    data.push_back(static_cast<std::uint8_t>(d.State == ssVisible ? 0 : d.State == ssHidden ? 1 : 2));
    data.push_back(static_cast<std::uint8_t>(SheetKind(i)));
    std::u16string name = Utf8ToUtf16(d.Name);
    if (name.size() > 255) name.resize(255);
    AppendBiffString(data, name, TBiffCountWidth::Bits8, true);
    BoundSheetPos_[i] = S_.Position() + 4;
    S_.WriteRecord(brBOUNDSHEET, data);
  }
}

void TXLSWriteBIFF::WriteSst() {
  const TBookSST& sst = Book_.Manager().SST;
  // Each string is converted as it is written, not all of them up front.
  WriteBiffSst(S_, sst.Count(), [&](std::uint32_t i, TBiffSstSlot& slot) {
    const TSSTEntry* e = sst.Entry(i);
    if (!e)
      slot.Free = true;
    else
      slot.String.Text = Utf8ToUtf16(e->Text);
    if (e && e->Rich && e->Rich->Name == kBiffRichNode) {
      const TByteBuffer runs = HexToBytes(AttrOr(e->Rich->Attrs, "runs"));
      for (std::size_t k = 0; k + 4 <= runs.size(); k += 4)
        slot.String.Runs.push_back({static_cast<std::uint16_t>(runs[k] | runs[k + 1] << 8),
                                    static_cast<std::uint16_t>(runs[k + 2] | runs[k + 3] << 8)});
      slot.String.ExtData = HexToBytes(AttrOr(e->Rich->Attrs, "ext"));
    }
  });
}

void TXLSWriteBIFF::WriteSheet(std::size_t index) {
  const TBookSheetData& d = *Book_.Manager().Sheets[index];
  const TBIFF5& biff = *Book_.BIFF();
  const TBIFFSheet* bs = index < biff.Sheets.size() ? biff.Sheets[index].get() : nullptr;
  // The patch comes first, so the BOUNDSHEET offset points at this sheet's BOF.
  if (index < BoundSheetPos_.size()) S_.PatchU32(BoundSheetPos_[index], S_.Position());
  if (const TXLSSheetSpill* spill = Book_.SheetSpill(d)) {
    spill->CopyTo(S_);
    return;
  }
  // A sheet with no kept records gets a generated default sheet. A kept sheet cannot be generated,
  // so that case throws.
  if (!bs || !bs->Filled || bs->Records.empty()) {
    if (d.IsKeptSheet) throw Exception("Sheet \"" + d.Name + "\" has no records to write");
    WriteDefaultSheet(d);
    return;
  }
  // Kept sheets are copied verbatim. Worksheets rebuild an empty DIMENSIONS and the bpCells
  // placeholder from the model and skip any other placeholder.
  for (const TBIFFRecord& e : bs->Records) {
    if (d.IsKeptSheet) {
      WriteRaw(e);
    } else if (e.Id == brDIMENSIONS && e.Data.empty()) {
      WriteDimensions(d);
    } else if (e.Id == 0x8105) {
      WriteRowsAndCells(d);
    } else if (!(e.Id & 0x8000)) {
      WriteRaw(e);
    }
  }
}

void TXLSWriteBIFF::WriteDefaultSheet(const TBookSheetData& d) {
  WriteSheetHeadRecords(S_, d, Book_.Manager().DefaultPaperSize);
  WriteDimensions(d);
  for (const TBookColumn& c : d.Columns) {
    TByteBuffer b;
    Put16(b, static_cast<std::uint16_t>(std::clamp(c.First, 0, 255)));
    Put16(b, static_cast<std::uint16_t>(std::clamp(c.Last, 0, 255)));
    // The width goes back to raw units, rounded and clamped: 8.43 gives 8.43 * 255 + 0.5 =
    // 2150.15, which truncates to 2150.
    Put16(b, static_cast<std::uint16_t>(std::clamp(static_cast<long>(c.Width * 255 + 0.5), 0L, 65535L)));
    Put16(b, BiffXF(c.XF));
    std::uint16_t options = (c.Hidden ? 0x0001 : 0) | (c.CustomWidth ? 0x0002 : 0) | (c.Collapsed ? 0x1000 : 0);
    options |= static_cast<std::uint16_t>((std::clamp(c.OutlineLevel, 0, 7)) << 8);
    Put16(b, options);
    Put16(b, 0);
    S_.WriteRecord(brCOLINFO, b);
  }
  WriteRowsAndCells(d);
  WriteSheetTailRecords(S_, d);
}

// The extent is cached per sheet pointer, so WriteDimensions and WriteRowsAndCells on the same
// sheet share one pass; a different sheet recomputes it.
bool TXLSWriteBIFF::SheetExtent(const TBookSheetData& d, int& fr, int& lr, int& fc, int& lc) {
  // DIMENSIONS and the rows both need it; one pass over the cells serves both.
  if (ExtentOf_ != &d) {
    ExtentOf_ = &d;
    Extent_ = {INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    HasExtent_ = d.Cells.Extent(true, Extent_[0], Extent_[1], Extent_[2], Extent_[3]);
  }
  fr = Extent_[0];
  lr = Extent_[1];
  fc = Extent_[2];
  lc = Extent_[3];
  return HasExtent_;
}

void TXLSWriteBIFF::WriteDimensions(const TBookSheetData& d) {
  int fr = INT_MAX, lr = INT_MIN, fc = INT_MAX, lc = INT_MIN;
  TByteBuffer b;
  // Rows and columns are written past-the-end and capped at 65536 and 256. Example: cells in rows
  // 2-9 and columns 1-3 give 2, 10, 1, 4. A sheet with no extent, or a negative first row or
  // column, writes 0, 1, 0, 1.
  if (SheetExtent(d, fr, lr, fc, lc) && fr >= 0 && fc >= 0) {
    Put32(b, static_cast<std::uint32_t>(fr));
    Put32(b, static_cast<std::uint32_t>(std::min(lr + 1, 65536)));
    Put16(b, static_cast<std::uint16_t>(std::min(fc, 255)));
    Put16(b, static_cast<std::uint16_t>(std::min(lc + 1, 256)));
  } else {
    Put32(b, 0);
    Put32(b, 1);
    Put16(b, 0);
    Put16(b, 1);
  }
  Put16(b, 0);
  S_.WriteRecord(brDIMENSIONS, b);
}

// All ROW records are written first, then all cells, row by row through TBiffCellWriter. Every ROW
// record carries the sheet's last column, not its own.
void TXLSWriteBIFF::WriteRowsAndCells(const TBookSheetData& d) {
  int fr = 0, lr = 0, fc = 0, lc = 0;
  if (!SheetExtent(d, fr, lr, fc, lc)) lc = 0;
  const std::uint16_t lastCol = static_cast<std::uint16_t>(std::clamp(lc, 0, 255));
  TByteBuffer rowRecord;
  rowRecord.reserve(16);
  d.Cells.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    CheckBiffCell(static_cast<std::uint32_t>(row), 0);
    TByteBuffer& b = rowRecord;
    b.clear();
    Put16(b, static_cast<std::uint16_t>(row));
    Put16(b, 0);
    Put16(b, lastCol);
    Put16(b, r.Rec.Height);
    Put32(b, 0);
    // Model row XF 0 is written as 15 with bit 0x0080 clear, which the reader turns back into 0.
    const std::uint16_t xf = r.Rec.XF ? BiffXF(r.Rec.XF) : 15;
    std::uint16_t options = static_cast<std::uint16_t>((r.Rec.OutlineLevel & 7) | 0x0100);
    if (r.Rec.Flags & TRowRecord::rfCollapsed) options |= 0x0010;
    if (r.Rec.Flags & TRowRecord::rfHidden) options |= 0x0020;
    if (r.Rec.Flags & TRowRecord::rfCustomHeight) options |= 0x0040;
    if (xf != 15) options |= 0x0080;
    Put16(b, options);
    Put16(b, xf);
    S_.WriteRecord(brROW, b);
  });
  TBiffCellWriter w(S_);
  std::vector<TCellValue> cells;
  const auto& formulas = d.Cells.Formulas();
  d.Cells.ForEachRow([&](int row, const TXLSCellStore::TRow& r) {
    TXLSCellStore::DecodeRow(r, cells);
    const auto urow = static_cast<std::uint32_t>(row);
    for (const TCellValue& c : cells) {
      const auto col = static_cast<std::uint32_t>(c.Col);
      const std::uint16_t xf = BiffXF(c.XF);
      switch (c.Type) {
        case xctBlank: w.Blank(urow, col, xf); break;
        case xctFloat: w.Number(urow, col, xf, c.Number); break;
        case xctString: w.LabelSst(urow, col, xf, c.SstIndex); break;
        case xctBoolean: w.Boolean(urow, col, xf, c.Boolean); break;
        case xctError: w.Error(urow, col, xf, ErrorCode(c.Error, row, c.Col)); break;
        case xctFloatFormula: case xctStringFormula: case xctBooleanFormula: case xctErrorFormula: {
          CheckBiffCell(urow, col);
          w.OtherCell(urow, col);
          // A formula with kept records is written from them, with its FORMULA XF (bytes 8-9,
          // after the header, row and column) set to the cell's current XF. Its followers go out
          // unchanged.
          const TCellFormula& f = formulas.at(c.FormulaIndex);
          const std::string* raw = nullptr;
          for (const auto& a : f.Attributes)
            if (a.first == kBiffFormulaAttr) raw = &a.second;
          if (raw) {
            TByteBuffer bytes = HexToBytes(*raw);
            if (bytes.size() >= 10) {
              bytes[8] = static_cast<std::uint8_t>(xf);
              bytes[9] = static_cast<std::uint8_t>(xf >> 8);
            }
            S_.Write(bytes);
            break;
          }
          // A formula without BIFF tokens (read from another format): its cached value.
          if (c.Type == xctFloatFormula) {
            w.Number(urow, col, xf, f.NumberResult);
          } else if (c.Type == xctBooleanFormula) {
            w.Boolean(urow, col, xf, f.BooleanResult);
          } else if (c.Type == xctErrorFormula) {
            w.Error(urow, col, xf, ErrorCode(f.ErrorResult, row, c.Col));
          } else {
            TByteBuffer b;
            Put16(b, static_cast<std::uint16_t>(row));
            Put16(b, static_cast<std::uint16_t>(col));
            Put16(b, xf);
            AppendBiffString(b, Utf8ToUtf16(Utf16Prefix(f.StringResult, 4000)), TBiffCountWidth::Bits16);
            S_.WriteRecord(brLABEL, b);
          }
          break;
        }
        default: break;
      }
    }
  });
  // Called once, after every row has gone through the cell writer.
  w.Finish();
}

void WriteXLSBook(TXLSBook& book, const std::string& fileName) {
  // Requires the book's BIFF record lists, which exist only in XLS mode.
  if (!book.BIFF()) throw Exception("The workbook is not in XLS mode");
  TXLSWriteBIFF(book).WriteFile(fileName);
}

}  // namespace qv
