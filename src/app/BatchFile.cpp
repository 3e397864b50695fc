/*
 * Builds and writes the script that runs a saved session unattended. The option objects check
 * their file names. BatchFileBytes turns the program path, session and log into one command line,
 * preceded by a comment about exit codes, and WriteBatchFile puts those bytes on disk. The logon
 * variant also saves the source and target logons into the session file, between building the
 * bytes and writing them. The batch file's extension decides its form: .bat and .cmd give a
 * Windows batch file, any other name a shell script.
 */
#include "app/BatchFile.h"

#include <filesystem>
#include <fstream>

#include "base/Log.h"
#include "dbaccess/LogonOption.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Params.h"
#include "platform/TaskRunRecord.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {

std::string Quoted(const std::string& text, bool shellScript) {
  std::string out = "\"";
  for (char c : text) {
    if (shellScript && (c == '$' || c == '`' || c == '\\' || c == '"')) out += '\\';
    out += c;
  }
  return out + "\"";
}

// Any name whose last dot does not begin .bat or .cmd (compared in lower case) is a shell script,
// including a name without a dot. So run.CMD is a batch file, while run and run.sh are scripts.
bool IsShellScript(const std::string& batchFile) {
  const auto dot = batchFile.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : LowerCase(batchFile.substr(dot));
  return ext != ".bat" && ext != ".cmd";
}

}  // namespace

std::string BatchFileExtension() {
#ifdef _WIN32
  return ".bat";
#else
  return ".sh";
#endif
}

std::string BatchCommandLine(const std::string& executable, const std::string& optionName,
                             const std::string& sessionFile, const std::string& logFile, bool shellScript) {
  // For example, /opt/q with session, a.uld and a.log gives "/opt/q"  session="a.uld"
  // logfile="a.log", with two spaces after the program.
  return Quoted(executable, shellScript) + "  " + optionName + "=" + Quoted(sessionFile, shellScript) + " logfile=" +
         Quoted(logFile, shellScript);
}

std::string DeriveFileName(const std::string& sessionFile, const std::string& newExtension) {
  const auto dot = sessionFile.find_last_of('.');
  const auto slash = sessionFile.find_last_of("/\\");
  // Only a dot after the last slash or backslash starts an extension. So s.uld gives s.log, while
  // dir.v2/s, whose only dot lies in the folder, gives dir.v2/s.log.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return sessionFile + newExtension;
  // The extension itself, not an earlier look-alike in a folder name.
  return sessionFile.substr(0, dot) + newExtension;
}

std::string MaskPassword(const std::string& commandLine) {
  // Only the first password=" is masked: x password="abc" y becomes x password="******" y. Without
  // a closing quote, everything after the opening quote is replaced.
  const std::string key = "password=\"";
  const auto at = commandLine.find(key);
  if (at == std::string::npos) return commandLine;
  const auto start = at + key.size();
  const auto end = commandLine.find('"', start);
  if (end == std::string::npos) return commandLine.substr(0, start) + "******";
  return commandLine.substr(0, start) + "******" + commandLine.substr(end);
}

bool TBatchOptions::Validate() {
  ErrorMessage.clear();
  // Checked in the order session, log, batch; a name of blanks only counts as empty.
  if (Trim(SessionFile).empty()) ErrorMessage = "Please enter sessoin file name.";
  else if (Trim(LogFile).empty()) ErrorMessage = "Please enter log file name.";
  else if (Trim(BatchFile).empty()) ErrorMessage = "Please enter batch file name.";
  return ErrorMessage.empty();
}

std::string TBatchOptions::BatchFileBytes() const {
  const bool shell = IsShellScript(BatchFile);
  std::string exe = ProgramPath();
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(exe, ec);
  // If the path cannot be made absolute, ProgramPath is kept as it is.
  if (!ec) exe = absolute.string();
  // An empty OptionName falls back to session.
  std::string line = BatchCommandLine(exe, OptionName.empty() ? "session" : OptionName, SessionFile, LogFile, shell);
  // Whoever schedules or calls the file can test how the run ended.
  const std::string note =
      "Exit code: 0 every item succeeded, 1 an item failed or partly failed, 2 the run could not start "
      "(bad parameters, missing session or workspace file, failed logon).";
  // A scheduled run tells the task scheduler when it started and how it ended.
  // A shell reads a CR as part of the last argument, so scripts end in LF.
  if (shell) return "# " + note + "\n" + WrapWithRunRecord(line) + "\n";
  // A character put as '?' would make the batch file name another file.
  const int codePage = SystemAnsiCodePage();
  const std::string missing = FirstUnmappableCharacter(line, codePage);
  // The check runs on the UTF-8 line before conversion, so the throw comes before any byte is
  // written.
  if (!missing.empty())
    throw Exception("Cannot create the batch file \"" + BatchFile + "\": the character \"" + missing +
                    "\" cannot be written in code page " + std::to_string(codePage));
  return Utf8ToCodePage("@REM " + note + "\r\n" + line, codePage) + "\r\n";
}

void TBatchOptions::WriteBatchFile(const std::string& bytes) const {
  // Binary mode keeps the chosen line ends unchanged, and trunc replaces an older file of that
  // name.
  std::ofstream out(BatchFile, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create file \"" + BatchFile + "\"");
  out << bytes;
  out.close();
  // The stream is checked again after close, because a failed flush only shows up then.
  if (!out) throw EInOutError("Cannot write file \"" + BatchFile + "\"");
  if (IsShellScript(BatchFile)) {
    std::error_code ec;
    // Execute bits for owner, group and others are added to the existing permissions. A failure
    // here is swallowed through ec and leaves the written file in place.
    std::filesystem::permissions(BatchFile,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
  }
  TLog::Global().Debug("TBatchOptions.CreateBatchFile " + BatchFile);
}

void TBatchOptions::CreateBatchFile() { WriteBatchFile(BatchFileBytes()); }

bool TLogonBatchOptions::Validate() {
  // The logons are checked before the file names. TBatchOptions::Validate, which clears
  // ErrorMessage, runs only when both logons pass or are absent.
  if (SourceLogon && !SourceLogon->Validate()) {
    ErrorMessage = SourceLogon->ErrorMessage;
    return false;
  }
  if (TargetLogon && !TargetLogon->Validate()) {
    ErrorMessage = TargetLogon->ErrorMessage;
    return false;
  }
  return TBatchOptions::Validate();
}

void TLogonBatchOptions::CreateBatchFile() {
  // Made first: a batch file that cannot be written leaves the session file as it was.
  const std::string bytes = BatchFileBytes();
  // SourceDB and TargetDB are the section names the command-line logon reads back from the session
  // file.
  if (SourceLogon) SourceLogon->SaveToIni(SessionFile, "SourceDB");
  if (TargetLogon) TargetLogon->SaveToIni(SessionFile, "TargetDB");
  WriteBatchFile(bytes);
}

void TLogonBatchFileCreator::PrepareOptions(TLogonBatchOptions& options, const std::string& sessionFile) const {
  // Any OptionName other than task (in any case) becomes session, the empty one included.
  options.OptionName = SameText(OptionName, "task") ? "task" : "session";
  options.SourceLogon = SourceLogon;
  options.TargetLogon = TargetLogon;
  options.SessionFile = sessionFile;
  // For example, /data/a.uld proposes /data/a.log here and /data/a.bat or /data/a.sh below.
  options.LogFile = DeriveFileName(sessionFile, ".log");
  options.BatchFile = DeriveFileName(sessionFile, BatchFileExtension());
}

}  // namespace qv
