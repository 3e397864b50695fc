#pragma once
// Handling the modal dialogs a flow opens: the handler runs from the event loop
// once the active modal widget has the expected objectName.
#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "../TestHome.h"
#include "base/AppSettings.h"
#include "platform/Registry.h"

namespace qvtest {

inline void OnModal(const QString& objectName, std::function<void(QWidget*)> handler, int timeoutMs = 15000) {
  // Owned by the application, so a handler never triggered is freed at exit.
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, clock, objectName, handler, timeoutMs] {
    QWidget* w = QApplication::activeModalWidget();
    if ((w && w->objectName() == objectName) || clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      if (w && w->objectName() == objectName) handler(w);
    }
  });
  timer->start();
}

// Answers the next message box of that name with a button, keeping its text.
inline void AnswerBox(const QString& objectName, QMessageBox::StandardButton button, QString* text = nullptr) {
  OnModal(objectName, [button, text](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return;
    if (text) *text = box->text();
    box->button(button)->click();
  });
}

// Types the folder into the next logon dialog and presses Connect.
inline void AnswerLogon(const QString& folder) {
  OnModal("DBFLogonForm", [folder](QWidget* dialog) {
    auto* path = dialog->findChild<QLineEdit*>("edtDbfPath");
    path->clear();
    QTest::keyClicks(path, folder);
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
  });
}

// A window test's own home: the documents and settings folders, the registry
// file and the start dialog kept from showing.
inline void UseWindowHome(const TempDir& home) {
  qputenv("QUORVANE_HOME", QByteArray::fromStdString(home.Path().string()));
  qv::TRegistry::SetCurrent(std::make_unique<qv::TFileRegistry>(home.File("registry.ini")));
  qv::TAppSettings::ShowLaunch = false;
}

}  // namespace qvtest
