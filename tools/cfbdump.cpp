// quorvane-cfbdump: prints the compound-file directory and the BIFF records of
// XLS files as text.
//   quorvane-cfbdump [--hex] [--no-dir] [--no-records] FILE...
#include <cstring>
#include <iostream>

#include "platform/Exception.h"
#include "workbook/biff/BiffDump.h"

int main(int argc, char** argv) {
  qv::TBiffDumpOptions options;
  int files = 0;
  int status = 0;
  // Each file is dumped as soon as it is reached, so options apply only to files named after them;
  // "FILE --hex" dumps FILE without hex.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hex") == 0) {
      options.Hex = true;
    } else if (std::strcmp(argv[i], "--no-dir") == 0) {
      options.Directory = false;
    } else if (std::strcmp(argv[i], "--no-records") == 0) {
      options.Records = false;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::cerr << "Unknown option " << argv[i] << "\n";
      return 2;
    } else {
      ++files;
      if (files > 1) std::cout << "\n";
      std::cout << "File " << argv[i] << "\n";
      // A failing file prints its error on stdout and sets the exit status to 1, but the remaining
      // files are still dumped.
      try {
        qv::DumpXlsFile(argv[i], std::cout, options);
      } catch (const qv::Exception& e) {
        std::cout << "ERROR: " << e.what() << "\n";
        status = 1;
      }
    }
  }
  // Options alone, with no file, still count as a usage error.
  if (files == 0) {
    std::cerr << "usage: quorvane-cfbdump [--hex] [--no-dir] [--no-records] FILE...\n";
    return 2;
  }
  return status;
}
