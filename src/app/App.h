#pragma once
// The application object: one per process, built by TQuorvane::Instance. Run
// chooses the mode (any parameter: command line; none: the window) and frees the
// singleton at the end. Levels: TApp run modes and logging, TConvertApp session
// machinery, TDBConvertApp database factories, TMarrowby the database-to-
// spreadsheet family, TQuorvane this product.
#include <memory>
#include <string>

#include "base/Log.h"
#include "base/RttiUtil.h"

namespace qv {

class TConvertSessionObjectFactory;
class TDBConvertObjectFactory;
class TDBObjectFactory;

class TApp : public TObject {
 public:
  ~TApp() override;

  bool GUIMode = false;
  std::unique_ptr<TFileLogAppender> FileAppender;
  std::string AppName;

  virtual bool IsCommandLine() const;
  // What the process exits with: 0 after the window; after a command-line
  // run the codes of CmdLineProcessor.h (0 succeeded, 1 failed, 2 not started).
  static int ExitCode;
  // The singleton; "TApp not create." when none exists.
  static TApp& Instance();
  static bool HasInstance();
  virtual void Run();
  virtual bool RunCommandLine() { return false; }
  virtual void RunInteractive() = 0;
  virtual void GetSystemInfo(std::string& text) const;

 protected:
  TApp();
  void StartLog();
  void StopLog();
  static TApp* Singleton;
};

class TConvertApp : public TApp {
 public:
  ~TConvertApp() override;
  // The singleton as a TConvertApp; "TConvertApp not create." when none exists.
  static TConvertApp& Instance();
  void Run() override;

  // Owned; filled in by the session and command-line subsystems as they land.
  std::unique_ptr<TConvertSessionObjectFactory> SessionObjectFactory;
  std::unique_ptr<TObject> SessionManager;
  std::unique_ptr<TObject> BatchFileCreator;

  virtual void InitDatabases() = 0;
  virtual void DoneDatabases() = 0;
  virtual std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() = 0;
  virtual bool DateTimeAsIsoText() const { return false; }
  virtual TObject* SourceLogonOption() const = 0;
  virtual TObject* TargetLogonOption() const = 0;

 protected:
  // Throws EAbort when a singleton exists already (a second start is a silent no-op).
  TConvertApp();
  // The construction steps that call virtual operations; run by Instance right
  // after the object exists, since a C++ constructor cannot dispatch to overrides.
  void Construct();
  // Frees the owned objects in the shutdown order and clears the singleton.
  void Shutdown();
};

class TDBConvertApp : public TConvertApp {
 public:
  ~TDBConvertApp() override;
  // The singleton as a TDBConvertApp; "TDBConvertApp not create." when none exists.
  static TDBConvertApp& Instance();

  std::string SourceDBType;
  std::string TargetDBType;
  std::unique_ptr<TDBObjectFactory> SourceDBFactory;
  TDBObjectFactory* TargetDBFactory = nullptr;  // owned through TargetDBFactoryOwned unless SameDatabase
  std::unique_ptr<TDBObjectFactory> TargetDBFactoryOwned;
  std::unique_ptr<TDBConvertObjectFactory> SourceConvertFactory;
  std::unique_ptr<TDBConvertObjectFactory> TargetConvertFactory;

  bool RunCommandLine() override;
  void GetSystemInfo(std::string& text) const override;
  void InitDatabases() override;
  void DoneDatabases() override;
  // The logon settings of the source (target) factory's logon object; nullptr without that factory.
  TObject* SourceLogonOption() const override;
  TObject* TargetLogonOption() const override;
  virtual void InitSourceDBType() { SourceDBType = "Dbf"; }
  virtual void InitTargetDBType() {}
  virtual bool SameDatabase() const { return false; }
};

class TMarrowby : public TDBConvertApp {
 public:
  void RunInteractive() override;
  std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() override;
  void InitTargetDBType() override { TargetDBType.clear(); }
};

class TQuorvane : public TMarrowby {
 public:
  // Creates the singleton on first call.
  static TApp& Instance();

 protected:
  TQuorvane() = default;
};

// Hook the window installs: runs the main window until it closes. Without it the
// window mode says that this build has no window.
using TInteractiveRunner = void (*)();
void SetInteractiveRunner(TInteractiveRunner runner);

// The class registrations done while the units initialise.
void RegisterClasses();

}  // namespace qv
