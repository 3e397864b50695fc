/*
 * TTextProgressMonitor keeps one TProgressState and hands every change to Show through Publish.
 * SetTotal fixes the total and the refresh step. Progress thins its calls by step and by time, and
 * Done sets the final position. StartClock and Reset restart the elapsed time; the static text
 * helpers build what Progress and Done store.
 */
#include "ui/logic/ProgressMonitor.h"

#include <cmath>
#include <cstdio>

#include "convert/ConvertStatus.h"

namespace qv {

std::int64_t TTextProgressMonitor::UpdateStepFor(std::int64_t total) {
  if (total < 100) return 1;
  // Rounded up: a total of 250 gives (250+99)/100 = 3, and 10000 gives 100.
  if (total <= 10000) return (total + 99) / 100;
  return 100;
}

std::string TTextProgressMonitor::StatusLine(std::int64_t index, std::int64_t total, double elapsedMs,
                                             const std::string& unit) {
  const bool known = total >= 0;
  std::string text = std::to_string(index) + " " + unit + " / " +
                     (known ? std::to_string(total) : "> " + std::to_string(index)) + " " + unit +
                     "    Elapsed: " + FormatElapsed(elapsedMs);
  if (known) {
    // Remaining time is the elapsed time divided by the fraction done, minus the elapsed time. For
    // example, 2000 ms at 25 of 100 gives 8000 - 2000 = 6000 ms. A zero index or zero total gives
    // 0.
    const double remaining = index > 0 && total > 0 ? elapsedMs / (double(index) / double(total)) - elapsedMs : 0;
    text += "    Remaining: " + FormatElapsed(remaining);
  }
  // The speed once there is a second's worth to go by; before that it jumps.
  if (index > 0 && elapsedMs >= 1000)
    text += "    " + std::to_string(std::llround(double(index) * 1000.0 / elapsedMs)) + " " + unit + "/s";
  return text;
}

std::string TTextProgressMonitor::PercentText(std::int64_t index, std::int64_t total) {
  if (total <= 0) return "";
  char buf[32];
  // "%.0f" rounds, so 2 of 3 gives 66.67, shown as "67 %".
  std::snprintf(buf, sizeof buf, "%.0f %%", double(index) * 100.0 / double(total));
  return buf;
}

void TTextProgressMonitor::SetTotal(std::int64_t count) {
  // A negative count means the total is unknown; Total then becomes 0, which gives a step of 1.
  TotalUnknown = count < 0;
  Total = TotalUnknown ? 0 : count;
  UpdateStep = UpdateStepFor(Total);
  State_.Maximum = Total;
  Publish();
}

void TTextProgressMonitor::Progress(std::int64_t index) {
  if (UpdateStep < 1) UpdateStep = 1;
  // With a step of 3, indices 1 and 2 return at once and 3 goes on to the time check.
  if (index % UpdateStep != 0) return;
  const double now = TickCountMs();
  // The first row and reaching a known total skip the RefreshMs pause. LastShown_ starting at
  // -1e18 lets the first timed call through as well.
  const bool edge = index == 0 || (!TotalUnknown && index >= Total);
  if (!edge && now - LastShown_ < RefreshMs) return;
  LastShown_ = now;
  State_.Position = index;
  // With an unknown total, the bar's maximum follows the position, so the bar reads full.
  State_.Maximum = TotalUnknown ? index : Total;
  State_.Percent = TotalUnknown ? "" : PercentText(index, Total);
  State_.Status = StatusLine(index, TotalUnknown ? -1 : Total, now - StartTick, UnitWord);
  Publish();
}

void TTextProgressMonitor::Done(std::int64_t index) {
  State_.Position = index;
  // The maximum is never left below the final position.
  if (TotalUnknown || State_.Maximum < index) State_.Maximum = index;
  State_.Percent = PercentText(index, State_.Maximum);
  Publish();
}

void TTextProgressMonitor::Reset() {
  StartTick = TickCountMs();
  LastShown_ = -1e18;
  Total = 0;
  TotalUnknown = false;
  UpdateStep = 1;
  State_ = TProgressState();
  Publish();
}

void TTextProgressMonitor::StartClock() {
  StartTick = TickCountMs();
  LastShown_ = -1e18;
}

void TTextProgressMonitor::SetNotice(const std::string& text) {
  State_.Notice = text;
  Publish();
}

void TTextProgressMonitor::SetStatus(const std::string& text) {
  State_.Status = text;
  Publish();
}

void TTextProgressMonitor::Publish() {
  if (Show) Show(State_);
}

}  // namespace qv
