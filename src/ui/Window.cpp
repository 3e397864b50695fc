#include "ui/Window.h"

#include <QApplication>
#include <cstdio>

#include "app/App.h"
#include "base/AppSettings.h"
#include "base/Log.h"
#include "dbaccess/DBObjectFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/DBFLogonForm.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/MainForm.h"
#include "ui/NotifyUpdateDlg.h"

namespace qv {

namespace {
int gArgc = 0;
char** gArgv = nullptr;

// Exceptions that escape an event handler are reported, and the loop goes on.
class TQuorvaneApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      HandleException(e);
    }
    return false;
  }
};

// Qt ends the process when no display can be opened; say so instead. The
// offscreen and minimal platforms (tests) are no display: nobody could close
// a window there.
bool DisplayAvailable() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !platform.isEmpty();
}

void RunWindow() {
  if (!DisplayAvailable()) {
    std::printf("%s: no display to open the window on; run it with parameters for the command-line mode.\n",
                ProductWord);
    return;
  }
  TQuorvaneApplication app(gArgc, gArgv);
  app.setApplicationName(ProductWord);
  TMainForm form(TDBConvertApp::Instance().SourceDBFactory.get());
  form.show();
  // Asks in the background; a notice shows only when there is news.
  TNotifyUpdateDlg::NotifyUpdate(&form);
  app.exec();
}
}  // namespace

void RegisterWindowClasses() {
  TRttiUtil::RegisterType<TDBFLogonForm>();
  RegisterWizardClasses();
}

void InstallWindow(int argc, char** argv) {
  gArgc = argc > 0 ? 1 : 0;  // parameters select the command line: the window sees none
  gArgv = argv;
  RegisterWindowClasses();
  SetInteractiveRunner(RunWindow);
  SetExceptionReportHook(ShowExceptionReportDialog);
}

}  // namespace qv
