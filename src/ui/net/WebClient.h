#pragma once
// The program's two web requests, over Qt Network: the version check's GET
// (answered later on the window's thread, never blocking it) and the
// exception report's multipart post (waited for, with the dialog still
// painting). Both give up after a time limit. The header names no network
// class, so only this folder is built against Qt Network.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

struct THttpResult {
  bool Ok = false;     // a reply came (any status)
  int Status = 0;      // its HTTP status
  QByteArray Body;     // at most the asked number of bytes
  QString Error;       // why there was no usable reply (Ok false, or a failing status for the post)
};

// Milliseconds a request may take in all; 5 s for the check, 20 s for the post.
int& VersionCheckTimeoutMs();
int& ReportPostTimeoutMs();

// Starts a GET; done runs later on the thread of context, unless context is
// gone by then. The body is cut at maxBytes.
void HttpGet(const std::string& url, QObject* context, std::function<void(const THttpResult&)> done,
             qint64 maxBytes = 4096);

// Posts the fields as one multipart form and waits for the reply. A field
// whose name contains "screenshot" names a file to attach (left out when it
// is empty or cannot be read); the rest are UTF-8 text parts. Ok is true only
// for a 2xx status.
THttpResult HttpPostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                         qint64 maxBytes = 1 << 20);

}  // namespace qv
