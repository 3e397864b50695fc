// Keeping production indexes: 100,000 single inserts into a Visual FoxPro
// table with two tags (each insert changes both trees key by key), and
// REINDEX of a 1,000,000-row table (every tag rebuilt from the records).
//   bench_index_write [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dbf/DBFConnProvider.h"
#include "dbf/DBFDBase.h"
#include "platform/DataAccess.h"

namespace {

// Deletes and recreates the folder, so each call starts from an empty one.
std::filesystem::path Folder(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The affected-row count is discarded.
void Exec(qv::TDBFConnProvider& provider, const std::string& sql) {
  std::int64_t rows = 0;
  provider.Execute(sql, rows);
}

void Connect(qv::TDBFConnProvider& provider, const std::filesystem::path& dir) {
  qv::TDAConnectParams params;
  params.Database = dir.string();
  params.Options["DBFFormat"] = "dfVisualFoxPro";
  provider.Connect(params);
}

// Multiplying in 64 bits keeps i * 7919 from overflowing for large i; i = 1 gives Name 7919 and i
// = 13 gives Name 2944, so names arrive out of order for the byname tag.
std::string Name(int i) { return "Name " + std::to_string((std::int64_t(i) * 7919) % 100003); }

void BM_InsertIntoTwoTags(benchmark::State& state) {
  const int rows = int(state.range(0));
  for (auto _ : state) {
    // Setup is untimed: each iteration makes a fresh folder, the table and both indexes.
    state.PauseTiming();
    const auto dir = Folder("quorvane-bench-index-insert");
    {
      // The provider goes out of scope at the end of this block, before the table is opened
      // directly.
      qv::TDBFConnProvider provider;
      Connect(provider, dir);
      Exec(provider, "CREATE TABLE t (id integer NOT NULL, name char(20) NOT NULL, amount numeric(10,2) NOT NULL)");
      Exec(provider, "CREATE INDEX byid ON t (id)");
      Exec(provider, "CREATE INDEX byname ON t (UPPER(name))");
    }
    qv::TDBFOptions options;
    auto table = qv::OpenDBFTable((dir / "t.DBF").string(), options, qv::dfVisualFoxPro);
    state.ResumeTiming();
    for (int i = 0; i < rows; ++i) {
      std::vector<qv::TDAValue> values = {qv::TDAValue::Int(i + 1), qv::TDAValue::Text(Name(i)),
                                          qv::TDAValue::Float((i % 100000) / 100.0)};
      table->InsertRecord(values);
    }
    // Closing stays inside the timed part.
    table->Close();
  }
  state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertIntoTwoTags)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The table is written raw after an empty CREATE TABLE: the record layout is the engine's own.
void BM_Reindex(benchmark::State& state) {
  const int rows = int(state.range(0));
  const auto dir = Folder("quorvane-bench-reindex");
  qv::TDBFConnProvider provider;
  Connect(provider, dir);
  Exec(provider, "CREATE TABLE t (id integer NOT NULL, name char(20) NOT NULL, amount numeric(10,2) NOT NULL)");
  provider.Disconnect();
  {
    const std::string path = (dir / "t.DBF").string();
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The data offset is read little-endian from bytes 8 and 9; everything after the header is
    // dropped.
    const int dataOffset = std::uint8_t(bytes[8]) | (std::uint8_t(bytes[9]) << 8);
    bytes.resize(std::size_t(dataOffset));
    // The record count goes into bytes 4..7, little-endian.
    for (int i = 0; i < 4; ++i) bytes[std::size_t(4 + i)] = char((rows >> (8 * i)) & 0xFF);
    // 35 bytes: the blank deletion flag, id as 4 bytes at 1, name as 20 bytes at 5, amount as 10
    // bytes at 25.
    std::string record(35, ' ');
    char amount[16];
    for (int i = 0; i < rows; ++i) {
      const std::uint32_t id = std::uint32_t(i + 1);
      for (int b = 0; b < 4; ++b) record[std::size_t(1 + b)] = char((id >> (8 * b)) & 0xFF);
      std::string name = Name(i);
      name.resize(20, ' ');
      record.replace(5, 20, name);
      // %10.2f fills exactly 10 characters for these amounts; replace copies those 10 and leaves
      // out the terminating NUL.
      std::snprintf(amount, sizeof amount, "%10.2f", (i % 100000) / 100.0);
      record.replace(25, 10, amount);
      bytes += record;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Both indexes are created on the full table outside the timed loop; only REINDEX is measured.
  Connect(provider, dir);
  Exec(provider, "CREATE INDEX byid ON t (id)");
  Exec(provider, "CREATE INDEX byname ON t (UPPER(name))");
  for (auto _ : state) Exec(provider, "REINDEX t");
  state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Reindex)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
