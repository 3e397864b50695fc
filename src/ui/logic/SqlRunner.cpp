/*
 * Runs SQL on one worker thread, which the constructor starts. Run, Fetch, Execute and CloseQuery
 * queue jobs that Loop takes in order, and results go back through Post as events tagged with a
 * serial. The open query and its fields belong to the worker: DoRun opens them, DeliverRows reads
 * rows and LetResultGo releases them. Interrupt is called from the caller's thread and reaches the
 * connection only while a job runs. The destructor drops queued jobs, interrupts and joins.
 */
#include "ui/logic/SqlRunner.h"

#include <chrono>
#include <future>

#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DAField.h"
#include "dbaccess/DAQuery.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"
#include "ui/logic/SqlText.h"

namespace qv {

namespace {
std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

TSqlRunner::TSqlRunner(TDAConnection* connection, TPost post, TEvents events, TFormatSettings settings)
    : Connection_(connection),
      Post_(std::move(post)),
      Events_(std::make_shared<const TEvents>(std::move(events))),
      Settings_(std::move(settings)),
      Thread_([this] { Loop(); }) {}

TSqlRunner::~TSqlRunner() {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Stopping_ = true;
    // Dropped jobs are taken off Pending_, so it counts only the job still running, which Loop
    // decrements when it finishes.
    Pending_ -= int(Jobs_.size());
    Jobs_.clear();
  }
  // Interrupting before the join lets a long statement in the running job end, so the join does
  // not wait for it.
  Interrupt();
  Wake_.notify_all();
  Thread_.join();
}

void TSqlRunner::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(Mutex_);
      // Stopping wins over queued jobs; the destructor has already cleared them.
      Wake_.wait(lock, [this] { return Stopping_ || !Jobs_.empty(); });
      if (Stopping_) break;
      job = std::move(Jobs_.front());
      Jobs_.pop_front();
    }
    // Running_ marks the time inside a job, which Interrupt reads from the caller's thread.
    Running_ = true;
    job();
    Running_ = false;
    --Pending_;
  }
  // The result is the worker's: it goes on this thread.
  LetResultGo();
}

void TSqlRunner::Queue(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    ++Pending_;
    Jobs_.push_back(std::move(job));
  }
  Wake_.notify_one();
}

int TSqlRunner::Run(TSqlRequest request) {
  Interrupted_ = false;
  // A new serial for each Run lets the caller drop events of an older run. Interrupted_ is reset
  // first, so a new run is not stopped by an old interrupt.
  const int serial = ++Serial_;
  Queue([this, request = std::move(request), serial] { DoRun(request, serial); });
  return serial;
}

void TSqlRunner::Fetch(int count) {
  // The serial is taken at call time, so the rows are tagged with the run that was current when
  // Fetch was called.
  Queue([this, count, serial = Serial_] { DeliverRows(count, serial, true); });
}

void TSqlRunner::Execute(std::vector<std::string> statements, std::function<void(const std::string&)> done) {
  Queue([this, statements = std::move(statements), done = std::move(done)] {
    std::string error;
    try {
      // The statements run one by one under the connection lock. The first failure skips the rest,
      // and its text is passed to done; an empty text means all succeeded.
      const auto lock = Connection_->Lock();
      for (const auto& sql : statements) {
        TLog::Global().Debug("TSqlForm.ApplyUpdates " + sql);
        std::int64_t affected = 0;
        Connection_->Provider().Execute(sql, affected);
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    Post([done, error] { done(error); });
  });
}

void TSqlRunner::Interrupt() {
  Interrupted_ = true;
  // Only while the worker is inside the connection: the engine's interrupt
  // also reaches statements started later while any result stays open.
  if (Running_) Connection_->Interrupt();
}

void TSqlRunner::CloseQuery() {
  // Interrupts first so a running job ends soon, then queues the release behind it and blocks
  // until the worker has done it. It therefore must be called from a thread other than the worker.
  Interrupt();
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> closed = done->get_future();
  Queue([this, done] {
    LetResultGo();
    done->set_value();
  });
  closed.wait();
}

void TSqlRunner::LetResultGo() {
  if (Query_) Query_->Close();
  Query_.reset();
  Fields_.clear();
}

void TSqlRunner::DoRun(const TSqlRequest& request, int serial) {
  const auto start = std::chrono::steady_clock::now();
  TSqlOutcome outcome;
  // Any previous result is released before a new one opens.
  LetResultGo();
  try {
    Query_ = std::make_unique<TDAQuery>(Connection_);
    Query_->SetFetchRows(100);
    Query_->TrimFixedChar = true;
    Query_->RecordCountEnabled = request.CountRecords;
    if (request.AsQuery) {
      Query_->SQL = request.Text;
      try {
        Query_->Open();
      } catch (const std::exception& e) {
        // The engine's one passing failure: the second opening stands.
        if (Trim(e.what()) != "Invalid expression") throw;
        // Only a failure whose trimmed text is "Invalid expression" is retried, once. Any other
        // failure, or a second failure, goes to the outer catch.
        Query_->Open();
      }
      // No active result means the statement returned no rows; its affected count is reported
      // instead.
      if (!Query_->Active()) outcome.Affected = Query_->RowsAffected();
    } else {
      const auto lock = Connection_->Lock();
      TDAProvider& provider = Connection_->Provider();
      std::int64_t total = 0;
      // Define lines are removed before the provider splits the script. The connection lock is
      // held for the whole script.
      for (const auto& statement : provider.SplitStatements(RemoveDefineLines(request.Text))) {
        // Between statements the engine has nothing to interrupt: the flag stops the script.
        if (Interrupted_) {
          outcome.ScriptFailed = true;
          outcome.Error = "interrupted";
          break;
        }
        try {
          std::int64_t affected = 0;
          auto records = provider.Execute(statement, affected);
          if (records) {
            Query_->OpenRecordSet(std::move(records), statement);
          } else if (affected > 0) {
            total += affected;
            // Progress is posted only when the running total lands on a multiple of 1000. For
            // example, 600 then 400 posts at 1000, but 600 then 600 reaching 1200 posts nothing.
            if (total % 1000 == 0 && Events_->Progress) Post([ev = Events_, serial, total] { ev->Progress(serial, total); });
          }
        } catch (const std::exception& e) {
          TLog::Global().Error(std::string("Script Error: ") + e.what() + "\r\n" + statement);
          outcome.ScriptFailed = true;
          outcome.Error = e.what();
          break;
        }
      }
      outcome.Affected = total;
    }
    // Only a run without error and with an active result sends fields; a failed script leaves
    // HasResult false.
    if (outcome.Error.empty() && Query_->Active()) {
      outcome.HasResult = true;
      Fields_.clear();
      for (int c = 0; c < Query_->FieldCount(); ++c) Fields_.push_back(Query_->Field(c).Def());
      Post([ev = Events_, serial, fields = Fields_] { ev->Opened(serial, fields); });
      // Counted after the first rows are on their way, before an ended result goes.
      DeliverRows(request.FirstRows, serial, false);
      if (request.CountRecords && Query_) {
        try {
          // A failed count is only logged, and Count keeps its default.
          outcome.Count = Query_->RecordCount();
        } catch (const std::exception& e) {
          TLog::Global().Debug(std::string("TSqlForm count: ") + e.what());
        }
      }
      // A result read to its end by the first batch is released at once.
      if (Query_ && Query_->Eof()) LetResultGo();
    }
  } catch (const std::exception& e) {
    outcome.Error = e.what();
  }
  outcome.Interrupted = Interrupted_;
  // An interrupted engine stays so while any of its statements is open.
  if (outcome.Interrupted || !outcome.Error.empty()) LetResultGo();
  if (!outcome.HasResult) LetResultGo();
  outcome.Milliseconds = MillisecondsSince(start);
  Post([ev = Events_, serial, outcome] { ev->Finished(serial, outcome); });
}

// Reads up to count rows under the connection lock. With no active query, it posts no rows and
// reports the end. Fetch passes letGoAtEnd true. DoRun passes false so it can still count the
// records, and releases the result itself.
void TSqlRunner::DeliverRows(int count, int serial, bool letGoAtEnd) {
  std::vector<TSqlRow> rows;
  std::string error;
  bool atEnd = true;
  if (Query_ && Query_->Active()) {
    try {
      const auto lock = Connection_->Lock();
      for (int n = 0; n < count && !Query_->Eof(); ++n) {
        TSqlRow row(std::size_t(Query_->FieldCount()));
        for (int c = 0; c < Query_->FieldCount(); ++c) row[std::size_t(c)] = CellText(c);
        rows.push_back(std::move(row));
        Query_->Next();
      }
      atEnd = Query_->Eof();
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  // An interrupt or an error is reported as the end, and the result is released.
  if (Interrupted_ || !error.empty()) atEnd = true;
  if (atEnd && (letGoAtEnd || Interrupted_ || !error.empty())) LetResultGo();
  Post([ev = Events_, serial, rows = std::move(rows), atEnd, error]() mutable {
    ev->Rows(serial, std::move(rows), atEnd, error);
  });
}

// Converts one cell to text. Null becomes empty and text is kept. Memo blobs are kept as text and
// other blobs are shown as hex. Booleans become "True" or "False", and every other kind is
// formatted by PrepareText with the runner's settings.
std::string TSqlRunner::CellText(int column) const {
  const TDAField& field = Query_->Field(column);
  TDAValue value = field.Value();
  switch (value.kind) {
    case TDAValue::Kind::Null: return "";
    case TDAValue::Kind::Text: return value.s;
    case TDAValue::Kind::Blob:
      return field.DataType() == TFieldType::ftMemo || field.DataType() == TFieldType::ftWideMemo ? value.s
                                                                                                 : HexText(value.s);
    case TDAValue::Kind::Boolean: return value.b ? "True" : "False";
    default:
      TDAField::PrepareText(field.Def(), value, Settings_);
      return value.s;
  }
}

}  // namespace qv
