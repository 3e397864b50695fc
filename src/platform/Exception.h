#pragma once
// The one base class of the program's failures: an exception carries the message
// text that is shown to the user or written to the log, exactly as raised.
#include <stdexcept>
#include <string>

namespace qv {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A silent abort: unwinds like any failure but is never reported.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// Reading or writing a file failed.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace qv
