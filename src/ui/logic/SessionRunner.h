#pragma once
// Runs a session's executor on a worker thread, so the window that started it
// keeps handling its events. The window's thread starts, stops and waits; the
// executor's outputers are called on the worker and must pass what they show
// back to the window's thread themselves.
#include <atomic>
#include <functional>
#include <thread>

namespace qv {

class TSessionExecutor;

class TSessionRunner {
 public:
  TSessionRunner() = default;
  // Stops a run still going and waits for it.
  ~TSessionRunner();
  TSessionRunner(const TSessionRunner&) = delete;
  TSessionRunner& operator=(const TSessionRunner&) = delete;

  // Starts executor.Execute() on a new thread; finished(ok) is called on that
  // thread as its last act (ok: no exception escaped). A run still going is
  // waited for first.
  void Start(TSessionExecutor& executor, std::function<void(bool ok)> finished);
  // Asks the run to stop before its next row; returns at once.
  void Stop();
  // Blocks until the worker has ended; nothing when none was started.
  void Wait();
  bool Running() const { return Running_; }

 private:
  std::thread Thread_;
  std::atomic<bool> Running_{false};
  TSessionExecutor* Executor_ = nullptr;
};

}  // namespace qv
