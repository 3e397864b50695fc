// The sheet substreams of a BIFF8 workbook: cells into the model, every other
// record kept in the sheet's record list in its place.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "workbook/biff/BiffCells.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/XLSReadXLS.h"

namespace qv {

namespace {

// Id of the TABLE record; like STRING, SHRFMLA, ARRAY and CONTINUE, it is copied into the raw
// bytes of the FORMULA before it rather than into the record list.
constexpr std::uint16_t brTABLE = 0x0236;

// Maps a BIFF8 error byte to the model's error value. Any other byte becomes errGettingData, which
// the writer's ErrorCode turns into 0x2A, so an unknown code comes back as #N/A.
TBookCellError ErrorOfCode(std::uint8_t code) {
  switch (code) {
    case 0x00: return errNull;
    case 0x07: return errDiv0;
    case 0x0F: return errValue;
    case 0x17: return errRef;
    case 0x1D: return errName;
    case 0x24: return errNum;
    case 0x2A: return errNA;
    default: return errGettingData;
  }
}

// BIFF XF n is model XF n + 1, because the model's first entry has no record. 0xFFFF passes
// through unchanged instead of wrapping to 0. Example: BIFF XF 15 becomes model 16, and the
// writer's BiffXF turns 16 back into 15.
std::uint16_t ModelXF(std::uint16_t biffXf) { return biffXf == 0xFFFF ? biffXf : static_cast<std::uint16_t>(biffXf + 1); }

// The message gives the record number in decimal, then the record id and its stream offset in
// hexadecimal. The original message follows after a carriage return.
std::string SheetRecordError(int no, std::uint16_t id, std::uint32_t pos, const char* what) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "Error on reading record # %d, %.4X Offs: %.8X\r", no, id, pos);
  return buf + std::string(what);
}

// The first of these records in a worksheet decides where the bpCells placeholder goes. The writer
// replaces that placeholder with the ROW and cell records it builds from the model.
bool IsCellRecord(std::uint16_t id) {
  switch (id) {
    case brROW: case brBLANK: case brMULBLANK: case brNUMBER: case brRK: case brMULRK: case brLABEL:
    case brLABELSST: case brBOOLERR: case brFORMULA:
      return true;
    default:
      return false;
  }
}

// Reads one worksheet's records into the model and the sheet's record list.
class TSheetReader {
 public:
  // Only references are held. The stream must outlive the reader, because AppendRaw copies formula
  // bytes out of it by offset.
  TSheetReader(TXLSBook& book, TBookSheetData& data, TBIFFSheet& sheet, const TByteBuffer& stream)
      : Book_(book), D_(data), S_(sheet), Stream_(stream) {}

  // Takes one top-level record of a worksheet. Cell records go into the model and are left out of
  // the list; the rest are appended in stream order. A FORMULA stays pending until a record that
  // is not one of its followers arrives, so its raw bytes can include those followers.
  void Record(TBiffRecordReader& r, TBiffRecord& rec) {
    // The flush must come first, so the pending formula is stored before anything else is handled,
    // including the next FORMULA.
    if (Pending_ && !IsFormulaFollower(rec.Id)) FlushFormula();
    if (IsCellRecord(rec.Id) && !HaveCells_) {
      S_.Records.push_back({bpCells, {}});
      HaveCells_ = true;
    }
    TBiffCursor c(rec);
    switch (rec.Id) {
      case brINDEX:
      case brDBCELL:
        return;  // stream offsets: not written
      case brDIMENSIONS: {
        TBookDimensions& dim = D_.Dimensions;
        // The record holds the last row and column plus one, while the model keeps them inclusive.
        // Example: rows 0 to 9 are stored as 10 and read as LastRow 9; an empty sheet (0, 0) gives
        // LastRow -1.
        dim.FirstRow = static_cast<std::int32_t>(c.U32());
        dim.LastRow = static_cast<std::int32_t>(c.U32()) - 1;
        dim.FirstCol = c.U16();
        dim.LastCol = c.U16() - 1;
        // The empty data marks this entry for WriteSheet, which rebuilds it from the cell extent.
        S_.Records.push_back({brDIMENSIONS, {}});  // generated from the model
        // Cells follow DIMENSIONS, so the placeholder goes right after it, even on a sheet with no
        // cell records.
        if (!HaveCells_) {
          S_.Records.push_back({bpCells, {}});
          HaveCells_ = true;
        }
        return;
      }
      case brROW: {
        const int row = c.U16();
        // The two column fields are skipped, because the writer recomputes them from the extent.
        c.Skip(4);
        TRowRecord& rr = D_.Cells.EnsureRow(row);
        rr.Height = c.U16();
        c.Skip(4);
        const std::uint16_t options = c.U16();
        // The low 12 bits are the row's XF index. It counts only when option bit 0x0080 is set;
        // otherwise the row gets model XF 0 (no format). Example: options 0x0103 gives outline
        // level 3 and no flags.
        const std::uint16_t xf = c.U16() & 0x0FFF;
        rr.OutlineLevel = options & 7;
        rr.Flags = 0;
        if (options & 0x0010) rr.Flags |= TRowRecord::rfCollapsed;
        if (options & 0x0020) rr.Flags |= TRowRecord::rfHidden;
        if (options & 0x0040) rr.Flags |= TRowRecord::rfCustomHeight;
        rr.XF = (options & 0x0080) ? ModelXF(xf) : 0;
        return;
      }
      case brBLANK: {
        const int row = c.U16(), col = c.U16();
        D_.Cells.SetBlank(col, row, ModelXF(c.U16()));
        return;
      }
      case brMULBLANK: {
        // The layout is row, first column, one 2-byte XF per cell and a trailing last column, so
        // the length is 6 + 2n. Example: 12 bytes gives three blanks at first..first+2. The
        // trailing field is never read.
        if (rec.Data.size() < 6 || (rec.Data.size() - 6) % 2) throw Exception("MULBLANK record of a wrong length");
        const int row = c.U16(), first = c.U16();
        const std::size_t n = (rec.Data.size() - 6) / 2;
        for (std::size_t i = 0; i < n; ++i) D_.Cells.SetBlank(first + static_cast<int>(i), row, ModelXF(c.U16()));
        return;
      }
      case brNUMBER: {
        const int row = c.U16(), col = c.U16();
        const std::uint16_t xf = c.U16();
        D_.Cells.SetNumberExact(col, row, c.F64(), ModelXF(xf));
        return;
      }
      case brRK: {
        const int row = c.U16(), col = c.U16();
        const std::uint16_t xf = c.U16();
        D_.Cells.SetNumberExact(col, row, BiffDecodeRk(c.U32()), ModelXF(xf));
        return;
      }
      case brMULRK: {
        // Each cell takes 6 bytes (XF and a 4-byte RK value), so the length is 6 + 6n.
        if (rec.Data.size() < 6 || (rec.Data.size() - 6) % 6) throw Exception("MULRK record of a wrong length");
        const int row = c.U16(), first = c.U16();
        const std::size_t n = (rec.Data.size() - 6) / 6;
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint16_t xf = c.U16();
          D_.Cells.SetNumberExact(first + static_cast<int>(i), row, BiffDecodeRk(c.U32()), ModelXF(xf));
        }
        return;
      }
      case brLABELSST: {
        const int row = c.U16(), col = c.U16();
        const std::uint16_t xf = c.U16();
        const std::uint32_t index = c.U32();
        TBookSST& sst = Book_.Manager().SST;
        // The shared strings are read with the globals before any sheet. An index at or past Count
        // throws, and ReadSubstream wraps the error with the record number and offset.
        if (index >= sst.Count())
          throw Exception("String index " + std::to_string(index) + " is beyond the shared string table (" +
                          std::to_string(sst.Count()) + " strings)");
        sst.AddRef(index);
        D_.Cells.SetSst(col, row, index, ModelXF(xf));
        return;
      }
      case brLABEL: {
        // The text may run on into CONTINUE records, so they are joined before it is read. The
        // text goes into the shared string table, so the cell becomes an SST reference and the
        // writer emits LABELSST, not LABEL.
        r.JoinContinues(rec);
        TBiffCursor j(rec);
        const int row = j.U16(), col = j.U16();
        const std::uint16_t xf = j.U16();
        const std::uint32_t index = Book_.Manager().SST.AddRaw(Utf16ToUtf8(j.String(TBiffCountWidth::Bits16).Text));
        D_.Cells.SetSst(col, row, index, ModelXF(xf));
        return;
      }
      case brBOOLERR: {
        const int row = c.U16(), col = c.U16();
        const std::uint16_t xf = c.U16();
        // A nonzero second byte means the first byte is an error code; otherwise the first byte is
        // the boolean.
        const std::uint8_t value = c.U8(), isError = c.U8();
        if (isError)
          D_.Cells.SetError(col, row, ErrorOfCode(value), ModelXF(xf));
        else
          D_.Cells.SetBoolean(col, row, value != 0, ModelXF(xf));
        return;
      }
      case brFORMULA:
        StartFormula(rec);
        return;
      // A STRING after a FORMULA holds the cached text result. Its continues are joined first, so
      // the bytes copied run from the STRING header to r.Position(), the end of the last joined
      // record. A STRING with no pending formula falls through to the record list.
      case brSTRING:
        if (Pending_) {
          r.JoinContinues(rec);
          AppendRaw(rec.Position, r.Position());
          TBiffCursor j(rec);
          Formula_.StringResult = Utf16ToUtf8(j.String(TBiffCountWidth::Bits16).Text);
          return;
        }
        break;
      case brSHRFMLA:
      case brARRAY:
      case brTABLE:
      case brCONTINUE:
        if (Pending_) {
          // The copy covers the 4-byte header as well as the data, because rec.Position is the
          // offset of the header.
          AppendRaw(rec.Position, rec.Position + 4 + static_cast<std::uint32_t>(rec.Data.size()));
          return;
        }
        break;
      // COLINFO goes both into the model's columns and, through the break, into the record list.
      // The width is the raw value divided by 255: 2550 becomes 10.0, and WriteDefaultSheet
      // multiplies it back.
      case brCOLINFO: {
        TBookColumn col;
        col.First = c.U16();
        col.Last = c.U16();
        col.Width = c.U16() / 255.0;
        col.XF = ModelXF(c.U16());
        const std::uint16_t options = c.U16();
        col.Hidden = options & 0x0001;
        col.CustomWidth = options & 0x0002;
        col.OutlineLevel = (options >> 8) & 7;
        col.Collapsed = options & 0x1000;
        D_.Columns.push_back(col);
        break;
      }
      default:
        break;
    }
    // Each record not returned above keeps its id and data in stream order.
    S_.Records.push_back({rec.Id, rec.Data});
  }

  // Must run at the sheet's end, so that a formula that is the last cell record is still stored.
  void Finish() {
    if (Pending_) FlushFormula();
  }

 private:
  static bool IsFormulaFollower(std::uint16_t id) {
    return id == brSTRING || id == brSHRFMLA || id == brARRAY || id == brTABLE || id == brCONTINUE;
  }

  // Copies stream bytes [from, to), header included, so formulas are written back exactly as they
  // appeared.
  void AppendRaw(std::uint32_t from, std::uint32_t to) {
    Raw_.insert(Raw_.end(), Stream_.begin() + from, Stream_.begin() + to);
  }

  // In the 8-byte result, a 0xFFFF in the last two bytes marks a non-number. Its first byte then
  // picks the kind: 0 string (text comes in a following STRING), 1 boolean, 2 error, 3 empty
  // string. Otherwise the 8 bytes are a little-endian double.
  void StartFormula(const TBiffRecord& rec) {
    TBiffCursor c(rec);
    Row_ = c.U16();
    Col_ = c.U16();
    Xf_ = ModelXF(c.U16());
    const TByteBuffer result = c.Bytes(8);
    Formula_ = TCellFormula();
    if (result[6] == 0xFF && result[7] == 0xFF) {
      switch (result[0]) {
        case 0: case 3: Code_ = xcFormulaString; break;
        case 1: Code_ = xcFormulaBoolean; Formula_.BooleanResult = result[2] != 0; break;
        case 2: Code_ = xcFormulaError; Formula_.ErrorResult = ErrorOfCode(result[2]); break;
        default: throw Exception("Unknown formula result type " + std::to_string(result[0]));
      }
    } else {
      Code_ = xcFormulaNumber;
      std::uint64_t bits = 0;
      // The bytes are assembled little-endian into a 64-bit value, whose bits memcpy then takes as
      // the double.
      for (int i = 7; i >= 0; --i) bits = bits << 8 | result[static_cast<std::size_t>(i)];
      std::memcpy(&Formula_.NumberResult, &bits, 8);
    }
    // Raw_ restarts here, so it holds only this FORMULA and its followers.
    Raw_.clear();
    AppendRaw(rec.Position, rec.Position + 4 + static_cast<std::uint32_t>(rec.Data.size()));
    Pending_ = true;
  }

  // The formula's raw records are stored as hexadecimal under kBiffFormulaAttr. The writer emits
  // those bytes instead of rebuilding tokens from the model.
  void FlushFormula() {
    Pending_ = false;
    Formula_.Attributes.emplace_back(kBiffFormulaAttr, BytesToHex(Raw_.data(), Raw_.size()));
    D_.Cells.SetFormula(Col_, Row_, Code_, std::move(Formula_), Xf_);
    Raw_.clear();
  }

  TXLSBook& Book_;
  TBookSheetData& D_;
  TBIFFSheet& S_;
  const TByteBuffer& Stream_;
  bool HaveCells_ = false;
  bool Pending_ = false;
  int Row_ = 0, Col_ = 0;
  std::uint16_t Xf_ = 0;
  std::uint8_t Code_ = xcFormulaNumber;
  TCellFormula Formula_;
  TByteBuffer Raw_;
};

}  // namespace

// Reads one sheet's substream from its BOUNDSHEET offset. Worksheets go through TSheetReader;
// other kinds, and everything inside an embedded BOF/EOF pair, are copied verbatim. RecordNo_
// keeps counting across the whole stream for error messages.
void TXLSReadBIFF::ReadSubstream(TBiffRecordReader& r, const TBoundSheet& bs, std::size_t sheetIndex) {
  TBookSheetData& d = *Book_.Manager().Sheets[sheetIndex];
  TBIFFSheet& sheet = *Book_.BIFF()->Sheets[sheetIndex];
  r.Seek(bs.Offset);
  TBiffRecord rec;
  if (!r.Next(rec) || rec.Id != brBOF || rec.Data.size() < 4)
    throw Exception("Sheet \"" + bs.Name + "\" does not start with a BOF record");
  // The substream type is the second 16-bit field of BOF.
  const std::uint16_t type = static_cast<std::uint16_t>(rec.Data[2] | (rec.Data[3] << 8));
  sheet.Records.push_back({rec.Id, rec.Data});
  ++RecordNo_;
  // Chart, macro and module sheets are kept whole, as read.
  const bool worksheet = type == bofWorksheet && bs.Kind == 0;
  d.IsKeptSheet = !worksheet;
  TSheetReader reader(Book_, d, sheet, Stream_);
  int depth = 0;  // embedded chart substreams
  for (;;) {
    const std::uint32_t pos = r.Position();
    try {
      if (!r.Next(rec)) break;
      // An id with the top bit set is no record (a spreadsheet program leaves
      // 0xFFFF, length 0, between conditional formats): skipped, as other
      // readers skip it, and not written back.
      if (rec.Id & 0x8000) {
        ++RecordNo_;
        continue;
      }
      if (rec.Id == brBOF) ++depth;
      // Depth is tested before the decrement. An embedded chart's EOF takes depth from 1 to 0 and
      // reading goes on; the sheet's own EOF finds 0 and ends the sheet.
      if (rec.Id == brEOF && depth-- == 0) {
        reader.Finish();
        sheet.Records.push_back({rec.Id, rec.Data});
        ++RecordNo_;
        return;
      }
      if (worksheet && depth == 0)
        reader.Record(r, rec);
      else
        sheet.Records.push_back({rec.Id, rec.Data});
    } catch (const EXLSError&) {
      // Errors already of the reader's own type pass unchanged. Any other error gets the record
      // number, id and header offset pos in front of its message.
      throw;
    } catch (const std::exception& e) {
      throw Exception(SheetRecordError(RecordNo_, rec.Id, pos, e.what()));
    }
    ++RecordNo_;
  }
  // A sheet cut off before its EOF keeps what was read.
  reader.Finish();
  // An empty EOF is appended, so the substream written back is closed.
  sheet.Records.push_back({brEOF, {}});
}

}  // namespace qv
