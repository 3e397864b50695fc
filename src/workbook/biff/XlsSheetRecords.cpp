// The default records of a new sheet and the built-in template workbook that
// an xvExcel97 book starts from.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"
#include "workbook/biff/BiffString.h"
#include "workbook/biff/XLSReadXLS.h"
#include "workbook/biff/XLSWriteXLS.h"
#include "workbook/biff/XlsPropertySets.h"

namespace qv {

namespace {

// Little-endian 16-bit write.
void Put16(TByteBuffer& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Copies the double's bit pattern and writes it as 8 bytes, low byte first.
void PutF64(TByteBuffer& b, double v) {
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof v, "IEEE double");
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// A record whose whole payload is one 16-bit value.
void Rec16(TXLSStream& s, std::uint16_t id, std::uint16_t v) {
  TByteBuffer b;
  Put16(b, v);
  s.WriteRecord(id, b);
}

void RecF64(TXLSStream& s, std::uint16_t id, double v) {
  TByteBuffer b;
  PutF64(b, v);
  s.WriteRecord(id, b);
}

TByteBuffer Hex(const char* hex) { return HexToBytes(hex); }

}  // namespace

void WriteSheetHeadRecords(TXLSStream& s, const TBookSheetData& d, int defaultPaperSize) {
  s.WriteRecord(brBOF, Hex("00061000AF18CD07C9800000" "06010000"));
  Rec16(s, brCALCMODE, 1);
  Rec16(s, brCALCCOUNT, 100);
  Rec16(s, brREFMODE, 1);
  Rec16(s, brITERATION, 0);
  RecF64(s, brDELTA, 0.001);
  Rec16(s, brSAVERECALC, 1);
  Rec16(s, brPRINTGRIDLINES, 0);
  Rec16(s, brPRINTHEADERS, 0);
  Rec16(s, brGRIDSET, 1);
  int rowLevel = 0, colLevel = 0;
  // The deepest outline level over all rows and over all columns.
  d.Cells.ForEachRow([&](int, const TXLSCellStore::TRow& r) { rowLevel = std::max<int>(rowLevel, r.Rec.OutlineLevel); });
  for (const auto& c : d.Columns) colLevel = std::max(colLevel, c.OutlineLevel);
  TByteBuffer guts;
  Put16(guts, 0);
  Put16(guts, 0);
  // GUTS gets the deepest level plus one, capped at 8. Row level 3 gives 4, level 9 gives 8, and
  // no outline gives 0.
  Put16(guts, static_cast<std::uint16_t>(rowLevel ? std::min(rowLevel, 7) + 1 : 0));
  Put16(guts, static_cast<std::uint16_t>(colLevel ? std::min(colLevel, 7) + 1 : 0));
  s.WriteRecord(brGUTS, guts);
  TByteBuffer rowHeight;
  // A sheet with its own default height gets flag 1 and that height. A sheet whose height is 0
  // gets flag 0 and 255.
  Put16(rowHeight, d.DefaultRowHeight ? 1 : 0);
  Put16(rowHeight, d.DefaultRowHeight ? d.DefaultRowHeight : 255);
  s.WriteRecord(brDEFAULTROWHEIGHT, rowHeight);
  Rec16(s, brWSBOOL, 0x00C1);
  s.WriteRecord(brHEADER, TByteBuffer{});
  s.WriteRecord(brFOOTER, TByteBuffer{});
  // Each side margin is written only when it is positive; a zero or negative margin leaves its
  // record out.
  if (d.Margins.Left > 0) RecF64(s, brLEFTMARGIN, d.Margins.Left);
  if (d.Margins.Top > 0) RecF64(s, brTOPMARGIN, d.Margins.Top);
  if (d.Margins.Right > 0) RecF64(s, brRIGHTMARGIN, d.Margins.Right);
  if (d.Margins.Bottom > 0) RecF64(s, brBOTTOMMARGIN, d.Margins.Bottom);
  Rec16(s, brHCENTER, 0);
  Rec16(s, brVCENTER, 0);
  const TBookPageSetup& p = d.PageSetup;
  TByteBuffer setup;
  // A paper size of 0 falls back to the caller's default; the template passes 9.
  Put16(setup, static_cast<std::uint16_t>(p.PaperSize ? p.PaperSize : defaultPaperSize));
  Put16(setup, static_cast<std::uint16_t>(p.Scale));
  Put16(setup, static_cast<std::uint16_t>(p.FirstPageNumber));
  Put16(setup, static_cast<std::uint16_t>(p.FitToWidth));
  Put16(setup, static_cast<std::uint16_t>(p.FitToHeight));
  Put16(setup, 0x0001);
  Put16(setup, 600);
  Put16(setup, 600);
  // Header and footer margins are always written, zero included.
  PutF64(setup, d.Margins.Header);
  PutF64(setup, d.Margins.Footer);
  Put16(setup, static_cast<std::uint16_t>(p.Copies));
  s.WriteRecord(brSETUP, setup);
  // Written only for a positive width, rounded to the nearest integer, so 8.43 gives 8.
  if (d.DefaultColWidth > 0) Rec16(s, brDEFCOLWIDTH, static_cast<std::uint16_t>(std::lround(d.DefaultColWidth)));
}

void WriteSheetTailRecords(TXLSStream& s, const TBookSheetData& d) {
  // A sheet with no views uses a default-constructed view.
  const TBookSheetView& v = d.Views.empty() ? TBookSheetView() : d.Views.front();
  // Fixed base bits, plus one bit per view option. Grid lines and headers, for example, give
  // 0x04A0 | 0x0002 | 0x0004 = 0x04A6.
  std::uint16_t options = 0x04A0;
  if (v.ShowGridLines) options |= 0x0002;
  if (v.ShowHeaders) options |= 0x0004;
  if (v.ShowZeros) options |= 0x0010;
  if (v.Selected) options |= 0x0200;
  TByteBuffer w2;
  Put16(w2, options);
  Put16(w2, 0);
  Put16(w2, 0);
  Put16(w2, static_cast<std::uint16_t>(v.GridColor));
  Put16(w2, 0);
  Put16(w2, 0);
  Put16(w2, 0);
  Put16(w2, 0);
  Put16(w2, 0);
  s.WriteRecord(brWINDOW2, w2);
  s.WriteRecord(brSELECTION, Hex("030000000000000100000000000000"));
  // EOF closes the sheet substream; nothing may follow it in this substream.
  s.WriteRecord(brEOF, TByteBuffer{});
}

// Builds the globals substream, then the one sheet substream, and stores the result as the
// "Workbook" stream beside the two property-set streams.
TByteBuffer XLSTemplateFile() {
  TXLSStream s;
  s.WriteRecord(brBOF, Hex("00060500D310CC07C1000000" "06000000"));
  s.WriteRecord(brINTERFACEHDR, Hex("B004"));
  s.WriteRecord(brMMS, Hex("0000"));
  s.WriteRecord(brINTERFACEEND, TByteBuffer{});
  // Three zero bytes, then spaces up to a 112-byte payload.
  TByteBuffer access{0, 0, 0};
  access.resize(112, 0x20);
  s.WriteRecord(brWRITEACCESS, access);
  s.WriteRecord(brCODEPAGE, Hex("B004"));
  s.WriteRecord(brDSF, Hex("0000"));
  s.WriteRecord(brTABID, Hex("0100"));
  s.WriteRecord(brFNGROUPCOUNT, Hex("0E00"));
  for (std::uint16_t id : {brWINDOWPROTECT, brPROTECT, brPASSWORD, brPROT4REV, brPROT4REVPASS})
    s.WriteRecord(id, Hex("0000"));
  s.WriteRecord(brWINDOW1, Hex("68018700936C283238000000000001005802"));
  for (std::uint16_t id : {brBACKUP, brHIDEOBJ, brDATEMODE}) s.WriteRecord(id, Hex("0000"));
  s.WriteRecord(brPRECISION, Hex("0100"));
  s.WriteRecord(brREFRESHALL, Hex("0000"));
  s.WriteRecord(brBOOKBOOL, Hex("0000"));
  // Four identical FONT records, each with the same fixed prefix and the name "Arial".
  for (int i = 0; i < 4; ++i) {
    TByteBuffer font = Hex("C8000000FF7F9001000000000000");
    AppendBiffString(font, std::u16string(u"Arial"), TBiffCountWidth::Bits8, true);
    s.WriteRecord(brFONT, font);
  }
  const std::pair<int, const char16_t*> formats[] = {
      {5, u"#,##0\\ \"kr\";\\-#,##0\\ \"kr\""},
      {6, u"#,##0\\ \"kr\";[Red]\\-#,##0\\ \"kr\""},
      {7, u"#,##0.00\\ \"kr\";\\-#,##0.00\\ \"kr\""},
      {8, u"#,##0.00\\ \"kr\";[Red]\\-#,##0.00\\ \"kr\""},
      {42, u"_-* #,##0\\ \"kr\"_-;\\-* #,##0\\ \"kr\"_-;_-* \"-\"\\ \"kr\"_-;_-@_-"},
      {41, u"_-* #,##0\\ _k_r_-;\\-* #,##0\\ _k_r_-;_-* \"-\"\\ _k_r_-;_-@_-"},
      {44, u"_-* #,##0.00\\ \"kr\"_-;\\-* #,##0.00\\ \"kr\"_-;_-* \"-\"??\\ \"kr\"_-;_-@_-"},
      {43, u"_-* #,##0.00\\ _k_r_-;\\-* #,##0.00\\ _k_r_-;_-* \"-\"??\\ _k_r_-;_-@_-"}};
  for (const auto& f : formats) {
    TByteBuffer b;
    Put16(b, static_cast<std::uint16_t>(f.first));
    AppendBiffString(b, std::u16string(f.second), TBiffCountWidth::Bits16, true);
    s.WriteRecord(brFORMAT, b);
  }
  // Twenty-one XF records start from one payload. Records 1 to 14 change byte 9, records 1 to 4
  // set byte 0 in pairs, and record 15 sets bytes 4 and 5. Records 16 to 20 set byte 0, take byte
  // 2 from the table in order and change byte 9.
  for (int xf = 0; xf <= 20; ++xf) {
    TByteBuffer b = Hex("00000000F5FF20000000000000000000" "0000C020");
    if (xf >= 1 && xf <= 14) b[9] = 0xF4;
    if (xf == 1 || xf == 2) b[0] = 1;
    if (xf == 3 || xf == 4) b[0] = 2;
    if (xf == 15) {
      b[4] = 0x01;
      b[5] = 0x00;
    }
    if (xf >= 16) {
      static const std::uint8_t fmt[] = {0x2B, 0x29, 0x2C, 0x2A, 0x09};
      b[0] = 1;
      b[2] = fmt[xf - 16];
      b[9] = 0xF8;
    }
    s.WriteRecord(brXF, b);
  }
  for (const char* style : {"108003FF", "118006FF", "128004FF", "138007FF", "008000FF", "148005FF"})
    s.WriteRecord(brSTYLE, Hex(style));
  s.WriteRecord(brUSESELFS, Hex("0100"));
  TByteBuffer bound{0, 0, 0, 0, 0, 0};
  AppendBiffString(bound, std::u16string(u"Sheet1"), TBiffCountWidth::Bits8, true);
  // Skips the 4-byte record header, so the position points at the first payload field, the four
  // zero bytes patched below.
  const std::uint32_t boundPos = s.Position() + 4;
  s.WriteRecord(brBOUNDSHEET, bound);
  s.WriteRecord(brCOUNTRY, Hex("01002E00"));
  WriteBiffSst(s, {});
  s.WriteRecord(brEOF, TByteBuffer{});

  // Must run after the globals EOF and before any sheet record, so that the BOUNDSHEET field holds
  // the offset where the sheet's BOF begins.
  s.PatchU32(boundPos, s.Position());
  TBookSheetData sheet;
  WriteSheetHeadRecords(s, sheet, 9);
  // All-zero dimensions, since the sheet has no cells.
  s.WriteRecord(brDIMENSIONS, Hex("0000000000000000000000000000"));
  WriteSheetTailRecords(s, sheet);

  TCompoundFile cf;
  cf.Root().CreateStream("Workbook").Data = s.TakeData();
  cf.Root().CreateStream("\x05SummaryInformation").Data = XlsTemplateSummaryInformation();
  // The literal is split because "\x05D..." would read 'D' as part of the hex escape.
  cf.Root().CreateStream("\x05" "DocumentSummaryInformation").Data = XlsTemplateDocumentSummaryInformation();
  return cf.SaveToBytes();
}

void LoadXLSTemplate(TXLSBook& book) {
  // Without BIFF data, switching to xvExcel97 may already have loaded the template; in that case
  // the book is left as it is.
  if (!book.BIFF()) {
    // Switching the mode loads the template itself when the hooks are installed.
    book.SetVersion(xvExcel97);
    if (book.BIFF()->GlobalsFilled) return;
  }
  // Otherwise the content is replaced by reading the template bytes, and the sheet list is rebuilt
  // from what was read.
  book.Clear(0);
  TXLSReadBIFF(book).ReadBytes(XLSTemplateFile(), "template");
  book.RebuildSheets();
}

}  // namespace qv
