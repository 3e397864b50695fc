/*
 * Names the BIFF8 record identifiers and BOF substream types as 16-bit constants, with the size
 * limits that the writer and reader enforce. The stream class splits or rejects record data
 * against BiffMaxRecordData, and the SST writer fills records up to it. The reader switches on
 * these identifiers to decide which records to parse, keep raw, replace by a placeholder or drop.
 * BiffRecordName turns them back into text.
 */
#pragma once
// BIFF8 record identifiers used by the XLS reader and writer, and the limits
// of the record layer.
#include <cstdint>

namespace qv {

// Longest record data BIFF8 allows; longer content continues in CONTINUE records.
constexpr std::uint32_t BiffMaxRecordData = 8224;
// Last row and column an XLS sheet can address.
constexpr std::uint32_t BiffMaxRow = 65535;
// Both limits are the last valid zero-based index, not a count: rows 0 to 65535 give 65536 rows,
// and columns 0 to 255 give 256.
constexpr std::uint32_t BiffMaxCol = 255;

// Workbook globals.
constexpr std::uint16_t brBOF = 0x0809;
// Ends a substream. The globals reader stores it and stops, and it adds an empty one itself if the
// stream ends first.
constexpr std::uint16_t brEOF = 0x000A;
constexpr std::uint16_t brINTERFACEHDR = 0x00E1;
constexpr std::uint16_t brMMS = 0x00C1;
constexpr std::uint16_t brINTERFACEEND = 0x00E2;
constexpr std::uint16_t brWRITEACCESS = 0x005C;
constexpr std::uint16_t brCODEPAGE = 0x0042;
constexpr std::uint16_t brDSF = 0x0161;
// The globals reader keeps only an empty TABID, because its content is generated from the sheet
// list on writing.
constexpr std::uint16_t brTABID = 0x013D;
constexpr std::uint16_t brFNGROUPCOUNT = 0x009C;
constexpr std::uint16_t brWINDOWPROTECT = 0x0019;
constexpr std::uint16_t brPROTECT = 0x0012;
constexpr std::uint16_t brPASSWORD = 0x0013;
constexpr std::uint16_t brPROT4REV = 0x01AF;
constexpr std::uint16_t brPROT4REVPASS = 0x01BC;
constexpr std::uint16_t brWINDOW1 = 0x003D;
constexpr std::uint16_t brBACKUP = 0x0040;
constexpr std::uint16_t brHIDEOBJ = 0x008D;
constexpr std::uint16_t brDATEMODE = 0x0022;
constexpr std::uint16_t brPRECISION = 0x000E;
constexpr std::uint16_t brREFRESHALL = 0x01B7;
constexpr std::uint16_t brBOOKBOOL = 0x00DA;
constexpr std::uint16_t brFONT = 0x0031;
constexpr std::uint16_t brFORMAT = 0x041E;
constexpr std::uint16_t brXF = 0x00E0;
constexpr std::uint16_t brSTYLE = 0x0293;
constexpr std::uint16_t brPALETTE = 0x0092;
constexpr std::uint16_t brUSESELFS = 0x0160;
// Each BOUNDSHEET gives a sheet's offset, visibility and name. The reader keeps these in its own
// list and replaces all of the records with one sheet-list placeholder.
constexpr std::uint16_t brBOUNDSHEET = 0x0085;
constexpr std::uint16_t brCOUNTRY = 0x008C;
constexpr std::uint16_t brRECALCID = 0x01C1;
constexpr std::uint16_t brSUPBOOK = 0x01AE;
constexpr std::uint16_t brEXTERNNAME = 0x0023;
constexpr std::uint16_t brEXTERNSHEET = 0x0017;
constexpr std::uint16_t brNAME = 0x0018;
constexpr std::uint16_t brMSODRAWINGGROUP = 0x00EB;
// The reader joins SST to its CONTINUE records before parsing. EXTSST, INDEX and DBCELL are
// dropped and are written anew or not at all.
constexpr std::uint16_t brSST = 0x00FC;
constexpr std::uint16_t brEXTSST = 0x00FF;
constexpr std::uint16_t brCONTINUE = 0x003C;
// When the reader meets this record it tries RC4 decryption of the stream from the next record on;
// the record itself is not added to the globals list.
constexpr std::uint16_t brFILEPASS = 0x002F;
constexpr std::uint16_t brOBPROJ = 0x00D3;
// Sheet substreams.
constexpr std::uint16_t brINDEX = 0x020B;
constexpr std::uint16_t brDBCELL = 0x00D7;
constexpr std::uint16_t brCALCMODE = 0x000D;
constexpr std::uint16_t brCALCCOUNT = 0x000C;
constexpr std::uint16_t brREFMODE = 0x000F;
constexpr std::uint16_t brITERATION = 0x0011;
constexpr std::uint16_t brDELTA = 0x0010;
constexpr std::uint16_t brSAVERECALC = 0x005F;
constexpr std::uint16_t brPRINTGRIDLINES = 0x002B;
constexpr std::uint16_t brPRINTHEADERS = 0x002A;
constexpr std::uint16_t brGRIDSET = 0x0082;
constexpr std::uint16_t brGUTS = 0x0080;
constexpr std::uint16_t brDEFAULTROWHEIGHT = 0x0225;
constexpr std::uint16_t brWSBOOL = 0x0081;
constexpr std::uint16_t brHORIZONTALPAGEBREAKS = 0x001B;
constexpr std::uint16_t brVERTICALPAGEBREAKS = 0x001A;
constexpr std::uint16_t brHEADER = 0x0014;
constexpr std::uint16_t brFOOTER = 0x0015;
constexpr std::uint16_t brLEFTMARGIN = 0x0026;
constexpr std::uint16_t brRIGHTMARGIN = 0x0027;
constexpr std::uint16_t brTOPMARGIN = 0x0028;
constexpr std::uint16_t brBOTTOMMARGIN = 0x0029;
constexpr std::uint16_t brHCENTER = 0x0083;
constexpr std::uint16_t brVCENTER = 0x0084;
constexpr std::uint16_t brSETUP = 0x00A1;
constexpr std::uint16_t brSCENPROTECT = 0x00DD;
constexpr std::uint16_t brOBJPROTECT = 0x0063;
constexpr std::uint16_t brDEFCOLWIDTH = 0x0055;
constexpr std::uint16_t brDIMENSIONS = 0x0200;
constexpr std::uint16_t brCOLINFO = 0x007D;
constexpr std::uint16_t brROW = 0x0208;
constexpr std::uint16_t brWINDOW2 = 0x023E;
constexpr std::uint16_t brPANE = 0x0041;
constexpr std::uint16_t brSELECTION = 0x001D;
constexpr std::uint16_t brMERGECELLS = 0x00E5;
constexpr std::uint16_t brHLINK = 0x01B8;
constexpr std::uint16_t brSHEETPROTECTION = 0x0867;
constexpr std::uint16_t brMSODRAWING = 0x00EC;
constexpr std::uint16_t brOBJ = 0x005D;
constexpr std::uint16_t brTXO = 0x01B6;
constexpr std::uint16_t brNOTE = 0x001C;
// Cells.
constexpr std::uint16_t brBLANK = 0x0201;
constexpr std::uint16_t brMULBLANK = 0x00BE;
constexpr std::uint16_t brNUMBER = 0x0203;
constexpr std::uint16_t brRK = 0x027E;
constexpr std::uint16_t brMULRK = 0x00BD;
constexpr std::uint16_t brLABEL = 0x0204;
constexpr std::uint16_t brLABELSST = 0x00FD;
constexpr std::uint16_t brBOOLERR = 0x0205;
constexpr std::uint16_t brFORMULA = 0x0006;
constexpr std::uint16_t brARRAY = 0x0221;
constexpr std::uint16_t brSHRFMLA = 0x04BC;
constexpr std::uint16_t brSTRING = 0x0207;

// BOF substream types.
constexpr std::uint16_t bofGlobals = 0x0005;
// The globals reader accepts only bofGlobals as the first BOF type. It refuses VB module, macro
// sheet and workspace types, each with its own message.
constexpr std::uint16_t bofVBModule = 0x0006;
constexpr std::uint16_t bofWorksheet = 0x0010;
constexpr std::uint16_t bofChart = 0x0020;
constexpr std::uint16_t bofMacroSheet = 0x0040;
constexpr std::uint16_t bofWorkspace = 0x0100;

// The record's name ("BOF", "SST", ...), or "" for an identifier not listed here.
const char* BiffRecordName(std::uint16_t id);

}  // namespace qv
