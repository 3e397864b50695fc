#pragma once
// The progress line of a command-line run at a terminal: rows done, rows per
// second and the time left, redrawn in place on standard error a few times a
// second. Off when standard error is a file or a pipe, so logs stay clean.
#include <cstdint>
#include <string>

namespace qv {

class TConvertStatus;

class TTerminalProgress {
 public:
  explicit TTerminalProgress(bool enabled) : Enabled_(enabled) {}
  ~TTerminalProgress() { Clear(); }

  static bool StdErrIsTerminal();
  // The line for `done` rows of `total` (-1 or 0: unknown) after elapsedMs.
  static std::string Text(std::int64_t done, std::int64_t total, double elapsedMs);

  bool Enabled() const { return Enabled_; }
  // Redraws the line when the last drawing is old enough.
  void Update(const TConvertStatus& status);
  // Removes the line, so the next log line starts on a clean row.
  void Clear();

  // Milliseconds between two drawings.
  static constexpr double kIntervalMs = 250;

 private:
  bool Enabled_;
  bool Shown_ = false;
  double LastDrawn_ = -1e18;
};

}  // namespace qv
