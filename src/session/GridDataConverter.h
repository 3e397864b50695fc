#pragma once
// Copies the rows of one item from its reader to its writer, counting and
// recording the rows that fail, until the end, a stop request or too many
// errors.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/RttiUtil.h"
#include "convert/ConvertStatus.h"

namespace qv {

class TConvertItem;
class TDataReader;
class TDataWriter;
class TBadFileCreator;

class TIterativeConverter : public TObject {
 public:
  TIterativeConverter();
  ~TIterativeConverter() override;

  // Set by Stop from any thread (the window's, while the rows run on a worker);
  // read before every row. A stop asked before an item's start still holds:
  // the executor clears it when its run ends.
  std::atomic<bool> Stopped{false};
  int ErrorsToAllow = 0;
  std::unique_ptr<TConvertStatus> Status;
  int LoggedErrors = 0;
  std::int64_t RowsProcessed = 0;
  std::string Step;

  // Let the window handle its pending messages between rows (Stop button,
  // painting); nothing in the command-line mode.
  static std::function<void()>& ProcessMessages();

  virtual void Init() = 0;
  virtual void StartConvert() = 0;
  virtual void EndConvert() = 0;
  virtual void Finish() = 0;
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual void TotalUnknown() { Status->TotalRows = -1; }
  virtual void CalcTotalRows() = 0;
  virtual std::int64_t CurrentIndex() = 0;

  void Stop() { Stopped = true; }
  bool IsStopped() const { return Stopped; }
  void ClearStop() { Stopped = false; }
  // The status message of a stopped item.
  static const char* const StoppedText;
};

class TGridDataConverter : public TIterativeConverter {
 public:
  TConvertItem* Item = nullptr;  // not owned
  int FieldCount = 0;
  TDataReader* DataReader = nullptr;
  TDataWriter* DataWriter = nullptr;
  TBadFileCreator* BadFileCreator = nullptr;

  // Converts one item: Init, StartConvert, the rows, EndConvert; Finish always.
  void Convert(TConvertItem* item);

  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void Finish() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CalcTotalRows() override;
  std::int64_t CurrentIndex() override;

 private:
  bool ShouldStop();
  // A row that failed: counted, recorded, the rest of the row skipped.
  void RowError(const std::string& text, const std::exception& e);
  // Start, end and bad-file failures: always logged.
  void RecordError(const std::string& text, const std::string& message);
  void InitStep(const std::string& step);

  std::int64_t FailedNextAt_ = -1;
};

}  // namespace qv
