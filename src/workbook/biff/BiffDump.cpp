/*
 * Produces a text dump of an XLS file: the compound file header and directory tree, then one line
 * for each BIFF record of the workbook stream with offset, identifier, name, length and, for
 * records decoded here, their fields. DumpXlsFile finds the stream, DumpBiffRecords walks it with
 * TBiffRecordReader, and Fields reads each record through TBiffCursor. When an RC4 FILEPASS record
 * opens with the default password, the remainder of a private copy of the stream is decrypted in
 * place and decoding goes on; otherwise later records are listed without fields.
 */
#include "workbook/biff/BiffDump.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>

#include "workbook/biff/BiffCells.h"
#include "workbook/biff/BiffCrypt.h"
#include "workbook/biff/BiffRecordReader.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"

namespace qv {

namespace {

std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style formatting into a 256-byte buffer; vsnprintf truncates longer output, so names and
// texts of open length are appended through Quoted outside it.
std::string Fmt(const char* format, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

// Control characters shown as \xHH so names like "\x05SummaryInformation" stay readable.
std::string Printable(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    // Characters below 0x20 and DEL become \xHH, e.g. 0x05 gives \x05; every other code unit is
    // converted on its own.
    if (c < 0x20 || c == 0x7F) {
      out += Fmt("\\x%02X", static_cast<unsigned>(c));
    } else {
      out += Utf16ToUtf8(std::u16string(1, c));
    }
  }
  return out;
}

// Strings longer than max are cut to their first max units and followed by the full length; e.g.
// with max 60, a 100-unit string prints 60 units then ...(100 chars).
std::string Quoted(const std::u16string& s, std::size_t max = 60) {
  if (s.size() <= max) return "\"" + Printable(s) + "\"";
  return "\"" + Printable(s.substr(0, max)) + "\"...(" + std::to_string(s.size()) + " chars)";
}

// %.17g prints enough significant digits to tell any two doubles apart, e.g. 0.1 as
// 0.10000000000000001.
std::string Num(double v) { return Fmt("%.17g", v); }

// The chain sentinels print by name, any other sector as its number.
std::string SectorName(std::uint32_t s) {
  switch (s) {
    case cfb::EndOfChain: return "END";
    case cfb::FreeSect: return "FREE";
    default: return std::to_string(s);
  }
}

const char* TypeName(std::uint8_t t) {
  switch (t) {
    case cfb::TypeStorage: return "storage";
    case cfb::TypeStream: return "stream";
    case cfb::TypeRoot: return "root";
    default: return "unused";
  }
}

// Prints the entries under directory entry id depth first, each name prefixed with its storage
// path, recursing into storages; streams smaller than the mini stream cutoff get the (mini) mark,
// and a Color of 0 prints red, any other value black.
void DumpTree(const TCompoundFileReader& r, std::uint32_t id, const std::string& path, std::ostream& out) {
  for (std::uint32_t child : r.Children(id)) {
    const TCfbDirEntry& e = r.Directory()[child];
    const std::string name = path + Printable(e.Name);
    out << Fmt("  [%3u] %-7s %-40s", child, TypeName(e.Type), name.c_str());
    if (e.Type == cfb::TypeStream) {
      out << Fmt(" size=%llu start=%s%s", static_cast<unsigned long long>(e.Size), SectorName(e.StartSector).c_str(),
                 e.Size < cfb::MiniStreamCutoff ? " (mini)" : "");
    }
    out << Fmt(" %s\n", e.Color ? "black" : "red");
    if (e.Type == cfb::TypeStorage) DumpTree(r, child, name + "/", out);
  }
}

const char* BofType(std::uint16_t t) {
  switch (t) {
    case bofGlobals: return "globals";
    case bofVBModule: return "VB module";
    case bofWorksheet: return "worksheet";
    case bofChart: return "chart";
    case bofMacroSheet: return "macro sheet";
    case bofWorkspace: return "workspace";
    default: return "?";
  }
}

// The decoded fields of one record, or "" when it is not decoded here.
std::string Fields(const TBiffRecord& rec, const TByteBuffer& stream) {
  // Cursor reads throw on short data; DumpBiffRecords catches that and marks the record as
  // undecodable.
  TBiffCursor c(rec);
  switch (rec.Id) {
    case brBOF: {
      const std::uint16_t version = c.U16();
      const std::uint16_t type = c.U16();
      std::string s = Fmt("version=%04X type=%04X (%s)", version, type, BofType(type));
      // Build and year are read only when the data has at least 8 bytes; shorter BOF data shows
      // version and type alone.
      if (rec.Data.size() >= 8) {
        const std::uint16_t build = c.U16();
        s += Fmt(" build=%u year=%u", build, c.U16());
      }
      return s;
    }
    case brBOUNDSHEET: {
      const std::uint32_t offset = c.U32();
      const std::uint16_t options = c.U16();
      const TBiffString name = c.String(TBiffCountWidth::Bits8);
      // Visibility is the low 2 option bits and the kind is the high byte; e.g. options 0x0201
      // gives visibility=1 kind=02.
      return Fmt("offset=%08X visibility=%u kind=%02X name=", offset, options & 0x3, options >> 8) + Quoted(name.Text);
    }
    // Records shown as one 16-bit value taken from the start of their data.
    case brCODEPAGE: case brDATEMODE: case brPRECISION: case brBACKUP: case brCALCMODE: case brCALCCOUNT:
    case brREFMODE: case brITERATION: case brSAVERECALC: case brPROTECT: case brPASSWORD: case brWINDOWPROTECT:
    case brGRIDSET: case brPRINTGRIDLINES: case brPRINTHEADERS: case brHCENTER: case brVCENTER: case brWSBOOL:
    case brDEFCOLWIDTH: case brFNGROUPCOUNT: case brHIDEOBJ: case brBOOKBOOL: case brDSF: case brREFRESHALL:
    case brPROT4REV: case brPROT4REVPASS: case brUSESELFS: case brINTERFACEHDR:
      return Fmt("value=%u", c.U16());
    case brDELTA: case brLEFTMARGIN: case brRIGHTMARGIN: case brTOPMARGIN: case brBOTTOMMARGIN:
      return "value=" + Num(c.F64());
    case brCOUNTRY: {
      const std::uint16_t a = c.U16();
      return Fmt("default=%u country=%u", a, c.U16());
    }
    case brWINDOW1: {
      const std::uint16_t x = c.U16(), y = c.U16(), w = c.U16(), h = c.U16(), o = c.U16();
      const std::uint16_t active = c.U16(), first = c.U16(), sel = c.U16();
      return Fmt("x=%u y=%u width=%u height=%u options=%04X active=%u first=%u selected=%u ratio=%u", x, y, w, h, o,
                 active, first, sel, c.U16());
    }
    case brFONT: {
      const std::uint16_t height = c.U16(), options = c.U16(), colour = c.U16(), weight = c.U16();
      // Skips 2+1+1+1+1 = 6 bytes between the weight and the name, which has an 8-bit character
      // count.
      c.Skip(2 + 1 + 1 + 1 + 1);
      return Fmt("height=%u options=%04X colour=%04X weight=%u name=", height, options, colour, weight) +
             Quoted(c.String(TBiffCountWidth::Bits8).Text);
    }
    case brFORMAT: {
      const std::uint16_t index = c.U16();
      return Fmt("index=%u text=", index) + Quoted(c.String(TBiffCountWidth::Bits16).Text);
    }
    case brXF: {
      const std::uint16_t font = c.U16(), format = c.U16();
      return Fmt("font=%u format=%u type=%04X", font, format, c.U16());
    }
    case brSST: {
      // SST strings run on into CONTINUE records, so a second reader re-reads the record at its
      // position with CONTINUE data joined; the two counts still come from rec, the record without
      // CONTINUE data.
      TBiffRecordReader joiner(stream);
      joiner.Seek(rec.Position);
      TBiffRecord whole;
      joiner.NextJoined(whole);
      const std::uint32_t total = c.U32();
      const std::uint32_t unique = c.U32();
      const std::vector<TBiffString> strings = ReadBiffSst(whole);
      std::string s = Fmt("total=%u unique=%u continues=%zu read=%zu", total, unique, whole.Breaks.size(), strings.size());
      // Lists at most the first 20 strings, each on its own indented line.
      for (std::size_t i = 0; i < strings.size() && i < 20; ++i) s += Fmt("\n           #%zu ", i) + Quoted(strings[i].Text);
      if (strings.size() > 20) s += "\n           ...";
      return s;
    }
    case brEXTSST: {
      const std::uint16_t bucket = c.U16();
      // Every 8 bytes left after the bucket size count as one bucket.
      return Fmt("bucket=%u buckets=%zu", bucket, c.Remaining() / 8);
    }
    case brDIMENSIONS: {
      const std::uint32_t r1 = c.U32(), r2 = c.U32();
      const std::uint16_t c1 = c.U16();
      return Fmt("rows=%u..%u cols=%u..%u", r1, r2, c1, c.U16());
    }
    case brROW: {
      const std::uint16_t row = c.U16(), c1 = c.U16(), c2 = c.U16(), height = c.U16();
      c.Skip(4);
      const std::uint16_t options = c.U16();
      return Fmt("row=%u cols=%u..%u height=%u options=%04X xf=%u", row, c1, c2, height, options, c.U16());
    }
    case brNUMBER: {
      const std::uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
      return Fmt("row=%u col=%u xf=%u value=", row, col, xf) + Num(c.F64());
    }
    case brRK: {
      const std::uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
      const std::uint32_t rk = c.U32();
      // BiffDecodeRk turns the packed RK value into the number printed after its raw hex.
      return Fmt("row=%u col=%u xf=%u rk=%08X value=", row, col, xf, rk) + Num(BiffDecodeRk(rk));
    }
    case brMULRK: {
      const std::uint16_t row = c.U16(), first = c.U16();
      std::string s = Fmt("row=%u first=%u", row, first);
      // Each entry is a 2-byte xf and a 4-byte RK; after the last entry only the 2-byte last
      // column remains, under 8 bytes, so the loop stops. One entry makes 4+6+2 = 12 data bytes.
      while (c.Remaining() >= 8) {
        const std::uint16_t xf = c.U16();
        s += Fmt(" [xf=%u ", xf) + Num(BiffDecodeRk(c.U32())) + "]";
      }
      return s + Fmt(" last=%u", c.U16());
    }
    case brBLANK: {
      const std::uint16_t row = c.U16(), col = c.U16();
      return Fmt("row=%u col=%u xf=%u", row, col, c.U16());
    }
    case brMULBLANK: {
      const std::uint16_t row = c.U16(), first = c.U16();
      // Entries are 2-byte xf values followed by a 2-byte last column, so n = (remaining - 2) / 2;
      // e.g. 10 bytes after row and first give 4 entries.
      const std::size_t n = (c.Remaining() - 2) / 2;
      c.Skip(2 * n);
      return Fmt("row=%u first=%u last=%u count=%zu", row, first, c.U16(), n);
    }
    case brLABELSST: {
      const std::uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
      return Fmt("row=%u col=%u xf=%u sst=%u", row, col, xf, c.U32());
    }
    case brLABEL: {
      const std::uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
      return Fmt("row=%u col=%u xf=%u text=", row, col, xf) + Quoted(c.String(TBiffCountWidth::Bits16).Text);
    }
    case brBOOLERR: {
      const std::uint16_t row = c.U16(), col = c.U16(), xf = c.U16();
      const std::uint8_t value = c.U8();
      // The value byte is read before this flag byte: a nonzero flag labels the value an error
      // code, zero a bool.
      return Fmt("row=%u col=%u xf=%u %s=%u", row, col, xf, c.U8() ? "error" : "bool", value);
    }
    case brWINDOW2:
      return Fmt("options=%04X", c.U16());
    case brFILEPASS:
      return Fmt("encryption=%u", c.U16());
    default:
      return "";
  }
}

}  // namespace

// Prints the header counters, then the root entry, whose size and start sector are those of the
// mini stream, then the tree below it.
void DumpCompoundDirectory(const TCompoundFileReader& r, std::ostream& out) {
  out << Fmt("Compound file: version %u.%u, sector size %u, %u sectors, %u FAT sectors, %u DIFAT sectors, "
             "%u mini FAT sectors, directory at sector %u\n",
             r.MajorVersion(), r.MinorVersion(), r.SectorSize(), r.SectorCount(), r.FatSectorCount(),
             r.DifatSectorCount(), r.MiniFatSectorCount(), r.FirstDirectorySector());
  const TCfbDirEntry& root = r.Directory()[0];
  out << Fmt("  [  0] root    %-40s ministream=%llu start=%s\n", "Root Entry",
             static_cast<unsigned long long>(root.Size), SectorName(root.StartSector).c_str());
  DumpTree(r, 0, "", out);
}

void DumpBiffRecords(const TByteBuffer& original, std::ostream& out, const TBiffDumpOptions& options) {
  // A copy, decrypted in place when the default password opens it.
  TByteBuffer stream = original;
  TBiffRecordReader reader(stream);
  TBiffRecord rec;
  bool encrypted = false;
  bool biff8 = true;  // older layouts (other string forms) are listed, not decoded
  std::size_t count = 0;
  try {
    while (reader.Next(rec)) {
      ++count;
      const char* name = BiffRecordName(rec.Id);
      // A record whose name BiffRecordName returns empty is shown as "?".
      out << Fmt("%08X %04X %-16s len=%zu", rec.Position, rec.Id, *name ? name : "?", rec.Data.size());
      // Once FILEPASS is seen only BOF data and the BOUNDSHEET offsets stay plain.
      if (count == 1) biff8 = rec.Id == brBOF && rec.Data.size() >= 2 && rec.Data[0] == 0x00 && rec.Data[1] == 0x06;
      // biff8 is decided by the first record alone: a BOF whose first data bytes are 00 06,
      // version 0x0600 little-endian. Fields are decoded for BIFF8 records while nothing is
      // encrypted, and for BOF in every case.
      if ((!encrypted && biff8) || rec.Id == brBOF) {
        try {
          const std::string f = Fields(rec, stream);
          if (!f.empty()) out << " " << f;
        } catch (const Exception& e) {
          out << " (undecodable: " << e.what() << ")";
        }
      }
      if (options.Hex) {
        out << "\n          ";
        // Prints up to MaxHexBytes data bytes; e.g. with 64, a 100-byte record shows 64 bytes then
        // " ...".
        for (std::size_t i = 0; i < rec.Data.size() && i < options.MaxHexBytes; ++i) out << Fmt(" %02X", rec.Data[i]);
        if (rec.Data.size() > options.MaxHexBytes) out << " ...";
      }
      out << "\n";
      // FILEPASS marks all later records as encrypted. Only RC4 data that opens with the default
      // password is decrypted, starting at the reader's position, the header after FILEPASS, so
      // block keys match absolute stream offsets; other kinds leave later records listed without
      // fields.
      if (rec.Id == brFILEPASS) {
        encrypted = true;
        if (BiffEncryptionKind(rec.Data) == TBiffEncryption::Rc4) {
          const TBiffRc4Header h = BiffReadRc4FilePass(rec.Data);
          if (BiffRc4VerifyPassword(h, BiffDefaultPassword)) {
            BiffRc4Crypt(stream, reader.Position(), BiffDefaultPassword, h.Salt);
            encrypted = false;
            out << "         (decrypted with the default password)\n";
          }
        }
      }
    }
  } catch (const Exception& e) {
    // Errors such as a record cut off by the stream's end stop the walk; the summary line still
    // counts the records read before it.
    out << "ERROR: " << e.what() << "\n";
  }
  out << Fmt("%zu records, stream size %zu\n", count, stream.size());
}

// A file that is not a compound file is read whole and dumped as a plain BIFF stream. In a
// compound file the root storage is searched for "Workbook" first, then "Book", and a found entry
// that is not a stream is reported as missing.
void DumpXlsFile(const std::string& fileName, std::ostream& out, const TBiffDumpOptions& options) {
  if (!TCompoundFile::IsCompoundFile(fileName)) {
    const TByteBuffer bytes = TCompoundFileReader::ReadFile(fileName);
    out << "Not a compound file: plain BIFF stream\n";
    if (options.Records) DumpBiffRecords(bytes, out, options);
    return;
  }
  const TCompoundFileReader reader(fileName);
  if (options.Directory) DumpCompoundDirectory(reader, out);
  if (!options.Records) return;
  std::uint32_t id = reader.FindChild(0, "Workbook");
  if (id == cfb::NoStream) id = reader.FindChild(0, "Book");
  if (id == cfb::NoStream || reader.Directory()[id].Type != cfb::TypeStream) {
    out << "No \"Workbook\" or \"Book\" stream\n";
    return;
  }
  out << "Stream \"" << Printable(reader.Directory()[id].Name) << "\":\n";
  DumpBiffRecords(reader.ReadStream(id), out, options);
}

}  // namespace qv
