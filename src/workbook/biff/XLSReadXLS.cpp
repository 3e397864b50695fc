/*
 * Reads an XLS file into the workbook model and into the BIFF record store kept for writing it
 * back. ReadBytes checks for a compound file, finds the workbook stream and keeps every other
 * stream and storage. It hands the stream to ReadStream, which reads the globals substream and
 * then one substream per BOUNDSHEET. GlobalRecord parses the records the model needs, replaces
 * some with placeholders, drops index records and keeps the rest raw in order. A FILEPASS record
 * triggers an attempt to decrypt the rest of the stream in place.
 */
#include "workbook/biff/XLSReadXLS.h"

#include <cstdio>

#include "base/Log.h"
#include "workbook/biff/BiffCrypt.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"
#include "workbook/cfb/CompoundFileReader.h"
#include "workbook/biff/XLSWriteXLS.h"

namespace qv {

namespace {

std::uint16_t Get16(const TByteBuffer& d, std::size_t at) {
  // Returns 0 instead of failing when the two bytes lie past the end of the data.
  return at + 2 <= d.size() ? static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8)) : 0;
}

TBIFFRecord Raw(const TBiffRecord& rec) { return TBIFFRecord{rec.Id, rec.Data}; }

std::string RecordError(int no, std::uint16_t id, std::uint32_t pos, const char* what) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "Error on reading record # %d, %.4X Offs: %.8X\r", no, id, pos);
  // The message gives the record number, its id and its stream offset in hex, then the cause after
  // a carriage return.
  return buf + std::string(what);
}

// Copies the compound file's elements except the workbook stream into kept
// objects: storages by their paths (with their class id as bytes), streams
// with their bytes.
void KeepObjects(const TCompoundStorage& storage, const std::string& prefix, std::vector<TBIFFKeptObject>& out) {
  for (const auto& e : storage.Entries()) {
    // Only the top level skips the workbook stream, under either name; a stream with such a name
    // deeper inside a storage is kept.
    if (prefix.empty() && (SameCfbName(e->Name, "Workbook") || SameCfbName(e->Name, "Book"))) continue;
    const std::string path = prefix.empty() ? e->Name : prefix + "/" + e->Name;
    if (e->IsStorage()) {
      // A storage keeps its class id as its bytes and is followed by its own entries, whose paths
      // join names with '/'.
      out.push_back({path, true, std::string(e->Clsid.begin(), e->Clsid.end())});
      KeepObjects(static_cast<const TCompoundStorage&>(*e), path, out);
    } else {
      const auto& data = static_cast<const TCompoundStream&>(*e).Data;
      out.push_back({path, false, std::string(data.begin(), data.end())});
    }
  }
}

}  // namespace

std::string BytesToHex(const std::uint8_t* data, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  s.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

TByteBuffer HexToBytes(const std::string& hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  TByteBuffer out;
  out.reserve(hex.size() / 2);
  // Hex digits are taken in pairs, so a trailing odd digit is ignored. For example, "0aFF" gives
  // the bytes 0x0A and 0xFF.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) throw Exception("Invalid kept formula record data");
    out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return out;
}

void TXLSReadBIFF::ReadFile(const std::string& fileName) {
  TLog::Global().Debug("TXLSReadBIFF.ReadFile " + fileName);
  ReadBytes(TCompoundFileReader::ReadFile(fileName), fileName);
}

void TXLSReadBIFF::ReadBytes(const TByteBuffer& bytes, const std::string& label) {
  if (!TCompoundFile::IsCompoundData(bytes)) {
    // A plain BIFF2-4 worksheet file tells its version by its first record.
    if (bytes.size() >= 2 && bytes[0] == 0x09 && (bytes[1] == 0x00 || bytes[1] == 0x02 || bytes[1] == 0x04)) {
      const char* version = bytes[1] == 0x00 ? "2.1" : bytes[1] == 0x02 ? "3.0" : "4.0";
      throw Exception(std::string("Excel ") + version + " files are not supported: " + label +
                      " (save it as an Excel 97-2003 workbook)");
    }
    throw Exception("The file is not an Excel workbook");
  }
  TCompoundFile cf;
  cf.LoadFromBytes(bytes);
  const TCompoundStorage& root = cf.Root();
  TBIFF5& biff = *Book_.BIFF();
  // "Book" normally holds a BIFF5 workbook, which its BOF then refuses; some
  // writers put BIFF8 records there too.
  TCompoundStream* ws = root.FindStream("Workbook");
  if (!ws) ws = root.FindStream("Book");
  if (!ws) throw Exception("The file is not an Excel workbook");
  // The kept list is rebuilt on each read. It starts with the root itself under an empty path,
  // holding the root class id.
  biff.KeptObjects.clear();
  biff.KeptObjects.push_back({"", true, std::string(root.Clsid.begin(), root.Clsid.end())});
  KeepObjects(root, "", biff.KeptObjects);
  // KeepObjects runs first. The workbook bytes are then moved out of the compound file, not
  // copied.
  ReadStream(std::move(ws->Data));
}

void TXLSReadBIFF::ReadStream(TByteBuffer stream) {
  // Kept as a member because Decrypt rewrites it in place from the record after FILEPASS onward.
  Stream_ = std::move(stream);
  TBiffRecordReader r(Stream_);
  ReadGlobals(r);
  TBookManager& m = Book_.Manager();
  TBIFF5& biff = *Book_.BIFF();
  for (std::size_t i = 0; i < BoundSheets_.size(); ++i) {
    const TBoundSheet& bs = BoundSheets_[i];
    // The model sheet, the BIFF sheet entry and the substream read all share index i, so
    // biff.Sheets stays in the model's sheet order.
    TBookSheetData& d = m.InsertSheet(static_cast<int>(i));
    d.Name = bs.Name;
    // Visibility 0 is visible, 1 is hidden, and any other value is very hidden.
    d.State = bs.Visibility == 0 ? ssVisible : bs.Visibility == 1 ? ssHidden : ssVeryHidden;
    auto sheet = std::make_unique<TBIFFSheet>();
    sheet->Name = bs.Name;
    sheet->Visibility = bs.Visibility;
    sheet->Filled = true;
    biff.Sheets.push_back(std::move(sheet));
    ReadSubstream(r, bs, i);
  }
  // Set only when every substream was read without an exception.
  biff.GlobalsFilled = true;
}

void TXLSReadBIFF::ReadGlobals(TBiffRecordReader& r) {
  TBIFF5& biff = *Book_.BIFF();
  biff.Globals.clear();
  TBiffRecord rec;
  // At least 4 data bytes are needed for the version and type fields read next.
  if (!r.Next(rec) || rec.Id != brBOF || rec.Data.size() < 4) throw Exception("The file is not an Excel workbook");
  const std::uint16_t version = Get16(rec.Data, 0), type = Get16(rec.Data, 2);
  if (version == 0x0500) throw Exception("Excel 5.0/95 workbooks are not supported (save it as an Excel 97-2003 workbook)");
  if (version != 0x0600) throw Exception("The file is not an Excel 97-2003 workbook (BIFF version " + std::to_string(version) + ")");
  if (type == bofWorkspace) throw Exception("BIFF4 Workbook unhandled");
  if (type == bofVBModule || type == bofMacroSheet) throw Exception("Invalid sheet type in file");
  if (type != bofGlobals) throw Exception("The file is not an Excel workbook");
  if (rec.Data.size() > 256) throw Exception("Invalid BOF size");
  // The build field as this program's files carry it.
  if (rec.Data.size() >= 6) {
    // Rewritten only when the record is long enough to hold the two bytes; shorter BOF data is
    // kept as read.
    rec.Data[4] = 0xAF;
    rec.Data[5] = 0x18;
  }
  biff.Globals.push_back(Raw(rec));
  // The BOF counts as record 0, so the first record after it is reported as number 1.
  RecordNo_ = 1;
  for (;;) {
    // Taken before Next so that an error names the offset where the failing record begins.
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
      if (rec.Id == brEOF) {
        biff.Globals.push_back(Raw(rec));
        ++RecordNo_;
        return;
      }
      GlobalRecord(r, rec);
    } catch (const EXLSError&) {
      // Errors of the program's own error type pass through unchanged. Any other exception gains
      // the record number, id and offset.
      throw;
    } catch (const std::exception& e) {
      throw Exception(RecordError(RecordNo_, rec.Id, pos, e.what()));
    }
    ++RecordNo_;
  }
  // A globals substream cut off before its EOF: keep what was read.
  biff.Globals.push_back({brEOF, {}});
}

void TXLSReadBIFF::GlobalRecord(TBiffRecordReader& r, TBiffRecord& rec) {
  TBIFF5& biff = *Book_.BIFF();
  TBiffCursor c(rec);
  switch (rec.Id) {
    case brFILEPASS:
      Decrypt(r, rec);
      return;
    case brSST: {
      // CONTINUE records are joined before parsing, so strings that cross records read as one run
      // of data.
      r.JoinContinues(rec);
      TBookSST& sst = Book_.Manager().SST;
      for (const TBiffString& s : ReadBiffSst(rec)) {
        std::unique_ptr<TXmlNode> rich;
        if (!s.Runs.empty() || !s.ExtData.empty()) {
          // Font runs and phonetic data travel with the entry for the writer.
          rich = std::make_unique<TXmlNode>();
          rich->Name = kBiffRichNode;
          TByteBuffer runs;
          for (const TBiffRichRun& run : s.Runs)
            for (std::uint16_t v : {run.Position, run.Font}) {
              runs.push_back(static_cast<std::uint8_t>(v));
              runs.push_back(static_cast<std::uint8_t>(v >> 8));
            }
          rich->Attrs = {{"runs", BytesToHex(runs.data(), runs.size())},
                         {"ext", BytesToHex(s.ExtData.data(), s.ExtData.size())}};
        }
        sst.AppendRead(Utf16ToUtf8(s.Text), std::move(rich));
      }
      // A placeholder with no data stands where the SST was; the strings themselves live in the
      // model's table.
      biff.Globals.push_back({bpStringTable, {}});
      return;
    }
    case brEXTSST:
    case brINDEX:
    case brDBCELL:
      return;  // written anew or not at all
    case brTABID:
      biff.Globals.push_back({brTABID, {}});  // generated from the sheet list
      return;
    case brWRITEACCESS: {
      try {
        // A malformed string only loses the user name; the raw record is still kept.
        Book_.Manager().Workbook.UserName = Utf16ToUtf8(c.String(TBiffCountWidth::Bits16).Text);
      } catch (const std::exception&) {
        // Some writers leave the record blank; the user name is not needed.
      }
      biff.Globals.push_back(Raw(rec));
      return;
    }
    case brBOUNDSHEET: {
      TBoundSheet bs;
      bs.Offset = c.U32();
      // Only the low two bits hold visibility, and the value 3 is read as very hidden (2).
      bs.Visibility = c.U8() & 3;
      if (bs.Visibility == 3) bs.Visibility = 2;
      bs.Kind = c.U8();
      bs.Name = Utf16ToUtf8(c.String(TBiffCountWidth::Bits8).Text);
      // The offset must fall inside the stream being read, and the sheet count must stay below
      // 65535.
      if (bs.Offset >= r.Size()) throw Exception("Sheet \"" + bs.Name + "\" starts beyond the end of the workbook stream");
      if (BoundSheets_.size() >= 65535) throw Exception("Too many sheets in the workbook");
      // The first BOUNDSHEET leaves one sheet-list placeholder in its place; none of the raw
      // BOUNDSHEET records are kept.
      if (BoundSheets_.empty()) biff.Globals.push_back({bpSheetList, {}});
      BoundSheets_.push_back(bs);
      return;
    }
    case brFONT:
    case brFORMAT:
    case brXF:
      // Style records are parsed into the style sheet and then, after the break, also kept raw.
      StyleRecord(rec);
      break;
    case brSTYLE:
      biff.StyleRecords.push_back(Raw(rec));
      break;
    default:
      break;
  }
  biff.Globals.push_back(Raw(rec));
}

void TXLSReadBIFF::Decrypt(TBiffRecordReader& r, const TBiffRecord& rec) {
  TXLSErrorManager& err = Book_.Errors();
  // Any other encryption is only reported and not decrypted. If Error returns, reading goes on
  // over the still-encrypted data.
  if (BiffEncryptionKind(rec.Data) != TBiffEncryption::Rc4) {
    err.Error(1002, "Unknown type of encryption");
    return;
  }
  TBIFF5& biff = *Book_.BIFF();
  const TBiffRc4Header h = BiffReadRc4FilePass(rec.Data);
  const bool given = !biff.Password.empty();
  // Without a password from the caller, only the default one is tried.
  const std::string password = given ? biff.Password : BiffDefaultPassword;
  if (!BiffRc4VerifyPassword(h, password)) {
    if (given)
      err.Error(1004, "File is encrypted, password is wrong.");
    else
      err.Error(1003, std::string("File is encrypted, password missing. If you think the file is unencrypted, try \"") +
                          BiffDefaultPassword + "\"");
    return;
  }
  // Decryption starts at the reader's position, which is the record after FILEPASS. The password
  // is stored so the store remembers it.
  BiffRc4Crypt(Stream_, r.Position(), password, h.Salt);
  biff.Password = password;
}

void TXLSReadBIFF::StyleRecord(const TBiffRecord& rec) {
  TBookStyleSheet& st = Book_.Manager().StyleSheet;
  TBiffCursor c(rec);
  if (rec.Id == brFONT) {
    TBookFont f;
    // Heights are stored in twentieths of a point, so 240 gives 12.0.
    f.Size = c.U16() / 20.0;
    const std::uint16_t options = c.U16();
    f.Italic = options & 0x0002;
    f.Strike = options & 0x0008;
    const std::uint16_t colour = c.U16();
    // Colour indices of 256 or more are replaced by 0.
    f.Color.Indexed = colour < 256 ? colour : 0;
    f.Bold = c.U16() >= 700;
    const std::uint16_t escapement = c.U16();
    f.VertAlign = escapement == 1 ? "superscript" : escapement == 2 ? "subscript" : "";
    const std::uint8_t underline = c.U8();
    f.Underline = underline == 1 ? "single" : underline == 2 ? "double" : underline == 0x21 ? "singleAccounting"
                : underline == 0x22 ? "doubleAccounting" : "";
    f.Family = c.U8();
    f.Charset = c.U8();
    c.U8();
    f.Name = Utf16ToUtf8(c.String(TBiffCountWidth::Bits8).Text);
    // BIFF font index 4 does not exist: model font 5 stands in for it.
    if (st.Fonts.size() == 5) st.Fonts.push_back(st.Fonts[1]);
    st.Fonts.push_back(f);
  } else if (rec.Id == brFORMAT) {
    const int index = c.U16();
    // A later FORMAT with the same index replaces the earlier one.
    st.NumFmts[index] = TBookNumFmt{Utf16ToUtf8(c.String(TBiffCountWidth::Bits16).Text), true};
  } else if (rec.Id == brXF) {
    TBookXF xf;
    // BIFF font indices are shifted up by one into model indices. This matches the filler copy of
    // font 1 that is added when five fonts are held, which pushes every later FONT up a slot.
    xf.FontId = c.U16() + 1;
    xf.NumFmtId = c.U16();
    st.CellXFs.push_back(xf);
  }
}

void ReadXLSBook(TXLSBook& book, const std::string& fileName) {
  // The version is set before Clear, and the sheets are rebuilt only after the read finishes, so
  // an exception leaves them unbuilt.
  book.SetVersion(xvExcel97);
  book.Clear(0);
  TXLSReadBIFF(book).ReadFile(fileName);
  book.RebuildSheets();
}

TXLSFormatHooks DefaultXLSFormatHooks() {
  TXLSFormatHooks h;
  // Unlike ReadXLSBook, this hook neither clears the book nor rebuilds its sheets.
  h.ReadBiffFile = [](TXLSBook& book, const std::string& fileName) { TXLSReadBIFF(book).ReadFile(fileName); };
  h.WriteBiff = [](TXLSBook& book) { WriteXLSBook(book, book.Filename()); };
  h.LoadTemplate = [](TXLSBook& book) { LoadXLSTemplate(book); };
  return h;
}

// Replaces the whole set of hooks, so any hook not set by DefaultXLSFormatHooks keeps its default
// value.
void InstallXLSFormatHooks() { TXLSBook::FormatHooks() = DefaultXLSFormatHooks(); }

}  // namespace qv
