#pragma once
// Reads the next batch of a record set on a worker thread while the caller
// works through the current one, so stepping the engine and decoding values
// overlap with whatever consumes the rows. One batch is in flight at a time;
// the caller hands its used batch back in exchange, so row vectors are reused.
// Numbers and dates get their text form here as well, from a copy of the
// regional settings taken when the prefetcher is made (the process-wide ones
// belong to the main thread).
//
// Only the worker touches the record set between Request and Take, so the set
// needs no locking of its own; whoever owns the set must not use it, or its
// connection, until Take or WaitIdle returned.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/DataAccess.h"
#include "platform/RegionalSettings.h"

namespace qv {

class TRowPrefetcher {
 public:
  using TRows = std::vector<std::vector<TDAValue>>;

  TRowPrefetcher(TDARecordSet& records, std::size_t fieldCount);
  // Lets a batch in flight finish, then stops the worker.
  ~TRowPrefetcher();
  TRowPrefetcher(const TRowPrefetcher&) = delete;
  TRowPrefetcher& operator=(const TRowPrefetcher&) = delete;

  // Starts reading up to `rows` rows; nothing may be in flight.
  void Request(std::size_t rows);
  bool InFlight() const { return InFlight_; }
  // Waits for the batch in flight and swaps it into `rows`: `count` rows came,
  // `done` when the set ended, `error` when reading failed after `count` rows.
  void Take(TRows& rows, std::size_t& count, bool& done, std::exception_ptr& error);
  // Waits until the batch in flight is read; it stays for Take.
  void WaitIdle();

 private:
  void Run();

  TDARecordSet& Records_;
  const std::size_t FieldCount_;
  const TFormatSettings Settings_;
  std::mutex Lock_;
  std::condition_variable Wake_;
  TRows Back_;
  std::size_t Wanted_ = 0;
  std::size_t Count_ = 0;
  bool Done_ = false;
  std::exception_ptr Error_;
  bool Requested_ = false;
  bool Ready_ = false;
  bool Stop_ = false;
  bool InFlight_ = false;  // caller side only
  std::thread Worker_;
};

}  // namespace qv
