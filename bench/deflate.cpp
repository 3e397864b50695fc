// Raw deflate of sheet XML: zlib level 1 against the fast igzip levels, fed in
// 1 MB chunks the way the package writer feeds its compressor. Reports speed
// (bytes/s of input) and the compressed size in per cent of the input.
//
// Input: the files named in QV_DEFLATE_INPUT (colon separated, e.g. a
// sheet1.xml taken out of a written package); without it, 64 MB of generated
// sheet XML shaped like a wide export (shared strings, numbers, dates).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#if QUORVANE_HAVE_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#endif

namespace {

// Input is fed 1 MiB (1048576 bytes) at a time; the output buffers are twice that size.
constexpr std::size_t kChunk = 1 << 20;

// Whole rows are appended until size is reached, so the result can exceed size by up to one row.
// The generator is a fixed-seed linear congruential sequence wrapping at 2^32, so each run
// produces the same bytes.
std::string GeneratedSheetXml(std::size_t size) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r<worksheet><sheetData>\r";
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (long row = 1; s.size() < size; ++row) {
    const std::string r = std::to_string(row);
    s += "<row r=\"" + r + "\" >\r";
    // Forty cells per row, each cell's kind chosen by col % 4.
    for (int col = 0; col < 40; ++col) {
      std::string ref;
      // Column letters in base 26 with no zero digit: 1 gives A, 26 gives Z, and 27 gives A then
      // A, i.e. AA.
      for (int c = col + 1; c > 0; c = (c - 1) / 26) ref.insert(ref.begin(), char('A' + (c - 1) % 26));
      ref += r;
      // In order: shared-string indexes 0..49999, decimals, styled integers 40000..48999 and small
      // integers 0..99.
      switch (col % 4) {
        case 0: s += "<c r=\"" + ref + "\" t=\"s\" >\r<v>" + std::to_string(next() % 50000) + "</v>\r</c>\r"; break;
        case 1: s += "<c r=\"" + ref + "\" >\r<v>" + std::to_string(next() % 1000000) + "." + std::to_string(next() % 100) + "</v>\r</c>\r"; break;
        case 2: s += "<c r=\"" + ref + "\" s=\"1\" >\r<v>" + std::to_string(40000 + next() % 9000) + "</v>\r</c>\r"; break;
        default: s += "<c r=\"" + ref + "\" >\r<v>" + std::to_string(next() % 100) + "</v>\r</c>\r"; break;
      }
    }
    s += "</row>\r";
  }
  return s;
}

struct TInput {
  std::string Name;
  std::string Bytes;
};

const std::vector<TInput>& Inputs() {
  // Built once on the first call. QV_DEFLATE_INPUT is split on ':'; empty entries, as in a::b or a
  // trailing colon, are skipped, and an unreadable file throws. Each input is named by the text
  // after the last '/', or by the whole path when there is none.
  static const std::vector<TInput> inputs = [] {
    std::vector<TInput> v;
    const char* env = std::getenv("QV_DEFLATE_INPUT");
    if (env && *env) {
      std::string list = env;
      // The test start <= size lets the text after the last colon be read; end + 1 then passes
      // size and ends the loop.
      for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string path = list.substr(start, end - start);
        if (!path.empty()) {
          std::ifstream f(path, std::ios::binary);
          if (!f) throw std::runtime_error("cannot read " + path);
          v.push_back({path.substr(path.find_last_of('/') + 1),
                       std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>())});
        }
        start = end + 1;
      }
    } else {
      // 64 MiB, i.e. 67108864 bytes.
      v.push_back({"generated", GeneratedSheetXml(64u << 20)});
    }
    return v;
  }();
  return inputs;
}

// Bytes processed are iterations times the input size; size% is the compressed size in per cent,
// e.g. 16 MiB out of 64 MiB gives 25.
void Report(benchmark::State& state, const TInput& in, std::uint64_t compressed) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.Bytes.size()));
  state.counters["size%"] = 100.0 * static_cast<double>(compressed) / static_cast<double>(in.Bytes.size());
  state.SetLabel(in.Name);
}

void BM_ZlibDeflate(benchmark::State& state) {
  const TInput& in = Inputs()[static_cast<std::size_t>(state.range(0))];
  const int level = static_cast<int>(state.range(1));
  std::vector<unsigned char> out(kChunk * 2);
  std::uint64_t compressed = 0;
  for (auto _ : state) {
    z_stream s{};
    // windowBits -15 makes zlib write raw deflate with no header or trailer; memLevel is 8.
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("init");
    // Reset in each iteration, so the reported size is that of the last full pass.
    compressed = 0;
    for (std::size_t pos = 0; pos < in.Bytes.size(); pos += kChunk) {
      const std::size_t n = std::min(kChunk, in.Bytes.size() - pos);
      const bool last = pos + n == in.Bytes.size();
      s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.Bytes.data() + pos));
      s.avail_in = static_cast<uInt>(n);
      int rc;
      // Compressed output is only counted, then overwritten. A middle chunk loops while deflate
      // fills the whole buffer, since a full buffer means more output is pending; the last chunk
      // loops with Z_FINISH until Z_STREAM_END.
      do {
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        rc = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
        compressed += out.size() - s.avail_out;
      } while (last ? rc != Z_STREAM_END : s.avail_out == 0);
    }
    deflateEnd(&s);
  }
  Report(state, in, compressed);
}

void BM_ZlibCrc(benchmark::State& state) {
  const TInput& in = Inputs()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    // The CRC is chained across chunks from zlib's initial value; Report receives the input size,
    // so size% reads 100.
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t pos = 0; pos < in.Bytes.size(); pos += kChunk)
      crc = crc32(crc, reinterpret_cast<const Bytef*>(in.Bytes.data() + pos),
                  static_cast<uInt>(std::min(kChunk, in.Bytes.size() - pos)));
    benchmark::DoNotOptimize(crc);
  }
  Report(state, in, in.Bytes.size());
}

#if QUORVANE_HAVE_ISAL
void BM_IgzipDeflate(benchmark::State& state) {
  const TInput& in = Inputs()[static_cast<std::size_t>(state.range(0))];
  const auto level = static_cast<std::uint32_t>(state.range(1));
  std::vector<unsigned char> out(kChunk * 2);
  // Level 0 runs without a level buffer; levels 1 to 3 use one buffer of ISAL_DEF_LVL3_DEFAULT
  // bytes, allocated once outside the timed loop.
  std::vector<std::uint8_t> levelBuf(level == 0 ? 0 : ISAL_DEF_LVL3_DEFAULT);
  std::uint64_t compressed = 0;
  for (auto _ : state) {
    isal_zstream s;
    // The stream is initialised again in every iteration before the level and buffer are set.
    isal_deflate_init(&s);
    s.level = level;
    s.level_buf = levelBuf.empty() ? nullptr : levelBuf.data();
    s.level_buf_size = static_cast<std::uint32_t>(levelBuf.size());
    compressed = 0;
    for (std::size_t pos = 0; pos < in.Bytes.size(); pos += kChunk) {
      const std::size_t n = std::min(kChunk, in.Bytes.size() - pos);
      s.end_of_stream = pos + n == in.Bytes.size();
      s.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(in.Bytes.data() + pos));
      s.avail_in = static_cast<std::uint32_t>(n);
      // Repeats while input is left or the output buffer came back full, and on the last chunk
      // until the stream reaches ZSTATE_END.
      do {
        s.next_out = out.data();
        s.avail_out = static_cast<std::uint32_t>(out.size());
        if (isal_deflate(&s) != COMP_OK) throw std::runtime_error("isal_deflate");
        compressed += out.size() - s.avail_out;
      } while (s.avail_in != 0 || s.avail_out == 0 || (s.end_of_stream && s.internal_state.state != ZSTATE_END));
    }
  }
  Report(state, in, compressed);
}

void BM_IgzipCrc(benchmark::State& state) {
  const TInput& in = Inputs()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    std::uint32_t crc = 0;
    for (std::size_t pos = 0; pos < in.Bytes.size(); pos += kChunk)
      crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(in.Bytes.data() + pos),
                            std::min(kChunk, in.Bytes.size() - pos));
    benchmark::DoNotOptimize(crc);
  }
  Report(state, in, in.Bytes.size());
}
#endif

// Adds one (input index, level) pair for each input and level, and measures wall-clock time.
void InputArgs(benchmark::internal::Benchmark* b, std::vector<int> levels) {
  for (std::size_t i = 0; i < Inputs().size(); ++i)
    for (int level : levels) b->Args({static_cast<int>(i), level});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Registration runs during static initialisation, before main; calling Inputs here reads or
// generates all input at that point, so a bad path throws before any benchmark starts.
const bool kRegistered = [] {
  InputArgs(benchmark::RegisterBenchmark("zlib_deflate", BM_ZlibDeflate), {1, 6});
  // The CRC benchmarks ignore their level argument, so a single value of 0 is registered.
  InputArgs(benchmark::RegisterBenchmark("zlib_crc32", BM_ZlibCrc), {0});
#if QUORVANE_HAVE_ISAL
  InputArgs(benchmark::RegisterBenchmark("igzip_deflate", BM_IgzipDeflate), {0, 1, 2, 3});
  InputArgs(benchmark::RegisterBenchmark("igzip_crc32", BM_IgzipCrc), {0});
#endif
  return true;
}();

}  // namespace
