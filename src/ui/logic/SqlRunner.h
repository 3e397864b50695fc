#pragma once
// Runs the SQL window's statements on a worker thread of its own, so the
// window stays responsive and "Stop Execute" can interrupt a long statement.
// The worker keeps the open result and reads it in batches when asked; every
// outcome goes back to the window's thread through the post function. The
// connection is locked for each piece of work only, so other users of it
// take turns with the worker.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DataAccess.h"
#include "platform/RegionalSettings.h"

namespace qv {

class TDAConnection;
class TDAQuery;

// One row of a result as the grid shows it: each column's text.
using TSqlRow = std::vector<std::string>;

struct TSqlRequest {
  std::string Text;          // after DEFINE and macro substitution
  bool AsQuery = false;      // SELECT and PRAGMA open as one query; else a script
  bool CountRecords = false;
  int FirstRows = 100;       // rows delivered with the opening
};

struct TSqlOutcome {
  bool HasResult = false;       // a result is open: the grid shows it
  std::int64_t Affected = 0;    // rows changed by the script
  std::string Error;            // empty on success
  bool ScriptFailed = false;    // a statement of a script failed
  bool Interrupted = false;     // stopped by Interrupt
  std::int64_t Count = -1;      // rows of the result when counted, else -1
  std::int64_t Milliseconds = 0;
};

class TSqlRunner {
 public:
  // Called on the window's thread, in the order the worker produced them;
  // serial tells which run they belong to (rows asked for before a new run
  // may arrive after it started).
  struct TEvents {
    std::function<void(int serial, const std::vector<TDAFieldDef>& fields)> Opened;
    // error: reading on failed; the rows before it came first.
    std::function<void(int serial, std::vector<TSqlRow> rows, bool atEnd, const std::string& error)> Rows;
    std::function<void(int serial, std::int64_t total)> Progress;  // each full thousand rows changed
    std::function<void(int serial, const TSqlOutcome& outcome)> Finished;
  };
  // Hands a function to the window's thread.
  using TPost = std::function<void(std::function<void()>)>;

  // settings: the regional settings numbers and dates are shown with (the
  // process-wide ones belong to the window's thread).
  TSqlRunner(TDAConnection* connection, TPost post, TEvents events, TFormatSettings settings);
  // Interrupts what runs and waits for the worker.
  ~TSqlRunner();

  // Queued: runs the request; the previous result is let go first. Returns
  // the run's serial.
  int Run(TSqlRequest request);
  // Queued: reads up to count more rows of the open result.
  void Fetch(int count);
  // Queued: runs statements that return no rows (writing edited rows back);
  // done gets the error text, empty on success.
  void Execute(std::vector<std::string> statements, std::function<void(const std::string& error)> done);
  // Stops the statement running now, if any. Window thread only.
  void Interrupt();
  // Lets the open result go and waits until the worker did (before the
  // connection closes or reopens).
  void CloseQuery();
  // Work queued or running.
  bool Busy() const { return Pending_.load() > 0; }

 private:
  void Loop();
  void Queue(std::function<void()> job);
  void DoRun(const TSqlRequest& request, int serial);
  // Reads up to count rows and posts them; an interrupt or a failure lets the
  // result go, and so does its end with letGoAtEnd.
  void DeliverRows(int count, int serial, bool letGoAtEnd);
  void LetResultGo();
  std::string CellText(int column) const;
  void Post(std::function<void()> f) { Post_(std::move(f)); }

  TDAConnection* Connection_;
  TPost Post_;
  std::shared_ptr<const TEvents> Events_;  // shared with posted calls
  TFormatSettings Settings_;
  int Serial_ = 0;                   // window thread only
  std::unique_ptr<TDAQuery> Query_;  // worker thread only
  std::vector<TDAFieldDef> Fields_;  // worker thread only

  std::mutex Mutex_;
  std::condition_variable Wake_;
  std::deque<std::function<void()>> Jobs_;
  bool Stopping_ = false;
  std::atomic<int> Pending_{0};
  std::atomic<bool> Running_{false};  // a job is inside the connection
  std::atomic<bool> Interrupted_{false};
  std::thread Thread_;  // last: starts after everything it uses
};

}  // namespace qv
