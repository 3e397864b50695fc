#pragma once
// Runs a session: configures each item in turn, converts it, and reports the
// per-item results and the closing totals to the outputers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/RttiUtil.h"

namespace qv {

class TConvertSession;
class TOutputer;
class TConvertOutputer;
class TBatchOutputer;
class TGridDataConverter;

class TSessionExecutor : public TObject {
 public:
  TConvertSession* Session = nullptr;  // not owned
  TOutputer* Outputer = nullptr;       // not owned
  bool CommandLine = false;

  void SetSession(TConvertSession* session) { Session = session; }
  virtual void SetOutputer(TOutputer* outputer) { Outputer = outputer; }
  void SetCommandLine(bool on) { CommandLine = on; }

  // True when no exception escaped.
  virtual bool Execute() = 0;
  virtual void Stop() = 0;
  virtual void ConvertAll() = 0;
};

class TConvertSessionExecutor : public TSessionExecutor {
 public:
  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  int ItemCount = 0;
  std::int64_t TotalConverted = 0;
  std::unique_ptr<TGridDataConverter> Converter;
  TConvertOutputer* ConvertOutputer = nullptr;  // Outputer as a convert outputer
  TBatchOutputer* BatchOutputer = nullptr;      // not owned; may be none
  // Set by Stop from any thread; no further item starts.
  std::atomic<bool> Stopped{false};
  // Execute ends by showing the exception report when errors were logged. A
  // run on a worker thread turns this off and shows it on the window's thread.
  bool ReportErrorsAtEnd = true;

  void SetOutputer(TOutputer* outputer) override;
  void SetBatchOutputer(TBatchOutputer* outputer) { BatchOutputer = outputer; }

  bool Execute() override;
  void Stop() override;
  void ConvertAll() override;

  // The item names in each list after a run, for tests and summaries.
  std::vector<std::string> FailedItems;
  std::vector<std::string> SucceededItems;

 private:
  void Output(const std::string& text);
  void ReportFailure(const std::string& place, const std::string& message);
  void BatchResult(const std::string& result, std::int64_t rows);
  void SaveRecentCopy();
  // After a stop between two items of one workbook: the shared writer is
  // still open and is closed without writing.
  void AbandonOpenWriter();
};

}  // namespace qv
