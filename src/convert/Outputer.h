#pragma once
// Where a conversion reports: the log file, the execute page, and the
// per-item results of a session of many items.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/RttiUtil.h"
#include "convert/ConvertStatus.h"

namespace qv {

class TOutputer : public TObject {
 public:
  std::string LogFile;
  // Also given every line when set (the command line echoes them to the terminal).
  std::function<void(const std::string&)> Echo;
  virtual void Reset() {}
  // Appends one log line to LogFile when it is set, and hands it to Echo.
  virtual void WriteLine(const std::string& text);
};

class TConvertOutputer : public TOutputer {
 public:
  TConvertStatus* Status = nullptr;  // not owned
  // Binds the status events to this outputer's operations.
  void Attach(TConvertStatus* status);
  virtual void OnError(TConvertStatus&) {}
  virtual void OnMessage(TConvertStatus&) {}
  virtual void OnStart(TConvertStatus&) {}
  virtual void OnEnd(TConvertStatus&) {}
  virtual void OnProgress(TConvertStatus&) {}
};

// The command line's outputer: everything goes to the log file (and Echo).
class TLogConvertOutputer : public TConvertOutputer {
 public:
  explicit TLogConvertOutputer(std::string logFile = "") { LogFile = std::move(logFile); }
  // Given the status after every row when set (the command line's progress line).
  std::function<void(const TConvertStatus&)> ProgressReport;
  void OnProgress(TConvertStatus& status) override {
    if (ProgressReport) ProgressReport(status);
  }
  void OnError(TConvertStatus& status) override;
  void OnMessage(TConvertStatus& status) override;
  void OnEnd(TConvertStatus& status) override;
  // The lines OnEnd writes: the descriptions, then the count and the time.
  static std::vector<std::string> EndLines(const TConvertStatus& status);
};

class TBatchOutputer : public TObject {
 public:
  virtual void BeginItem(const std::string& /*sourceName*/) {}
  virtual void ItemResult(const std::string& /*result*/) {}
  virtual void ItemRows(std::int64_t /*count*/) {}
  virtual void ItemDest(const std::string& /*destName*/) {}
  virtual void Reset() {}
  virtual void SetItemCount(int /*count*/) {}
  virtual void Total(std::int64_t /*records*/) {}
  virtual void ShowMessage(const std::string& /*text*/) {}
};

}  // namespace qv
