#pragma once
// What the screenshot tools share: waiting for the window to settle, saving a
// window's picture into the output folder, and acting on the next modal window.
#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace shots {

// Where the pictures go.
inline QString gOut;

inline void Settle(int ms = 300) {
  QTimer t;
  t.setSingleShot(true);
  t.start(ms);
  while (t.isActive()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // No event loop runs here: closed windows are deleted by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The window's area of the screen (what a person sees there), or the widget.
inline void Shot(QWidget* w, const char* name) {
  Settle();
  QPixmap pixmap;
  if (QGuiApplication::platformName() == "xcb") {
    const QRect r = w->frameGeometry();
    pixmap = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    QGuiApplication::primaryScreen()->grabWindow(0).save(gOut + "/screen-" + name + ".png");
  } else {
    pixmap = w->grab();
  }
  pixmap.save(gOut + "/" + name + ".png");
  std::printf("%s.png %dx%d\n", name, pixmap.width(), pixmap.height());
}

// Runs fn on the next modal window with that objectName.
inline void WhenModal(const QString& name, std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, name, fn] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w->objectName() != name) return;
    timer->stop();
    timer->deleteLater();
    fn(w);
  });
  timer->start();
}

inline void Click(QWidget* dialog, const char* button) { dialog->findChild<QPushButton*>(button)->click(); }

}  // namespace shots
