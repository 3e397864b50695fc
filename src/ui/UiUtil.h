#pragma once
// Small helpers every window uses: text conversion, the application's message
// boxes, and the guard that hands an escaping exception to the handler.
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <exception>
#include <string>

#include "base/AppSettings.h"
#include "base/Log.h"

namespace qv {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// An information box with "OK" and the application's title.
inline void ShowInfo(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, ProductWord, text, QMessageBox::Ok, parent);
  box.setObjectName("msgInfo");
  box.exec();
}

// A question with the given buttons; true for the first (Yes or OK).
inline bool AskQuestion(QWidget* parent, const QString& text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No) {
  QMessageBox box(QMessageBox::Question, ProductWord, text, buttons, parent);
  box.setObjectName("msgQuestion");
  const int r = box.exec();
  return r == QMessageBox::Yes || r == QMessageBox::Ok;
}

// A page control with the name the wizard finds it by and the name a screen
// reader says.
template <class W>
W* Named(W* w, const char* name, const QString& accessible) {
  w->setObjectName(name);
  w->setAccessibleName(accessible);
  return w;
}

// Runs f; an exception goes to the application's handler (logged, reported)
// instead of unwinding through the event loop.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

}  // namespace qv
