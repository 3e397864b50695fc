// quorvane-bookdump: prints a workbook as our reader sees it, as JSON Lines.
//
//   quorvane-bookdump FILE [--save-as OUT]
//   quorvane-bookdump FILE --records [--hex]
//
// Line 1: {"format": "xlsx"|"xls", "sheets": [names in order]}. Then per sheet
// one object {"sheet": name, "dimensions": {"first_row", "last_row",
// "first_col", "last_col"} or null when it holds no value}, followed by one
// array per stored row: [row, [col, type, value], ...], zero-based. Types:
// "n" number, "s" text (as stored, "_xHHHH_" escapes included), "b" boolean,
// "e" error text, "blank" (value null), "f" formula ([col, "f", cached value,
// formula text]). With --save-as the workbook is written back through our
// writer; the output's extension must name the format that was read.
// With --records an XLS file is printed instead as its compound-file directory
// and the BIFF records of its workbook stream (--hex adds the data bytes).
// A file that cannot be read or written prints the error on stderr, exit 1.
#include <iostream>
#include <string>

#include "platform/TextUtil.h"
#include "workbook/biff/BiffDump.h"
#include "workbook/model/BookDump.h"
#include "workbook/biff/XLSReadXLS.h"

namespace {

using namespace qv;

bool IsXlsxName(const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : LowerCase(name.substr(dot));
  return ext == ".xlsx" || ext == ".xlsm" || ext == ".xlsb";
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, saveAs;
  bool records = false, hex = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--save-as" && i + 1 < argc) saveAs = argv[++i];
    else if (a == "--records") records = true;
    else if (a == "--hex") hex = true;
    else if (file.empty() && a.rfind("--", 0) != 0) file = a;
    else {
      std::cerr << "usage: quorvane-bookdump FILE [--save-as OUT | --records [--hex]]\n";
      return 2;
    }
  }
  if (file.empty()) {
    std::cerr << "usage: quorvane-bookdump FILE [--save-as OUT | --records [--hex]]\n";
    return 2;
  }
  try {
    if (records) {
      TBiffDumpOptions options;
      options.Hex = hex;
      DumpXlsFile(file, std::cout, options);
      return 0;
    }
    InstallXLSFormatHooks();
    TXLSBook book;
    book.SetFilename(file);
    book.Read();
    DumpBookJson(book, [](std::string& part) {
      std::cout << part;
      part.clear();
    });
    std::cout << std::flush;
    if (!saveAs.empty()) {
      if (IsXlsxName(saveAs) != (book.Version() == xvExcel2007))
        throw Exception("The output's extension names another format than the file read; converting is not supported");
      book.SetFilename(saveAs);
      book.Write();
    }
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << "quorvane-bookdump: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
