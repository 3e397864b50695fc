#pragma once
// Compression of an archive entry on a second thread: the caller fills input
// chunks and hands each one over; the worker CRCs and deflates them in order
// and writes the compressed bytes to the archive output while the caller
// produces the next chunk. At most kDepth chunks wait, so memory stays flat.
// While chunks are outstanding the worker alone touches the deflater and the
// output; Drain hands both back to the caller.
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class TEntryDeflater;
class TZipOutput;

class TZipCompressWorker {
 public:
  static constexpr std::size_t kDepth = 2;

  TZipCompressWorker(TEntryDeflater& deflater, TZipOutput& out);
  // Drops chunks not yet started, lets the current one end, joins the thread.
  ~TZipCompressWorker();
  TZipCompressWorker(const TZipCompressWorker&) = delete;
  TZipCompressWorker& operator=(const TZipCompressWorker&) = delete;

  // Queues the chunk (finish ends the entry's stream) and leaves chunk an
  // empty buffer to fill next. Waits while kDepth chunks are queued. Throws
  // what the worker failed with, if it failed.
  void Submit(std::string& chunk, bool finish);
  // Waits until every queued chunk is compressed and written; throws what the
  // worker failed with, if it failed.
  void Drain();

 private:
  struct TJob {
    std::string Data;
    bool Finish = false;
  };
  void Run();
  void RethrowLocked();

  TEntryDeflater& Deflater_;
  TZipOutput& Out_;
  std::mutex Mutex_;
  std::condition_variable Wake_;  // the worker waits for work or stop
  std::condition_variable Done_;  // the caller waits for room or idleness
  std::deque<TJob> Queue_;
  std::vector<std::string> Free_;  // buffers back from the worker, for reuse
  bool Busy_ = false;
  bool Stop_ = false;
  std::exception_ptr Error_;
  std::thread Thread_;  // last: starts once everything above exists
};

}  // namespace qv
