#pragma once
// The run page's outputers: one drives the progress area of the item being
// converted and the output memo, the other the area over the items of a
// session of many tables. Both only compute and hand on; the window's side
// decides how the texts reach its controls.
#include <cstdint>
#include <functional>
#include <string>

#include "convert/Outputer.h"

namespace qv {

class TProgressMonitor;

class TProgressConvertOutputer : public TConvertOutputer {
 public:
  TProgressMonitor* Monitor = nullptr;  // not owned
  // Given every line, after the log file: the output memo.
  std::function<void(const std::string&)> Memo;

  // The status line at the end of an item: "n records,    Elapsed: ..", the
  // source and destination, and the rows that failed.
  static std::string EndStatus(const TConvertStatus& status);
  // The notice at the end: "Error, please see log.    " when an error was
  // recorded, then the status message.
  static std::string EndNotice(const TConvertStatus& status);

  void Reset() override;
  // The log file, then the memo. Safe from any thread as long as Memo is.
  void WriteLine(const std::string& text) override;
  void OnStart(TConvertStatus& status) override;
  void OnProgress(TConvertStatus& status) override;
  // The memo and the log get the lines an unattended run writes, so a run
  // from the window and from a batch file read alike; the status line gets
  // the one-line summary.
  void OnEnd(TConvertStatus& status) override;
  void OnError(TConvertStatus& status) override;
  void OnMessage(TConvertStatus& status) override;
};

class TProgressBatchOutputer : public TBatchOutputer {
 public:
  TProgressMonitor* Monitor = nullptr;  // not owned

  void Reset() override;
  void SetItemCount(int count) override;
  // Every item that was not "Failed" moves the bar on.
  void ItemResult(const std::string& result) override;
  void Total(std::int64_t records) override;
  void ShowMessage(const std::string& text) override;
  int DoneItems() const { return Done_; }

 private:
  int Done_ = 0;
};

}  // namespace qv
