/*
 * Runs a worker thread that waits on one condition variable for a request. It reads that many rows
 * into the back buffer without holding the lock, then publishes the count, the end flag and any
 * error under the lock. Request, Take and WaitIdle form the caller's side of that handshake.
 */
#include "dbaccess/RowPrefetcher.h"

#include "dbaccess/DAField.h"

namespace qv {

TRowPrefetcher::TRowPrefetcher(TDARecordSet& records, std::size_t fieldCount)
    : Records_(records), FieldCount_(fieldCount), Settings_(RegionalSettings()), Worker_([this] { Run(); }) {}

TRowPrefetcher::~TRowPrefetcher() {
  {
    std::lock_guard<std::mutex> guard(Lock_);
    // Stop_ is checked only while the worker waits, so a batch in flight is finished first.
    Stop_ = true;
  }
  Wake_.notify_all();
  Worker_.join();
}

void TRowPrefetcher::Request(std::size_t rows) {
  {
    std::lock_guard<std::mutex> guard(Lock_);
    // A request for zero rows is raised to one.
    Wanted_ = rows > 0 ? rows : 1;
    Requested_ = true;
    Ready_ = false;
  }
  // Set outside the lock; only the caller's thread reads or writes it.
  InFlight_ = true;
  Wake_.notify_all();
}

void TRowPrefetcher::WaitIdle() {
  if (!InFlight_) return;
  std::unique_lock<std::mutex> guard(Lock_);
  // Ready_ is left set, so the following Take returns at once.
  Wake_.wait(guard, [this] { return Ready_; });
}

void TRowPrefetcher::Take(TRows& rows, std::size_t& count, bool& done, std::exception_ptr& error) {
  std::unique_lock<std::mutex> guard(Lock_);
  Wake_.wait(guard, [this] { return Ready_; });
  // The caller's used vectors become the next back buffer, so their rows are reused.
  rows.swap(Back_);
  count = Count_;
  done = Done_;
  error = Error_;
  // Cleared so that one failure is reported only once.
  Error_ = nullptr;
  Ready_ = false;
  InFlight_ = false;
}

void TRowPrefetcher::Run() {
  std::unique_lock<std::mutex> guard(Lock_);
  for (;;) {
    Wake_.wait(guard, [this] { return Stop_ || Requested_; });
    if (Stop_) return;
    Requested_ = false;
    const std::size_t wanted = Wanted_;
    guard.unlock();
    // Back_ is the worker's until Ready_ is set.
    if (Back_.size() < wanted) Back_.resize(wanted);
    std::size_t count = 0;
    bool done = false;
    std::exception_ptr error;
    try {
      while (count < wanted) {
        if (!Records_.Next()) {
          done = true;
          break;
        }
        auto& row = Back_[count];
        row.resize(FieldCount_);
        const auto& defs = Records_.Fields();
        for (std::size_t i = 0; i < FieldCount_; ++i) {
          Records_.ReadValue(int(i), row[i]);
          // The text forms are made here too, off the thread that uses them.
          if (i < defs.size()) TDAField::PrepareText(defs[i], row[i], Settings_);
        }
        ++count;
      }
    } catch (...) {
      // Rows read before the failure still count and are handed over with the error.
      error = std::current_exception();
    }
    guard.lock();
    Count_ = count;
    Done_ = done;
    Error_ = error;
    Ready_ = true;
    Wake_.notify_all();
  }
}

}  // namespace qv
