// The SQL window over a 1,000,000-row table (bench/gen_dbf.py narrow, made
// once into a temporary folder): how long "select * from NARROW" takes until
// its first rows are in the grid, until the record count is in the status
// panel, and how long scrolling to the last row takes; with the process's
// peak memory after each step. Runs the real window offscreen.
//   bench_sql_window [--benchmark_filter=...]   (QUORVANE_BENCH_ROWS to change the size)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/App.h"
#include "base/GlobalStore.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "ui/SqlForm.h"
#include "ui/Window.h"

namespace {

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

double CurrentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * 4096.0 / (1024.0 * 1024.0);
}

std::string Rows() {
  const char* rows = std::getenv("QUORVANE_BENCH_ROWS");
  return rows && *rows ? rows : "1000000";
}

// The folder with NARROW.DBF, generated on first use and kept between runs.
std::string DataFolder() {
  const auto dir = std::filesystem::temp_directory_path() / ("quorvane-bench-sqlwin-" + Rows());
  if (!std::filesystem::exists(dir / "NARROW.DBF")) {
    std::filesystem::create_directories(dir);
    const std::string cmd = "/usr/bin/python3 " QUORVANE_SOURCE_DIR "/bench/gen_dbf.py narrow '" + dir.string() +
                            "' " + Rows();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not generate %s\n", dir.c_str());
  }
  return dir.string();
}

struct Window {
  std::unique_ptr<qv::TDBObjectFactory> factory;
  std::unique_ptr<qv::TSqlForm> form;

  Window() {
    factory = std::make_unique<qv::TDBObjectFactory>("Dbf");
    factory->DBLogon().LogonFromStrings({"dbf_database=" + DataFolder()});
    form = std::make_unique<qv::TSqlForm>(factory.get());
    form->resize(1000, 700);
    form->show();
  }
  ~Window() {
    form.reset();
    factory.reset();
  }
  template <class F>
  void WaitFor(F done) {
    while (!done()) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
};

// Opening: the first rows drawn, then the record count in the status panel.
void BM_SelectAllFirstRows(benchmark::State& state) {
  Window w;
  const double before = CurrentMiB();
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    w.form->SetText("select * from NARROW");
    w.form->actRunSqlExecute();
    w.WaitFor([&] { return w.form->Model() && w.form->Model()->rowCount() > 0; });
    w.form->Grid()->viewport()->repaint();
    const double first = double(clock.nsecsElapsed()) / 1e6;
    state.counters["first_rows_ms"] = first;
    state.counters["peak_MiB_first_rows"] = PeakMiB();
    state.counters["grew_MiB_first_rows"] = CurrentMiB() - before;
    w.WaitFor([&] { return !w.form->Running(); });
    state.counters["counted_ms"] = double(clock.nsecsElapsed()) / 1e6;
    state.counters["rows_counted"] = std::atof(w.form->StatusPanel()->text().toUtf8().constData());
    state.SetIterationTime(first / 1000.0);
  }
}
BENCHMARK(BM_SelectAllFirstRows)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Scrolling to the end as a person dragging the scroll bar down would.
void BM_SelectAllScrollToEnd(benchmark::State& state) {
  Window w;
  w.form->SetText("select * from NARROW");
  w.form->actRunSqlExecute();
  w.WaitFor([&] { return !w.form->Running(); });
  const double before = CurrentMiB();
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    qv::TSqlResultModel* model = w.form->Model();
    QScrollBar* bar = w.form->Grid()->verticalScrollBar();
    while (!model->AtEnd()) {
      bar->setValue(bar->maximum());
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    w.form->Grid()->viewport()->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    state.counters["scroll_ms"] = ms;
    state.counters["rows"] = model->rowCount();
    state.counters["peak_MiB_at_end"] = PeakMiB();
    state.counters["grew_MiB_at_end"] = CurrentMiB() - before;
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK(BM_SelectAllScrollToEnd)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qv::RegisterClasses();
  qv::RegisterWindowClasses();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
