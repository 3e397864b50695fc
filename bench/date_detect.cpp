// Detection speed of the date-format table: values per second for a mix of one
// value per table entry, for values that match nothing (the whole table is
// walked), and for whole column detections of ten sample rows.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/DateFormatDetector.h"
#include "formats/DateFormatParser.h"

namespace {

// One value per entry of the table, in table order, generated with varying digits.
std::vector<std::string> MixedValues(int rounds) {
  // Each round appends one value per table entry, so the result holds rounds times that count, in
  // table order each round; only the digits and the month name change between rounds.
  std::vector<std::string> out;
  for (int r = 0; r < rounds; ++r) {
    // For r = 0 the parts are day 10, month 01, year 1990 (yy 90), time 10:20:30 and Oct; for r =
    // 1 they are 11, 02, 1991, 11:21:31 and Jan. The month is always one digit after the 0, since
    // 1 + r % 9 stays within 1..9.
    const std::string d = std::to_string(10 + r % 18);   // day 10..27
    const std::string m = "0" + std::to_string(1 + r % 9);  // month 01..09
    const std::string y = std::to_string(1990 + r % 30);
    const std::string yy = y.substr(2);
    // Hours run 10..19, minutes 20..29 and seconds 30..39, so every generated time is valid; r = 3
    // gives 13:23:33.
    const std::string t = "1" + std::to_string(r % 10) + ":2" + std::to_string(r % 10) + ":3" + std::to_string(r % 10);
    const std::string mon = r % 2 ? "Jan" : "Oct";
    // Entries that put 13 where a day or month could stand can be read one way only, since 13 is
    // no month number; the last three entries are plain numbers rather than date text.
    const std::vector<std::string> v = {
        d + "/" + mon + "/" + y + ":" + t + " -0700", mon + " " + d + " " + y + " 10:11AM", m + "/" + d + "/" + y,
        y + "." + m + "." + d, "13/" + m + "/" + y, d + "." + m + "." + y, d + "-" + m + "-" + y,
        d + " " + mon + " " + y, mon + " " + d + ", " + y, t, mon + " " + d + " " + y + " " + t + ":345PM",
        m + "-13-" + y, y + "/" + m + "/" + d, "20" + yy + m + d, y + m + d + "101112",
        d + " " + mon + " " + y + " " + t + ":345", t + ":345", t + " PM", y + "-" + m + "-" + d + " " + t,
        y + "-" + m + "-" + d + " 10:11", y + m + d + " " + t, y + "-" + m + "-" + d + " " + t + ".3",
        y + "-" + m + "-" + d + " " + t + ".34", y + "-" + m + "-" + d + " " + t + ".345",
        y + "-" + m + "-" + d + "T" + t + ".345", y + "/" + m + "/" + d + " " + t + ".345",
        y + " " + m + " " + d + " " + t, m + "/" + d + "/" + yy, "20." + m + "." + d, "13/" + m + "/" + yy,
        "31." + m + ".99", "13-" + m + "-" + yy, d + " " + mon + " " + yy, mon + " " + d + ", " + yy,
        m + "-13-" + yy, "99/" + m + "/" + d, "20" + m + d, y + m, y + "-" + m, m + "/" + d + "/" + yy + " " + t + " PM",
        y + "-" + m + "-" + d, "13/" + m + "/" + y + " " + t, m + ".13." + y + " 10.11.12", y + "/" + m + "/" + d + " 10:11",
        "13/" + m + "/" + y + " 10:11", d + "-" + mon + "-" + yy, y + "/" + m + "/" + d + " PM " + t,
        y + "-" + m + "-" + d + " PM " + t, y + "-" + m + "-" + d + "-10.11.12.123456",
        y + "-" + m + "-" + d + " " + t + ".123456", y + "-" + m + "-" + d + " " + t + ".1234567",
        y + "-" + m + "-" + d + " " + t + ".123456789", y + "-" + m + "-" + d + " " + t + ".1234567 +08:00",
        y + "-" + m + "-" + d + " " + t + ".123456+08:00", "Thu, " + d + " " + mon + " " + y,
        "Thu, " + d + " " + mon + " " + y + " " + t + " +0000", "Thu " + mon + " " + d + " " + y + " " + t + " GMT+0800",
        "Thu " + mon + " " + d + " " + t + " +0800 " + y, "ISODate(\"" + y + "-" + m + "-" + d + "T" + t + "Z\")",
        y + "-" + m + "-" + d + " " + t + "+08:00", y + "-" + m + "-" + d + " " + t + "Z",
        y + "-" + m + "-" + d + "T" + t + "Z", y + "-" + m + "-" + d + "T" + t + ".345Z",
        y + "-" + m + "-" + d + "T" + t + ".123456Z", y + "-" + m + "-" + d + "T" + t + ".123456",
        y + "-" + m + "-" + d + "T" + t, y + "-" + m + "-" + d + "T" + t + "+08:00",
        y + "-" + m + "-" + d + "T" + t + ".345+08:00", d + "." + m + "." + y + ".", d + "." + m + "." + y + ". " + t,
        d + "." + m + "." + y + " " + t, y + "/" + m + "/" + d + " " + t, m + "/" + d + "/" + yy + " " + t,
        "25-12-" + yy + " 10:30", m + "/" + d + "/" + y + " " + t + " PM", "13/" + m + "/" + y + " " + t + " PM",
        m + "/" + d + "/" + yy + " 10:11 PM", "13/" + m + "/" + y + " 10.11", y + "_" + m + "_" + d + "_" + t,
        y + "_" + m + "_" + d + " " + t, y + "_" + m + "_" + d + " 10_11_12", y + ":" + m + ":" + d,
        y + ":" + m + ":" + d + " " + t, y + ":" + m + ":" + d + " " + t + "+08:00",
        y + "-" + m + "-" + d + " " + t + " UTC", "0." + std::to_string(r + 1), std::to_string(40000 + r),
        std::to_string(40000 + r) + ".5"};
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

void BM_DetectMixed(benchmark::State& state) {
  const qv::TDateFormatDetector detector;
  // Twenty rounds give every table entry twenty values with different digits to cycle through.
  const std::vector<std::string> values = MixedValues(20);
  std::size_t i = 0, detected = 0;
  // One Detect call per iteration; the index wraps to 0 after the last value, so long runs repeat
  // the same sequence.
  for (auto _ : state) {
    const std::string f = detector.Detect(values[i]);
    // The comparison yields 0 or 1, so detected counts the results other than kCannotDetect.
    detected += f != qv::kCannotDetect;
    benchmark::DoNotOptimize(f);
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  // The share is detected calls over iterations; for example 950 detections in 1000 calls gives
  // 0.95, and any value that no entry recognises lowers it.
  state.counters["detected_share"] =
      benchmark::Counter(static_cast<double>(detected) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DetectMixed);

// Nothing matches: all 88 patterns are tried.
void BM_DetectNoMatch(benchmark::State& state) {
  const qv::TDateFormatDetector detector;
  // Some of these look like dates but carry a month or day out of range, or stray text after the
  // digits.
  const std::vector<std::string> values = {"hello world", "12/34/5678 xx", "2020-13-45", "N/A", "abc123"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(detector.Detect(values[i]));
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DetectNoMatch);

// A column of ten sample rows through the parser (items are values).
void BM_DetectColumn(benchmark::State& state) {
  // DetectColumn examines column 0 of rows, and each row here holds a single cell.
  qv::TDateFormatParser parser;
  qv::TSampleRows rows;
  const std::vector<std::string> values = MixedValues(1);
  // Indices 0, 8, ..., 72 take ten different table entries from one round, so one round must hold
  // at least 73 values.
  for (int r = 0; r < 10; ++r) rows.push_back({values[static_cast<std::size_t>(r * 8)]});
  for (auto _ : state) benchmark::DoNotOptimize(parser.DetectColumn(rows, 0));
  // Items are counted per value: ten for each DetectColumn call.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10);
}
BENCHMARK(BM_DetectColumn);

}  // namespace
