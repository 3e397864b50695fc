#pragma once
// Runs several statements of a text on a connection, in order. A statement that
// returns rows leaves its result open in DataSet (when one is attached). The
// first failing statement goes to OnError, then the script stops with the error.
#include <functional>
#include <string>

namespace qv {

class TDAConnection;
class TDAQuery;

class TDAScript {
 public:
  explicit TDAScript(TDAConnection* connection = nullptr) : Connection_(connection) {}
  void SetConnection(TDAConnection* connection) { Connection_ = connection; }
  TDAConnection* Connection() const { return Connection_; }

  std::string SQL;
  TDAQuery* DataSet = nullptr;  // not owned
  // Called with the message and the failing statement before the error is raised.
  std::function<void(const std::string& message, const std::string& statement)> OnError;

  void Execute();

 private:
  TDAConnection* Connection_;
};

}  // namespace qv
