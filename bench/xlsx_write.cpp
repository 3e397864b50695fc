// Writing a large sheet: 1,000,000 rows x 8 columns (four number columns, four
// short-text columns whose texts repeat), filled through the worksheet and
// saved as XLSX. Reports the fill and save time, the peak memory of the
// process, the cell store's bytes per cell and the file size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "workbook/model/XLSBook.h"

namespace {

// kRows counts data rows only: the fill below puts the header in row 0 and data in rows 1 to
// kRows, so the written sheet has 1,000,001 rows.
constexpr int kRows = 1000000;
constexpr int kCols = 8;

// Column 4 cycles through all 2,000 pool texts, column 5 through only the first 100, column 6
// through two texts, and column 7 changes every 500 rows. The shared-string table should therefore
// stay at about 2,010 entries however many rows are written.
void BM_XlsxWriteMillionRows(benchmark::State& state) {
  std::vector<std::string> pool;
  for (int i = 0; i < 2000; ++i) pool.push_back("item " + std::to_string(i * 7919 % 100000));
  const std::string file = (std::filesystem::temp_directory_path() / "qv_bench_xlsx_write.xlsx").string();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    qv::TXLSBook book;
    qv::TXLSWorksheet& s = *book.Items(0);
    s.SetName("Data");
    for (int c = 0; c < kCols; ++c) s.SetAsString(c, 0, "Column " + std::to_string(c));
    for (int r = 1; r <= kRows; ++r) {
      s.SetAsFloat(0, r, r);
      s.SetAsFloat(1, r, r * 0.25);
      s.SetAsFloat(2, r, (r % 1000) * 1.5 - 300);
      s.SetAsFloat(3, r, r / 7.0);
      s.SetAsString(4, r, pool[static_cast<std::size_t>(r) % pool.size()]);
      s.SetAsString(5, r, pool[static_cast<std::size_t>(r * 31) % 100]);
      s.SetAsString(6, r, r % 3 ? "yes" : "no");
      s.SetAsString(7, r, pool[static_cast<std::size_t>(r / 500) % pool.size()]);
    }
    const auto t1 = std::chrono::steady_clock::now();
    // The cell store is measured after the fill and before Write, so the figure reflects only the
    // cells set above. The cell count is never zero, because the header row alone adds 8 cells.
    const qv::TBookSheetData& d = s.Data();
    const double cells = static_cast<double>(d.Cells.CellCount());
    state.counters["store_bytes_per_cell"] = static_cast<double>(d.Cells.MemoryUsed()) / cells;
    state.counters["sst_entries"] = book.Manager().SST.Count();
    book.SetFilename(file);
    book.Write();
    const auto t2 = std::chrono::steady_clock::now();
    state.counters["fill_s"] = std::chrono::duration<double>(t1 - t0).count();
    state.counters["save_s"] = std::chrono::duration<double>(t2 - t1).count();
    state.counters["cells"] = cells;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  }
  // ru_maxrss is the highest resident size of the whole process so far, not of this benchmark
  // alone. On Linux it is given in kilobytes, so dividing by 1024 gives MB.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_RSS_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  std::filesystem::remove(file);
}

// With exactly one iteration, every counter holds that single run's values and is not an average.
BENCHMARK(BM_XlsxWriteMillionRows)->Iterations(1)->Unit(benchmark::kSecond);

// Reading the same sheet back (streamed through the XML parser).
void BM_XlsxReadMillionRows(benchmark::State& state) {
  // The file is built before the timed loop, so only Read is measured. Rows start at 0 with no
  // header, giving 1,000,000 rows. The texts "text 0" to "text 1999" come from (r * c) % 2000.
  const std::string file = (std::filesystem::temp_directory_path() / "qv_bench_xlsx_read.xlsx").string();
  {
    qv::TXLSBook book;
    qv::TXLSWorksheet& s = *book.Items(0);
    for (int r = 0; r < kRows; ++r) {
      s.SetAsFloat(0, r, r);
      s.SetAsFloat(1, r, r * 0.25);
      s.SetAsFloat(2, r, (r % 1000) * 1.5 - 300);
      s.SetAsFloat(3, r, r / 7.0);
      for (int c = 4; c < kCols; ++c) s.SetAsString(c, r, "text " + std::to_string((r * c) % 2000));
    }
    book.SetFilename(file);
    book.Write();
  }
  // Each iteration reads into a fresh book, so no cells are left over from an earlier pass.
  for (auto _ : state) {
    qv::TXLSBook book;
    book.SetFilename(file);
    book.Read();
    state.counters["cells"] = static_cast<double>(book.Items(0)->Data().Cells.CellCount());
  }
  // This peak also includes the untimed build of the input file above, and any benchmark that ran
  // earlier in the process.
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_RSS_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  std::filesystem::remove(file);
}

BENCHMARK(BM_XlsxReadMillionRows)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
