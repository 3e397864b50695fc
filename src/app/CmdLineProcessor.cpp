/*
 * Runs the program without a window, driven by name=value parameters. Execute answers --help and
 * --version on standard output. Otherwise it attaches standard error and the log file to the
 * shared cmdline logger, rejects malformed parameters and calls the virtual Process. The database
 * variant chooses between a one-line export, a workspace of sessions, a single session and a SQL
 * script, and logs on first from the parameters or the session file's sections. Each session runs
 * through TConvertSessionCmdHandler, which wires the outputer, the terminal progress line and the
 * executor together. Outcomes accumulate in ExitCode through Fail, which keeps the highest code.
 */
#include "app/CmdLineProcessor.h"

#include "app/TerminalProgress.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/GlobalStore.h"
#include "base/ProgramVersion.h"
#include "convert/Outputer.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/SqlExecutor.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Params.h"
#include "platform/TextUtil.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionExecutor.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionObjectFactory.h"

namespace qv {

namespace {

// Empty names and any file-system error count as missing, and a folder is not a file.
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
  // A UTF-8 byte-order mark is cut off. Otherwise, bytes that are not valid UTF-8 are read as the
  // system ANSI code page and converted.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  // Text saved by older tools is in the ANSI code page; UTF-8 stays as it is.
  return IsValidUtf8(bytes) ? bytes : CodePageToUtf8(bytes, SystemAnsiCodePage());
}

std::vector<std::string> SectionNames(const std::string& fileName) {
  // A missing session file yields no sections, so LogonOne falls through to its failure message.
  if (!FileExists(fileName)) return {};
  TIniFile ini(fileName);
  return ini.ReadSections();
}

bool HasSection(const std::vector<std::string>& sections, const std::string& name) {
  for (const auto& s : sections)
    if (SameText(s, name)) return true;
  return false;
}

// Only the first parameter is tested, so session=a.uld --help is a run in which --help fails the
// name=value check.
bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?" || arg == "-?"; }

}  // namespace

std::string CommandLineUsage(const std::string& programName) {
  const std::string p = programName.empty() ? "quorvane" : programName;
  return "Usage: " + p + " name=value ...   (no parameter: the window)\n"
         "Exports DBF tables into XLSX and XLS workbooks as saved sessions describe them,\n"
         "or one table or query straight from the parameters.\n"
         "\n"
         "Parameters:\n"
         "  session=FILE       run this session (.uld, .ulq, .uls, .ula); its [SourceDB] section logs on\n"
         "  workspace=FILE     run every session file listed in FILE, one per line\n"
         "  logfile=FILE       write the run's log to FILE (its folder is created when missing)\n"
         "  sql=FILE           run the SQL script FILE on the source database\n"
         "  source_sql=FILE    run the SQL script FILE on the source database\n"
         "  dest_sql=FILE      run the SQL script FILE on the target database (there is none)\n"
         "  dbf_database=DIR   log on to the DBF folder DIR instead of the session's [SourceDB]\n"
         "  dbf_username=TEXT  logon user name\n"
         "  dbf_password=TEXT  logon password\n"
         "  dbf_format=MEMBER  DBF format: dfAuto (each table's own), dfdBaseIII ... dfdBaseVII, dfFoxPro2, ...\n"
         "  dbf_unicode=BOOL   logon option: True or False\n"
         "  dbf_codepage=CP    code page of every table's text, e.g. 65001 (UTF-8), 1251; default: as each table says\n"
         "\n"
         "One-line export (with dbf_database=, without session=):\n"
         "  source_table=NAME  export this table ...\n"
         "  source_query=SQL   ... or the rows of this select statement (not both)\n"
         "  dest_file=FILE     the workbook; .xlsx or .xlsm (1048576 rows a sheet) or .xls (65536);\n"
         "                     an existing workbook keeps its other sheets and a .bak copy\n"
         "  sheet=NAME         the sheet to write or replace; default Data\n"
         "  record_limit=N     rows per sheet, header included; the rest continues on NAME_2, ...\n"
         "  cell_types=MODE    text (default): every value as text; typed: dates, times, logicals\n"
         "                     and numbers as cells of their kind\n"
         "  save_session=FILE  also save the session (.uld for a table, .ulq for a query) with its\n"
         "                     logon, to run later as session=FILE\n"
         "  On a terminal a progress line (rows, rows/s, time left) is shown on standard error.\n"
         "\n"
         "  --help, -h, /?     show this text\n"
         "  --version          show the version\n"
         "\n"
         "Examples:\n"
         "  " + p + " session=examples/customers.uld logfile=run.log\n"
         "  " + p + " session=S.uld workspace=list.txt logfile=run.log\n"
         "  " + p + " sql=script.sql dbf_database=examples/data logfile=run.log\n"
         "  " + p + " dbf_database=examples/data source_table=customers dest_file=out/customers.xlsx\n"
         "  " + p + " dbf_database=examples/data source_query=\"select * from products\" dest_file=p.xls\n"
         "\n"
         "Log lines go to the log file and to standard error.\n"
         "Exit codes: 0 every item succeeded, 1 an item failed or partly failed,\n"
         "            2 the run could not start (bad parameters, missing session or workspace file,\n"
         "              failed logon).\n";
}

std::string CommandLineVersion(const std::string& programName) {
  return (programName.empty() ? std::string("quorvane") : programName) + " " + ProgramVersionText() + "\n";
}

void TStdErrLogAppender::Append(const std::string& line) {
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

TCmdLineProcessor::TCmdLineProcessor() : Logger(&TLog::GetLogger("cmdline")) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  // The logger is shared under the name cmdline, so the appenders are removed here, before the
  // members that own them are freed after this body.
  if (LogAppender) Logger->RemoveAppender(LogAppender.get());
  if (StdErrAppender) Logger->RemoveAppender(StdErrAppender.get());
}

// Keeps the highest code: ExitCode 1 with Fail(2) becomes 2, while ExitCode 2 with Fail(1) stays
// 2.
void TCmdLineProcessor::Fail(int code) { ExitCode = std::max(ExitCode, code); }

// A log file in a folder that does not exist yet gets its folder (batch files
// name logs beside their sessions); one that still cannot be written stops
// the run before it does anything.
bool TCmdLineProcessor::PrepareLogFile() {
  // Without logfile= nothing is checked here.
  if (LogFile.empty()) return true;
  std::error_code ec;
  const std::filesystem::path path(LogFile);
  if (path.has_parent_path() && !std::filesystem::exists(path.parent_path(), ec)) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      Logger->Error("Cannot create the folder of the log file " + LogFile + ": " + ec.message());
      return false;
    }
  }
  // Append mode creates a missing file and leaves an existing log's contents untouched.
  std::ofstream probe(LogFile, std::ios::binary | std::ios::app);
  if (!probe) {
    Logger->Error("Cannot write the log file " + LogFile);
    return false;
  }
  return true;
}

std::string TCmdLineProcessor::Param(const std::string& name) const {
  // The first matching parameter wins, and items without = are skipped. Name and value are both
  // trimmed, so " LogFile = run.log " answers logfile with run.log.
  for (const auto& p : Params) {
    const auto eq = p.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(Trim(p.substr(0, eq)), name)) return Trim(p.substr(eq + 1));
  }
  return "";
}

bool TCmdLineProcessor::Execute(const std::vector<std::string>& params) {
  // ExitCode is left untouched here.
  if (params.empty()) return false;
  Params = params;
  const std::string program = std::filesystem::path(ProgramPath()).filename().string();
  if (IsHelp(params[0]) || params[0] == "--version") {
    const std::string text = IsHelp(params[0]) ? CommandLineUsage(program) : CommandLineVersion(program);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    ExitCode = kExitSucceeded;
    return true;
  }
  // Standard error is attached before the log file is prepared, so a log file that cannot be
  // prepared is still reported.
  StdErrAppender = std::make_unique<TStdErrLogAppender>();
  StdErrAppender->SetInfoLevel();
  Logger->AddAppender(StdErrAppender.get());
  LogFile = Param("logfile");
  if (!PrepareLogFile()) {
    Fail(kExitNotStarted);
    return false;
  }
  LogAppender = std::make_unique<TFileLogAppender>(LogFile);
  LogAppender->SetInfoLevel();
  Logger->AddAppender(LogAppender.get());
  // This check runs after both appenders exist, so the complaint also reaches the log file. A
  // parameter such as =x, whose name is empty, is refused too.
  for (const auto& p : Params) {
    const auto eq = p.find('=');
    if (eq == std::string::npos || Trim(p.substr(0, eq)).empty()) {
      Logger->Error("Invalid parameter \"" + p + "\": parameters are name=value (see --help).");
      Fail(kExitNotStarted);
      return false;
    }
  }
  // A false result from Process means the run could not start, while an exception means it started
  // and failed. A true result keeps whatever codes Process recorded through Fail.
  try {
    const bool ok = Process();
    if (!ok) Fail(kExitNotStarted);
    return ok;
  } catch (const std::exception& e) {
    Logger->Error(e.what());
    Fail(kExitFailed);
    return false;
  }
}

bool TDBConvertCmdLineProcessor::LogonOne(TDBObjectFactory& factory, bool useParams,
                                          const std::vector<std::string>& sections, const std::string& own,
                                          const std::string& failure) {
  // Tries, in order, the parameters, then the section named own in the session file, then the
  // TargetDB section. The TargetDB fallback applies only to the source and only when source and
  // target share one factory. With none of these the failure text is logged. Exceptions from the
  // logon are logged and count as a failed logon.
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
  // Without any factory there is nothing to log on to.
  if (!SourceDBFactory && !TargetDBFactory) return true;
  bool useParams = false;
  // Any parameter whose name contains database or server, in any case, makes every logon use the
  // parameters; dbf_database=examples/data is one such name.
  for (const auto& p : Params) {
    const std::string name = LowerCase(p.substr(0, p.find('=')));
    if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) useParams = true;
  }
  // The sections are read from the session= file even in workspace mode. So session=S.uld
  // workspace=list.txt logs on with S.uld's sections before every listed session runs.
  const auto sections = SectionNames(SessionFile);
  if (SourceDBFactory &&
      !LogonOne(*SourceDBFactory, useParams, sections, "SourceDB", "Can not logon Source DB, no cmd params, no ini values."))
    return false;
  // A factory shared by source and target logs on only once.
  if (TargetDBFactory && TargetDBFactory != SourceDBFactory &&
      !LogonOne(*TargetDBFactory, useParams, sections, "TargetDB", "Can not logon Target DB, no cmd params, no ini values."))
    return false;
  return true;
}

bool TDBConvertCmdLineProcessor::Process() {
  // The one-line export checks what it can before the logon, and checks the table or query only
  // afterwards, once the database is open.
  if (IsOneLineExport()) {
    std::string error;
    if (!CheckOneLineParams(error)) {
      Logger->Error(error);
      return false;
    }
    if (!Logon()) return false;
    if (!CheckOneLineSource(error)) {
      Logger->Error(error);
      return false;
    }
    RunOneLine();
    return true;
  }
  SessionFile = Param("session");
  Workspace = Param("workspace");
  if (Workspace.empty() && SessionFile.empty() && Param("source_sql").empty() && Param("dest_sql").empty() &&
      Param("sql").empty()) {
    Logger->Error("Nothing to run: give session=, workspace= or sql= (see --help).");
    return false;
  }
  // Said before the logon, which would otherwise fail for want of the file's [SourceDB].
  if (Workspace.empty() && !SessionFile.empty() && !FileExists(SessionFile)) {
    Logger->Error("session file: " + SessionFile + " not exists.");
    return false;
  }
  if (!Logon()) return false;
  if (!Workspace.empty()) {
    RunWorkspace();
  } else if (!SessionFile.empty()) {
    RunSession(kExitNotStarted);
  } else {
    // Only the first script given runs, in the order source_sql, dest_sql, sql. The target check
    // lets RunSqlFile take the source factory, or the target one when there is no source.
    const std::pair<const char*, const char*> scripts[] = {{"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}};
    for (const auto& [name, target] : scripts) {
      SqlFile = Param(name);
      if (SqlFile.empty()) continue;
      SqlTarget = target;
      RunSqlFile();
      break;
    }
  }
  // Returns true even when items failed, since their outcome is already recorded in ExitCode.
  return true;
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  // A missing workspace file means the run could not start, unlike a missing session listed inside
  // it, which is one failed item.
  if (!FileExists(Workspace)) {
    Logger->Error("workspace file: " + Workspace + " not exists.");
    Fail(kExitNotStarted);
    return;
  }
  Logger->Info(Workspace);
  std::istringstream lines(ReadFileText(Workspace));
  std::string line;
  // Each line, with its CR stripped for CRLF files, names one session. An empty line is reported
  // as a missing session file and counts as a failed item. An exception from one session leaves
  // this loop and ends in Execute's handler.
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SessionFile = line;
    RunSession(kExitFailed);
  }
}

void TDBConvertCmdLineProcessor::RunSession(int missingCode) {
  if (!FileExists(SessionFile)) {
    Logger->Error("session file: " + SessionFile + " not exists.");
    Fail(missingCode);
    return;
  }
  Logger->Info(SessionFile);
  // The file must be recognised by the session factory; a missing factory fails the same way.
  if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(SessionFile)) {
    Logger->Error("invalid session file: " + SessionFile);
    Fail(missingCode);
    return;
  }
  // A false result from the handler, meaning a session with failed items, counts as a failed item
  // whatever missingCode says.
  if (!TConvertSessionCmdHandler(SessionObjectFactory).Run(SessionFile, LogFile)) Fail(kExitFailed);
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
  TDBObjectFactory* db = nullptr;
  // source and dest each pick their own factory and may find none. Any other target takes the
  // source factory, else the target one.
  if (SqlTarget == "source") db = SourceDBFactory;
  else if (SqlTarget == "dest") db = TargetDBFactory;
  else db = SourceDBFactory ? SourceDBFactory : TargetDBFactory;
  if (!db) {
    Logger->Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    Fail(kExitNotStarted);
    return;
  }
  if (!FileExists(SqlFile)) {
    Logger->Error("sql file: " + SqlFile + " not exists.");
    Fail(kExitNotStarted);
    return;
  }
  Logger->Info("start execute sql.");
  // Errors while reading or executing the script are logged and fail the run, and the end line is
  // logged in either case.
  try {
    const std::string text = ReadFileText(SqlFile);
    Logger->Info(text);
    TConnSqlExecutor executor;
    executor.SetConnection(&db->Connection());
    executor.Execute(text);
  } catch (const std::exception& e) {
    Logger->Error("exception: " + std::string(e.what()));
    Fail(kExitFailed);
  }
  Logger->Info("end execute sql.");
}

bool TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
  auto loaded = SessionObjectFactory->LoadSession(sessionFile);
  auto* session = dynamic_cast<TConvertSession*>(loaded.get());
  // The loaded object must be a TConvertSession; anything else throws with its real class name.
  if (!session)
    throw Exception("Cast Error: TObject to TConvertSession, Real type: " + loaded->ClassName());
  return Run(*session, sessionFile, logFile);
}

bool TConvertSessionCmdHandler::Run(TConvertSession& session, const std::string& name, const std::string& logFile) {
  auto outputerObj = SessionObjectFactory->NewLogOutputer(name, logFile);
  // The outputer may be of another type. In that case no echo or progress is wired, and the
  // executor receives nullptr.
  auto* outputer = dynamic_cast<TOutputer*>(outputerObj.get());
  // Rows done, speed and time left, on a terminal only.
  TTerminalProgress progress(TTerminalProgress::StdErrIsTerminal());
  if (outputer) {
    outputer->LogFile = logFile;
    // The conversion's lines reach a person at the terminal as well.
    outputer->Echo = [&progress](const std::string& line) {
      // Clearing the progress line first keeps a log line from being printed over it.
      progress.Clear();
      TStdErrLogAppender().Append(line);
    };
  }
  auto* log = dynamic_cast<TLogConvertOutputer*>(outputer);
  // Progress reports are wired only when standard error is a terminal.
  if (log && progress.Enabled())
    log->ProgressReport = [&progress](const TConvertStatus& s) { progress.Update(s); };
  auto executorObj = SessionObjectFactory->NewExecutor();
  auto* executor = dynamic_cast<TSessionExecutor*>(executorObj.get());
  if (!executor) throw Exception("Cast Error: TObject to TSessionExecutor");
  // The session's ConvertType is published globally for the duration of the run. It is reset to
  // nullptr on both the normal and the exception path, so the global never outlives this call.
  GConvertTypeOptions = session.ConvertType;
  executor->SetSession(&session);
  executor->SetOutputer(outputer);
  executor->SetCommandLine(true);
  bool ok = false;
  try {
    ok = executor->Execute();
  } catch (...) {
    GConvertTypeOptions = nullptr;
    progress.Clear();
    throw;
  }
  GConvertTypeOptions = nullptr;
  progress.Clear();
  // When the executor tracks items, a run with failed items turns into false even if Execute
  // returned true.
  if (auto* items = dynamic_cast<TConvertSessionExecutor*>(executor)) ok = ok && items->FailedItems.empty();
  return ok;
}

}  // namespace qv
