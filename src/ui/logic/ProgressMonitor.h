#pragma once
// Progress of a running export as a person reads it: a bar, a percent, a
// status line (rows done of the total, elapsed and remaining time, rows per
// second) and a notice. The texts are made here, without drawing; the window's
// monitor hands each new state to its bar and labels.
#include <cstdint>
#include <functional>
#include <string>

#include "base/RttiUtil.h"

namespace qv {

// What one progress area shows.
struct TProgressState {
  std::int64_t Position = 0;
  std::int64_t Maximum = 0;
  std::string Percent;  // "42 %", empty when the total is unknown
  std::string Status;
  std::string Notice;
  bool operator==(const TProgressState& o) const {
    return Position == o.Position && Maximum == o.Maximum && Percent == o.Percent && Status == o.Status &&
           Notice == o.Notice;
  }
};

class TProgressMonitor : public TObject {
 public:
  // count -1: unknown, the bar's maximum follows the position.
  virtual void SetTotal(std::int64_t /*count*/) {}
  virtual void Progress(std::int64_t /*index*/) {}
  virtual void Done(std::int64_t /*index*/) {}
  virtual void Reset() {}
  // The elapsed time counts from now (each item starts its own clock).
  virtual void StartClock() {}
  virtual void SetNotice(const std::string& /*text*/) {}
  virtual void SetStatus(const std::string& /*text*/) {}
  // The status line shown now.
  virtual std::string StatusText() const { return ""; }
};

// Shows nothing.
class TMockProgressMonitor : public TProgressMonitor {};

// Keeps the state of one progress area and hands every change to Show. The
// calls come from the thread that runs the export; Show must pass the state
// on to the window's thread itself.
class TTextProgressMonitor : public TProgressMonitor {
 public:
  double StartTick = 0;
  std::int64_t UpdateStep = 1;
  std::string UnitWord = "records";
  std::int64_t Total = 0;
  bool TotalUnknown = false;
  std::function<void(const TProgressState&)> Show;

  // The refresh step for a total: every row below 100, a hundredth of the
  // total up to 10000, then every 100 rows.
  static std::int64_t UpdateStepFor(std::int64_t total);
  // "i records / total records    Elapsed: ..    Remaining: ..    n records/s";
  // an unknown total reads "> i" and has no remaining time.
  static std::string StatusLine(std::int64_t index, std::int64_t total, double elapsedMs,
                                const std::string& unit = "records");
  // "42 %" (rounded), empty for an unknown or zero total.
  static std::string PercentText(std::int64_t index, std::int64_t total);

  void SetTotal(std::int64_t count) override;
  // Acts on multiples of UpdateStep only, and at most every RefreshMs
  // milliseconds (the first and the last row of a known total always), so a
  // fast export does not flood the window with repaints.
  void Progress(std::int64_t index) override;
  void Done(std::int64_t index) override;
  void Reset() override;
  void StartClock() override;
  void SetNotice(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  std::string StatusText() const override { return State_.Status; }
  const TProgressState& State() const { return State_; }

  // 0: every step is shown (a few items); the rows' monitor sets a pause.
  double RefreshMs = 0;

 private:
  void Publish();
  TProgressState State_;
  double LastShown_ = -1e18;
};

}  // namespace qv
