#include "ui/logic/SessionRunner.h"

#include "base/Log.h"
#include "session/ConvertSessionExecutor.h"

namespace qv {

TSessionRunner::~TSessionRunner() {
  Stop();
  Wait();
}

void TSessionRunner::Start(TSessionExecutor& executor, std::function<void(bool ok)> finished) {
  Wait();
  Executor_ = &executor;
  Running_ = true;
  Thread_ = std::thread([this, &executor, finished = std::move(finished)] {
    bool ok = false;
    try {
      ok = executor.Execute();
    } catch (const std::exception& e) {
      // Nothing may escape a thread; the executor reports its own failures,
      // this is for one that could not even begin.
      TLog::Global().Error("In TSessionRunner, " + std::string(e.what()));
    }
    Running_ = false;
    if (finished) finished(ok);
  });
}

void TSessionRunner::Stop() {
  if (Running_ && Executor_) Executor_->Stop();
}

void TSessionRunner::Wait() {
  if (Thread_.joinable()) Thread_.join();
}

}  // namespace qv
