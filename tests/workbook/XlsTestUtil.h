#pragma once
// Helpers of the XLS tests: the records of a written workbook stream, and
// python3-xlrd / python3-olefile run over a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WorkbookTestUtil.h"
#include "workbook/biff/BiffRecordReader.h"
#include "workbook/cfb/CompoundFile.h"
#include "workbook/biff/XLSReadXLS.h"

namespace qv::test {

struct TXlsHooks : ::testing::Environment {
  void SetUp() override { InstallXLSFormatHooks(); }
};

// Every record of a file's "Workbook" stream, in order.
inline std::vector<TBiffRecord> XlsRecords(const std::string& file) {
  TCompoundFile cf;
  cf.LoadFromFile(file);
  static TByteBuffer stream;
  stream = cf.Root().OpenStream("Workbook").Data;
  TBiffRecordReader r(stream);
  std::vector<TBiffRecord> out;
  TBiffRecord rec;
  while (r.Next(rec)) out.push_back(rec);
  return out;
}

inline std::string HexOf(const TByteBuffer& b) { return BytesToHex(b.data(), b.size()); }

// n bytes of a fixed pseudo-random pattern: the same seed gives the same bytes.
inline TByteBuffer Pattern(std::size_t n, unsigned seed) {
  TByteBuffer b(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : b) {
    x = x * 1103515245u + 12345u;
    c = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

// One line per sheet "S<TAB>name<TAB>visibility" and per non-empty cell
// "sheet<TAB>row,col<TAB>ctype<TAB>repr(value)"; xlrd's view of the file.
inline TCommandResult XlrdDump(const std::string& file, const std::string& dir) {
  const std::string script = dir + "/xlrd_dump.py";
  qvtest::WriteAll(script,
             "import sys, xlrd\n"
             "b = xlrd.open_workbook(sys.argv[1])\n"
             "out = open(sys.argv[2], 'w', encoding='utf-8')\n"
             "for s in b.sheets():\n"
             "    out.write('S\\t%s\\t%d\\n' % (s.name, s.visibility))\n"
             "    for r in range(s.nrows):\n"
             "        for c in range(s.ncols):\n"
             "            x = s.cell(r, c)\n"
             "            if x.ctype in (0, 6): continue\n"
             "            out.write('%s\\t%d,%d\\t%d\\t%r\\n' % (s.name, r, c, x.ctype, x.value))\n");
  TCommandResult r = RunCommand(std::string(kPython) + " " + script + " '" + file + "' '" + dir + "/xlrd.txt'");
  if (r.Status == 0) r.Output = qvtest::ReadAll(dir + "/xlrd.txt");
  return r;
}

inline bool HaveXlrd() {
  static const bool ok = RunCommand(std::string(kPython) + " -c 'import xlrd, olefile'").Status == 0;
  return ok;
}

// olefile's listing: "path<TAB>size" per stream, or its error.
inline TCommandResult OlefileList(const std::string& file) {
  return RunCommand(std::string(kPython) +
                    " -c \"import sys, olefile\n"
                    "o = olefile.OleFileIO(sys.argv[1])\n"
                    "for e in sorted(o.listdir(streams=True, storages=False)):\n"
                    "    print('/'.join(e) + '\\t' + str(o.get_size('/'.join(e))))\n"
                    "\" '" +
                    file + "'");
}

// The first sheet of a workbook as UTF-8 CSV, converted by LibreOffice headless.
inline TCommandResult SofficeCsvUtf8(const std::string& file, const std::string& dir) {
  const std::string profile = "file://" + dir + "/lo_profile";
  TCommandResult r = RunCommand(std::string("timeout 180 ") + kSoffice + " -env:UserInstallation=" + profile +
                                " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + dir +
                                "/csv' '" + file + "'");
  const std::string csv = dir + "/csv/" + fs::path(file).stem().string() + ".csv";
  if (r.Status == 0 && !fs::exists(csv)) r.Status = 99;
  if (r.Status == 0) r.Output = qvtest::ReadAll(csv);
  return r;
}

}  // namespace qv::test
