/*
 * TProgressConvertOutputer turns a conversion's start, progress, messages, errors and end into
 * monitor calls and memo lines. TProgressBatchOutputer counts the finished items of a batch on its
 * own monitor. Both skip every monitor call when Monitor is null.
 */
#include "ui/logic/ProgressOutputers.h"

#include "convert/ConvertStatus.h"
#include "ui/logic/ProgressMonitor.h"

namespace qv {

std::string TProgressConvertOutputer::EndStatus(const TConvertStatus& status) {
  // Example: 1200 converted with 3 errors gives "1200 records,    Elapsed: ...    .    3 rows can
  // not convert.". Source and destination appear only when both are set, and ".    " is always
  // appended.
  std::string text = std::to_string(status.Converted) + " records" + ",    Elapsed: " +
                     FormatElapsed(status.EndTick - status.StartTick);
  if (!status.SourceDesc.empty() && !status.DestDesc.empty())
    text += ".    " + status.SourceDesc + ",    " + status.DestDesc;
  text += ".    ";
  if (status.Errors > 0) text += std::to_string(status.Errors) + " rows can not convert.";
  return text;
}

std::string TProgressConvertOutputer::EndNotice(const TConvertStatus& status) {
  // The prefix appears only when LastError is set; the message follows either way.
  return (status.LastError.empty() ? std::string() : std::string("Error, please see log.    ")) + status.Message;
}

void TProgressConvertOutputer::Reset() {
  if (Monitor) Monitor->Reset();
}

void TProgressConvertOutputer::WriteLine(const std::string& text) {
  TConvertOutputer::WriteLine(text);
  if (Memo) Memo(text);
}

void TProgressConvertOutputer::OnStart(TConvertStatus& status) {
  if (!Monitor) return;
  // The clock starts before the total is set, so elapsed time counts from the item's start.
  // Progress(0) is an edge, so it shows at once.
  Monitor->StartClock();
  Monitor->SetNotice("");
  Monitor->SetTotal(status.TotalRows);
  Monitor->Progress(0);
}

void TProgressConvertOutputer::OnProgress(TConvertStatus& status) {
  if (Monitor) Monitor->Progress(status.Converted);
}

void TProgressConvertOutputer::OnEnd(TConvertStatus& status) {
  // These lines go to the log and the memo even without a monitor.
  for (const auto& line : TLogConvertOutputer::EndLines(status)) WriteLine(line);
  if (!Monitor) return;
  // Done comes before SetStatus, so the summary replaces the status line the last Progress left.
  Monitor->Done(status.Converted);
  Monitor->SetStatus(EndStatus(status));
  Monitor->SetNotice(EndNotice(status));
}

void TProgressConvertOutputer::OnError(TConvertStatus& status) { WriteLine(status.LastError); }

void TProgressConvertOutputer::OnMessage(TConvertStatus& status) {
  WriteLine(status.Message);
  // At once, not only at the end: a wait for a workbook in use is news now.
  if (Monitor) Monitor->SetNotice(status.Message);
}

void TProgressBatchOutputer::Reset() {
  Done_ = 0;
  if (Monitor) Monitor->Reset();
}

void TProgressBatchOutputer::SetItemCount(int count) {
  if (!Monitor) return;
  Monitor->SetTotal(count);
  Monitor->Progress(0);
}

void TProgressBatchOutputer::ItemResult(const std::string& result) {
  // Failed items do not move the bar, so it can end short of the item count.
  if (result == "Failed") return;
  ++Done_;
  if (Monitor) Monitor->Progress(Done_);
}

void TProgressBatchOutputer::Total(std::int64_t records) {
  // Appends to the current status text, so each call adds another "Total Records" part.
  if (Monitor) Monitor->SetStatus(Monitor->StatusText() + "    " + "Total Records: " + std::to_string(records));
}

void TProgressBatchOutputer::ShowMessage(const std::string& text) {
  if (Monitor) Monitor->SetNotice(text);
}

}  // namespace qv
