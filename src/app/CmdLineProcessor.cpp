#include "app/CmdLineProcessor.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/GlobalStore.h"
#include "convert/Outputer.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/SqlExecutor.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/TextUtil.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"

namespace qv {

namespace {

bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

std::string ReadFileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file \"" + name + "\"");
  std::ostringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  // Text saved by older tools is in the ANSI code page; UTF-8 stays as it is.
  return IsValidUtf8(bytes) ? bytes : CodePageToUtf8(bytes, SystemAnsiCodePage());
}

std::vector<std::string> SectionNames(const std::string& fileName) {
  if (!FileExists(fileName)) return {};
  TIniFile ini(fileName);
  return ini.ReadSections();
}

bool HasSection(const std::vector<std::string>& sections, const std::string& name) {
  for (const auto& s : sections)
    if (SameText(s, name)) return true;
  return false;
}

}  // namespace

TCmdLineProcessor::TCmdLineProcessor() : Logger(&TLog::GetLogger("cmdline")) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  if (LogAppender) Logger->RemoveAppender(LogAppender.get());
}

std::string TCmdLineProcessor::Param(const std::string& name) const {
  for (const auto& p : Params) {
    const auto eq = p.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(Trim(p.substr(0, eq)), name)) return Trim(p.substr(eq + 1));
  }
  return "";
}

bool TCmdLineProcessor::Execute(const std::vector<std::string>& params) {
  if (params.empty()) return false;
  Params = params;
  LogFile = Param("logfile");
  LogAppender = std::make_unique<TFileLogAppender>(LogFile);
  LogAppender->SetInfoLevel();
  Logger->AddAppender(LogAppender.get());
  try {
    return Process();
  } catch (const std::exception& e) {
    Logger->Error(e.what());
    return false;
  }
}

bool TDBConvertCmdLineProcessor::LogonOne(TDBObjectFactory& factory, bool useParams,
                                          const std::vector<std::string>& sections, const std::string& own,
                                          const std::string& failure) {
  TDBLogon& logon = factory.DBLogon();
  try {
    bool connected = false;
    if (useParams) {
      connected = logon.LogonFromStrings(Params);
    } else if (HasSection(sections, own)) {
      connected = logon.LogonFromIni(SessionFile, own);
    } else if (own == "SourceDB" && SourceDBFactory == TargetDBFactory && HasSection(sections, "TargetDB")) {
      connected = logon.LogonFromIni(SessionFile, "TargetDB");
    } else {
      Logger->Error(failure);
      return false;
    }
    if (!connected) Logger->Error("Can not logon " + std::string(own == "SourceDB" ? "Source" : "Target") + " DB.");
    return connected;
  } catch (const std::exception& e) {
    Logger->Error(e.what());
    return false;
  }
}

bool TDBConvertCmdLineProcessor::Logon() {
  if (!SourceDBFactory && !TargetDBFactory) return true;
  bool useParams = false;
  for (const auto& p : Params) {
    const std::string name = LowerCase(p.substr(0, p.find('=')));
    if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) useParams = true;
  }
  const auto sections = SectionNames(SessionFile);
  if (SourceDBFactory &&
      !LogonOne(*SourceDBFactory, useParams, sections, "SourceDB", "Can not logon Source DB, no cmd params, no ini values."))
    return false;
  if (TargetDBFactory && TargetDBFactory != SourceDBFactory &&
      !LogonOne(*TargetDBFactory, useParams, sections, "TargetDB", "Can not logon Target DB, no cmd params, no ini values."))
    return false;
  return true;
}

bool TDBConvertCmdLineProcessor::Process() {
  SessionFile = Param("session");
  if (!Logon()) return false;
  Workspace = Param("workspace");
  if (!Workspace.empty()) {
    RunWorkspace();
  } else if (!SessionFile.empty()) {
    RunSession();
  } else {
    const std::pair<const char*, const char*> scripts[] = {{"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    for (const auto& [name, target] : scripts) {
      SqlFile = Param(name);
      if (SqlFile.empty()) continue;
      SqlTarget = target;
      RunSqlFile();
      break;
    }
  }
  return true;
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (!FileExists(Workspace)) {
    Logger->Error("workspace file: " + Workspace + " not exists.");
    return;
  }
  Logger->Info(Workspace);
  std::istringstream lines(ReadFileText(Workspace));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SessionFile = line;
    RunSession();
  }
}

void TDBConvertCmdLineProcessor::RunSession() {
  if (!FileExists(SessionFile)) {
    Logger->Error("session file: " + SessionFile + " not exists.");
    return;
  }
  Logger->Info(SessionFile);
  if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(SessionFile)) {
    Logger->Error("invalid session file: " + SessionFile);
    return;
  }
  TConvertSessionCmdHandler(SessionObjectFactory).Run(SessionFile, LogFile);
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
  TDBObjectFactory* db = nullptr;
  if (SqlTarget == "source") db = SourceDBFactory;
  else if (SqlTarget == "dest") db = TargetDBFactory;
  else db = SourceDBFactory ? SourceDBFactory : TargetDBFactory;
  if (!db) {
    Logger->Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    return;
  }
  Logger->Info("start execute sql.");
  try {
    const std::string text = ReadFileText(SqlFile);
    Logger->Info(text);
    TConnSqlExecutor executor;
    executor.SetConnection(&db->Connection());
    executor.Execute(text);
  } catch (const std::exception& e) {
    Logger->Error("exception: " + std::string(e.what()));
  }
  Logger->Info("end execute sql.");
}

void TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
  auto loaded = SessionObjectFactory->LoadSession(sessionFile);
  auto* session = dynamic_cast<TConvertSession*>(loaded.get());
  if (!session)
    throw Exception("Cast Error: TObject to TConvertSession, Real type: " + loaded->ClassName());
  auto outputerObj = SessionObjectFactory->NewLogOutputer(sessionFile, logFile);
  auto* outputer = dynamic_cast<TOutputer*>(outputerObj.get());
  if (outputer) outputer->LogFile = logFile;
  auto executorObj = SessionObjectFactory->NewExecutor();
  auto* executor = dynamic_cast<TSessionExecutor*>(executorObj.get());
  if (!executor) throw Exception("Cast Error: TObject to TSessionExecutor");
  GConvertTypeOptions = session->ConvertType;
  executor->SetSession(session);
  executor->SetOutputer(outputer);
  executor->SetCommandLine(true);
  executor->Execute();
  GConvertTypeOptions = nullptr;
}

}  // namespace qv
