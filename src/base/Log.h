#pragma once
// Named loggers, their appenders, and the records kept for exception reports.
// A logger hands "level prefix + message" to each appender whose level the line
// reaches; file lines are "[yyyy-mm-dd hh:mm:ss:zzz] " + text + CR LF in
// UTF-8, memory lines are time stamp + TAB + text.
//
// Any thread may log: the logger table, each logger's appender list and each
// memory appender are locked, and file lines are written under one lock.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {

using TLogLevel = std::uint8_t;
constexpr TLogLevel llDebug = 0;
constexpr TLogLevel llInfo = 1;
constexpr TLogLevel llWarn = 2;
constexpr TLogLevel llError = 3;
constexpr TLogLevel llFatal = 4;

// "[debug]\t" ... "[fatal]\t"; any other value is prefixed like debug.
const char* LogLevelPrefix(TLogLevel level);
// Local time as "yyyy-mm-dd hh:mm:ss:zzz".
std::string LogTimeStamp();

// Appends "[" + time stamp + "] " + text + CR LF to the file (created when
// missing) under the process-wide log-file lock. Empty file name: nothing.
// Throws EInOutError when the file cannot be opened or written.
void WriteLogLine(const std::string& fileName, const std::string& text);

class TLogAppender {
 public:
  virtual ~TLogAppender() = default;
  virtual void Append(const std::string& line) = 0;
  std::atomic<TLogLevel> Level{llDebug};
  void SetDebugLevel() { Level = llDebug; }
  void SetInfoLevel() { Level = llInfo; }
  void SetErrorLevel() { Level = llError; }
};

class TFileLogAppender : public TLogAppender {
 public:
  explicit TFileLogAppender(std::string fileName = "") : FileName(std::move(fileName)) {}
  void Append(const std::string& line) override;
  std::string FileName;
};

class TMemoryLogAppender : public TLogAppender {
 public:
  explicit TMemoryLogAppender(int maxChars = 0) : MaxChars(maxChars) {}
  void Append(const std::string& line) override;
  // Lines joined by CR LF, with a final line end (empty when there are none).
  std::string Text() const;
  // A copy of the kept lines.
  std::vector<std::string> Lines() const;
  void Clear();

  int MaxChars = 0;  // in UTF-16 code units; 0 means no limit

 private:
  std::string TextLocked() const;

  mutable std::mutex Lock_;
  std::vector<std::string> Lines_;
  int AppendCount_ = 0;
};

class TLogger {
 public:
  explicit TLogger(std::string name) : Name_(std::move(name)) {}
  const std::string& Name() const { return Name_; }
  // Appenders are not owned: whoever frees one removes it first.
  void AddAppender(TLogAppender* appender);
  // Returns only when no other thread is handing this appender a line.
  void RemoveAppender(TLogAppender* appender);
  std::vector<TLogAppender*> Appenders() const;

  void Log(TLogLevel level, const std::string& text);
  void Debug(const std::string& text) { Log(llDebug, text); }
  void Info(const std::string& text) { Log(llInfo, text); }
  void Error(const std::string& text) { Log(llError, text); }

 private:
  std::string Name_;
  // Held while appenders run, so a removed appender is no longer in use; an
  // appender may log or detach itself on the same thread.
  mutable std::recursive_mutex Lock_;
  std::vector<TLogAppender*> Appenders_;
};

class TLog {
 public:
  static TLogger& Global() { return GetLogger("Global"); }
  // Created on first request; names compare case-insensitively.
  static TLogger& GetLogger(const std::string& name);
};

// The log memory appender of the whole run (debug, 524,288 characters), which
// exception reports quote.
class TDebugHelper {
 public:
  static TMemoryLogAppender& LogAppender();
  static std::string GetLog();
  static void ClearLog();
};

// Records whether errors were logged during an operation.
class TExceptionStat {
 public:
  static void Start();
  static void Stop();
  static bool HasErrors();
  static void Clear();
  static void ShowIfErrors(const std::string& message);
};

// Shows the exception report; the window installs the dialog. In the
// command-line mode no hook is set and nothing is shown.
using TExceptionReportHook = std::function<void(const std::string& message)>;
void SetExceptionReportHook(TExceptionReportHook hook);
void ShowExceptionReport(const std::string& message);
// The headline of a report for a message ("Assertion failure", "Memory Error",
// "Database Error" or the message itself).
std::string ExceptionReportHeadline(const std::string& message);

// The handler of exceptions no code caught: logs the message as an error on
// "Global", reports it in the window mode, then clears TExceptionStat.
void HandleException(const std::exception& e);

// Whether the interactive branch of the application is running; set by the
// application object.
bool IsGUIMode();
void SetGUIModeFlag(bool on);

}  // namespace qv
