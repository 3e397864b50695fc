/*
 * Builds the texts and paths the small dialogs show from the connections, the config file and the
 * running application, without any window. DBInfoText adds one block per connected connection.
 * DefaultHelpLinks reads through ReadHelpLinks. ScreenshotPath is derived from ExceptionFilePath,
 * so both follow the running appender whenever there is one.
 */
#include "ui/logic/DialogLogic.h"

#include <filesystem>

#include "app/App.h"
#include "base/AppSettings.h"
#include "base/Log.h"
#include "dbaccess/DAConnection.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/IniFile.h"

namespace qv {

TDAConnection* FactoryConnection(TDBObjectFactory* factory) { return factory ? &factory->Connection() : nullptr; }

std::string DBInfoText(const TDAConnection* source, const TDAConnection* target) {
  std::string text;
  const auto add = [&text](const char* head, const TDAConnection* c) {
    // A null or disconnected connection adds nothing, so with neither connected the text is empty.
    // Each block ends with a blank line.
    if (!c || !c->Connected()) return;
    text += std::string(head) + "\r\n" + "DB Type: " + c->ProviderName + "\r\n" + "Version: " + c->ServerVersion() +
            "\r\n\r\n";
  };
  add("[Source DB]", source);
  add("[Target DB]", target);
  return text;
}

THelpLinks ReadHelpLinks(const std::string& configFile) {
  THelpLinks links;
  std::error_code ec;
  // A missing file gives empty links, which hide both menu items; so does a failed existence
  // check, which the error code keeps from throwing.
  if (!std::filesystem::exists(configFile, ec)) return links;
  const TIniFile ini(configFile);
  links.Homepage = ini.ReadString("Help", "Homepage", "");
  links.SupportEmail = ini.ReadString("Help", "SupportEmail", "");
  return links;
}

THelpLinks DefaultHelpLinks() { return ReadHelpLinks(AppDataFolder(ProductWord) + "config.ini"); }

std::string FormCreateErrorText(const std::string& supportEmail) {
  if (supportEmail.empty()) return "Form create error!";
  return "Form create error, please send mail to " + supportEmail + "!";
}

std::string ExceptionFilePath() {
  // Where the running window's appender writes; the product folder otherwise.
  if (TApp::HasInstance() && TApp::Instance().FileAppender) return TApp::Instance().FileAppender->FileName;
  return AppDataFolder(ProductWord) + "exception.log";
}

std::string ScreenshotPath() {
  // Example: an appender writing logs/exception.log gives logs/screenshot.jpg.
  return (std::filesystem::path(ExceptionFilePath()).parent_path() / "screenshot.jpg").string();
}

std::string ExceptionReportText(const std::string& message, const std::string& systemInfo,
                                const std::string& log) {
  std::string text = ExceptionReportHeadline(message) + "\r\n\r\n" + "Exception: " + message + "\r\n\r\n" +
                     "System Info: " + systemInfo + "\r\n";
  // An empty log adds no "Log:" section at all, not even its heading.
  if (!log.empty()) text += "\r\nLog:\r\n" + log;
  return text;
}

}  // namespace qv
