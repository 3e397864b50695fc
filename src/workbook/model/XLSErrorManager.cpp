/*
 * Formats each warning or error as kind letter, code and text, counts it, then lists it and passes
 * it to the listener as configured; only Error can throw, and it counts the error before throwing.
 */
#include "workbook/model/XLSErrorManager.h"

namespace qv {

std::string TXLSErrorManager::Format(char kind, int code, const std::string& text) {
  return std::string(1, kind) + std::to_string(code) + ": " + text;
}

void TXLSErrorManager::Warning(int code, const std::string& text) {
  ++WarningCount;
  const std::string line = Format('W', code, text);
  if (ListErrors) List.push_back(line);
  if (OnError) OnError(line);
}

void TXLSErrorManager::Error(int code, const std::string& text) {
  ++ErrorCount;
  const std::string line = Format('E', code, text);
  if (ListErrors) List.push_back(line);
  if (OnError) OnError(line);
  if (!ListErrors && !OnError) throw EXLSError(code, line);
}

void TXLSErrorManager::Clear() {
  WarningCount = ErrorCount = 0;
  List.clear();
}

}  // namespace qv
