/*
 * Maps a BIFF record identifier to a printable name for messages and logs. A single switch over
 * the constants from BiffRecords.h has one case per named record and returns an empty string for
 * every other value. The returned pointers are string literals, so they live for the whole program
 * and are never null.
 */
#include "workbook/biff/BiffRecords.h"

namespace qv {

// Each case label is one of the header's constants, so two constants sharing a value would be
// duplicate case labels and the file would not compile. A constant added to the header without a
// case here stays nameless instead of failing.
const char* BiffRecordName(std::uint16_t id) {
  switch (id) {
    case brBOF: return "BOF";
    case brEOF: return "EOF";
    case brINTERFACEHDR: return "INTERFACEHDR";
    case brMMS: return "MMS";
    case brINTERFACEEND: return "INTERFACEEND";
    case brWRITEACCESS: return "WRITEACCESS";
    case brCODEPAGE: return "CODEPAGE";
    case brDSF: return "DSF";
    case brTABID: return "TABID";
    case brFNGROUPCOUNT: return "FNGROUPCOUNT";
    case brWINDOWPROTECT: return "WINDOWPROTECT";
    case brPROTECT: return "PROTECT";
    case brPASSWORD: return "PASSWORD";
    case brPROT4REV: return "PROT4REV";
    case brPROT4REVPASS: return "PROT4REVPASS";
    case brWINDOW1: return "WINDOW1";
    case brBACKUP: return "BACKUP";
    case brHIDEOBJ: return "HIDEOBJ";
    case brDATEMODE: return "DATEMODE";
    case brPRECISION: return "PRECISION";
    case brREFRESHALL: return "REFRESHALL";
    case brBOOKBOOL: return "BOOKBOOL";
    case brFONT: return "FONT";
    case brFORMAT: return "FORMAT";
    case brXF: return "XF";
    case brSTYLE: return "STYLE";
    case brPALETTE: return "PALETTE";
    case brUSESELFS: return "USESELFS";
    case brBOUNDSHEET: return "BOUNDSHEET";
    case brCOUNTRY: return "COUNTRY";
    case brRECALCID: return "RECALCID";
    case brSUPBOOK: return "SUPBOOK";
    case brEXTERNNAME: return "EXTERNNAME";
    case brEXTERNSHEET: return "EXTERNSHEET";
    case brNAME: return "NAME";
    case brMSODRAWINGGROUP: return "MSODRAWINGGROUP";
    case brSST: return "SST";
    case brEXTSST: return "EXTSST";
    // SST data past 8224 bytes, and any counted-write overflow, is written under this identifier.
    // A dump of such a stream therefore shows those pieces as CONTINUE, not as the record they
    // extend.
    case brCONTINUE: return "CONTINUE";
    case brFILEPASS: return "FILEPASS";
    case brOBPROJ: return "OBPROJ";
    case brINDEX: return "INDEX";
    case brDBCELL: return "DBCELL";
    case brCALCMODE: return "CALCMODE";
    case brCALCCOUNT: return "CALCCOUNT";
    case brREFMODE: return "REFMODE";
    case brITERATION: return "ITERATION";
    case brDELTA: return "DELTA";
    case brSAVERECALC: return "SAVERECALC";
    case brPRINTGRIDLINES: return "PRINTGRIDLINES";
    case brPRINTHEADERS: return "PRINTHEADERS";
    case brGRIDSET: return "GRIDSET";
    case brGUTS: return "GUTS";
    case brDEFAULTROWHEIGHT: return "DEFAULTROWHEIGHT";
    case brWSBOOL: return "WSBOOL";
    case brHORIZONTALPAGEBREAKS: return "HORIZONTALPAGEBREAKS";
    case brVERTICALPAGEBREAKS: return "VERTICALPAGEBREAKS";
    case brHEADER: return "HEADER";
    case brFOOTER: return "FOOTER";
    case brLEFTMARGIN: return "LEFTMARGIN";
    case brRIGHTMARGIN: return "RIGHTMARGIN";
    case brTOPMARGIN: return "TOPMARGIN";
    case brBOTTOMMARGIN: return "BOTTOMMARGIN";
    case brHCENTER: return "HCENTER";
    case brVCENTER: return "VCENTER";
    case brSETUP: return "SETUP";
    case brSCENPROTECT: return "SCENPROTECT";
    case brOBJPROTECT: return "OBJPROTECT";
    case brDEFCOLWIDTH: return "DEFCOLWIDTH";
    case brDIMENSIONS: return "DIMENSIONS";
    case brCOLINFO: return "COLINFO";
    case brROW: return "ROW";
    case brWINDOW2: return "WINDOW2";
    case brPANE: return "PANE";
    case brSELECTION: return "SELECTION";
    case brMERGECELLS: return "MERGECELLS";
    case brHLINK: return "HLINK";
    case brSHEETPROTECTION: return "SHEETPROTECTION";
    case brMSODRAWING: return "MSODRAWING";
    case brOBJ: return "OBJ";
    case brTXO: return "TXO";
    case brNOTE: return "NOTE";
    case brBLANK: return "BLANK";
    case brMULBLANK: return "MULBLANK";
    case brNUMBER: return "NUMBER";
    case brRK: return "RK";
    case brMULRK: return "MULRK";
    case brLABEL: return "LABEL";
    case brLABELSST: return "LABELSST";
    case brBOOLERR: return "BOOLERR";
    case brFORMULA: return "FORMULA";
    case brARRAY: return "ARRAY";
    case brSHRFMLA: return "SHRFMLA";
    case brSTRING: return "STRING";
    // This includes ids with the top bit set, which the reader skips as no record. A caller
    // wanting a label must test for the empty string and fall back to the number itself.
    default: return "";
  }
}

}  // namespace qv
