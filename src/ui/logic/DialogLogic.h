#pragma once
// The texts the small dialogs show and the settings they read, without a window.
#include <string>

namespace qv {

class TDAConnection;
class TDBObjectFactory;

// The connection of a database factory of the global store; null without one.
TDAConnection* FactoryConnection(TDBObjectFactory* factory);

// The "Database Information" text: "[Source DB]" with the type and version of a
// connected source, then the same for a connected target ("[Target DB]").
// Either connection may be null.
std::string DBInfoText(const TDAConnection* source, const TDAConnection* target);

// The maker's addresses, from config.ini section "Help" ("Homepage",
// "SupportEmail"); an empty one hides its menu item.
struct THelpLinks {
  std::string Homepage;
  std::string SupportEmail;
};
THelpLinks ReadHelpLinks(const std::string& configFile);
// config.ini in the product data folder.
THelpLinks DefaultHelpLinks();

// The "System Error" text of a child window that could not be created.
std::string FormCreateErrorText(const std::string& supportEmail);

// The exception file the window's file appender writes, and the screenshot
// kept beside it.
std::string ExceptionFilePath();
std::string ScreenshotPath();

// The text "Copy" puts on the clipboard: the headline, the message, the system
// information and, when asked, the log.
std::string ExceptionReportText(const std::string& message, const std::string& systemInfo,
                                const std::string& log);

}  // namespace qv
