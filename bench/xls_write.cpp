// Writing a full XLS sheet: 65,535 rows x 8 columns (four number columns, four
// short-text columns whose texts repeat) filled through the worksheet and
// saved as a BIFF8 workbook. Reports the fill and save time, the peak memory of
// the process and the file size.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "workbook/model/XLSBook.h"
#include "workbook/biff/XLSReadXLS.h"

namespace {

constexpr int kRows = 65535;
constexpr int kCols = 8;

void BM_XlsWriteFullSheet(benchmark::State& state) {
  qv::InstallXLSFormatHooks();
  std::vector<std::string> pool;
  for (int i = 0; i < 2000; ++i) pool.push_back("item " + std::to_string(i * 7919 % 100000));
  const std::string file = (std::filesystem::temp_directory_path() / "qv_bench_xls_write.xls").string();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    qv::TXLSBook book;
    book.SetVersion(qv::xvExcel97);
    qv::TXLSWorksheet& s = *book.Items(0);
    s.SetName("Data");
    for (int c = 0; c < kCols; ++c) s.SetAsString(c, 0, "Column " + std::to_string(c));
    for (int r = 1; r < kRows; ++r) {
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
    book.SetFilename(file);
    book.Write();
    const auto t2 = std::chrono::steady_clock::now();
    state.counters["fill_s"] = std::chrono::duration<double>(t1 - t0).count();
    state.counters["save_s"] = std::chrono::duration<double>(t2 - t1).count();
    state.counters["cells"] = static_cast<double>(s.Data().Cells.CellCount());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_RSS_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(BM_XlsWriteFullSheet)->Unit(benchmark::kMillisecond)->Iterations(1);
