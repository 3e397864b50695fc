// Scan speed of the DBF engine, decoding every field of every record:
//  - a generated dBase III table of 8 fields (C, N with and without decimals, D, L);
//  - a generated Visual FoxPro table with a memo field (.FPT).
// Counters: rows/s, the peak resident set size of the process, and how much it
// grew during the scans (it must not grow with the table: one record buffer).
// Tables are generated once into a temporary folder and removed at exit.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dbf/DBFDBase.h"

namespace {

using namespace qv;

// ru_maxrss is the process's high-water mark, so the value never falls during the run; Linux
// reports it in kilobytes.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Folder {
  std::string Path;
  Folder() {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the template has to
    // be a writable array rather than a string literal.
    char tmpl[] = "/tmp/qvdbfbenchXXXXXX";
    Path = ::mkdtemp(tmpl);
  }
  ~Folder() {
    // The whole folder, with every generated table, is removed through the shell; the path is
    // single-quoted and the command's result is ignored.
    const std::string cmd = "rm -rf '" + Path + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
};
// The function-local static is made on the first table generation and destroyed at exit, which
// runs the removal in its destructor.
Folder& TempFolder() {
  static Folder folder;
  return folder;
}

// Writes the low n bytes of v little-endian starting at position at: v = 0x1234 with n = 2 gives
// 0x34 then 0x12. The string must already reach at + n.
void PutLE(std::string& s, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Field {
  const char* Name;
  char Type;
  int Length;
  int Decimals;
  std::uint8_t Flags;
};

// Builds the 32-byte table header, one 32-byte descriptor per field, the 0x0D terminator and extra
// zero bytes. recLen counts one leading byte per record for the deletion flag; dataOffset is where
// records start, e.g. 8 fields and no extra give 32 + 256 + 1 = 289, and the Visual FoxPro table's
// 6 fields with 263 extra give 488.
std::string Header(std::uint8_t version, std::uint8_t flags, const std::vector<Field>& fields, int records,
                   int extra) {
  int recLen = 1;
  for (const auto& f : fields) recLen += f.Length;
  const int dataOffset = 32 + 32 * static_cast<int>(fields.size()) + 1 + extra;
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h[1] = 124;
  h[2] = 1;
  h[3] = 1;
  // Record count as 4 bytes at offset 4, then data offset and record length as 2 bytes each at
  // offsets 8 and 10.
  PutLE(h, 4, static_cast<std::uint64_t>(records), 4);
  PutLE(h, 8, static_cast<std::uint64_t>(dataOffset), 2);
  PutLE(h, 10, static_cast<std::uint64_t>(recLen), 2);
  h[28] = static_cast<char>(flags);
  h[29] = 0x03;
  for (const auto& f : fields) {
    std::string d(32, '\0');
    // The name fills the start of the descriptor and the zero bytes after it end it.
    d.replace(0, std::string(f.Name).size(), f.Name);
    d[11] = f.Type;
    // Length and decimals are stored as single bytes, so each must stay below 256.
    d[16] = static_cast<char>(f.Length);
    d[17] = static_cast<char>(f.Decimals);
    d[18] = static_cast<char>(f.Flags);
    h += d;
  }
  h += '\x0D';
  h += std::string(static_cast<std::size_t>(extra), '\0');
  return h;
}

// Cuts s to n characters or pads it with blanks, on the left when right is set: Pad("42", 8, true)
// gives six blanks then 42.
std::string Pad(std::string s, int n, bool right) {
  if (static_cast<int>(s.size()) >= n) return s.substr(0, static_cast<std::size_t>(n));
  const std::string blanks(static_cast<std::size_t>(n) - s.size(), ' ');
  return right ? blanks + s : s + blanks;
}

// dBase III, 8 fields, written record by record (no table held in memory).
std::string DBaseIIITable(int records) {
  // Paths are cached per row count, so each table size is written once however often the benchmark
  // runs; an empty cached path means the table is not yet written.
  static std::map<int, std::string> made;
  auto& path = made[records];
  if (!path.empty()) return path;
  path = TempFolder().Path + "/d3_" + std::to_string(records) + ".dbf";
  // Records are 1 + 20 + 15 + 8 + 10 + 12 + 6 + 8 + 1 = 81 bytes.
  const std::vector<Field> fields = {{"NAME", 'C', 20, 0, 0},  {"CITY", 'C', 15, 0, 0}, {"QTY", 'N', 8, 0, 0},
                                     {"PRICE", 'N', 10, 2, 0}, {"RATE", 'N', 12, 4, 0}, {"CODE", 'N', 6, 0, 0},
                                     {"DAY", 'D', 8, 0, 0},    {"FLAG", 'L', 1, 0, 0}};
  std::ofstream out(path, std::ios::binary);
  out << Header(0x03, 0, fields, records, 0);
  std::string rec;
  char date[16];
  for (int i = 0; i < records; ++i) {
    // A blank first byte marks the record as not deleted.
    rec = " ";
    rec += Pad("Customer " + std::to_string(i), 20, false);
    rec += Pad(i % 3 ? "Springfield" : "Shelbyville", 15, false);
    rec += Pad(std::to_string(i % 1000), 8, true);
    // The decimals run 10..99, so i = 5 gives 5.15, right-aligned in 10 characters.
    rec += Pad(std::to_string(i % 10000) + "." + std::to_string(10 + i % 90), 10, true);
    // Every seventh record (i % 7 == 0) leaves RATE all blanks.
    rec += Pad(i % 7 ? "3.1415" : "", 12, true);
    rec += Pad(std::to_string(i % 999999), 6, true);
    // Days stop at 28, so every month and year combination yields a real date.
    std::snprintf(date, sizeof date, "%04d%02d%02d", 1990 + i % 30, 1 + i % 12, 1 + i % 28);
    rec += date;
    rec += i % 2 ? "T" : "F";
    out << rec;
  }
  out << '\x1A';
  return path;
}

// Visual FoxPro with C, I, Y, T, N and a memo field in a .FPT file.
std::string VisualFoxProTable(int records) {
  static std::map<int, std::string> made;
  auto& path = made[records];
  if (!path.empty()) return path;
  path = TempFolder().Path + "/vfp_" + std::to_string(records) + ".dbf";
  const std::vector<Field> fields = {{"NAME", 'C', 20, 0, 0}, {"ID", 'I', 4, 0, 0}, {"PRICE", 'Y', 8, 4, 0},
                                     {"STAMP", 'T', 8, 0, 0}, {"QTY", 'N', 8, 0, 0}, {"NOTES", 'M', 4, 0, 0}};
  std::ofstream dbf(path, std::ios::binary);
  // The memo file sits beside the table: the last four characters, .dbf, become .fpt.
  std::ofstream fpt(path.substr(0, path.size() - 4) + ".fpt", std::ios::binary);
  dbf << Header(0x30, 0x02, fields, records, 263);
  std::string fptHeader(512, '\0');
  fptHeader[7] = 64;  // block size 64, memos from block 8
  fpt << fptHeader;
  // Next free block: the 512-byte header fills blocks 0..7 at 64 bytes each.
  std::uint32_t block = 8;
  std::string rec, memo;
  for (int i = 0; i < records; ++i) {
    rec = " ";
    rec += Pad("Item " + std::to_string(i), 20, false);
    // Binary fields in record order: ID as 4 bytes at 0, PRICE as 8 bytes at 4, STAMP as two
    // 4-byte halves at 12 and 16; only the first 20 of the 24 bytes go into the record. The second
    // STAMP half is i % 86400 times 1000, e.g. i = 90000 gives 3600000.
    std::string num(24, '\0');
    PutLE(num, 0, static_cast<std::uint64_t>(i), 4);
    PutLE(num, 4, static_cast<std::uint64_t>(i) * 12345, 8);
    PutLE(num, 12, 2458850 + static_cast<std::uint64_t>(i % 3000), 4);
    PutLE(num, 16, static_cast<std::uint64_t>(i % 86400) * 1000, 4);
    rec += num.substr(0, 20);
    rec += Pad(std::to_string(i % 500), 8, true);
    std::string pointer(4, '\0');
    // Records with i % 4 == 0 get no memo and keep a zero pointer, so three records in four carry
    // one.
    if (i % 4) {
      const std::string text = "Note " + std::to_string(i) + ": delivered on time, customer satisfied.";
      // The memo block header holds a type word whose last byte is 1 and then the text length,
      // both big-endian, followed by the text.
      memo.assign(8, '\0');
      memo[3] = 1;
      PutLE(memo, 4, 0, 4);
      memo[4] = static_cast<char>((text.size() >> 24) & 0xFF);
      memo[5] = static_cast<char>((text.size() >> 16) & 0xFF);
      memo[6] = static_cast<char>((text.size() >> 8) & 0xFF);
      memo[7] = static_cast<char>(text.size() & 0xFF);
      memo += text;
      // Rounds up to whole 64-byte blocks: 8 header bytes plus 60 bytes of text make 68 bytes, so
      // 2 blocks.
      const std::size_t blocks = (memo.size() + 63) / 64;
      memo.resize(blocks * 64, '\0');
      fpt << memo;
      // The record points at the memo's first block, little-endian; block then moves past the
      // blocks just written.
      PutLE(pointer, 0, block, 4);
      block += static_cast<std::uint32_t>(blocks);
    }
    rec += pointer;
    dbf << rec;
  }
  dbf << '\x1A';
  return path;
}

void Scan(benchmark::State& state, const std::string& path) {
  TDBFOptions options;
  options.IgnoreDataErrors = true;
  options.IgnoreMetadataErrors = true;
  // Taken after the table is generated; since the peak only rises, rss_growth_kb is what the scans
  // added to it.
  const long before = PeakRssKb();
  std::int64_t rows = 0, memoBytes = 0;
  TDBFValue value;
  for (auto _ : state) {
    // Each iteration reopens the table, so the cost of opening is part of every scan.
    auto table = OpenDBFTable(path, options);
    const int fields = table->GetFieldCount();
    for (table->First(); !table->Eof(); table->Next()) {
      // Unreadable and deleted records are skipped and not counted in rows.
      if (!table->ReadRecord() || table->RecordDeleted()) continue;
      for (int i = 0; i < fields; ++i) {
        if (table->GetFieldNull(i)) continue;
        table->GetFieldValue(i, value);
        if (value.Kind == vkBlob) memoBytes += static_cast<std::int64_t>(value.Text.size());
      }
      ++rows;
    }
    benchmark::DoNotOptimize(value);
  }
  // rows sums over every iteration, which matches the total time measured.
  state.SetItemsProcessed(rows);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  // A run with no rows reports 0 instead of dividing by zero.
  state.counters["memo_bytes_per_row"] = rows ? static_cast<double>(memoBytes) / static_cast<double>(rows) : 0.0;
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
  state.counters["rss_growth_kb"] = static_cast<double>(PeakRssKb() - before);
}

void BM_ScanDBaseIII(benchmark::State& state) {
  const std::string path = DBaseIIITable(static_cast<int>(state.range(0)));
  Scan(state, path);
}
// Two table sizes, three iterations each, timed in milliseconds.
BENCHMARK(BM_ScanDBaseIII)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanVisualFoxProMemo(benchmark::State& state) {
  const std::string path = VisualFoxProTable(static_cast<int>(state.range(0)));
  Scan(state, path);
}
BENCHMARK(BM_ScanVisualFoxProMemo)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
