#pragma once
// What the update check, the about box and the report post decide without a
// window or a network: the service addresses of config.ini and which of them
// may be used, the query sent, the reading of the answer, when the automatic
// check is due (with the two settings it keeps), the notice texts, the report's
// fields and the HTML the browser window is given.
#include <string>
#include <utility>
#include <vector>

#include "platform/DateTime.h"

namespace qv {

// config.ini: section "Update", "Site" (the folder address of the maker's
// service, holding "versioncheck.php" and "update_news.php") and "ProductPage"
// (what the update notice points to; the "Help" section's "Homepage", else the
// site, when empty); section "Report", "Address" (where the exception report
// is posted). All empty by default: no check and no report is sent.
struct TWebServiceSettings {
  std::string UpdateSite;
  std::string ProductPage;
  std::string ReportAddress;
};
TWebServiceSettings ReadWebServiceSettings(const std::string& configFile);
// config.ini in the product data folder.
TWebServiceSettings DefaultWebServiceSettings();

// Empty when the program may talk to the address: https, or http to this
// computer (localhost, 127.x.x.x, [::1]); otherwise the reason, for the user.
std::string ServiceAddressProblem(const std::string& address);
// Every byte outside the unreserved characters as %XX.
std::string PercentEncode(const std::string& text);
// address + "/" + file, with one slash between them.
std::string JoinAddress(const std::string& folder, const std::string& file);
// site/versioncheck.php?product=Quorvane&version=...&username=..., values encoded.
std::string VersionCheckAddress(const std::string& site, const std::string& fullVersion,
                                const std::string& userId);
// site/update_news.php?product=Quorvane
std::string UpdateNewsAddress(const std::string& site);

// The user text the version check sends: a random identifier made once and
// kept in the settings ("UpdateUserId"), so nothing names the person.
std::string UpdateUserId();

// The service's answer: surrounding blanks (and a byte-order mark) removed.
std::string CleanAnswer(const std::string& body);
// An update is available when the answer reads as a non-zero number (digits
// with an optional sign, point and exponent, read with a point whatever the
// locale) and differs from the local short version as text.
bool UpdateAvailable(const std::string& localShortVersion, const std::string& answer);

// The automatic check's due test over "CheckUpdateDate" (yyyymmdd).
enum class TCheckDue {
  Due,          // more than one day from that date's midnight
  NotDue,
  Empty,        // nothing stored: today is to be written, and it is not due
  InvalidDate,  // the automatic check ends without a notice or a record
};
TCheckDue CheckDue(const std::string& checkUpdateDate, TDateTime now);
// "yyyymmdd"
std::string FormatCheckDate(TDateTime now);
// A non-zero integer text (such as -1) or "True" in any case.
bool ReadsAsTrue(const std::string& value);

// The automatic check's start, reading and writing the two settings: on the
// first run "NotNotifyUpdate" becomes "False" and the check runs at once;
// when it reads true nothing runs; otherwise the due test decides (writing
// today's date when none is stored).
bool AutomaticCheckStarts(TDateTime now);
// Both checks, after they finish: "CheckUpdateDate" := today.
void RecordUpdateCheck(TDateTime now);
// "Do not remind me again": -1 when checked, "0" when cleared.
void SaveNotNotifyUpdate(bool checked);
// Whether "NotNotifyUpdate" reads true now (a missing value is not created).
bool NotNotifyUpdateSet();

// The notice dialog's texts.
std::string UpdateNoticeHeader(const std::string& remoteVersion);
std::string LatestNoticeHeader(const std::string& localShortVersion);
extern const char* const UpdateNoticeText;
extern const char* const LatestNoticeText;
extern const char* const NoUpdateServiceText;

// The exception report's form fields, in the order they are posted: app_name,
// os_version, app_version, access_version, excel_version, info, msg,
// screenshot (the file's path, or empty) and log (or empty).
std::vector<std::pair<std::string, std::string>> ExceptionReportFields(const std::string& message,
                                                                       const std::string& systemInfo,
                                                                       const std::string& screenshotPath,
                                                                       const std::string& log);

// The browser window's text: trimmed, with "<html>" put in front unless it
// starts with exactly that.
std::string PrepareHtml(const std::string& text);

}  // namespace qv
