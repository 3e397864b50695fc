/*
 * Runs the program's HTTP requests through Qt Network and returns their outcome as a THttpResult.
 * Both requests carry the product word and program version as user agent and are cut off by a
 * single-shot timer that aborts the reply. The GET returns at once and hands its result to the
 * caller's callback through the event loop of the given context object. The post waits in a local
 * event loop until its reply finishes, then turns a non-2xx status into a failure.
 */
#include "ui/net/WebClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "base/AppSettings.h"
#include "base/Log.h"
#include "base/ProgramVersion.h"

namespace qv {

namespace {
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

QNetworkRequest MakeRequest(const std::string& url) {
  QNetworkRequest request{QUrl(FromUtf8(url))};
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    FromUtf8(std::string(ProductWord) + "/" + ProgramVersionText()));
  return request;
}

// What the finished reply gave; timedOut says the abort was ours.
THttpResult ResultOf(QNetworkReply* reply, qint64 maxBytes, bool timedOut, int timeoutMs) {
  THttpResult r;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  r.Ok = status.isValid() && !timedOut;
  r.Status = status.toInt();
  if (r.Ok) r.Body = reply->read(maxBytes);
  if (timedOut)
    r.Error = QString("No answer from the server within %1 seconds.").arg(timeoutMs / 1000.0);
  else if (!r.Ok)
    r.Error = reply->errorString();
  return r;
}

QByteArray ScreenshotContentType(const QString& path) {
  if (path.contains("jpg", Qt::CaseInsensitive)) return "mime/jpeg";
  if (path.contains("gif", Qt::CaseInsensitive)) return "mime/gif";
  if (path.contains("png", Qt::CaseInsensitive)) return "mime/png";
  return "application/octet-stream";
}
}  // namespace

// Returned by reference so the limit can be changed before a request starts; each request reads it
// once when it starts.
int& VersionCheckTimeoutMs() {
  static int ms = 5000;
  return ms;
}

int& ReportPostTimeoutMs() {
  static int ms = 20000;
  return ms;
}

void HttpGet(const std::string& url, QObject* context, std::function<void(const THttpResult&)> done,
             qint64 maxBytes) {
  // With no context the application object owns the request and receives the result.
  if (!context) context = QCoreApplication::instance();
  // Belongs to the context: a window closed meanwhile takes the request with it.
  auto* manager = new QNetworkAccessManager(context);
  QNetworkReply* reply = manager->get(MakeRequest(url));
  const int timeoutMs = VersionCheckTimeoutMs();
  auto timedOut = std::make_shared<bool>(false);
  // The timer is a child of the manager, so it goes when the manager is deleted.
  auto* timer = new QTimer(manager);
  timer->setSingleShot(true);
  // Bound to the reply as context, so the abort cannot run once the reply object is gone.
  QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
    *timedOut = true;
    reply->abort();
  });
  timer->start(timeoutMs);
  QObject::connect(reply, &QNetworkReply::finished, manager,
                   [manager, reply, timer, context, done, maxBytes, timedOut, timeoutMs] {
                     // Stopped first so a late timeout cannot mark a reply that has already
                     // finished.
                     timer->stop();
                     const THttpResult result = ResultOf(reply, maxBytes, *timedOut, timeoutMs);
                     // deleteLater, not delete, because this code runs inside the reply's own
                     // finished signal.
                     manager->deleteLater();
                     // Later, so whatever done shows runs outside the reply's signal.
                     QPointer<QObject> guard(context);
                     QTimer::singleShot(0, context, [guard, done, result] {
                       // The guard is checked again, since the context may be destroyed between
                       // scheduling and running.
                       if (guard) done(result);
                     });
                   });
}

THttpResult HttpPostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                         qint64 maxBytes) {
  // A local manager is enough because this function does not return until the reply has finished.
  QNetworkAccessManager manager;
  auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto& [name, value] : fields) {
    QHttpPart part;
    const QString qname = FromUtf8(name);
    if (qname.contains("screenshot", Qt::CaseInsensitive)) {
      // An empty path or an unreadable file drops the screenshot part; the report is still sent.
      if (value.empty()) continue;
      QFile file(FromUtf8(value));
      if (!file.open(QIODevice::ReadOnly)) {
        TLog::Global().Debug("HttpPostForm: cannot read " + value);
        continue;
      }
      part.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QString("form-data; name=\"%1\"; filename=\"%2\"").arg(qname, QFileInfo(file).fileName()));
      part.setHeader(QNetworkRequest::ContentTypeHeader, ScreenshotContentType(file.fileName()));
      part.setBody(file.readAll());
    } else {
      part.setHeader(QNetworkRequest::ContentDispositionHeader, QString("form-data; name=\"%1\"").arg(qname));
      part.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=UTF-8");
      part.setRawHeader("Content-Transfer-Encoding", "8bit");
      part.setBody(QByteArray::fromStdString(value));
    }
    form->append(part);
  }
  QNetworkReply* reply = manager.post(MakeRequest(url), form);
  // The form is owned by the reply from here, so deleting the reply frees it.
  form->setParent(reply);
  const int timeoutMs = ReportPostTimeoutMs();
  bool timedOut = false;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  // timedOut is captured by reference; this is valid because the loop below keeps the function on
  // the stack until the reply ends.
  QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(timeoutMs);
  // The window keeps painting; clicks wait until the post is over.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  THttpResult r = ResultOf(reply, maxBytes, timedOut, timeoutMs);
  if (r.Ok && (r.Status < 200 || r.Status > 299)) {
    r.Ok = false;
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // The replace removes the blank left by an empty reason phrase, e.g. "The server answered
    // 500." instead of "500 .".
    r.Error = QString("The server answered %1 %2.").arg(r.Status).arg(reason).replace(" .", ".");
  }
  // The reply is deleted directly, since no signal of it is running any more; the form goes with
  // it.
  delete reply;
  return r;
}

}  // namespace qv
