// The update check's and the report post's rules without a network: which
// addresses are used, the query, the answer, the due test over a table of
// dates, the two settings the automatic check keeps, the HTML window's text.
#include <gtest/gtest.h>

#include <memory>

#include "../../support/Files.h"
#include "base/AppSettings.h"
#include "platform/DateTime.h"
#include "platform/Registry.h"
#include "ui/logic/WebServiceLogic.h"

namespace qv {
namespace {

// The fixture points the registry at a fresh file in a temporary directory for each test and
// clears it afterwards, so settings do not carry from one test to the next.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override { TRegistry::SetCurrent(std::make_unique<TFileRegistry>(dir.File("registry.ini"))); }
  void TearDown() override { TRegistry::SetCurrent(nullptr); }
  static std::string Get(const char* name) {
    std::string v;
    return TRegistry::Current().ReadValue(ProductRegKey, name, v) ? v : "<none>";
  }
  static void Put(const char* name, const std::string& v) { WriteRegString(ProductRegKey, name, v); }
  qvtest::TempDir dir;
};

// Builds a date-time to the minute, with zero seconds and milliseconds.
TDateTime At(int y, int m, int d, int h = 0, int mi = 0) { return EncodeDateTime(y, m, d, h, mi, 0, 0); }

TEST(WebServiceLogicTest, ServiceAddressesMustBeHttpsUnlessOnThisComputer) {
  struct Case {
    const char* address;
    bool usable;
  };
  // https is accepted in any letter case, but plain http only for a loopback host: any 127
  // address, localhost or [::1]. Hosts that merely begin with a loopback address are refused, as
  // are user-info before an @, other schemes, missing schemes, empty hosts and blanks.
  const Case cases[] = {
      {"https://updates.example.org/quorvane/", true},
      {"HTTPS://example.org", true},
      {"http://127.0.0.1:8080/svc", true},
      {"http://127.1.2.3/", true},
      {"http://localhost:9/x", true},
      {"http://[::1]:8080/", true},
      {"http://example.org/", false},
      {"http://127.0.0.1.example.org/", false},
      {"http://user@evil.example/@127.0.0.1", false},
      {"http://localhost@evil.example/", false},
      {"ftp://127.0.0.1/", false},
      {"example.org/versioncheck.php", false},
      {"https://", false},
      {"https://example.org/a b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // An empty problem text means usable, and the text is printed when a case fails.
    EXPECT_EQ(ServiceAddressProblem(c.address).empty(), c.usable) << ServiceAddressProblem(c.address);
  }
}

TEST(WebServiceLogicTest, QueryValuesAreEncoded) {
  // The characters ~ . _ - stay as they are. Everything else, including the blank and each byte of
  // the UTF-8 é, becomes % plus two uppercase hex digits.
  EXPECT_EQ(PercentEncode("a b&c=d/é~._-"), "a%20b%26c%3Dd%2F%C3%A9~._-");
  // versioncheck.php is appended to the site with or without a trailing slash. The username is
  // encoded so its & does not split the query.
  EXPECT_EQ(VersionCheckAddress("https://example.org/q", "0.1.0.5b16c56a", "ab&cd"),
            "https://example.org/q/versioncheck.php?product=Quorvane&version=0.1.0.5b16c56a&username=ab%26cd");
  EXPECT_EQ(UpdateNewsAddress("https://example.org/q/"), "https://example.org/q/update_news.php?product=Quorvane");
}

TEST(WebServiceLogicTest, AnswerIsAnUpdateWhenANonZeroNumberDiffersAsText) {
  struct Case {
    const char* answer;
    bool update;
  };
  // Against installed version 2.3, an answer is an update when its trimmed text is one finite
  // non-zero number and differs from 2.3 as text, so 2.30 and lower numbers count. Zero, overflow
  // to infinity, nan, hex, commas, several dots, markup and over-long text are not news.
  const Case cases[] = {
      {"2.3", false},      {"2.4", true},       {"2.2", true},  // lower numbers count too
      {"2.30", true},      {" 2.3\r\n", false},  // blanks around the answer are no difference
      {"\xEF\xBB\xBF" "2.3", false},
      {"3", true},         {"0", false},        {"0.0", false},     {"", false},
      {"abc", false},      {"2.3.1", false},    {"<html>404</html>", false},
      {"1e3", true},       {"1e999", false},    {"nan", false},     {"inf", false},
      {"-1", true},        {"0x10", false},     {"2,4", false},
      {"123456789012345678901234567890123", false},  // no version is that long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(UpdateAvailable("2.3", c.answer), c.update);
  }
  // A program without a version ("x.x") sees any non-zero number as news.
  EXPECT_TRUE(UpdateAvailable("x.x", "2.3"));
}

TEST(WebServiceLogicTest, DueTestOverDates) {
  const TDateTime noon = At(2026, 12, 14, 12);
  struct Case {
    const char* stored;
    TDateTime now;
    TCheckDue due;
  };
  // The stored date is YYYYMMDD, and the check is due when more than one day lies between now and
  // midnight of that date. For 20261213, 00:00 on the 14th is exactly one day and not due, but
  // 00:01 is due. Two days ahead is due, one day ahead is not.
  const Case cases[] = {
      {"20261214", noon, TCheckDue::NotDue},
      {"20261213", noon, TCheckDue::Due},
      {"20261213", At(2026, 12, 14, 0, 0), TCheckDue::NotDue},  // exactly one day: not more
      {"20261213", At(2026, 12, 14, 0, 1), TCheckDue::Due},
      {"20261130", noon, TCheckDue::Due},
      {"20251231", At(2026, 1, 1, 0, 30), TCheckDue::Due},
      {"20261216", noon, TCheckDue::Due},      // a date ahead (clock set back) counts by its distance
      {"20261215", noon, TCheckDue::NotDue},
      {"20240229", At(2024, 2, 29, 23, 59), TCheckDue::NotDue},
      {"", noon, TCheckDue::Empty},
      {"20261314", noon, TCheckDue::InvalidDate},
      {"20230229", noon, TCheckDue::InvalidDate},
      {"2026121", noon, TCheckDue::InvalidDate},
      {"2026-12-14", noon, TCheckDue::InvalidDate},
      {"yesterday", noon, TCheckDue::InvalidDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(CheckDue(c.stored, c.now), c.due);
  }
  // Only the date part is used, so 23:59 still gives the same day.
  EXPECT_EQ(FormatCheckDate(At(2026, 3, 7, 23, 59)), "20260307");
}

TEST(WebServiceLogicTest, BooleanSettingTexts) {
  // Non-zero integers such as -1, 1 and 7 read as true, and so does True in any letter case; -0,
  // decimals and yes do not.
  for (const char* t : {"-1", "1", "True", "TRUE", "true", "7"}) EXPECT_TRUE(ReadsAsTrue(t)) << t;
  for (const char* t : {"0", "False", "", "yes", "-0", "1.5"}) EXPECT_FALSE(ReadsAsTrue(t)) << t;
}

TEST_F(Settings, FirstRunChecksAtOnceAndWritesFalse) {
  const TDateTime now = At(2026, 12, 14, 12);
  // On an empty registry the first check starts at once and NotNotifyUpdate is written as False.
  // The date is written only by RecordUpdateCheck, after which the same day is not due and the
  // next morning is.
  EXPECT_TRUE(AutomaticCheckStarts(now));
  EXPECT_EQ(Get("NotNotifyUpdate"), "False");
  EXPECT_EQ(Get("CheckUpdateDate"), "<none>");  // not even read: written after the check
  RecordUpdateCheck(now);
  EXPECT_EQ(Get("CheckUpdateDate"), "20261214");
  EXPECT_FALSE(AutomaticCheckStarts(now));  // same day
  EXPECT_TRUE(AutomaticCheckStarts(At(2026, 12, 15, 9)));
}

TEST_F(Settings, AutomaticCheckFollowsTheTwoSettings) {
  const TDateTime now = At(2026, 12, 14, 12);
  struct Case {
    const char* notNotify;
    const char* date;  // nullptr: not stored
    bool starts;
    const char* dateAfter;
  };
  // Unlike the first run, NotNotifyUpdate is stored in every row. With no date or an empty one,
  // today is written and no check starts that day. A true NotNotifyUpdate (-1 or True) stops the
  // check without touching the date. A broken date stops it and is left as it is.
  const Case cases[] = {
      {"False", nullptr, false, "20261214"},  // no date yet: today is written, no check that day
      {"False", "", false, "20261214"},
      {"0", "20261213", true, "20261213"},
      {"0", "20261214", false, "20261214"},
      {"-1", "20200101", false, "20200101"},  // "Do not remind me again"
      {"True", "20200101", false, "20200101"},
      {"False", "garbage", false, "garbage"},  // a broken date: nothing, nothing recorded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.notNotify) + " " + (c.date ? c.date : "<none>"));
    // The date is deleted before each row so a value from an earlier row cannot carry over into a
    // not-stored case.
    TRegistry::Current().DeleteValue(ProductRegKey, "CheckUpdateDate");
    Put("NotNotifyUpdate", c.notNotify);
    if (c.date) Put("CheckUpdateDate", c.date);
    EXPECT_EQ(AutomaticCheckStarts(now), c.starts);
    EXPECT_EQ(Get("CheckUpdateDate"), c.dateAfter);
    EXPECT_EQ(Get("NotNotifyUpdate"), c.notNotify);
  }
  // SaveNotNotifyUpdate writes -1 or 0, forms that ReadsAsTrue reads back correctly.
  SaveNotNotifyUpdate(true);
  EXPECT_EQ(Get("NotNotifyUpdate"), "-1");
  EXPECT_TRUE(NotNotifyUpdateSet());
  SaveNotNotifyUpdate(false);
  EXPECT_EQ(Get("NotNotifyUpdate"), "0");
  EXPECT_FALSE(NotNotifyUpdateSet());
}

TEST_F(Settings, UserTextIsOneRandomIdentifierKept) {
  // The identifier is 32 lowercase hex characters. It is created once, stored under UpdateUserId
  // and returned unchanged on later calls.
  const std::string id = UpdateUserId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(UpdateUserId(), id);
  EXPECT_EQ(Get("UpdateUserId"), id);
  // Someone's name put there is replaced, never sent.
  Put("UpdateUserId", "alice");
  // A stored value of another form is replaced rather than returned.
  EXPECT_NE(UpdateUserId(), "alice");
  // A fresh registry file gets a different identifier, so the value is not fixed for the computer.
  TRegistry::SetCurrent(std::make_unique<TFileRegistry>(dir.File("other.ini")));
  EXPECT_NE(UpdateUserId(), id);
}

TEST(WebServiceLogicTest, ConfigNamesTheServicesAndNothingByDefault) {
  qvtest::TempDir dir;
  // A missing file yields empty update and report addresses.
  const TWebServiceSettings none = ReadWebServiceSettings(dir.File("missing.ini"));
  EXPECT_EQ(none.UpdateSite, "");
  EXPECT_EQ(none.ReportAddress, "");
  qvtest::WriteAll(dir.File("config.ini"), "[Help]\nHomepage=https://example.org/home\n"
                                           "[Update]\nSite=https://example.org/svc/\n"
                                           "[Report]\nAddress=https://example.org/report.php\n");
  TWebServiceSettings s = ReadWebServiceSettings(dir.File("config.ini"));
  EXPECT_EQ(s.UpdateSite, "https://example.org/svc/");
  EXPECT_EQ(s.ProductPage, "https://example.org/home");
  EXPECT_EQ(s.ReportAddress, "https://example.org/report.php");
  // Without a Help homepage, the product page falls back to the update site.
  qvtest::WriteAll(dir.File("config.ini"), "[Update]\nSite=https://example.org/svc/\n");
  EXPECT_EQ(ReadWebServiceSettings(dir.File("config.ini")).ProductPage, "https://example.org/svc/");
}

TEST(WebServiceLogicTest, ReportFieldsAndHtml) {
  // The nine fields keep this order. The info field is Exception: plus the message, a blank line
  // with CRLF endings, then System Info: plus the system text.
  const auto fields = ExceptionReportFields("Boom", "Linux", "/tmp/screenshot.jpg", "the log");
  std::vector<std::string> names;
  for (const auto& f : fields) names.push_back(f.first);
  EXPECT_EQ(names, (std::vector<std::string>{"app_name", "os_version", "app_version", "access_version",
                                             "excel_version", "info", "msg", "screenshot", "log"}));
  EXPECT_EQ(fields[0].second, "Quorvane");
  EXPECT_EQ(fields[5].second, "Exception: Boom\r\n\r\nSystem Info: Linux");
  EXPECT_EQ(fields[6].second, "Boom");

  // Blanks around the text are trimmed, and <html> is put in front unless the text already begins
  // with it in lower case.
  EXPECT_EQ(PrepareHtml("  <p>x</p>\n"), "<html><p>x</p>");
  EXPECT_EQ(PrepareHtml("<html><body>x</body></html>  "), "<html><body>x</body></html>");
  EXPECT_EQ(PrepareHtml("<HTML>x"), "<html><HTML>x");  // the tag test is case-sensitive
}

}  // namespace
}  // namespace qv
