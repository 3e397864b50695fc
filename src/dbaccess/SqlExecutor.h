#pragma once
// Runs free SQL text (DROP TABLE from the main window, scripts) on the
// logged-on connection, stopping at the first failing statement.
#include <memory>
#include <string>

namespace qv {

class TDAConnection;
class TDAScript;

class TSqlExecutor {
 public:
  virtual ~TSqlExecutor() = default;
  virtual bool Execute(const std::string& sql) = 0;
};

class TConnSqlExecutor : public TSqlExecutor {
 public:
  TConnSqlExecutor();
  ~TConnSqlExecutor() override;

  void SetConnection(TDAConnection* connection) { Connection_ = connection; }
  TDAConnection* Connection() const { return Connection_; }
  bool Succeeded() const { return Succeeded_; }

  // True on success; a failing statement raises its message with Succeeded
  // false. A DBF connection is opened afresh afterwards, so the folder is
  // scanned again (tables dropped or created by the text).
  bool Execute(const std::string& sql) override;

 private:
  std::unique_ptr<TDAScript> Script_;
  TDAConnection* Connection_ = nullptr;
  bool Succeeded_ = false;
};

}  // namespace qv
