/*
 * Handles the program's web services: reading the update and report addresses from config.ini,
 * checking that an address is usable, and building the version-check and news addresses. It keeps
 * three registry values under the product key: an anonymous user id, the date of the last update
 * check, and the "do not notify" flag. AutomaticCheckStarts reads the last two to decide whether a
 * check runs at start-up, and RecordUpdateCheck and SaveNotNotifyUpdate write them back. The rest
 * builds notice texts, exception-report fields and HTML shown to the user.
 */
#include "ui/logic/WebServiceLogic.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <locale>
#include <random>
#include <sstream>

#include "base/AppSettings.h"
#include "base/Log.h"
#include "base/ProgramVersion.h"
#include "platform/IniFile.h"
#include "platform/RegionalSettings.h"
#include "platform/Registry.h"
#include "platform/TextUtil.h"

namespace qv {

namespace {
const char* const kNotNotifyUpdate = "NotNotifyUpdate";
const char* const kCheckUpdateDate = "CheckUpdateDate";
const char* const kUpdateUserId = "UpdateUserId";

// An empty text is not a number, so callers that pass an empty part or date prefix get false.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  if (SameText(host, "localhost") || host == "[::1]") return true;
  const auto parts = Split(host, '.');
  if (parts.size() != 4 || parts[0] != "127") return false;
  for (const auto& p : parts)
    if (!AllDigits(p) || p.size() > 3 || std::stoi(p) > 255) return false;
  return true;
}

// The number an answer reads as, or 0 when it is not a plain decimal number.
double AnswerNumber(const std::string& text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  // The syntax is checked by hand first: optional sign, digits with an optional point, at least
  // one mantissa digit, then an optional exponent with digits. ".5" and "5." pass, while "e5",
  // "1.2.3" and "1,5" give 0.
  if (text.empty() || text.size() > 32) return 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return 0;
  }
  if (i != text.size()) return 0;
  std::istringstream in(text);
  // The classic locale makes "." the decimal point whatever the user's locale.
  in.imbue(std::locale::classic());
  double value = 0;
  // An exponent out of range fails the read.
  if (!(in >> value)) return 0;
  // Overflowing exponents fail the read, and any non-finite result is also returned as 0; callers
  // take 0 to mean "no number".
  return std::isfinite(value) ? value : 0;
}
}  // namespace

TWebServiceSettings ReadWebServiceSettings(const std::string& configFile) {
  TWebServiceSettings s;
  std::error_code ec;
  // A missing or unreadable config file gives settings with every address empty.
  if (!std::filesystem::exists(configFile, ec)) return s;
  const TIniFile ini(configFile);
  s.UpdateSite = Trim(ini.ReadString("Update", "Site", ""));
  s.ProductPage = Trim(ini.ReadString("Update", "ProductPage", ""));
  // Falls back from the update section's product page to the help homepage and then to the update
  // site itself.
  if (s.ProductPage.empty()) s.ProductPage = Trim(ini.ReadString("Help", "Homepage", ""));
  if (s.ProductPage.empty()) s.ProductPage = s.UpdateSite;
  s.ReportAddress = Trim(ini.ReadString("Report", "Address", ""));
  return s;
}

TWebServiceSettings DefaultWebServiceSettings() {
  return ReadWebServiceSettings(AppDataFolder(ProductWord) + "config.ini");
}

std::string ServiceAddressProblem(const std::string& address) {
  for (unsigned char c : address)
    if (c <= ' ' || c == 0x7f) return "The address \"" + address + "\" contains blanks or control characters.";
  // Returns an empty text when the address is acceptable, or the first problem found. Without
  // "://" the scheme is empty and the function returns before rest is cut.
  const std::size_t colon = address.find("://");
  const std::string scheme = colon == std::string::npos ? "" : LowerCase(address.substr(0, colon));
  if (scheme != "https" && scheme != "http") return "The address \"" + address + "\" is no web address.";
  // The host: after the scheme and any user part, before the port or path.
  std::string rest = address.substr(colon + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const std::size_t at = rest.rfind('@');
  if (at != std::string::npos) rest = rest.substr(at + 1);
  std::string host = rest;
  if (!host.empty() && host[0] == '[') {
    // A bracketed IPv6 host keeps its brackets for IsLoopbackHost. Without a closing "]", find
    // gives npos, npos + 1 wraps to 0, and the empty host is reported as naming no server.
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (host.empty()) return "The address \"" + address + "\" names no server.";
  if (scheme == "http" && !IsLoopbackHost(host))
    return "The address \"" + address + "\" must start with https:// (plain http is only for this computer).";
  return "";
}

std::string PercentEncode(const std::string& text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Letters, digits and "-._~" pass through; every other byte, including each byte of a
    // multi-byte character, becomes "%" and two upper-case hex digits, for example a blank becomes
    // "%20".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string JoinAddress(const std::string& folder, const std::string& file) {
  // An empty folder gives "/" + file.
  if (!folder.empty() && folder.back() == '/') return folder + file;
  return folder + "/" + file;
}

std::string VersionCheckAddress(const std::string& site, const std::string& fullVersion,
                                const std::string& userId) {
  return JoinAddress(site, "versioncheck.php") + "?product=" + PercentEncode(ProductWord) +
         "&version=" + PercentEncode(fullVersion) + "&username=" + PercentEncode(userId);
}

std::string UpdateNewsAddress(const std::string& site) {
  return JoinAddress(site, "update_news.php") + "?product=" + PercentEncode(ProductWord);
}

std::string UpdateUserId() {
  std::string id = ReadRegString(ProductRegKey, kUpdateUserId);
  // A stored id is kept only if it is exactly 32 lower-case hex characters. Anything else,
  // including no value, is replaced by a new id.
  bool valid = id.size() == 32;
  for (char c : id) valid = valid && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (valid) return id;
  std::random_device random;
  id.clear();
  for (int i = 0; i < 4; ++i) {
    char part[9];
    // Each of the four random_device draws is written as at least eight hex digits, giving the
    // 32-character form the check above accepts next time.
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    id += part;
  }
  WriteRegString(ProductRegKey, kUpdateUserId, id);
  return id;
}

std::string CleanAnswer(const std::string& body) {
  std::string text = body;
  // Drops a leading UTF-8 byte order mark before trimming, so the version text compares cleanly.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  return Trim(text);
}

bool UpdateAvailable(const std::string& localShortVersion, const std::string& answer) {
  const std::string remote = CleanAnswer(answer);
  // The answer is compared as text, not as a number. Any nonzero number that differs from the
  // local version counts, including a lower one, and "2.10" differs from "2.1".
  return AnswerNumber(remote) != 0 && remote != localShortVersion;
}

TCheckDue CheckDue(const std::string& checkUpdateDate, TDateTime now) {
  if (checkUpdateDate.empty()) return TCheckDue::Empty;
  // Only the first eight characters, read as YYYYMMDD, are used; anything after them is ignored.
  if (checkUpdateDate.size() < 8 || !AllDigits(checkUpdateDate.substr(0, 8))) return TCheckDue::InvalidDate;
  TDateTime last = 0;
  if (!TryEncodeDate(std::stoi(checkUpdateDate.substr(0, 4)), std::stoi(checkUpdateDate.substr(4, 2)),
                     std::stoi(checkUpdateDate.substr(6, 2)), last))
    return TCheckDue::InvalidDate;
  // Due once the stored date lies more than one day from now in either direction, so a date in the
  // future also triggers a check.
  return std::fabs(now - last) > 1.0 ? TCheckDue::Due : TCheckDue::NotDue;
}

std::string FormatCheckDate(TDateTime now) {
  int year = 0, month = 0, day = 0;
  DecodeDate(now, year, month, day);
  std::string out;
  // Produces the YYYYMMDD form that CheckDue reads back.
  AppendZeroPadded(out, year, 4);
  AppendZeroPadded(out, month, 2);
  AppendZeroPadded(out, day, 2);
  return out;
}

bool ReadsAsTrue(const std::string& value) {
  const std::string v = Trim(value);
  if (SameText(v, "True")) return true;
  // Besides "True" in any case, a signed or unsigned integer with a nonzero digit is true: "-1"
  // and "+3" are true, and "0", "00", "" and "yes" are false.
  const std::string digits = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? v.substr(1) : v;
  if (!AllDigits(digits)) return false;
  return digits.find_first_not_of('0') != std::string::npos;
}

bool AutomaticCheckStarts(TDateTime now) {
  const std::string notNotify = ReadRegString(ProductRegKey, kNotNotifyUpdate);
  const bool firstTime = notNotify.empty();
  // The very first run writes "False" and checks at once; the empty value read before the write is
  // not true, so the next test passes.
  if (firstTime) WriteRegString(ProductRegKey, kNotNotifyUpdate, "False");
  if (ReadsAsTrue(notNotify)) return false;
  if (firstTime) return true;
  switch (CheckDue(ReadRegString(ProductRegKey, kCheckUpdateDate), now)) {
    case TCheckDue::Due:
      return true;
    case TCheckDue::Empty:
      // With no date stored yet, today is recorded and no check starts, so the next check comes
      // more than a day later.
      WriteRegString(ProductRegKey, kCheckUpdateDate, FormatCheckDate(now));
      return false;
    case TCheckDue::InvalidDate:
      // An unreadable date blocks automatic checks until RecordUpdateCheck writes a valid one.
      TLog::Global().Debug("AutomaticCheckStarts: CheckUpdateDate is no date");
      return false;
    case TCheckDue::NotDue:
      return false;
  }
  return false;
}

void RecordUpdateCheck(TDateTime now) { WriteRegString(ProductRegKey, kCheckUpdateDate, FormatCheckDate(now)); }

// "-1" and "0" are values ReadsAsTrue reads as true and false.
void SaveNotNotifyUpdate(bool checked) { WriteRegString(ProductRegKey, kNotNotifyUpdate, checked ? "-1" : "0"); }

bool NotNotifyUpdateSet() {
  std::string value;
  // A value that cannot be read counts as not set.
  return TRegistry::Current().ReadValue(ProductRegKey, kNotNotifyUpdate, value) && ReadsAsTrue(value);
}

std::string UpdateNoticeHeader(const std::string& remoteVersion) {
  return std::string("Updates are available for ") + ProductWord + ", version " + remoteVersion;
}

std::string LatestNoticeHeader(const std::string& localShortVersion) {
  return "This is the latest version (" + localShortVersion + ") of " + ProductWord;
}

const char* const UpdateNoticeText = "Please download and install latest version from ";
const char* const LatestNoticeText = "You can see update news on this page: ";
const char* const NoUpdateServiceText =
    "No update service is configured. Its address is the key \"Site\" of the section \"Update\" in config.ini.";

std::vector<std::pair<std::string, std::string>> ExceptionReportFields(const std::string& message,
                                                                       const std::string& systemInfo,
                                                                       const std::string& screenshotPath,
                                                                       const std::string& log) {
  // The pairs are returned in this fixed order. "info" joins the message and the system info with
  // an empty line between them, using CRLF line ends.
  return {{"app_name", ProductWord},
          {"os_version", OsVersionText()},
          {"app_version", ProgramVersionText() + " (" + BuildArchitecture() + ")"},
          // This platform has no office programs to report the versions of.
          {"access_version", ""},
          {"excel_version", ""},
          {"info", "Exception: " + message + "\r\n" + "\r\n" + "System Info: " + systemInfo},
          {"msg", message},
          {"screenshot", screenshotPath},
          {"log", log}};
}

std::string PrepareHtml(const std::string& text) {
  const std::string html = Trim(text);
  // The "<html>" test is case-sensitive and only an opening tag is added; no closing tag is
  // appended.
  if (html.rfind("<html>", 0) == 0) return html;
  return "<html>" + html;
}

}  // namespace qv
