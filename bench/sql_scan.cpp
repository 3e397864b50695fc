// SQL over generated DBF tables next to the same queries over native SQLite
// tables with the same data; the ratio is the figure that matters.
//   bench_sql_scan [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dbaccess/DAConnection.h"
#include "dbaccess/DAQuery.h"
#include "dbf/DBFConnProvider.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kCities = 10;
const char* const kCityNames[kCities] = {"Paris", "Lyon", "Nice", "Lille", "Nantes",
                                         "Rennes", "Brest", "Metz", "Dijon", "Tours"};

// dBase III: ID N(8), NAME C(20), CITY C(10), AMOUNT N(10,2), BORN D.
void WriteTable(const std::string& path, int rows, int cities) {
  std::ofstream out(path, std::ios::binary);
  const int fields = 5, recordLength = 1 + 8 + 20 + 10 + 10 + 8, headerLength = 32 + 32 * fields + 1;
  std::string h(32, '\0');
  h[0] = 0x03;
  // Row count as 4 little-endian bytes.
  h[4] = char(rows & 0xFF); h[5] = char((rows >> 8) & 0xFF); h[6] = char((rows >> 16) & 0xFF); h[7] = char(rows >> 24);
  h[8] = char(headerLength & 0xFF); h[9] = char(headerLength >> 8);
  // 57 fits in the low byte, so the high byte is 0.
  h[10] = char(recordLength); h[11] = 0;
  const struct { const char* name; char type; int len; int dec; } defs[] = {
      {"ID", 'N', 8, 0}, {"NAME", 'C', 20, 0}, {"CITY", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}};
  for (const auto& d : defs) {
    std::string f(32, '\0');
    for (int i = 0; d.name[i]; ++i) f[std::size_t(i)] = d.name[i];
    f[11] = d.type;
    f[16] = char(d.len);
    f[17] = char(d.dec);
    h += f;
  }
  h += '\x0D';
  out << h;
  char rec[64];
  for (int i = 0; i < rows; ++i) {
    // The format fills the 57-byte layout: blank deletion flag, id, name, city, amount, then year,
    // month and day; i = 0 gives id 1, Name 0, Paris, 0.00 and year 1950 with month and day 01.
    // Only recordLength bytes are written, leaving out the NUL that snprintf adds.
    std::snprintf(rec, sizeof rec, " %8d%-20s%-10s%10.2f%04d%02d%02d", i + 1, ("Name " + std::to_string(i % 5000)).c_str(),
                  kCityNames[i % cities], (i % 100000) / 100.0, 1950 + i % 60, 1 + i % 12, 1 + i % 28);
    out.write(rec, recordLength);
  }
  out << '\x1A';
}

// Built once per process: tables already in the folder are reused whatever their row count, then
// every DBF row is copied into in-memory SQLite tables so both sides query the same rows.
struct Data {
  std::filesystem::path dir;
  qv::TDAConnection conn;
  sqlite3* native = nullptr;
  Data() {
    dir = std::filesystem::temp_directory_path() / "quorvane-bench-sql";
    std::filesystem::create_directories(dir);
    if (!std::filesystem::exists(dir / "big.dbf")) WriteTable((dir / "big.dbf").string(), kRows, kCities);
    if (!std::filesystem::exists(dir / "small.dbf")) WriteTable((dir / "small.dbf").string(), 100, kCities);
    qv::RegisterDBFClasses();
    conn.ProviderName = "DBF";
    conn.Database = dir.string();
    conn.SetOption("Direct", "True");
    conn.Connect();
    // The same rows in native tables of an in-memory database.
    sqlite3_open(":memory:", &native);
    sqlite3_exec(native, "create table big (id integer, name varchar(20), city varchar(10), amount numeric, born date);"
                         "create table small (id integer, name varchar(20), city varchar(10), amount numeric, born date)",
                 nullptr, nullptr, nullptr);
    Copy("big");
    Copy("small");
  }
  // Reads the table through the DBF connection and inserts each row with one prepared statement
  // inside a single transaction; born gets the same constant text on every row rather than the DBF
  // value.
  void Copy(const std::string& table) {
    qv::TDAQuery q(&conn);
    q.SetFetchRows(1000);
    q.SQL = "select * from " + table;
    q.Open();
    sqlite3_exec(native, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(native, ("insert into " + table + " values (?, ?, ?, ?, ?)").c_str(), -1, &ins, nullptr);
    for (; !q.Eof(); q.Next()) {
      sqlite3_bind_int64(ins, 1, q.Field(0).AsInteger());
      const std::string name = q.Field(1).AsString(), city = q.Field(2).AsString();
      sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, city.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 4, q.Field(3).AsFloat());
      sqlite3_bind_text(ins, 5, "2000-01-01", -1, SQLITE_STATIC);
      sqlite3_step(ins);
      // reset lets the statement run again with the next bindings.
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(native, "commit", nullptr, nullptr, nullptr);
  }
};

// Called before each timing loop, so generating and copying happen outside the measured time.
Data& Shared() {
  static Data d;
  return d;
}

const char* const kQueries[] = {
    "select count(*) from big",
    "select id, name, amount from big where city = 'Paris'",
    "select s.id, count(*) from small s join big b on b.id = s.id group by s.id",
};

// Each iteration opens the query, fetches 50 rows at a time and walks every row; only the row
// count is used.
void DBF(benchmark::State& state) {
  auto& d = Shared();
  for (auto _ : state) {
    qv::TDAQuery q(&d.conn);
    q.SetFetchRows(50);
    q.SQL = kQueries[state.range(0)];
    q.Open();
    std::int64_t rows = 0;
    for (; !q.Eof(); q.Next()) ++rows;
    benchmark::DoNotOptimize(rows);
  }
}

// Each iteration prepares, steps through every row and finalizes, so preparation is timed as on
// the DBF side.
void Native(benchmark::State& state) {
  auto& d = Shared();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.native, kQueries[state.range(0)], -1, &st, nullptr);
    std::int64_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(rows);
  }
}

// DenseRange(0, 2) runs each side once for each query in kQueries.
BENCHMARK(DBF)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Native)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
