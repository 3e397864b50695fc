#pragma once
// The command-line mode: parameters name=value, logon from the parameters or
// the session file, then one session, a workspace of sessions or a SQL script;
// everything is reported in the log file named by "logfile" and, line by line,
// on standard error. The exit code tells a scheduler how the run ended.
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/RttiUtil.h"

namespace qv {

class TDBObjectFactory;
class TConvertSession;
class TDBConvertObjectFactory;
class TConvertSessionObjectFactory;
class TTerminalProgress;

// Exit codes of a command-line run.
constexpr int kExitSucceeded = 0;   // every item succeeded (also --help, --version)
constexpr int kExitFailed = 1;      // an item failed or partly failed
constexpr int kExitNotStarted = 2;  // bad parameters, missing session or workspace file, failed logon

// The usage text of --help: every parameter and the usual calls.
std::string CommandLineUsage(const std::string& programName);
// "quorvane " + the version.
std::string CommandLineVersion(const std::string& programName);

// Writes every line it is given to standard error, without time stamp.
class TStdErrLogAppender : public TLogAppender {
 public:
  void Append(const std::string& line) override;
};

class TCmdLineProcessor : public TObject {
 public:
  TCmdLineProcessor();
  ~TCmdLineProcessor() override;

  std::vector<std::string> Params;
  std::string LogFile;
  TConvertSessionObjectFactory* SessionObjectFactory = nullptr;  // not owned
  TLogger* Logger = nullptr;                                     // "cmdline"
  std::unique_ptr<TFileLogAppender> LogAppender;
  std::unique_ptr<TStdErrLogAppender> StdErrAppender;
  int ExitCode = kExitSucceeded;

  // False without parameters; otherwise answers --help and --version, reads
  // the parameters, attaches the log file and runs Process (an escaping
  // exception is logged and gives false). ExitCode tells the outcome.
  bool Execute(const std::vector<std::string>& params);
  virtual bool Process() { return false; }

  // The trimmed value of the parameter name (case-insensitive); empty when absent.
  std::string Param(const std::string& name) const;
  // Raises ExitCode to code (a run that could not start stays so).
  void Fail(int code);

 private:
  bool PrepareLogFile();
};

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
 public:
  std::string Workspace;
  std::string SessionFile;
  std::string SqlFile;
  std::string SqlTarget;  // "source", "dest" or "check"
  TDBObjectFactory* SourceDBFactory = nullptr;
  TDBObjectFactory* TargetDBFactory = nullptr;
  TDBConvertObjectFactory* SourceConvertFactory = nullptr;
  TDBConvertObjectFactory* TargetConvertFactory = nullptr;

  bool Process() override;

 private:
  bool Logon();
  bool LogonOne(TDBObjectFactory& factory, bool useParams, const std::vector<std::string>& sections,
                const std::string& own, const std::string& failure);
  void RunWorkspace();
  // A missing or invalid file fails with `missingCode`: the run's own session
  // could not start, a workspace line is one failed item.
  void RunSession(int missingCode);
  void RunSqlFile();

  // The one-line export (OneLineExport.cpp): a table or a query straight into
  // a workbook, the session built from the parameters.
  bool IsOneLineExport() const;
  // Everything that can be checked before the logon; false with the message.
  bool CheckOneLineParams(std::string& error) const;
  // The table or query against the open database; false with the message.
  bool CheckOneLineSource(std::string& error);
  std::unique_ptr<TConvertSession> BuildOneLineSession();
  void RunOneLine();
  std::string OneLineTable;  // the table's name as the database spells it
};

class TConvertSessionCmdHandler : public TObject {
 public:
  explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory* factory) : SessionObjectFactory(factory) {}
  TConvertSessionObjectFactory* SessionObjectFactory;
  // True when every item of the session succeeded.
  bool Run(const std::string& sessionFile, const std::string& logFile);
  // A session already built; name stands for its file in the log.
  bool Run(TConvertSession& session, const std::string& name, const std::string& logFile);
};

}  // namespace qv
