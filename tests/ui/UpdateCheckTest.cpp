// The update check, the about box, the browser window and the report post,
// against a loopback HTTP server run by the test: the notices each answer
// gives (or none), the settings recorded, what reaches the server, and that
// nothing is sent where no address is configured.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

#include "../TestHome.h"
#include "ModalHelper.h"
#include "app/App.h"
#include "base/AppSettings.h"
#include "base/GlobalStore.h"
#include "base/Log.h"
#include "base/ProgramVersion.h"
#include "dbaccess/DBObjectFactory.h"
#include "platform/Registry.h"
#include "platform/TaskTrigger.h"
#include "ui/AboutBox.h"
#include "ui/ExceptionReportDlg.h"
#include "ui/MainForm.h"
#include "ui/NotifyUpdateDlg.h"
#include "ui/WebBrowserForm.h"
#include "ui/Window.h"
#include "ui/logic/WebServiceLogic.h"
#include "ui/net/WebClient.h"

using namespace qv;

namespace {

// An HTTP/1.1 server on 127.0.0.1 that records every request and answers each
// with the status and body set (or, when silent, never).
class LoopbackServer : public QObject {
 public:
  // One request as the server saw it: Method and Target are the first two space-separated words of
  // the request line, Head is everything before the blank line (request line included), and Body
  // is exactly Content-Length bytes after it.
  struct Request {
    QByteArray Method, Target, Head, Body;
  };
  // Only 200 is sent with the reason "OK"; any other code goes out as "Not Found", which is the
  // phrase the 404 report test expects to see.
  int Status = 200;
  QByteArray Answer;
  // When set, a complete request is still recorded but no reply is written and the socket stays
  // open, so the client has to give up by its own timeout.
  bool Silent = false;
  // Appended in the order each request becomes complete, one entry per connection.
  QList<Request> Requests;

  // Listens on a free loopback port chosen by the system; Base() reports it. Every connection
  // accepted from then on has its readyRead routed to Read, and Qt makes each accepted socket a
  // child of the server.
  LoopbackServer() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection())
        connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
    });
  }
  // Ends in a slash, so callers append relative paths such as "svc/" or "report.php".
  QString Base() const { return QString("http://127.0.0.1:%1/").arg(server_.serverPort()); }

 private:
  // Bytes build up per socket until the header block and the announced body are both present;
  // earlier calls return without effect. Example: the blank line at index 100 with Content-Length
  // 20 needs 100 + 4 + 20 = 124 bytes before the request is recorded.
  void Read(QTcpSocket* s) {
    QByteArray& buffer = buffers_[s];
    buffer += s->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QByteArray head = buffer.left(end);
    int length = 0;
    for (const QByteArray& line : head.split('\n'))
      if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toInt();
    if (buffer.size() < end + 4 + length) return;
    // value() yields an empty array when the request line has fewer words, so a malformed line
    // records empty fields instead of failing.
    const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
    Requests << Request{first.value(0), first.value(1), head, buffer.mid(end + 4, length)};
    // The buffer is dropped once a request is taken, so a second request on the same socket would
    // be parsed from scratch.
    buffers_.remove(s);
    if (Silent) return;
    // Content-Length and "Connection: close" match the disconnect below, so the client reads the
    // whole body and then sees the end of the stream.
    s->write("HTTP/1.1 " + QByteArray::number(Status) + (Status == 200 ? " OK" : " Not Found") +
             "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: " + QByteArray::number(Answer.size()) +
             "\r\nConnection: close\r\n\r\n" + Answer);
    s->disconnectFromHost();
  }
  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

// A port nothing listens on.
quint16 ClosedPort() {
  // The probe is closed when it goes out of scope on return, so the port it was given is free
  // again by the time the caller connects to it.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

// Every modal window that opens: its texts are kept, a hook for its name may
// act on it, then it is closed.
struct Seen {
  // Text holds the lblHeader label, or a message box's own text; Link is the tooltip of lblLink,
  // not its visible text. Any label that is missing leaves an empty string.
  QString Name, Caption, Text, Notify, Link;
};
class DialogWatch : public QObject {
 public:
  // One entry per window, in the order the windows became the active modal widget.
  QList<Seen> Shown;
  // Keyed by the window's objectName; a window with no hook is only recorded and closed.
  std::map<QString, std::function<void(QWidget*)>> Hooks;

  // The timer fires only while an event loop runs, that is inside a modal exec, QTRY_* or qWait,
  // which is when the dialogs under test are open.
  DialogWatch() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

 private:
  static QString LabelText(QWidget* w, const char* name) {
    auto* label = w->findChild<QLabel*>(name);
    return label ? label->text() : QString();
  }
  // Only the top modal window is looked at. busy_ keeps a window that stays open across several
  // ticks from being recorded more than once; entries of destroyed windows turn null and never
  // match again.
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    for (const auto& p : busy_)
      if (p == w) return;
    busy_ << w;
    Seen s{w->objectName(), w->windowTitle(), LabelText(w, "lblHeader"), LabelText(w, "lblNotify"), QString()};
    if (auto* link = w->findChild<QLabel*>("lblLink")) s.Link = link->toolTip();
    if (auto* box = qobject_cast<QMessageBox*>(w)) s.Text = box->text();
    Shown << s;
    // Acted on from a timer of its own: a window the hook opens (a message
    // box) needs this poll to run again meanwhile.
    const auto hook = Hooks.find(w->objectName());
    // An empty function when no hook is registered, which the lambda below tests before calling.
    std::function<void(QWidget*)> act = hook != Hooks.end() ? hook->second : nullptr;
    // The QPointer guards against the window being destroyed before the posted call runs. A hook
    // may already have closed it; otherwise btnClose is preferred so the dialog's own close
    // handling runs, and reject() is used only for a QDialog without one. Other windows stay open.
    QTimer::singleShot(0, this, [act, window = QPointer<QWidget>(w)] {
      if (act && window) act(window);
      if (!window || !window->isVisible()) return;
      if (auto* close = window->findChild<QPushButton*>("btnClose")) close->click();
      else if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
    });
  }
  QTimer timer_;
  QList<QPointer<QWidget>> busy_;
};

}  // namespace

class UpdateCheckTest : public QObject {
  Q_OBJECT

 public slots:
  // Invoked by name as the URL handler for http and https, which is why it must be a slot:
  // QDesktopServices::openUrl then records the address here instead of starting a browser.
  void OpenedUrl(const QUrl& url) { opened_ << url.toString(); }

 private:
  std::unique_ptr<qvtest::TempDir> home_;
  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<DialogWatch> watch_;
  QStringList opened_;

  static QString Reg(const char* name) {
    std::string v;
    return QString::fromStdString(TRegistry::Current().ReadValue(ProductRegKey, name, v) ? v : "<none>");
  }
  // The same formatting the program applies to CheckUpdateDate, so the two can be compared as
  // strings.
  static QString Today() { return QString::fromStdString(FormatCheckDate(NowDateTime())); }
  static void WriteConfig(const std::string& text) {
    // Replaces the whole config.ini each time. The Help homepage is always written because the
    // notice link and the about box's support line are both compared against it; the text passed
    // in adds further sections.
    qvtest::WriteAll(AppDataFolder(ProductWord) + "config.ini", "[Help]\nHomepage=https://example.org/quorvane\n" + text);
  }
  // The "svc/" suffix is why every expected request path begins with /svc/.
  void UseSite(const QString& base) { WriteConfig("[Update]\nSite=" + base.toStdString() + "svc/\n"); }
  // How the server is to answer: "down" (nothing listens), "slow" (no answer),
  // or a status and a body.
  void Serve(const QString& mode, int status, const QByteArray& body) {
    if (mode == "down") {
      // Nothing in the test listens on this port, and server_ gets no request in this mode.
      UseSite(QString("http://127.0.0.1:%1/").arg(ClosedPort()));
      return;
    }
    // Each call sets all three fields, so nothing carries over from an earlier mode within a test.
    server_->Silent = mode == "slow";
    server_->Status = status;
    server_->Answer = body;
    UseSite(server_->Base());
  }
  // Serves the answer of the current row of manualCheckAnswers_data; its mode
  // and the notice header it should give.
  std::pair<QString, QString> ServeRow() {
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, header);
    Serve(mode, status, body);
    return {mode, header};
  }
  static QString LocalShort() { return QString::fromStdString(ShortVersion(ProgramVersionText())); }
  // Reads UpdateUserId from the registry at the time of the call, so it must run after the check
  // has stored the identifier.
  static QByteArray ExpectedTarget() {
    return QByteArray::fromStdString("/svc/versioncheck.php?product=Quorvane&version=" +
                                     PercentEncode(ProgramVersionText()) + "&username=" + Reg("UpdateUserId").toStdString());
  }

 private slots:
  void initTestCase() {
    RegisterClasses();
    RegisterWindowClasses();
    // Kept below the QTRY timeouts used below, so the "slow" row ends in the latest-version notice
    // well within them.
    VersionCheckTimeoutMs() = 800;
    QDesktopServices::setUrlHandler("https", this, "OpenedUrl");
    QDesktopServices::setUrlHandler("http", this, "OpenedUrl");
  }
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
  }

  // Each test starts with a new home (and so an empty registry and config), a server on a new port
  // and an empty dialog record.
  void init() {
    home_ = std::make_unique<qvtest::TempDir>();
    qvtest::UseWindowHome(*home_);
    server_ = std::make_unique<LoopbackServer>();
    watch_ = std::make_unique<DialogWatch>();
    opened_.clear();
  }

  // The watch goes first so no poll runs against windows or state being torn down; the registry is
  // unset before the home holding it is removed.
  void cleanup() {
    watch_.reset();
    server_.reset();
    TRegistry::SetCurrent(nullptr);
    home_.reset();
  }

  void manualCheckAnswers_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("header");  // empty: the latest-version notice
    QTest::newRow("higher") << "answer" << 200 << QByteArray("9.9\n") << "Updates are available for Quorvane, version 9.9";
    // A lower version than this build still counts as an update: only an answer equal to the local
    // short version gives the latest-version notice.
    QTest::newRow("lower") << "answer" << 200 << QByteArray("0.05")
                           << "Updates are available for Quorvane, version 0.05";
    QTest::newRow("same") << "answer" << 200 << LocalShort().toUtf8() << "";
    // A refused connection, a 404, no answer before the timeout and a body that is not a version
    // all end in the same notice as an equal version.
    QTest::newRow("down") << "down" << 0 << QByteArray() << "";
    QTest::newRow("404") << "answer" << 404 << QByteArray("9.9") << "";
    QTest::newRow("slow") << "slow" << 0 << QByteArray() << "";
    QTest::newRow("garbled") << "answer" << 200 << QByteArray("<html><body>Internal error</body>") << "";
  }

  // "Check Update" always answers, records the day, and asks with the
  // program's version and an anonymous identifier, values encoded.
  void manualCheckAnswers() {
    const auto [mode, header] = ServeRow();
    TNotifyUpdateDlg::CheckUpdate(nullptr);
    // The notice may come only after the 800 ms timeout of the "slow" row, hence the long wait.
    QTRY_COMPARE_WITH_TIMEOUT(watch_->Shown.size(), 1, 10000);
    // The date may be written after the notice appears, so it is polled separately.
    QTRY_COMPARE_WITH_TIMEOUT(Reg("CheckUpdateDate"), Today(), 5000);
    const Seen s = watch_->Shown.front();
    QCOMPARE(s.Name, QString("NotifyUpdateDlg"));
    QCOMPARE(s.Caption, QString("Check Update"));
    if (header.isEmpty()) {
      QCOMPARE(s.Text, "This is the latest version (" + LocalShort() + ") of Quorvane");
      QCOMPARE(s.Notify, QString("You can see update news on this page: "));
      QVERIFY2(s.Link.endsWith("/svc/update_news.php?product=Quorvane"), qPrintable(s.Link));
    } else {
      QCOMPARE(s.Text, header);
      QCOMPARE(s.Notify, QString("Please download and install latest version from "));
      QCOMPARE(s.Link, QString("https://example.org/quorvane"));
    }
    QCOMPARE(Reg("NotNotifyUpdate"), QString("<none>"));  // the manual check does not consult it
    // In "down" mode the request went to the closed port, so server_ has nothing to check.
    if (mode == "down") return;
    QCOMPARE(server_->Requests.size(), 1);
    QCOMPARE(server_->Requests[0].Method, QByteArray("GET"));
    QCOMPARE(server_->Requests[0].Target, ExpectedTarget());
    // The anonymous identifier is created by the check itself and is 32 characters long.
    QCOMPARE(Reg("UpdateUserId").size(), qsizetype(32));
  }

  // The same rows as the manual check; an empty header here means no notice at all.
  void automaticCheckShowsOnlyNews_data() { manualCheckAnswers_data(); }

  // The first automatic check runs at once, shows a notice only for another
  // version, and records the day either way.
  void automaticCheckShowsOnlyNews() {
    const QString header = ServeRow().second;
    TNotifyUpdateDlg::NotifyUpdate(nullptr);
    // Checked at once, with no waiting: NotifyUpdate writes "False" before the answer arrives.
    QCOMPARE(Reg("NotNotifyUpdate"), QString("False"));
    QTRY_COMPARE_WITH_TIMEOUT(Reg("CheckUpdateDate"), Today(), 10000);
    if (header.isEmpty()) {
      QCOMPARE(watch_->Shown.size(), 0);
    } else {
      QCOMPARE(watch_->Shown.size(), 1);
      QCOMPARE(watch_->Shown[0].Caption, QString("Upgrade Notify"));
      QCOMPARE(watch_->Shown[0].Text, header);
    }
  }

  void automaticCheckFollowsSettings_data() {
    QTest::addColumn<QString>("notNotify");
    QTest::addColumn<QString>("date");  // "<none>": not stored
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("dateAfter");
    const QString today = Today();
    // FormatCheckDate of the current time minus one, the value the rows call yesterday.
    const QString yesterday = QString::fromStdString(FormatCheckDate(NowDateTime() - 1));
    // "-1" turns the automatic check off, while "False" and "0" both leave it on. Only "checked
    // yesterday" reaches the server; "no date yet" stores today's date without asking, and a date
    // that cannot be read is left as it is.
    QTest::newRow("turned off") << "-1" << yesterday << false << yesterday;
    QTest::newRow("checked today") << "False" << today << false << today;
    QTest::newRow("no date yet") << "0" << "<none>" << false << today;
    QTest::newRow("broken date") << "0" << "2026-13-45" << false << "2026-13-45";
    QTest::newRow("checked yesterday") << "0" << yesterday << true << today;
  }

  void automaticCheckFollowsSettings() {
    QFETCH(QString, notNotify);
    QFETCH(QString, date);
    QFETCH(bool, asks);
    QFETCH(QString, dateAfter);
    // Every row is served a higher version, so any request that is made leads to a notice.
    Serve("answer", 200, "9.9");
    WriteRegString(ProductRegKey, "NotNotifyUpdate", notNotify.toStdString());
    if (date != "<none>") WriteRegString(ProductRegKey, "CheckUpdateDate", date.toStdString());
    TNotifyUpdateDlg::NotifyUpdate(nullptr);
    if (asks) {
      QTRY_COMPARE_WITH_TIMEOUT(watch_->Shown.size(), 1, 10000);
      QCOMPARE(watch_->Shown[0].Text, QString("Updates are available for Quorvane, version 9.9"));
    }
    // For rows whose date does not change this passes at once; the wait below then gives a late
    // request or notice time to show before the counts are compared.
    QTRY_COMPARE_WITH_TIMEOUT(Reg("CheckUpdateDate"), dateAfter, 5000);
    QTest::qWait(300);
    QCOMPARE(server_->Requests.size(), asks ? 1 : 0);
    QCOMPARE(watch_->Shown.size(), asks ? 1 : 0);
  }

  // Without an address nothing is asked or written; "Check Update" says why.
  // An address that is neither https nor on this computer is refused.
  void noServiceNoCheck() {
    // No [Update] section, so no address is configured.
    WriteConfig("");
    // Only the manual check may speak, so one window after both calls shows that the automatic
    // check stayed silent.
    TNotifyUpdateDlg::NotifyUpdate(nullptr);
    TNotifyUpdateDlg::CheckUpdate(nullptr);
    QCOMPARE(watch_->Shown.size(), 1);
    QCOMPARE(watch_->Shown[0].Text, QString(NoUpdateServiceText));
    // Plain http to another host is refused, unlike the http loopback addresses used by the other
    // tests.
    WriteConfig("[Update]\nSite=http://example.org/svc/\n");
    TNotifyUpdateDlg::NotifyUpdate(nullptr);
    TNotifyUpdateDlg::CheckUpdate(nullptr);
    QCOMPARE(watch_->Shown.size(), 2);
    QVERIFY2(watch_->Shown[1].Text.contains("must start with https://"), qPrintable(watch_->Shown[1].Text));
    // Gives any stray request or registry write time to arrive before the checks below.
    QTest::qWait(200);
    for (const char* name : {"NotNotifyUpdate", "CheckUpdateDate", "UpdateUserId"})
      QCOMPARE(Reg(name), QString("<none>"));
    QCOMPARE(server_->Requests.size(), 0);
  }

  // "Do not remind me again" writes at each click; the link opens the browser.
  void noticeCheckBoxAndLink() {
    Serve("answer", 200, "9.9");
    QStringList written;
    // Runs inside the notice's modal loop. Each click writes the setting at once: "-1" while
    // ticked, "0" once cleared.
    watch_->Hooks["NotifyUpdateDlg"] = [&written](QWidget* dialog) {
      auto* box = dialog->findChild<QCheckBox*>("chkNotShow");
      box->click();
      written << Reg("NotNotifyUpdate");
      box->click();
      written << Reg("NotNotifyUpdate");
      box->click();
      written << Reg("NotNotifyUpdate");
      auto* link = dialog->findChild<QLabel*>("lblLink");
      // The dialog opens the configured homepage, which the URL handler records in opened_.
      emit link->linkActivated("ignored: the dialog opens its own address");
    };
    TNotifyUpdateDlg::CheckUpdate(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(watch_->Shown.size(), 1, 10000);
    QCOMPARE(written, QStringList({"-1", "0", "-1"}));
    QCOMPARE(opened_, QStringList({"https://example.org/quorvane"}));
    // Checked there, the automatic check stays away.
    TNotifyUpdateDlg::NotifyUpdate(nullptr);
    QTest::qWait(200);
    // Still the one request from the manual check: the date it recorded today keeps the automatic
    // check from asking again.
    QCOMPARE(server_->Requests.size(), 1);
  }

  // The Help menu's two items; the about box shows the build's version.
  void mainWindowAboutAndCheck() {
    // An answer equal to the local version, so the Help menu's check ends in the latest-version
    // notice.
    Serve("answer", 200, LocalShort().toUtf8());
    TDBObjectFactory factory("Dbf");
    // Process-wide pointer used while the form exists; the inner scope destroys the form before
    // the pointer is cleared and the factory is freed.
    GSourceDBFactory = &factory;
    {
      TMainForm form(&factory);
      QString product, version, support;
      // Runs while the about box is modal, so all three strings are filled by the time trigger()
      // returns.
      watch_->Hooks["AboutBox"] = [&](QWidget* box) {
        product = box->findChild<QLabel*>("ProductName")->text();
        version = box->findChild<QLabel*>("VersionLabel1")->text();
        support = box->findChild<QLabel*>("HyperType")->text() + " " + box->findChild<QLabel*>("HyperLink1")->toolTip();
        emit box->findChild<QLabel*>("HyperLink1")->linkActivated("x");
        box->findChild<QPushButton*>("btnOK")->click();
      };
      // Shown[0] is the about box; the later check adds its notice as Shown[1].
      form.findChild<QAction*>("actAbout")->trigger();
      QCOMPARE(product, QString("Quorvane (%1)").arg(QString::fromStdString(BuildArchitecture())));
      const TVersionParts p = SplitVersion(ProgramVersionText());
      QCOMPARE(version, QString::fromStdString("Version " + p.Major + "." + p.Minor + " (Release " + p.Release +
                                               " Build " + p.Build + ")"));
      QCOMPARE(support, QString("Support: https://example.org/quorvane"));
      QCOMPARE(opened_, QStringList({"https://example.org/quorvane"}));
      form.findChild<QAction*>("actCheckUpdate")->trigger();
      QTRY_COMPARE_WITH_TIMEOUT(watch_->Shown.size(), 2, 10000);
      QCOMPARE(watch_->Shown[1].Caption, QString("Check Update"));
      QCOMPARE(watch_->Shown[1].Text, "This is the latest version (" + LocalShort() + ") of Quorvane");
    }
    GSourceDBFactory = nullptr;
  }

  // The browser window shows the text as HTML; a link goes to the desktop's browser.
  void browserWindowShowsHtml() {
    QString caption, text;
    bool maximized = false;
    watch_->Hooks["WebBrowserForm"] = [&](QWidget* form) {
      auto* browser = form->findChild<QTextBrowser*>("WebBrowser");
      caption = form->windowTitle();
      text = browser->toPlainText();
      maximized = form->isMaximized();
      // Two anchors are sent, but only the https address is expected to reach opened_.
      emit browser->anchorClicked(QUrl("https://example.org/answer?id=7"));
      emit browser->anchorClicked(QUrl("file:///etc/passwd"));
    };
    // The true argument is what makes the window open maximized, and the blanks around the markup
    // do not appear in the plain text.
    ShowHtml("  <p>Thank <b>you</b>, <a href=\"https://example.org/answer?id=7\">see the answer</a></p> \n", true);
    QCOMPARE(caption, QString("Web Browser"));
    QCOMPARE(text, QString("Thank you, see the answer"));
    QVERIFY(maximized);
    QCOMPARE(opened_, QStringList({"https://example.org/answer?id=7"}));
  }

  // "Send Report" posts the report, with the log, as a multipart form; the
  // answer shows in the browser window once the dialog closes.
  void reportPostReachesServer() {
    // HTML that the browser window must turn into the plain text compared below; Status keeps its
    // default of 200.
    server_->Answer = "<p>Report 42 received</p>";
    WriteConfig("[Report]\nAddress=" + server_->Base().toStdString() + "report.php\n");
    // A line that can be found later in the "log" part of the post, and then found absent from the
    // log.
    TLog::Global().Debug("marker line before the failure");
    QString info, browserText;
    // The click sends synchronously, so the label read right after it already holds the sent
    // message.
    watch_->Hooks["ExceptionReportDlg"] = [&](QWidget* dialog) {
      info = dialog->findChild<QLabel*>("lblSendInfo")->text();
      QVERIFY(dialog->findChild<QPushButton*>("btnSend")->isVisible());
      dialog->findChild<QPushButton*>("btnSend")->click();
      info += " | " + dialog->findChild<QLabel*>("lblSendInfo")->text();
    };
    watch_->Hooks["WebBrowserForm"] = [&](QWidget* form) {
      browserText = form->findChild<QTextBrowser*>("WebBrowser")->toPlainText();
    };
    // The message carries the UTF-8 bytes of "é" to show that non-ASCII text arrives unchanged in
    // the 8-bit text part.
    ShowExceptionReportDialog("Boom \xC3\xA9 17");
    QCOMPARE(info, QString("Send Report posts this report (the message, the system information, and the log and "
                           "screenshot when ticked) to 127.0.0.1. | The report has been sent."));
    QCOMPARE(browserText, QString("Report 42 received"));
    QCOMPARE(server_->Requests.size(), 1);
    const LoopbackServer::Request& r = server_->Requests[0];
    QCOMPARE(r.Method, QByteArray("POST"));
    QCOMPARE(r.Target, QByteArray("/report.php"));
    QVERIFY(r.Head.toLower().contains("content-type: multipart/form-data; boundary="));
    const QByteArray body = r.Body;
    for (const char* part : {"name=\"app_name\"", "name=\"os_version\"", "name=\"app_version\"", "name=\"info\"",
                             "name=\"msg\"", "name=\"log\"", "Boom \xC3\xA9 17", "Exception: Boom \xC3\xA9 17",
                             "marker line before the failure", "Content-Transfer-Encoding: 8bit",
                             "text/plain; charset=UTF-8"})
      QVERIFY2(body.contains(part), part);
    QVERIFY(body.contains(QByteArray::fromStdString(ProgramVersionText())));
    // The log went with the report: a later one carries only newer lines.
    QVERIFY(!QString::fromStdString(TDebugHelper::GetLog()).contains("marker line before the failure"));
  }

  // The screenshot goes as a file part only while "Include Screenshot" is ticked.
  void reportAttachesScreenshotWhenTicked() {
    // The dialog is built directly, without a modal loop, and Send() returns true when the post
    // succeeded.
    WriteConfig("[Report]\nAddress=" + server_->Base().toStdString() + "report.php\n");
    const std::string shot = home_->File("screenshot.jpg");
    // A small JPEG file, so the file part has real image bytes to look for.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(QString::fromStdString(shot), "JPG", 70));
    for (const bool ticked : {true, false}) {
      TExceptionReportDlg dialog("Boom", shot);
      dialog.findChild<QCheckBox*>("chkIncludeScreenshot")->setChecked(ticked);
      QVERIFY(dialog.Send());
      // The newest request each pass, so both passes are checked independently.
      const QByteArray body = server_->Requests.last().Body;
      QCOMPARE(body.contains("name=\"screenshot\"; filename=\"screenshot.jpg\""), ticked);
      QCOMPARE(body.contains("Content-Type: mime/jpeg"), ticked);
      QCOMPARE(body.contains("\xFF\xD8\xFF"), ticked);  // the JPEG itself
    }
    QCOMPARE(server_->Requests.size(), 2);
  }

  // A refused post says why and leaves the dialog open to try again or close.
  void reportPostFailureSaysWhy() {
    // Any code other than 200 is sent as "Not Found", giving the exact message compared below.
    server_->Status = 404;
    WriteConfig("[Report]\nAddress=" + server_->Base().toStdString() + "report.php\n");
    bool stillOpen = false;
    watch_->Hooks["ExceptionReportDlg"] = [&](QWidget* dialog) {
      dialog->findChild<QPushButton*>("btnSend")->click();
      // Read right after the click, while the dialog's modal loop is still running; the error
      // message box has already been handled by the watch.
      stillOpen = dialog->isVisible() && dialog->findChild<QPushButton*>("btnSend")->isEnabled();
    };
    ShowExceptionReportDialog("Boom");
    QVERIFY(stillOpen);
    // The report dialog is Shown[0] and the error box is Shown[1].
    QCOMPARE(watch_->Shown.size(), 2);
    QCOMPARE(watch_->Shown[1].Name, QString("msgInfo"));
    QCOMPARE(watch_->Shown[1].Text, QString("The server answered 404 Not Found."));
    QCOMPARE(server_->Requests.size(), 1);
  }

  // No address (or one refused): no button, and nothing reaches any server.
  void reportWithoutAddressSendsNothing_data() {
    QTest::addColumn<QString>("config");
    QTest::newRow("none") << "";
    QTest::newRow("plain http elsewhere") << "[Report]\nAddress=http://example.org/report.php\n";
  }
  void reportWithoutAddressSendsNothing() {
    QFETCH(QString, config);
    WriteConfig(config.toStdString());
    QStringList controls;
    watch_->Hooks["ExceptionReportDlg"] = [&](QWidget* dialog) {
      // isVisibleTo(dialog) judges each control relative to the dialog, so the result does not
      // depend on how far the window has been shown.
      for (const char* name : {"btnSend", "lblNotify", "lblSendInfo"})
        if (auto* w = dialog->findChild<QWidget*>(name); w && w->isVisibleTo(dialog)) controls << name;
    };
    ShowExceptionReportDialog("Boom");
    // The report dialog itself, with no message box.
    QCOMPARE(watch_->Shown.size(), 1);
    QCOMPARE(controls, QStringList());
    QCOMPARE(server_->Requests.size(), 0);
  }
};

QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
