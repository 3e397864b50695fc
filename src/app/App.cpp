/*
 * Manages the application object's lifetime through one static Singleton pointer.
 * TConvertApp::Construct registers the object, creates the session factory and the source and
 * target database factories, and publishes them in global pointers. Run then picks command-line
 * mode when the process has parameters, and the interactive runner otherwise. TConvertApp::Run
 * finishes with Shutdown, which clears the globals before destroying the factories, and then
 * deletes the object. TQuorvane::Instance creates the object on first use, and RegisterClasses
 * registers the class groups the run needs.
 */
#include "app/App.h"

#include <cstdio>

#include "base/AppSettings.h"
#include "app/BatchFile.h"
#include "app/CmdLineProcessor.h"
#include "base/GlobalStore.h"
#include "formats/ConvertFormatClasses.h"
#include "convert/DBConvertObjectFactory.h"
#include "convert/Outputer.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBAccessClassInit.h"
#include "dbaccess/DBLogon.h"
#include "dbaccess/DBObjectFactory.h"
#include "dbaccess/LogonOption.h"
#include "session/ConvertSessionExecutor.h"
#include "session/SessionClasses.h"
#include "session/SessionObjectFactory.h"
#include "platform/Params.h"
#include "platform/RegionalSettings.h"

namespace qv {

TApp* TApp::Singleton = nullptr;
int TApp::ExitCode = 0;

namespace {
// Set through SetInteractiveRunner. While it stays null, interactive mode only prints a notice.
TInteractiveRunner gInteractiveRunner = nullptr;

// Strips the folder and the first ".exe": "C:\tools\quorvane.exe" becomes "quorvane".
std::string AppNameFrom(const std::string& path) {
  std::string name = path;
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const auto exe = name.find(".exe");
  if (exe != std::string::npos) name.erase(exe, 4);
  return name;
}
}  // namespace

void SetInteractiveRunner(TInteractiveRunner runner) { gInteractiveRunner = runner; }

TApp::TApp() { AppName = AppNameFrom(ProgramPath().empty() ? "quorvane" : ProgramPath()); }

TApp::~TApp() {
  // Clears the pointer only when this object is the registered one, so destroying a second,
  // rejected instance leaves the first in place.
  if (Singleton == this) Singleton = nullptr;
}

// Any process parameter at all selects command-line mode.
bool TApp::IsCommandLine() const { return !ProcessParams().empty(); }

TApp& TApp::Instance() {
  if (!Singleton) throw Exception("TApp not create.");
  return *Singleton;
}

bool TApp::HasInstance() { return Singleton != nullptr; }

// In command-line mode an error is logged and sets kExitFailed, but only if the processor has not
// already stored its own exit code.
void TApp::Run() {
  TLog::Global().Debug("Start " + AppName);
  if (IsCommandLine()) {
    try {
      RunCommandLine();
    } catch (const std::exception& e) {
      TLog::Global().Debug(e.what());
      TLog::GetLogger("cmdline").Error(e.what());
      if (ExitCode == 0) ExitCode = kExitFailed;
    }
    return;
  }
  GUIMode = true;
  SetGUIModeFlag(true);
  StartLog();
  RunInteractive();
  StopLog();
}

// Only error-level entries go to exception.log, for the length of the interactive run. StopLog
// must run afterwards to detach the appender before it is freed.
void TApp::StartLog() {
  FileAppender = std::make_unique<TFileLogAppender>(AppDataFolder(AppName) + "exception.log");
  FileAppender->SetErrorLevel();
  TLog::Global().AddAppender(FileAppender.get());
  TExceptionStat::Start();
}

void TApp::StopLog() {
  if (FileAppender) {
    TLog::Global().RemoveAppender(FileAppender.get());
    FileAppender.reset();
  }
  TExceptionStat::Stop();
}

void TApp::GetSystemInfo(std::string& text) const {
  const auto& fs = RegionalSettings();
  text = OsVersionText() + "\r\n" + "System Language: " + fs.LanguageName + "\r\n" +
         "System Decimal Separator: " + std::string(1, fs.DecimalSeparator);
}

TConvertApp::TConvertApp() {
  // Refuses a second application object while one is registered.
  if (Singleton) throw EAbort();
}

TConvertApp::~TConvertApp() = default;

TConvertApp& TConvertApp::Instance() {
  auto* app = dynamic_cast<TConvertApp*>(Singleton);
  if (!app) throw Exception("TConvertApp not create.");
  return *app;
}

// Singleton is set first, so Instance calls made during setup can find this object. Any failure
// other than EAbort is reported, Singleton is cleared, and the error is rethrown as EAbort, so
// callers only ever see EAbort. A logon option of another type gives the batch-file creator a null
// logon.
void TConvertApp::Construct() {
  Singleton = this;
  try {
    SessionObjectFactory = CreateSessionObjectFactory();
    InitDatabases();
    GSessionObjectFactory = SessionObjectFactory.get();
    GDateTimeAsText = DateTimeAsIsoText();
    auto creator = std::make_unique<TLogonBatchFileCreator>();
    creator->SourceLogon = dynamic_cast<TDBLogonOption*>(SourceLogonOption());
    creator->TargetLogon = dynamic_cast<TDBLogonOption*>(TargetLogonOption());
    BatchFileCreator = std::move(creator);
    // The session manager arrives with the window.
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    ShowExceptionReport(e.what());
    Singleton = nullptr;
    throw EAbort();
  }
}

// The global pointers are cleared before the objects they point to are destroyed, so no global
// ever refers to a freed factory.
void TConvertApp::Shutdown() {
  GSessionObjectFactory = nullptr;
  SessionObjectFactory.reset();
  DoneDatabases();
  SessionManager.reset();
  BatchFileCreator.reset();
  if (Singleton == this) Singleton = nullptr;
}

void TConvertApp::Run() {
  TApp::Run();
  Shutdown();
  GUIMode = false;
  SetGUIModeFlag(false);
  // The object destroys itself, so it must have been created with new and must not be touched
  // after Run returns.
  delete this;
}

TDBConvertApp::~TDBConvertApp() = default;

TDBConvertApp& TDBConvertApp::Instance() {
  auto* app = dynamic_cast<TDBConvertApp*>(Singleton);
  if (!app) throw Exception("TDBConvertApp not create.");
  return *app;
}

// When SameDatabase holds, the target factory is the source factory itself and
// TargetDBFactoryOwned stays empty. Convert factories are always created, with a null connection
// when their database factory is missing.
void TDBConvertApp::InitDatabases() {
  InitSourceDBType();
  InitTargetDBType();
  if (!SourceDBType.empty()) SourceDBFactory = std::make_unique<TDBObjectFactory>(SourceDBType);
  if (!SameDatabase() && !TargetDBType.empty())
    TargetDBFactoryOwned = std::make_unique<TDBObjectFactory>(TargetDBType);
  TargetDBFactory = SameDatabase() ? SourceDBFactory.get() : TargetDBFactoryOwned.get();
  SourceConvertFactory =
      std::make_unique<TDBConvertObjectFactory>(SourceDBFactory ? &SourceDBFactory->Connection() : nullptr);
  TargetConvertFactory =
      std::make_unique<TDBConvertObjectFactory>(TargetDBFactory ? &TargetDBFactory->Connection() : nullptr);
  GSourceDBFactory = SourceDBFactory.get();
  GTargetDBFactory = TargetDBFactory;
  GSourceConvertFactory = SourceConvertFactory.get();
  GTargetConvertFactory = TargetConvertFactory.get();
}

void TDBConvertApp::DoneDatabases() {
  GSourceDBFactory = nullptr;
  GTargetDBFactory = nullptr;
  GSourceConvertFactory = nullptr;
  GTargetConvertFactory = nullptr;
  SourceDBFactory.reset();
  // In the shared case the target pointer aliases the source factory, which was already reset
  // above.
  if (!SameDatabase()) TargetDBFactoryOwned.reset();
  TargetDBFactory = nullptr;
  SourceConvertFactory.reset();
  TargetConvertFactory.reset();
}

TObject* TDBConvertApp::SourceLogonOption() const {
  return SourceDBFactory ? SourceDBFactory->DBLogon().LogonOption.get() : nullptr;
}

TObject* TDBConvertApp::TargetLogonOption() const {
  return TargetDBFactory ? TargetDBFactory->DBLogon().LogonOption.get() : nullptr;
}

bool TDBConvertApp::RunCommandLine() {
  TLog::Global().Debug("TDBConvertApp.RunCommandLine");
  TDBConvertCmdLineProcessor processor;
  processor.SessionObjectFactory = SessionObjectFactory.get();
  processor.SourceDBFactory = SourceDBFactory.get();
  processor.TargetDBFactory = TargetDBFactory;
  processor.SourceConvertFactory = SourceConvertFactory.get();
  processor.TargetConvertFactory = TargetConvertFactory.get();
  const bool ok = processor.Execute(ProcessParams());
  // The processor's exit code is adopted as given, even when Execute returns true.
  ExitCode = processor.ExitCode;
  return ok;
}

void TDBConvertApp::GetSystemInfo(std::string& text) const {
  TApp::GetSystemInfo(text);
  if (SourceDBFactory && SourceDBFactory->Connection().Connected())
    text += "\r\nSource DB Version: " + SourceDBFactory->Connection().ServerVersion();
  if (TargetDBFactory && TargetDBFactory->Connection().Connected())
    text += "\r\nDest DB Version: " + TargetDBFactory->Connection().ServerVersion();
}

void TMarrowby::RunInteractive() {
  if (gInteractiveRunner) {
    gInteractiveRunner();
    return;
  }
  std::printf("%s: this build has no window; run it with parameters for the command-line mode.\n", ProductWord);
}

std::unique_ptr<TConvertSessionObjectFactory> TMarrowby::CreateSessionObjectFactory() {
  return std::make_unique<TMarrowbySessionObjectFactory>();
}

// Creates the object on first call. If Construct throws, the half-built object is deleted and the
// exception passes on; Construct has already cleared Singleton, so a later call tries again.
TApp& TQuorvane::Instance() {
  if (!Singleton) {
    auto* app = new TQuorvane();
    try {
      app->Construct();
    } catch (...) {
      delete app;
      throw;
    }
  }
  return *Singleton;
}

void RegisterClasses() {
  RegisterDBAccessClasses();
  RegisterConvertFormatClasses();
  RegisterSessionClasses();
  TRttiUtil::RegisterType<TConvertSessionExecutor>();
  TRttiUtil::RegisterType<TLogConvertOutputer>();
}

}  // namespace qv
