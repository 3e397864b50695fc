#pragma once
// Collector of the workbook's warnings ("W" + code) and errors ("E" + code).
// Without a listener and without listing, warnings have no effect and errors
// are raised as exceptions carrying the formatted text.
#include <functional>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace qv {

// An error of the workbook object; the message is "E<code>: <text>".
class EXLSError : public Exception {
 public:
  EXLSError(int code, const std::string& message) : Exception(message), Code(code) {}
  int Code;
};

class TXLSErrorManager {
 public:
  // "W3003: There is allready a sheet with name \"Data\"".
  static std::string Format(char kind, int code, const std::string& text);

  void Warning(int code, const std::string& text);
  // Throws EXLSError unless a listener is set or listing is on.
  void Error(int code, const std::string& text);
  void Clear();

  int WarningCount = 0;
  int ErrorCount = 0;
  bool ListErrors = false;
  std::vector<std::string> List;
  std::function<void(const std::string&)> OnError;
};

}  // namespace qv
