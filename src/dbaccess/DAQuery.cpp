#include "dbaccess/DAQuery.h"

#include <algorithm>

#include "dbaccess/DAConnection.h"
#include "dbaccess/RowPrefetcher.h"
#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {
TDAProvider& ProviderOf(TDAConnection* connection) {
  if (!connection) throw Exception("Connection is not defined");
  return connection->Provider();
}
// Batches read ahead are at least this long, so handing them over between the
// threads costs little against reading them.
constexpr std::size_t kMinReadAheadRows = 256;
}  // namespace

std::unique_lock<std::recursive_mutex> TDAQuery::LockConnection() const {
  // A record set of a script or metadata request may outlive its connection's binding.
  if (!Connection_) return {};
  return Connection_->Lock();
}

TDAQuery::TDAQuery(TDAConnection* connection) : Connection_(connection) {}

TDAQuery::~TDAQuery() { Prefetch_.reset(); }

void TDAQuery::SetReadAhead(bool on) {
  if (!on) StopReadAhead();
  ReadAhead_ = on;
}

void TDAQuery::StopReadAhead() {
  if (!Prefetch_) return;
  if (Prefetch_->InFlight()) {
    // The batch being read joins the rows held, so none is lost.
    TRowPrefetcher::TRows rows;
    std::size_t count = 0;
    bool done = false;
    std::exception_ptr error;
    Prefetch_->Take(rows, count, done, error);
    std::vector<std::vector<TDAValue>> ring(std::max(Ring_.size(), Count_ + count));
    for (std::size_t k = 0; k < Count_; ++k) ring[k] = std::move(Ring_[(Head_ + k) % Ring_.size()]);
    for (std::size_t k = 0; k < count; ++k) ring[Count_ + k] = std::move(rows[k]);
    Ring_ = std::move(ring);
    Head_ = 0;
    Count_ += count;
    if (done) SourceDone_ = true;
    if (error) PendingError_ = error;
  }
  Prefetch_.reset();
}

void TDAQuery::Open() {
  Close();
  const auto lock = LockConnection();
  std::int64_t affected = 0;
  auto records = ProviderOf(Connection_).Execute(SQL, affected);
  RowsAffected_ = affected;
  if (!records) return;
  OpenRecordSet(std::move(records), SQL);
}

void TDAQuery::OpenRecordSet(std::unique_ptr<TDARecordSet> records, const std::string& sql) {
  Close();
  Records_ = std::move(records);
  OpenedSQL_ = sql;
  for (const auto& def : Records_->Fields()) Fields_.emplace_back(def);
  AtEnd_ = !Fill();
  if (!AtEnd_) {
    RecNo_ = 1;
    LoadCurrent();
  }
}

void TDAQuery::ExecSQL() {
  Close();
  const auto lock = LockConnection();
  std::int64_t affected = 0;
  auto records = ProviderOf(Connection_).Execute(SQL, affected);
  RowsAffected_ = affected;
}

void TDAQuery::Close() {
  // The worker may be inside the record set: it finishes its batch first.
  Prefetch_.reset();
  PendingError_ = nullptr;
  {
    // Finishing the statement is a use of the connection too.
    const auto lock = LockConnection();
    Records_.reset();
  }
  Fields_.clear();
  Ring_.clear();
  Head_ = Count_ = 0;
  SourceDone_ = false;
  AtEnd_ = true;
  RecNo_ = 0;
  RecordCount_ = -1;
}

bool TDAQuery::Fill() {
  if (PendingError_) {
    // Left by reading ahead, after the rows read before it.
    std::exception_ptr error = PendingError_;
    PendingError_ = nullptr;
    std::rethrow_exception(error);
  }
  const auto lock = LockConnection();
  const std::size_t limit = std::size_t(FetchRows_);
  if (Ring_.size() != limit) {
    // The fetch size changed while open: keep the held rows in order.
    std::vector<std::vector<TDAValue>> ring(std::max(limit, Count_));
    for (std::size_t k = 0; k < Count_; ++k) ring[k] = std::move(Ring_[(Head_ + k) % Ring_.size()]);
    Ring_ = std::move(ring);
    Head_ = 0;
  }
  while (!SourceDone_ && Count_ < limit) {
    if (!Records_->Next()) {
      SourceDone_ = true;
      break;
    }
    auto& row = Ring_[(Head_ + Count_) % Ring_.size()];
    row.resize(Fields_.size());
    for (int i = 0; i < int(Fields_.size()); ++i) Records_->ReadValue(i, row[std::size_t(i)]);
    ++Count_;
  }
  return Count_ > 0;
}

void TDAQuery::LoadCurrent() {
  auto& row = Ring_[Head_];
  for (std::size_t i = 0; i < Fields_.size(); ++i) {
    // Swapped, not moved: the slot keeps the old value's storage for the next read.
    TDAValue& v = Fields_[i].SwapValue(row[i]);
    if (TrimFixedChar && v.kind == TDAValue::Kind::Text && IsStringFieldType(Fields_[i].DataType())) {
      while (!v.s.empty() && v.s.back() == ' ') v.s.pop_back();
    }
  }
}

bool TDAQuery::TakeBatch() {
  if (PendingError_) {
    // The rows read before the failure went first; the next call reads on.
    std::exception_ptr error = PendingError_;
    PendingError_ = nullptr;
    std::rethrow_exception(error);
  }
  const std::size_t limit = std::max(std::size_t(FetchRows_), kMinReadAheadRows);
  if (!Prefetch_->InFlight()) {
    if (SourceDone_) return false;
    Prefetch_->Request(limit);
  }
  std::size_t count = 0;
  bool done = false;
  std::exception_ptr error;
  Prefetch_->Take(Ring_, count, done, error);
  Head_ = 0;
  Count_ = count;
  if (done) SourceDone_ = true;
  if (error) {
    if (count == 0) std::rethrow_exception(error);
    PendingError_ = error;
  } else if (!done) {
    Prefetch_->Request(limit);
  }
  return Count_ > 0;
}

void TDAQuery::Next() {
  if (Eof()) return;
  Head_ = (Head_ + 1) % Ring_.size();
  --Count_;
  if (ReadAhead_ && !Prefetch_ && !SourceDone_ && Records_->CanReadAhead()) {
    // Started on the first move, after opening and counting used the connection.
    Prefetch_ = std::make_unique<TRowPrefetcher>(*Records_, Fields_.size());
    Prefetch_->Request(std::max(std::size_t(FetchRows_), kMinReadAheadRows));
  }
  if (Count_ == 0 && !(Prefetch_ ? TakeBatch() : Fill())) {
    AtEnd_ = true;
    return;
  }
  ++RecNo_;
  LoadCurrent();
}

TDAField* TDAQuery::FindField(const std::string& name) {
  for (auto& f : Fields_)
    if (SameText(f.FieldName(), name)) return &f;
  return nullptr;
}

std::vector<std::string> TDAQuery::FieldNames() const {
  std::vector<std::string> out;
  for (const auto& f : Fields_) out.push_back(f.FieldName());
  return out;
}

std::int64_t TDAQuery::RecordCount() {
  if (RecordCount_ >= 0) return RecordCount_;
  if (!RecordCountEnabled) throw Exception("Record count is not available");
  // Counting uses the connection: not while the worker is reading from it.
  if (Prefetch_) Prefetch_->WaitIdle();
  const auto lock = LockConnection();
  std::string sql = Trim(OpenedSQL_);
  while (!sql.empty() && sql.back() == ';') sql = Trim(sql.substr(0, sql.size() - 1));
  std::int64_t affected = 0;
  // A trailing line comment would swallow the closing parenthesis: end the line first.
  auto records = ProviderOf(Connection_).Execute("select count(*) from (" + sql + "\n) a", affected);
  if (!records || !records->Next()) throw Exception("Record count is not available");
  const TDAValue v = records->Value(0);
  RecordCount_ = v.kind == TDAValue::Kind::Integer ? v.i : std::int64_t(v.f);
  return RecordCount_;
}

}  // namespace qv
