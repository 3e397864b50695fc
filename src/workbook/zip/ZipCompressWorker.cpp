/*
 * Runs one worker thread that pops chunks from a bounded queue under a single mutex and feeds them
 * to the deflater outside the lock. Submit and Drain wait on Done_, and the worker waits on Wake_.
 * Buffers come back through Free_ for reuse. After the first failure the worker keeps emptying the
 * queue without compressing, so waiting callers wake and get the error.
 */
#include "workbook/zip/ZipCompressWorker.h"

#include "workbook/zip/ZipDeflater.h"

namespace qv {

TZipCompressWorker::TZipCompressWorker(TEntryDeflater& deflater, TZipOutput& out)
    : Deflater_(deflater), Out_(out), Thread_([this] { Run(); }) {}

TZipCompressWorker::~TZipCompressWorker() {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Stop_ = true;
    // Chunks not yet started are dropped. Run returns at its next wait without touching them.
    Queue_.clear();
  }
  Wake_.notify_all();
  Thread_.join();
}

void TZipCompressWorker::RethrowLocked() {
  if (Error_) std::rethrow_exception(Error_);
}

void TZipCompressWorker::Submit(std::string& chunk, bool finish) {
  std::unique_lock<std::mutex> lock(Mutex_);
  Done_.wait(lock, [this] { return Queue_.size() < kDepth || Error_; });
  RethrowLocked();
  Queue_.push_back(TJob{std::move(chunk), finish});
  // The caller gets back an emptied, previously used buffer when one is free, or a new string
  // otherwise.
  if (Free_.empty()) {
    chunk = std::string();
  } else {
    chunk = std::move(Free_.back());
    Free_.pop_back();
    chunk.clear();
  }
  lock.unlock();
  Wake_.notify_one();
}

void TZipCompressWorker::Drain() {
  std::unique_lock<std::mutex> lock(Mutex_);
  Done_.wait(lock, [this] { return (Queue_.empty() && !Busy_) || Error_; });
  // After a failure the worker may still be finishing a chunk; wait for it so
  // that the output is no longer in use when the caller gets the error.
  Done_.wait(lock, [this] { return !Busy_; });
  RethrowLocked();
}

void TZipCompressWorker::Run() {
  std::unique_lock<std::mutex> lock(Mutex_);
  for (;;) {
    Wake_.wait(lock, [this] { return Stop_ || !Queue_.empty(); });
    if (Stop_) return;
    TJob job = std::move(Queue_.front());
    Queue_.pop_front();
    Busy_ = true;
    // Once any chunk has failed, later chunks are skipped but still removed, and their buffers are
    // returned.
    const bool failed = static_cast<bool>(Error_);
    lock.unlock();
    std::exception_ptr error;
    if (!failed) {
      try {
        Deflater_.Feed(job.Data.data(), job.Data.size(), job.Finish, Out_);
      } catch (...) {
        error = std::current_exception();
      }
    }
    lock.lock();
    Busy_ = false;
    if (error) Error_ = error;
    Free_.push_back(std::move(job.Data));
    Done_.notify_all();
  }
}

}  // namespace qv
