#pragma once
// Text dumps of XLS files for developers and golden-file tests: the compound
// file's header and directory, and the BIFF records of the workbook stream
// (offset, identifier, name, length, and the fields of the records known here).
#include <cstdint>
#include <ostream>
#include <string>

#include "workbook/cfb/CompoundFile.h"
#include "workbook/cfb/CompoundFileReader.h"

namespace qv {

struct TBiffDumpOptions {
  bool Directory = true;  // header and directory of the compound file
  bool Records = true;    // records of the "Workbook" (or "Book") stream
  bool Hex = false;       // data bytes of every record in hexadecimal
  std::size_t MaxHexBytes = 64;
};

void DumpCompoundDirectory(const TCompoundFileReader& reader, std::ostream& out);
// Walks every record of a BIFF stream. A record cut off by the stream's end is
// reported in the dump, then the dump stops.
void DumpBiffRecords(const TByteBuffer& stream, std::ostream& out, const TBiffDumpOptions& options);
// Dumps a file: a compound file as directory and workbook records, a plain
// BIFF2-4 file as records. Fails with the reader's exception when the
// compound file itself is unreadable.
void DumpXlsFile(const std::string& fileName, std::ostream& out, const TBiffDumpOptions& options = {});

}  // namespace qv
