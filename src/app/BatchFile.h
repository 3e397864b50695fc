#pragma once
// Batch files that run a saved session unattended: the logon goes into the
// session file, and a one-line script calls the program with "session" and
// "logfile".
#include <string>

#include "base/RttiUtil.h"

namespace qv {

class TDBLogonOption;

class TBatchOptions : public TObject {
 public:
  std::string OptionName = "session";
  std::string SessionFile;
  std::string LogFile;
  std::string BatchFile;
  std::string ErrorMessage;

  // First failure wins; its text is left in ErrorMessage.
  virtual bool Validate();
  // Throws, writing nothing, when a Windows batch file would need a character
  // its code page cannot hold.
  virtual void CreateBatchFile();

 protected:
  // A shell script in UTF-8 ending in LF; a ".bat" or ".cmd" file in the
  // system ANSI code page ending in CR LF.
  std::string BatchFileBytes() const;
  void WriteBatchFile(const std::string& bytes) const;
};

class TLogonBatchOptions : public TBatchOptions {
 public:
  TDBLogonOption* SourceLogon = nullptr;  // not owned
  TDBLogonOption* TargetLogon = nullptr;  // not owned

  bool Validate() override;
  // Writes the logons into the session file, then the batch file.
  void CreateBatchFile() override;
};

// The line that runs the session: "<exe>"  <option>="<session>" logfile="<log>".
// For a shell script the characters the shell expands inside double quotes
// are escaped, so a file name can never change what runs.
std::string BatchCommandLine(const std::string& executable, const std::string& optionName,
                             const std::string& sessionFile, const std::string& logFile, bool shellScript);
// The file names the dialog proposes: the session file with the first
// occurrence of its extension replaced.
std::string DeriveFileName(const std::string& sessionFile, const std::string& newExtension);
// The batch extension of this platform: ".bat" on Windows, ".sh" elsewhere.
std::string BatchFileExtension();
// The command-line form of a logon with the password shown as "******".
std::string MaskPassword(const std::string& commandLine);

class TBatchFileCreator : public TObject {
 public:
  std::string OptionName;  // empty means "session"
  // Shows the dialog; the window installs it.
  virtual void CreateDialog() {}
};

class TLogonBatchFileCreator : public TBatchFileCreator {
 public:
  TDBLogonOption* SourceLogon = nullptr;
  TDBLogonOption* TargetLogon = nullptr;
  // The options the dialog starts with for a session file.
  void PrepareOptions(TLogonBatchOptions& options, const std::string& sessionFile) const;
};

}  // namespace qv
