#pragma once
// A compiled Perl-compatible regular expression (PCRE2, 8-bit, byte semantics),
// JIT-compiled where the library supports it. Compiled once, matched many times;
// matching is safe from several threads.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qv {

struct TRegexMatch {
  std::size_t Start = 0;   // byte offset of the whole match
  std::size_t Length = 0;  // byte length of the whole match
  // Group texts, [0] is the whole match; an unset group is empty.
  std::vector<std::string> Groups;
  // Number of groups of the match: the highest group that took part (0 = none).
  int GroupCount() const { return Groups.empty() ? 0 : static_cast<int>(Groups.size()) - 1; }
};

class TRegex {
 public:
  // Throws qv::Exception "Invalid regular expression: " + pattern + ...
  explicit TRegex(const std::string& pattern);
  const std::string& Pattern() const { return Pattern_; }
  bool Jitted() const { return Jitted_; }

  bool IsMatch(const std::string& text) const;
  // First match at or after the start; false when there is none.
  bool Match(const std::string& text, TRegexMatch& match) const;

 private:
  struct TCode;
  std::string Pattern_;
  std::shared_ptr<TCode> Code_;
  int CaptureCount_ = 0;
  bool Jitted_ = false;
};

}  // namespace qv
