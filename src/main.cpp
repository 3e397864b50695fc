// Entry point: initialise, build the application object, run it. The exit code
// is 0 after the window; a command-line run exits 0 (succeeded), 1 (an item
// failed) or 2 (could not start).
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CmdLineProcessor.h"
#include "base/AppSettings.h"
#include "platform/Params.h"
#ifdef QUORVANE_HAVE_GUI
#include "ui/Window.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> params(argv + 1, argv + argc);
  qv::SetProcessArguments(argc > 0 ? argv[0] : "quorvane", params);
#ifdef SIGXFSZ
  // A file-size limit then fails the write with an error the run reports,
  // instead of killing the process half-way through a file.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  try {
#ifdef QUORVANE_HAVE_GUI
    qv::InstallWindow(argc, argv);
#endif
    qv::TAppSettings::Load();
    qv::RegisterClasses();
    qv::TQuorvane::Instance().Run();
  } catch (const qv::EAbort&) {
    if (!params.empty()) return qv::kExitNotStarted;
  } catch (const std::exception& e) {
    qv::HandleException(e);
    if (!params.empty()) {
      std::fprintf(stderr, "%s\n", e.what());
      return qv::kExitNotStarted;
    }
  }
  return qv::TApp::ExitCode;
}
