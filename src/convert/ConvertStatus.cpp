/*
 * Timing helpers and the calls that a conversion status makes to its handlers. Each method first
 * stores its new state and then calls the matching handler, if one is set, so the handler reads
 * current values.
 */
#include "convert/ConvertStatus.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace qv {

double TickCountMs() {
  using namespace std::chrono;
  // The steady clock is not affected by changes to the system clock. Microseconds are divided by
  // 1000 to give fractional milliseconds.
  return double(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0;
}

std::string FormatElapsed(double milliseconds) {
  // The time is rounded to whole seconds, and negative times count as zero. For example, 3,725,400
  // ms gives "01:02:05". Hours do not wrap, so 100 hours gives "100:00:00".
  const long long total = std::llround(std::max(0.0, milliseconds) / 1000.0);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", total / 3600, (total / 60) % 60, total % 60);
  return buf;
}

void TConvertStatus::Start() {
  Converted = 0;
  Errors = 0;
  Message.clear();
  LastError.clear();
  StartTick = TickCountMs();
  // Elapsed time reads zero until End is called.
  EndTick = StartTick;
  if (OnStart) OnStart(*this);
}

void TConvertStatus::End() {
  EndTick = TickCountMs();
  if (OnEnd) OnEnd(*this);
}

void TConvertStatus::Error(const std::string& text) {
  LastError = text;
  if (OnError) OnError(*this);
}

void TConvertStatus::SetMessage(const std::string& text) {
  Message = text;
  if (OnMessage) OnMessage(*this);
}

void TConvertStatus::Progress() {
  if (OnProgress) OnProgress(*this);
}

void TConvertStatus::DetachEvents() {
  OnStart = OnEnd = OnError = OnMessage = OnProgress = nullptr;
}

}  // namespace qv
