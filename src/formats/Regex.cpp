/*
 * Wraps PCRE2 compilation and matching. The compiled code sits in a shared TCode, so copies of a
 * TRegex share one compiled pattern, which is freed with the last copy. Each match uses a
 * per-thread match block, so matches running on different threads never share match data.
 */
#include "formats/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/Exception.h"

namespace qv {

struct TRegex::TCode {
  pcre2_code* Code = nullptr;
  ~TCode() { pcre2_code_free(Code); }
};

namespace {

// One match block per thread, big enough for every pattern of this program;
// a pattern with more groups gets its own block for the call.
constexpr uint32_t kSharedPairs = 32;

struct TMatchDataDeleter {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using TMatchDataPtr = std::unique_ptr<pcre2_match_data, TMatchDataDeleter>;

pcre2_match_data* SharedMatchData() {
  // The block is created on first use in each thread and freed when that thread ends.
  thread_local TMatchDataPtr data(pcre2_match_data_create(kSharedPairs, nullptr));
  return data.get();
}

}  // namespace

TRegex::TRegex(const std::string& pattern) : Pattern_(pattern), Code_(std::make_shared<TCode>()) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Code_->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset,
                              nullptr);
  if (!Code_->Code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(error, buf, sizeof buf);
    throw Exception("Invalid regular expression: " + pattern + " (" + reinterpret_cast<const char*>(buf) +
                    " at " + std::to_string(offset) + ")");
  }
  uint32_t count = 0;
  pcre2_pattern_info(Code_->Code, PCRE2_INFO_CAPTURECOUNT, &count);
  CaptureCount_ = static_cast<int>(count);
  // Without JIT support pcre2_match falls back to the interpreter by itself.
  Jitted_ = pcre2_jit_compile(Code_->Code, PCRE2_JIT_COMPLETE) == 0;
}

bool TRegex::IsMatch(const std::string& text) const {
  TMatchDataPtr own;
  pcre2_match_data* md = SharedMatchData();
  // A match needs one pair for the whole match plus one per group. A pattern with 31 groups still
  // fits the 32 shared pairs, while one with 32 groups gets its own block.
  if (static_cast<uint32_t>(CaptureCount_) >= kSharedPairs) {
    own.reset(pcre2_match_data_create_from_pattern(Code_->Code, nullptr));
    md = own.get();
  }
  // Any negative result, whether no match or a matching error, is reported as no match.
  return pcre2_match(Code_->Code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr) >= 0;
}

bool TRegex::Match(const std::string& text, TRegexMatch& match) const {
  TMatchDataPtr own;
  pcre2_match_data* md = SharedMatchData();
  if (static_cast<uint32_t>(CaptureCount_) >= kSharedPairs) {
    own.reset(pcre2_match_data_create_from_pattern(Code_->Code, nullptr));
    md = own.get();
  }
  const int rc = pcre2_match(Code_->Code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
  // The match is cleared before the result is checked, so a failed match leaves an empty
  // TRegexMatch.
  match = TRegexMatch();
  if (rc < 0) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  // A positive result is one more than the highest group that took part, and it sets the size of
  // Groups. Zero means the block was too small, so every pair in it is read.
  const int pairs = rc == 0 ? static_cast<int>(pcre2_get_ovector_count(md)) : rc;
  match.Start = ov[0];
  match.Length = ov[1] - ov[0];
  match.Groups.reserve(static_cast<std::size_t>(pairs));
  for (int i = 0; i < pairs; ++i) {
    // Group texts are copied out, so the result stays valid after the shared block is reused. An
    // unset group, or one whose end lies before its start, stays empty.
    const PCRE2_SIZE b = ov[2 * i], e = ov[2 * i + 1];
    if (b == PCRE2_UNSET || e < b)
      match.Groups.emplace_back();
    else
      match.Groups.emplace_back(text, b, e - b);
  }
  return true;
}

}  // namespace qv
