// Entry point: initialise, build the application object, run it, exit 0.
#include <csignal>
#include <string>
#include <vector>

#include "app/App.h"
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
  // Exit code 0 on every path: the outcome of an unattended run is in its log file.
  try {
#ifdef QUORVANE_HAVE_GUI
    qv::InstallWindow(argc, argv);
#endif
    qv::TAppSettings::Load();
    qv::RegisterClasses();
    qv::TQuorvane::Instance().Run();
  } catch (const qv::EAbort&) {
  } catch (const std::exception& e) {
    qv::HandleException(e);
  }
  return 0;
}
