#pragma once
// The command-line mode: parameters name=value, logon from the parameters or
// the session file, then one session, a workspace of sessions or a SQL script;
// everything is reported in the log file named by "logfile".
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "base/RttiUtil.h"

namespace qv {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TConvertSessionObjectFactory;

class TCmdLineProcessor : public TObject {
 public:
  TCmdLineProcessor();
  ~TCmdLineProcessor() override;

  std::vector<std::string> Params;
  std::string LogFile;
  TConvertSessionObjectFactory* SessionObjectFactory = nullptr;  // not owned
  TLogger* Logger = nullptr;                                     // "cmdline"
  std::unique_ptr<TFileLogAppender> LogAppender;

  // False without parameters; otherwise reads them, attaches the log file and
  // runs Process (an escaping exception is logged and gives false).
  bool Execute(const std::vector<std::string>& params);
  virtual bool Process() { return false; }

  // The trimmed value of the parameter name (case-insensitive); empty when absent.
  std::string Param(const std::string& name) const;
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
  void RunSession();
  void RunSqlFile();
};

class TConvertSessionCmdHandler : public TObject {
 public:
  explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory* factory) : SessionObjectFactory(factory) {}
  TConvertSessionObjectFactory* SessionObjectFactory;
  void Run(const std::string& sessionFile, const std::string& logFile);
};

}  // namespace qv
