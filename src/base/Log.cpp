/*
 * Formats log lines and routes them. TLogger puts the level prefix on each text and passes it to
 * every attached appender whose Level admits it. Appenders write to a file or to a bounded list in
 * memory. A table made on first use holds the named loggers, the memory appender attached to
 * "Global" and an optional error collection used by TExceptionStat. HandleException logs an error,
 * shows it through the report hook in GUI mode and clears that collection.
 */
#include "base/Log.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/Exception.h"
#include "platform/TextUtil.h"

namespace qv {

const char* LogLevelPrefix(TLogLevel level) {
  switch (level) {
    case llInfo: return "[info]\t";
    case llWarn: return "[warn]\t";
    case llError: return "[error]\t";
    case llFatal: return "[fatal]\t";
    default: return "[debug]\t";
  }
}

std::string LogTimeStamp() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  const std::time_t secs = tv.tv_sec;
  localtime_r(&secs, &tm);
  char buf[96];
  // The milliseconds come from tv_usec / 1000, giving three digits after the seconds.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(tv.tv_usec / 1000));
  return buf;
}

namespace {
std::mutex& LogFileLock() {
  static std::mutex m;
  return m;
}
}  // namespace

void WriteLogLine(const std::string& fileName, const std::string& text) {
  if (fileName.empty()) return;
  // UTF-8, as the text is: every path and name stays readable, whatever its script.
  const std::string line = "[" + LogTimeStamp() + "] " + text + "\r\n";
  std::lock_guard<std::mutex> lock(LogFileLock());
  // The file is opened, appended to and closed for each line under the mutex, so no handle stays
  // open and lines from different threads do not interleave.
  std::ofstream f(fileName, std::ios::binary | std::ios::app);
  if (!f) throw EInOutError("Cannot open file \"" + fileName + "\"");
  f << line;
  if (!f.flush()) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

void TFileLogAppender::Append(const std::string& line) {
  if (!FileName.empty()) WriteLogLine(FileName, line);
}

std::string TMemoryLogAppender::TextLocked() const {
  std::string out;
  for (const auto& l : Lines_) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::string TMemoryLogAppender::Text() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return TextLocked();
}

std::vector<std::string> TMemoryLogAppender::Lines() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return Lines_;
}

void TMemoryLogAppender::Clear() {
  std::lock_guard<std::mutex> lock(Lock_);
  Lines_.clear();
}

void TMemoryLogAppender::Append(const std::string& line) {
  std::string stamped = LogTimeStamp() + "\t" + line;
  std::lock_guard<std::mutex> lock(Lock_);
  Lines_.push_back(std::move(stamped));
  if (MaxChars == 0) return;
  // The size is checked only once per 1,000 appends, because each check rebuilds the whole text;
  // between checks the list can grow past MaxChars.
  if (AppendCount_ > 999) {
    AppendCount_ = 0;
    const std::string text = TextLocked();
    const std::size_t len = Utf16Length(text);
    if (len > std::size_t(MaxChars)) {
      // Keep the last MaxChars - 6 code units: drop the rest from the front.
      const std::size_t drop = len - std::size_t(std::max(MaxChars - 6, 0));
      std::size_t cut = Utf16Prefix(text, drop).size();
      const std::string kept = "......" + text.substr(cut);
      // The last two bytes are the final "\r\n", removed so the split yields no empty last line;
      // each line's own "\r" is stripped after.
      Lines_ = Split(kept.substr(0, kept.size() - 2), '\n');
      for (auto& l : Lines_)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    }
  } else {
    ++AppendCount_;
  }
}

void TLogger::AddAppender(TLogAppender* appender) {
  // Recursive, so an appender may log, or attach and detach appenders, from inside Append on the
  // same thread.
  std::lock_guard<std::recursive_mutex> lock(Lock_);
  Appenders_.push_back(appender);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
  std::lock_guard<std::recursive_mutex> lock(Lock_);
  Appenders_.erase(std::remove(Appenders_.begin(), Appenders_.end(), appender), Appenders_.end());
}

std::vector<TLogAppender*> TLogger::Appenders() const {
  std::lock_guard<std::recursive_mutex> lock(Lock_);
  return Appenders_;
}

void TLogger::Log(TLogLevel level, const std::string& text) {
  const std::string line = LogLevelPrefix(level) + text;
  std::lock_guard<std::recursive_mutex> lock(Lock_);
  // Copy: an appender may detach itself while being called.
  const auto appenders = Appenders_;
  for (auto* a : appenders)
    if (a->Level <= level) a->Append(line);
}

namespace {
// The table of named loggers. Its memory appender is attached to "Global" when
// the table is first used, as the unit initialisation does.
struct LoggerTable {
  std::mutex lock;  // guards loggers and stat; the loggers lock themselves
  std::map<std::string, std::unique_ptr<TLogger>> loggers;  // keyed by upper-case name
  TMemoryLogAppender memory{524288};
  std::unique_ptr<TMemoryLogAppender> stat;
};

LoggerTable& Table() {
  // Runs once even when first calls race, as any function-local static initialiser does.
  static LoggerTable* table = [] {
    auto* t = new LoggerTable();  // lives to process exit: loggers are used from static destructors too
    t->memory.SetDebugLevel();
    auto global = std::make_unique<TLogger>("Global");
    global->AddAppender(&t->memory);
    t->loggers["GLOBAL"] = std::move(global);
    return t;
  }();
  return *table;
}

TExceptionReportHook& ReportHook() {
  static TExceptionReportHook hook;
  return hook;
}

std::atomic<bool> gGUIMode{false};
}  // namespace

TLogger& TLog::GetLogger(const std::string& name) {
  auto& t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  // Keys are upper-cased, so "global" and "Global" give the same logger; the first request creates
  // it under the name as spelled then.
  auto& slot = t.loggers[UpperCase(name)];
  if (!slot) slot = std::make_unique<TLogger>(name);
  return *slot;
}

TMemoryLogAppender& TDebugHelper::LogAppender() { return Table().memory; }
std::string TDebugHelper::GetLog() { return Join(Table().memory.Lines(), "\r\n"); }
void TDebugHelper::ClearLog() { Table().memory.Clear(); }

void TExceptionStat::Start() {
  auto& t = Table();
  TLogger& global = TLog::Global();
  std::lock_guard<std::mutex> lock(t.lock);
  // A second Start does nothing while a collection exists.
  if (t.stat) return;
  // Capped at 1,024 characters and set to take only error-level lines.
  t.stat = std::make_unique<TMemoryLogAppender>(1024);
  t.stat->SetErrorLevel();
  global.AddAppender(t.stat.get());
}

void TExceptionStat::Stop() {
  auto& t = Table();
  TLogger& global = TLog::Global();
  std::lock_guard<std::mutex> lock(t.lock);
  if (!t.stat) return;
  global.RemoveAppender(t.stat.get());
  t.stat.reset();
}

bool TExceptionStat::HasErrors() {
  auto& t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  return t.stat && !t.stat->Text().empty();
}

void TExceptionStat::Clear() {
  auto& t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  if (t.stat) t.stat->Clear();
}

void TExceptionStat::ShowIfErrors(const std::string& message) {
  if (!HasErrors()) return;
  ShowExceptionReport(message);
  // Cleared after showing, so the same errors are not shown twice.
  Clear();
}

void SetExceptionReportHook(TExceptionReportHook hook) { ReportHook() = std::move(hook); }

void ShowExceptionReport(const std::string& message) {
  if (ReportHook()) ReportHook()(message);
}

std::string ExceptionReportHeadline(const std::string& message) {
  // rfind at position 0 only tests whether the message starts with the text.
  if (message.rfind("Assertion failure", 0) == 0) return "Assertion failure";
  if (message.rfind("Access violation", 0) == 0) return "Memory Error";
  if (message.find("DBAccess") != std::string::npos) return "Database Error";
  return message;
}

void HandleException(const std::exception& e) {
  TLog::Global().Error(e.what());
  if (IsGUIMode()) ShowExceptionReport(e.what());
  // Clearing here keeps an error already handled from being reported again by ShowIfErrors.
  TExceptionStat::Clear();
}

bool IsGUIMode() { return gGUIMode; }
void SetGUIModeFlag(bool on) { gGUIMode = on; }

}  // namespace qv
