#pragma once
// Counters and events of one item's conversion, read by the outputers.
#include <cstdint>
#include <functional>
#include <string>

#include "base/RttiUtil.h"

namespace qv {

class TConvertStatus;
using TConvertStatusEvent = std::function<void(TConvertStatus&)>;

// Milliseconds of a monotonic clock.
double TickCountMs();
// "hh:mm:ss" of a duration in milliseconds, seconds rounded.
std::string FormatElapsed(double milliseconds);

class TConvertStatus : public TObject {
 public:
  TConvertStatusEvent OnStart, OnEnd, OnError, OnMessage, OnProgress;
  std::int64_t TotalRows = 0;  // -1 when unknown
  std::int64_t Converted = 0;
  std::int64_t Errors = 0;
  double StartTick = 0;
  double EndTick = 0;
  std::string Message;
  std::string LastError;
  std::string SourceDesc;
  std::string DestDesc;

  double Elapsed() const { return TickCountMs() - StartTick; }
  // Counters and texts emptied, the clock started, OnStart raised.
  void Start();
  void End();
  void Error(const std::string& text);
  void SetMessage(const std::string& text);
  void Progress();
  void DetachEvents();
};

}  // namespace qv
