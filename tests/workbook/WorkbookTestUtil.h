#pragma once
// Helpers of the workbook tests: a temporary folder per test, whole files,
// package parts by name, and the independent readers run as processes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Files.h"
#include "workbook/zip/ZipReader.h"

namespace qv::test {

namespace fs = std::filesystem;

class TTempDir {
 public:
  TTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "wb";
    for (auto& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    Path = fs::temp_directory_path() / ("qv_wb_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TTempDir() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return (Path / name).string(); }
  fs::path Path;
};

// The shared whole-file helpers under the names older workbook tests use.
inline std::string ReadWhole(const std::string& file) { return qvtest::ReadAll(file); }
inline void WriteWhole(const std::string& file, const std::string& bytes) { qvtest::WriteAll(file, bytes); }

// Every entry of a ZIP file by name, in archive order.
struct TParts {
  std::vector<std::string> Names;
  std::map<std::string, std::string> Bytes;
};

inline TParts ReadParts(const std::string& file) {
  TBookFileSource src(file);
  TZipReader zip(src);
  TParts p;
  for (const auto& e : zip.Entries()) {
    p.Names.push_back(e.Name);
    p.Bytes[e.Name] = zip.Read(e);
  }
  return p;
}

// Lines joined the way the serializer ends every tag: with CR.
inline std::string CrLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r";
  return s;
}

struct TCommandResult {
  int Status = -1;
  std::string Output;
};

inline TCommandResult RunCommand(const std::string& cmd) {
  TCommandResult r;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
  const int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kSoffice = "/usr/bin/soffice";

inline bool HaveOpenpyxl() {
  static const bool ok = RunCommand(std::string(kPython) + " -c 'import openpyxl'").Status == 0;
  return ok;
}

// Reads every cell of a workbook with openpyxl and prints one line per cell:
// sheet TAB reference TAB type TAB value (repr), sheets first as "S" lines.
inline TCommandResult OpenpyxlDump(const std::string& file, const std::string& dir) {
  const std::string script = dir + "/dump.py";
  qvtest::WriteAll(script,
             "import sys, openpyxl\n"
             "wb = openpyxl.load_workbook(sys.argv[1])\n"
             "out = open(sys.argv[2], 'w', encoding='utf-8')\n"
             "for ws in wb.worksheets:\n"
             "    out.write('S\\t%s\\n' % ws.title)\n"
             "    for row in ws.iter_rows():\n"
             "        for c in row:\n"
             "            if c.value is not None:\n"
             "                out.write('%s\\t%s\\t%s\\t%r\\n' % (ws.title, c.coordinate, type(c.value).__name__, c.value))\n");
  TCommandResult r = RunCommand(std::string(kPython) + " " + script + " '" + file + "' '" + dir + "/dump.txt'");
  if (r.Status == 0) r.Output = qvtest::ReadAll(dir + "/dump.txt");
  return r;
}

// Converts a workbook to CSV with LibreOffice headless; Status 0 and the CSV
// file present mean it opened the file.
inline TCommandResult SofficeConvert(const std::string& file, const std::string& dir) {
  const std::string profile = "file://" + dir + "/lo_profile";
  TCommandResult r = RunCommand(std::string("timeout 180 ") + kSoffice + " -env:UserInstallation=" + profile +
                                " --headless --convert-to csv --outdir '" + dir + "/csv' '" + file + "'");
  const std::string stem = fs::path(file).stem().string();
  if (r.Status == 0 && !fs::exists(dir + "/csv/" + stem + ".csv")) r.Status = 99;
  if (r.Status == 0) r.Output = qvtest::ReadAll(dir + "/csv/" + stem + ".csv");
  return r;
}

}  // namespace qv::test
