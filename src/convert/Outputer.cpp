/*
 * Turns conversion events into log lines. Attach makes the status's callbacks call this outputer's
 * virtual handlers. The log outputer turns errors, messages and the end summary into lines, and
 * WriteLine hands each one to Echo and then appends it to LogFile.
 */
#include "convert/Outputer.h"

#include "base/Log.h"

namespace qv {

void TOutputer::WriteLine(const std::string& text) {
  if (Echo) Echo(text);
  if (LogFile.empty()) return;
  try {
    WriteLogLine(LogFile, text);
  } catch (const std::exception& e) {
    // An unwritable log must not stop the conversion it reports on.
    TLog::Global().Debug("TOutputer.WriteLine " + std::string(e.what()));
  }
}

void TConvertOutputer::Attach(TConvertStatus* status) {
  Status = status;
  if (!status) return;
  // The lambdas capture this, so the outputer must outlive any status it is attached to.
  status->OnError = [this](TConvertStatus& s) { OnError(s); };
  status->OnMessage = [this](TConvertStatus& s) { OnMessage(s); };
  status->OnStart = [this](TConvertStatus& s) { OnStart(s); };
  status->OnEnd = [this](TConvertStatus& s) { OnEnd(s); };
  status->OnProgress = [this](TConvertStatus& s) { OnProgress(s); };
}

void TLogConvertOutputer::OnError(TConvertStatus& status) { WriteLine(status.LastError); }

void TLogConvertOutputer::OnMessage(TConvertStatus& status) { WriteLine(status.Message); }

std::vector<std::string> TLogConvertOutputer::EndLines(const TConvertStatus& status) {
  std::vector<std::string> lines;
  // The descriptions are written only as a pair; when either is empty, neither appears.
  if (!status.SourceDesc.empty() && !status.DestDesc.empty()) {
    lines.push_back(status.SourceDesc);
    lines.push_back(status.DestDesc);
  }
  // Example: 1200 converted rows with 3 errors give "1200 records    Elapsed: " plus the formatted
  // tick difference, then ".  3 rows can not convert.".
  std::string line = std::to_string(status.Converted) + " records" + "    Elapsed: " +
                     FormatElapsed(status.EndTick - status.StartTick);
  if (status.Errors > 0) line += ".  " + std::to_string(status.Errors) + " rows can not convert.";
  lines.push_back(line);
  return lines;
}

void TLogConvertOutputer::OnEnd(TConvertStatus& status) {
  for (const auto& line : EndLines(status)) WriteLine(line);
}

}  // namespace qv
