#pragma once
// The program run as a user or a scheduled task runs it: a private folder with
// a copy of the examples, the program's exit code, what it printed and what
// its log file holds; workbooks read back with openpyxl and xlrd.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../TestHome.h"

namespace {

namespace fs = std::filesystem;
using qvtest::ReadAll;
using qvtest::TempDir;
using qvtest::WriteAll;

const char* const kPython = "/usr/bin/python3";

struct CmdLine : ::testing::Test {
  void SetUp() override {
    fs::copy(fs::path(QUORVANE_SOURCE_DIR) / "examples", dir.Path() / "examples",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    fs::remove_all(dir.Path() / "examples" / "out");
    log = dir.File("run.log");
  }
  // Runs the program in the temporary folder; returns its exit code.
  int Run(const std::string& args) {
    const std::string cmd = "cd '" + dir.Path().string() + "' && '" + QUORVANE_BINARY_DIR + "/quorvane' " + args +
                            " > /dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // Runs the program as a person at a terminal would; keeps what it printed.
  int RunCapture(const std::string& args, std::string& out, std::string& err) {
    const std::string o = dir.File("stdout.txt"), e = dir.File("stderr.txt");
    const std::string cmd = "cd '" + dir.Path().string() + "' && '" + QUORVANE_BINARY_DIR + "/quorvane' " + args +
                            " > '" + o + "' 2> '" + e + "'";
    const int st = std::system(cmd.c_str());
    out = ReadAll(o);
    err = ReadAll(e);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  // The log's texts without their time stamps.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(log));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto at = line.find("] ");
      if (line.rfind("[", 0) == 0 && at != std::string::npos) lines.push_back(line.substr(at + 2));
      else if (!lines.empty()) lines.back() += "\n" + line;
    }
    return lines;
  }
  bool Logged(const std::string& text) const {
    for (const auto& l : LogLines())
      if (l == text) return true;
    return false;
  }
  std::string Out(const std::string& name) const { return dir.File("examples/out/" + name); }

  TempDir dir;
  std::string log;
};

bool HaveReaders() {
  static const bool ok = std::system((std::string(kPython) + " -c 'import openpyxl, xlrd' 2>/dev/null").c_str()) == 0;
  return ok;
}

// "sheet:rows:cols" per sheet, then the given cells as sheet!A1=repr.
[[maybe_unused]] std::string Inspect(const std::string& file, const std::string& cells, const TempDir& dir) {
  const std::string script = dir.File("wb_inspect.py");
  WriteAll(script, R"PY(
import sys
name, cells = sys.argv[1], sys.argv[2].split()
out = []
if name.endswith('.xls'):
    import xlrd
    book = xlrd.open_workbook(name)
    sheets = {s.name: s for s in book.sheets()}
    for s in book.sheets():
        out.append('%s:%d:%d' % (s.name, s.nrows, s.ncols))
    def cell(sheet, ref):
        col = ord(ref[0]) - 65
        row = int(ref[1:]) - 1
        c = sheets[sheet].cell(row, col)
        return None if c.ctype == 0 else c.value
else:
    import openpyxl
    book = openpyxl.load_workbook(name)
    for s in book.worksheets:
        out.append('%s:%d:%d' % (s.title, s.max_row, s.max_column))
    def cell(sheet, ref):
        return book[sheet][ref].value
for c in cells:
    sheet, ref = c.split('!')
    out.append('%s=%r' % (c, cell(sheet.replace('_', ' '), ref)))
print(' '.join(out))
)PY");
  const std::string outFile = dir.File("wb_inspect.txt");
  const std::string cmd = std::string(kPython) + " '" + script + "' '" + file + "' '" + cells + "' > '" + outFile + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadAll(outFile);
  std::string text = ReadAll(outFile);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace
