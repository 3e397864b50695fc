/*
 * Formats the row count, rows per second and time left as one line and draws it on standard error
 * over itself. Each drawing starts with a carriage return and ends with an erase-to-end-of-line
 * escape. Update skips any call that comes sooner than kIntervalMs after the last drawing, and
 * Clear erases the line only when one was drawn.
 */
#include "app/TerminalProgress.h"

#include <unistd.h>

#include <cstdio>

#include "convert/ConvertStatus.h"

namespace qv {

namespace {

// "1,234,567": long counts are read at a glance.
std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of following digits is a multiple of three:
    // 1234567 gives "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace

bool TTerminalProgress::StdErrIsTerminal() { return isatty(fileno(stderr)) == 1; }

std::string TTerminalProgress::Text(std::int64_t done, std::int64_t total, double elapsedMs) {
  std::string text = Grouped(done);
  if (total > 0) text += " of " + Grouped(total);
  text += " rows";
  if (elapsedMs < 1 || done <= 0) return text;
  const double rate = done * 1000.0 / elapsedMs;
  text += ", " + Grouped(static_cast<std::int64_t>(rate + 0.5)) + " rows/s";
  // Example: 5,000 of 10,000 rows after 2,000 ms give 2,500 rows/s and 2,000 ms left.
  if (total > done) text += ", " + FormatElapsed((total - done) / rate * 1000.0) + " left";
  return text;
}

void TTerminalProgress::Update(const TConvertStatus& status) {
  if (!Enabled_) return;
  const double now = TickCountMs();
  // LastDrawn_ starts far in the past, so the first call always draws.
  if (now - LastDrawn_ < kIntervalMs) return;
  LastDrawn_ = now;
  const std::string line = "\r" + Text(status.Converted, status.TotalRows, now - status.StartTick) + "\x1b[K";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  Shown_ = true;
}

void TTerminalProgress::Clear() {
  if (!Shown_) return;
  Shown_ = false;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
}

}  // namespace qv
